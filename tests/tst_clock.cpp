// The game clock: ticks, roll-overs, its limit, and its restart by a new game.
#include "runtime/random.h"
#include "support/qtry.h"
#include "window/gamewindow.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <map>
#include <memory>

class ClockTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void designState();
    void ticksRollOver();
    void tick_data();
    void tick();
    void standsStillAtItsLimit();
    void newGameRestartsStoppedClock();
    void typedTextStaysUntilNextTick();

private:
    void tickOnce() { emit m_form->clockTimer->timer(); }
    std::unique_ptr<GameWindow> m_form;
};

void ClockTest::init()
{
    m_form = std::make_unique<GameWindow>();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

void ClockTest::cleanup()
{
    m_form.reset();
}

void ClockTest::designState()
{
    const GameWindow &form = *m_form;
    QCOMPARE(form.clockBox->text(), QStringLiteral("00:00:00"));
    QVERIFY(!form.clockTimer->isEnabled());
    QCOMPARE(form.clockTimer->interval(), 1000);
    QVERIFY(!form.clockBox->isLocked());
    QCOMPARE(form.hours, quint8(0));
    QCOMPARE(form.minutes, qint16(0));
    QCOMPARE(form.seconds, qint16(0));
}

// From the start: the 60th tick shows 00:01:00, the 3600th 01:00:00 with both roll-overs
// in that one tick.
void ClockTest::ticksRollOver()
{
    GameWindow &form = *m_form;
    const std::map<int, QString> shown{{1, "00:00:01"},    {9, "00:00:09"},    {10, "00:00:10"},
                                       {59, "00:00:59"},   {60, "00:01:00"},   {61, "00:01:01"},
                                       {3599, "00:59:59"}, {3600, "01:00:00"}, {3601, "01:00:01"}};
    for (int tick = 1; tick <= 3601; ++tick) {
        tickOnce();
        if (const auto it = shown.find(tick); it != shown.end())
            QCOMPARE(form.clockBox->text(), it->second);
    }
    QCOMPARE(form.hours, quint8(1));
    QCOMPARE(form.minutes, qint16(0));
    QCOMPARE(form.seconds, qint16(1));
}

void ClockTest::tick_data()
{
    QTest::addColumn<int>("hours");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("shown");

    QTest::newRow("minute") << 0 << 0 << 59 << "00:01:00";
    QTest::newRow("hour") << 0 << 59 << 59 << "01:00:00";
    QTest::newRow("ten hours") << 9 << 59 << 59 << "10:00:00";
    QTest::newRow("three digits") << 99 << 59 << 59 << "100:00:00";
    QTest::newRow("last hour") << 254 << 59 << 59 << "255:00:00";
    QTest::newRow("in the last hour") << 255 << 0 << 0 << "255:00:01";
    QTest::newRow("last second") << 255 << 59 << 58 << "255:59:59";
    QTest::newRow("past the limit") << 255 << 59 << 59 << "255:59:59";
}

void ClockTest::tick()
{
    QFETCH(int, hours);
    QFETCH(int, minutes);
    QFETCH(int, seconds);
    QFETCH(QString, shown);
    GameWindow &form = *m_form;
    form.hours = quint8(hours);
    form.minutes = qint16(minutes);
    form.seconds = qint16(seconds);
    tickOnce();
    QCOMPARE(form.clockBox->text(), shown);
}

// At 255:59:59 the hours can hold no more: the clock stays there, tick after tick, and
// the display is still rewritten; nothing ends and no message appears.
void ClockTest::standsStillAtItsLimit()
{
    GameWindow &form = *m_form;
    form.hours = 255;
    form.minutes = 59;
    form.seconds = 59;
    form.clockTimer->setEnabled(true);
    for (int tick = 0; tick < 120; ++tick) {
        form.clockBox->setText(QStringLiteral("x"));
        tickOnce();
        QCOMPARE(form.clockBox->text(), QStringLiteral("255:59:59"));
    }
    QCOMPARE(form.hours, quint8(255));
    QCOMPARE(form.minutes, qint16(59));
    QCOMPARE(form.seconds, qint16(59));
    QVERIFY(form.clockTimer->isEnabled());
    QVERIFY(QApplication::activeModalWidget() == nullptr);
}

// A new game starts a stopped clock from 0 at its very first step, yet leaves the old time on
// display until the first tick, which shows 00:00:01; that tick comes from the real timer.
void ClockTest::newGameRestartsStoppedClock()
{
    GameWindow &form = *m_form;
    form.hours = 3;
    form.minutes = 4;
    form.seconds = 4;
    tickOnce();
    QCOMPARE(form.clockBox->text(), QStringLiteral("03:04:05"));
    QVERIFY(!form.clockTimer->isEnabled());

    QStringList written;
    bool enabledAtPump = false;
    int countersAtPump = -1;
    QString shownAtPump;
    // The connection and the deferred call go with the locals they use when the test returns.
    QObject scope;
    connect(form.clockBox, &QLineEdit::textChanged, &scope, [&written](const QString &text) { written << text; });
    // Runs in the deal's first event pump, before the grid is dealt.
    QTimer::singleShot(0, &scope, [&] {
        enabledAtPump = form.clockTimer->isEnabled();
        countersAtPump = 3600 * form.hours + 60 * form.minutes + form.seconds;
        shownAtPump = form.clockBox->text();
    });
    rt::randomSource().seed(5);
    QTest::mouseClick(form.newGameButton, Qt::LeftButton);

    QVERIFY(enabledAtPump);
    QCOMPARE(countersAtPump, 0);
    QCOMPARE(shownAtPump, QStringLiteral("03:04:05"));
    QVERIFY(form.clockTimer->isEnabled());
    // The first tick, one second after the deal; a minute is beyond any load.
    NOVENIX_QTRY(QTRY_VERIFY2_WITH_TIMEOUT(!written.isEmpty(), "no tick of the clock within 60 s of the deal", 60000));
    QCOMPARE(written.first(), QStringLiteral("00:00:01"));
}

// What the player types into the clock box stays until a tick overwrites it, and never
// reaches the counters.
void ClockTest::typedTextStaysUntilNextTick()
{
    GameWindow &form = *m_form;
    form.clockBox->setFocus();
    form.clockBox->end(false);
    QTest::keyClicks(form.clockBox, QStringLiteral("ab"));
    QCOMPARE(form.clockBox->text(), QStringLiteral("00:00:00ab"));
    form.clockBox->selectAll();
    QTest::keyClicks(form.clockBox, QStringLiteral("12:34:56"));
    QCOMPARE(form.clockBox->text(), QStringLiteral("12:34:56"));
    QCOMPARE(form.hours, quint8(0));
    QCOMPARE(form.minutes, qint16(0));
    QCOMPARE(form.seconds, qint16(0));

    tickOnce();
    QCOMPARE(form.clockBox->text(), QStringLiteral("00:00:01"));
}

QTEST_MAIN(ClockTest)
#include "tst_clock.moc"
