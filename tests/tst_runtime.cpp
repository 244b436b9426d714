// The runtime layer's conversions, substring search, pause, event pump, timer and random source.
#include "runtime/controls.h"
#include "runtime/random.h"
#include "runtime/services.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <qpa/qwindowsysteminterface.h>

#include <array>
#include <vector>

class RuntimeTest : public QObject {
    Q_OBJECT

private slots:
    void leadingNumber_data();
    void leadingNumber();
    void numberText_data();
    void numberText();
    void twoDigits_data();
    void twoDigits();
    void positionOf_data();
    void positionOf();

    void sleepLastsAtLeastWhatIsAsked_data();
    void sleepLastsAtLeastWhatIsAsked();
    void pumpDeliversPendingInput();
    void timerEnabledAgainKeepsItsInterval();

    void randomValuesLieInUnitInterval();
    void seedMakesSequenceReproducible();
    void reseedAtUnchangedClockDoesNotRestartSequence();
    void reseedWithDifferentClocksDiffers();
};

namespace {

std::vector<float> draw(int count)
{
    std::vector<float> values;
    values.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i)
        values.push_back(rt::randomSource().next());
    return values;
}

rt::RandomSource::Clock constantClock(quint64 reading)
{
    return [reading] { return reading; };
}

} // namespace

void RuntimeTest::leadingNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");

    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("blank") << " " << 0.0;
    QTest::newRow("letter") << "a" << 0.0;
    QTest::newRow("letter before digit") << "a5" << 0.0;
    QTest::newRow("sign alone") << "-" << 0.0;
    QTest::newRow("point alone") << "." << 0.0;
    QTest::newRow("digit") << "7" << 7.0;
    QTest::newRow("zero") << "0" << 0.0;
    QTest::newRow("leading zero") << "05" << 5.0;
    QTest::newRow("leading number") << "12abc" << 12.0;
    QTest::newRow("digit then blank then digit") << "1 2 3" << 123.0;
    QTest::newRow("leading blanks") << "   42" << 42.0;
    QTest::newRow("tab and line feed") << "\t4\n2" << 42.0;
    QTest::newRow("minus") << "-1" << -1.0;
    QTest::newRow("plus") << "+7" << 7.0;
    QTest::newRow("minus blank digit") << "- 3" << -3.0;
    QTest::newRow("two signs") << "--3" << 0.0;
    QTest::newRow("decimal") << "2.5" << 2.5;
    QTest::newRow("leading point") << ".5" << 0.5;
    QTest::newRow("second point stops") << "1.2.3" << 1.2;
    QTest::newRow("exponent") << "1e3" << 1000.0;
    QTest::newRow("exponent without digits") << "2e" << 2.0;
    QTest::newRow("negative exponent") << "25e-1" << 2.5;
    QTest::newRow("exponent with plus") << "3E+2" << 300.0;
    QTest::newRow("D exponent") << "1d2" << 100.0;
    QTest::newRow("D exponent, negative") << "5D-1" << 0.5;
    QTest::newRow("hex") << "&H1F" << 31.0;
    QTest::newRow("hex lower case") << "&hff" << 255.0;
    QTest::newRow("hex stops at non-digit") << "&HAZ" << 10.0;
    QTest::newRow("hex without digits") << "&H" << 0.0;
    QTest::newRow("octal") << "&O17" << 15.0;
    QTest::newRow("octal stops at 8") << "&o178" << 15.0;
    QTest::newRow("ampersand alone") << "&" << 0.0;
    QTest::newRow("ampersand letter") << "&X1" << 0.0;
    QTest::newRow("non-ASCII digit is no digit") << QStringLiteral("\u0665") << 0.0;
    QTest::newRow("accented letter") << QStringLiteral("ő9") << 0.0;
}

void RuntimeTest::leadingNumber()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    QCOMPARE(rt::leadingNumber(text), value);
}

void RuntimeTest::numberText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("0") << 0.0 << "0";
    QTest::newRow("3") << 3.0 << "3";
    QTest::newRow("9") << 9.0 << "9";
    QTest::newRow("10") << 10.0 << "10";
    QTest::newRow("-1") << -1.0 << "-1";
    QTest::newRow("2.5") << 2.5 << "2.5";
    QTest::newRow("large whole number") << 123456789.0 << "123456789";
}

void RuntimeTest::numberText()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(rt::numberText(value), text);
}

void RuntimeTest::twoDigits_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("0") << 0 << "00";
    QTest::newRow("7") << 7 << "07";
    QTest::newRow("10") << 10 << "10";
    QTest::newRow("59") << 59 << "59";
    QTest::newRow("100") << 100 << "100";
    QTest::newRow("255") << 255 << "255";
}

void RuntimeTest::twoDigits()
{
    QFETCH(int, value);
    QFETCH(QString, text);
    QCOMPARE(rt::twoDigits(value), text);
}

void RuntimeTest::positionOf_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("position");

    QTest::newRow("both empty") << "" << "" << 0;
    QTest::newRow("a empty") << "" << "x" << 0;
    QTest::newRow("b empty") << "abc" << "" << 1;
    QTest::newRow("b empty, a blank") << " " << "" << 1;
    QTest::newRow("at start") << "abc" << "a" << 1;
    QTest::newRow("in middle") << "abc" << "b" << 2;
    QTest::newRow("at end") << "abc" << "bc" << 2;
    QTest::newRow("first of two") << "abab" << "b" << 2;
    QTest::newRow("other case") << "ABC" << "bc" << 2;
    QTest::newRow("mixed case") << "aXa" << "xA" << 2;
    QTest::newRow("accented other case") << QStringLiteral("ŐRÜLT") << QStringLiteral("ü") << 3;
    QTest::newRow("absent") << "abc" << "d" << 0;
    QTest::newRow("longer than a") << "abc" << "abcd" << 0;
    QTest::newRow("equal") << "Sikerült" << "sikerült" << 1;
}

void RuntimeTest::positionOf()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, position);
    QCOMPARE(rt::positionOf(a, b), position);
}

void RuntimeTest::sleepLastsAtLeastWhatIsAsked_data()
{
    QTest::addColumn<int>("milliseconds");
    QTest::newRow("1 ms") << 1;
    QTest::newRow("5 ms, the reveal's pause") << 5;
    QTest::newRow("20 ms") << 20;
}

// The pause may run long on a busy machine, never short.
void RuntimeTest::sleepLastsAtLeastWhatIsAsked()
{
    QFETCH(int, milliseconds);
    QElapsedTimer clock;
    clock.start();
    rt::sleep(milliseconds);
    QVERIFY2(clock.nsecsElapsed() >= qint64(milliseconds) * 1000000,
             qPrintable(QStringLiteral("%1 ns").arg(clock.nsecsElapsed())));
}

// Input the window system has queued is delivered inside the pump, as a click on the
// new-game button during a deal's reveal is.
void RuntimeTest::pumpDeliversPendingInput()
{
    QPushButton button(QStringLiteral("+"));
    button.resize(80, 40);
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    QSignalSpy clicks(&button, &QPushButton::clicked);
    const QPointF centre(40, 20);
    const QPointF global = button.mapToGlobal(centre.toPoint());
    using Queue = QWindowSystemInterface::AsynchronousDelivery;
    QWindowSystemInterface::handleMouseEvent<Queue>(button.windowHandle(), centre, global, Qt::LeftButton,
                                                    Qt::LeftButton, QEvent::MouseButtonPress);
    QWindowSystemInterface::handleMouseEvent<Queue>(button.windowHandle(), centre, global, Qt::NoButton,
                                                    Qt::LeftButton, QEvent::MouseButtonRelease);
    QCOMPARE(clicks.count(), 0);
    rt::processPendingEvents();
    QCOMPARE(clicks.count(), 1);
}

// Enabling the clock's timer while it runs does not start its second again: the tick comes
// one interval after the first enabling, not one interval after the second. A timer restarted
// at the second enabling can tick no earlier than 950 ms after it (a coarse timer's 5 %), so a
// tick before that shows the interval ran on. On a busy machine the tick may come late, or
// before the second enabling; such a try shows nothing either way and is made again. A timer
// that restarts fails every try.
void RuntimeTest::timerEnabledAgainKeepsItsInterval()
{
    constexpr int kInterval = 1000;
    constexpr qint64 kEarliestRestartedTick = kInterval * 95 / 100;
    constexpr int kTries = 20;
    QStringList tries;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        QObject owner;
        rt::Timer timer(&owner, kInterval);
        QSignalSpy ticks(&timer, &rt::Timer::timer);
        QElapsedTimer clock;
        clock.start();
        timer.setEnabled(true);
        // Halfway through the interval, the events handled meanwhile.
        while (clock.elapsed() < kInterval / 2)
            QTest::qWait(10);
        const qint64 enabledAgainAt = clock.elapsed();
        const bool tickedBefore = ticks.count() > 0;
        timer.setEnabled(true);
        QVERIFY(timer.isEnabled());
        // Some tick comes unless the timer is dead; 60 s is beyond any load.
        QVERIFY2(!ticks.isEmpty() || ticks.wait(60000), "no tick within 60 s of enabling the timer");
        const qint64 tickedAt = clock.elapsed();
        timer.setEnabled(false);
        QVERIFY(!timer.isEnabled());
        if (!tickedBefore && tickedAt - enabledAgainAt < kEarliestRestartedTick)
            return;
        tries << (tickedBefore ? QStringLiteral("ticked before the second enabling at %1 ms").arg(enabledAgainAt)
                               : QStringLiteral("enabled again at %1 ms, ticked at %2 ms").arg(enabledAgainAt).arg(tickedAt));
    }
    QFAIL(qPrintable(QStringLiteral("in %1 tries the tick never came before a restarted timer's could: %2")
                         .arg(kTries)
                         .arg(tries.join(QStringLiteral("; ")))));
}

void RuntimeTest::randomValuesLieInUnitInterval()
{
    rt::randomSource().seed(7);
    double sum = 0;
    float lowest = 1;
    float highest = 0;
    const int count = 20000;
    for (const float u : draw(count)) {
        QVERIFY2(u >= 0.0f && u < 1.0f, qPrintable(QString::number(double(u))));
        sum += double(u);
        lowest = std::min(lowest, u);
        highest = std::max(highest, u);
    }
    // Spread over the whole interval, not stuck in part of it.
    QVERIFY(lowest < 0.01f);
    QVERIFY(highest > 0.99f);
    QVERIFY(qAbs(sum / count - 0.5) < 0.02);
    // The deal's draw of 0..3 shuffles takes each count.
    rt::randomSource().seed(8);
    std::array<int, 4> counts{};
    for (const float u : draw(4000))
        ++counts[std::size_t(int(4 * u))];
    for (const int c : counts)
        QVERIFY(c > 800);
}

void RuntimeTest::seedMakesSequenceReproducible()
{
    rt::randomSource().seed(42, constantClock(5));
    auto first = draw(10);
    rt::randomSource().reseedFromClock();
    const auto firstAfterReseed = draw(10);

    rt::randomSource().seed(42, constantClock(5));
    QCOMPARE(draw(10), first);
    rt::randomSource().reseedFromClock();
    QCOMPARE(draw(10), firstAfterReseed);

    rt::randomSource().seed(43, constantClock(5));
    QVERIFY(draw(10) != first);
}

void RuntimeTest::reseedAtUnchangedClockDoesNotRestartSequence()
{
    // The clock reads the same at every re-seed, as a coarse clock does when a deal re-seeds
    // several times within one tick.
    int readings = 0;
    rt::randomSource().seed(1, [&readings] {
        ++readings;
        return quint64{123456};
    });
    rt::randomSource().reseedFromClock();
    QCOMPARE(readings, 1);
    const auto afterFirst = draw(8);
    rt::randomSource().reseedFromClock();
    const auto afterSecond = draw(8);
    rt::randomSource().reseedFromClock();
    const auto afterThird = draw(8);

    QVERIFY(afterSecond != afterFirst);
    QVERIFY(afterThird != afterSecond);
    QVERIFY(afterThird != afterFirst);

    // Nor does a re-seed straight after another, with nothing drawn between.
    rt::randomSource().seed(1, constantClock(123456));
    rt::randomSource().reseedFromClock();
    const auto once = draw(8);
    rt::randomSource().seed(1, constantClock(123456));
    rt::randomSource().reseedFromClock();
    rt::randomSource().reseedFromClock();
    QVERIFY(draw(8) != once);

    // The clock of the default seed always reads 0; it does not restart the sequence either.
    rt::randomSource().seed(9);
    const auto plain = draw(8);
    rt::randomSource().reseedFromClock();
    const auto reseeded = draw(8);
    rt::randomSource().seed(9);
    rt::randomSource().reseedFromClock();
    rt::randomSource().reseedFromClock();
    QVERIFY(reseeded != plain);
    QVERIFY(draw(8) != reseeded);
}

void RuntimeTest::reseedWithDifferentClocksDiffers()
{
    rt::randomSource().seed(3, constantClock(1000));
    rt::randomSource().reseedFromClock();
    const auto atThousand = draw(10);

    rt::randomSource().seed(3, constantClock(1001));
    rt::randomSource().reseedFromClock();
    const auto atThousandOne = draw(10);

    rt::randomSource().seed(3, constantClock(0));
    rt::randomSource().reseedFromClock();
    const auto atZero = draw(10);

    QVERIFY(atThousand != atThousandOne);
    QVERIFY(atThousand != atZero);
    QVERIFY(atThousandOne != atZero);

    // The system clock, back in use, keeps giving fresh values.
    rt::randomSource().useSystemClock();
    const auto beforeReseed = draw(10);
    rt::randomSource().reseedFromClock();
    QVERIFY(draw(10) != beforeReseed);
}

QTEST_MAIN(RuntimeTest)
#include "tst_runtime.moc"
