// The game clock: ticks, roll-overs, its limit, and its restart by a new game.
#include "shell/form1.h"
#include "shell/random.h"
#include "support/qtry.h"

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
    void tickOnce() { emit m_form->Timer2->timer(); }
    std::unique_ptr<Form1> m_form;
};

void ClockTest::init()
{
    m_form = std::make_unique<Form1>();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

void ClockTest::cleanup()
{
    m_form.reset();
}

void ClockTest::designState()
{
    const Form1 &form = *m_form;
    QCOMPARE(form.Text4->text(), QStringLiteral("00:00:00"));
    QVERIFY(!form.Timer2->isEnabled());
    QCOMPARE(form.Timer2->interval(), 1000);
    QVERIFY(!form.Text4->isLocked());
    QCOMPARE(form.hours, quint8(0));
    QCOMPARE(form.minutes, qint16(0));
    QCOMPARE(form.seconds, qint16(0));
}

// From the start: the 60th tick shows 00:01:00, the 3600th 01:00:00 with both roll-overs
// in that one tick.
void ClockTest::ticksRollOver()
{
    Form1 &form = *m_form;
    const std::map<int, QString> shown{{1, "00:00:01"},    {9, "00:00:09"},    {10, "00:00:10"},
                                       {59, "00:00:59"},   {60, "00:01:00"},   {61, "00:01:01"},
                                       {3599, "00:59:59"}, {3600, "01:00:00"}, {3601, "01:00:01"}};
    for (int tick = 1; tick <= 3601; ++tick) {
        tickOnce();
        if (const auto it = shown.find(tick); it != shown.end())
            QCOMPARE(form.Text4->text(), it->second);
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
    Form1 &form = *m_form;
    form.hours = quint8(hours);
    form.minutes = qint16(minutes);
    form.seconds = qint16(seconds);
    tickOnce();
    QCOMPARE(form.Text4->text(), shown);
}

// At 255:59:59 the hours can hold no more: the clock stays there, tick after tick, and
// the display is still rewritten; nothing ends and no message appears.
void ClockTest::standsStillAtItsLimit()
{
    Form1 &form = *m_form;
    form.hours = 255;
    form.minutes = 59;
    form.seconds = 59;
    form.Timer2->setEnabled(true);
    for (int tick = 0; tick < 120; ++tick) {
        form.Text4->setText(QStringLiteral("x"));
        tickOnce();
        QCOMPARE(form.Text4->text(), QStringLiteral("255:59:59"));
    }
    QCOMPARE(form.hours, quint8(255));
    QCOMPARE(form.minutes, qint16(59));
    QCOMPARE(form.seconds, qint16(59));
    QVERIFY(form.Timer2->isEnabled());
    QVERIFY(QApplication::activeModalWidget() == nullptr);
}

// A new game starts a stopped clock from 0 at its very first step, yet leaves the old time on
// display until the first tick, which shows 00:00:01; that tick comes from the real timer.
void ClockTest::newGameRestartsStoppedClock()
{
    Form1 &form = *m_form;
    form.hours = 3;
    form.minutes = 4;
    form.seconds = 4;
    tickOnce();
    QCOMPARE(form.Text4->text(), QStringLiteral("03:04:05"));
    QVERIFY(!form.Timer2->isEnabled());

    QStringList written;
    bool enabledAtPump = false;
    int countersAtPump = -1;
    QString shownAtPump;
    // The connection and the deferred call go with the locals they use when the test returns.
    QObject scope;
    connect(form.Text4, &QLineEdit::textChanged, &scope, [&written](const QString &text) { written << text; });
    // Runs in the deal's first event pump, before the grid is dealt.
    QTimer::singleShot(0, &scope, [&] {
        enabledAtPump = form.Timer2->isEnabled();
        countersAtPump = 3600 * form.hours + 60 * form.minutes + form.seconds;
        shownAtPump = form.Text4->text();
    });
    rt::rnd().seed(5);
    QTest::mouseClick(form.Command1, Qt::LeftButton);

    QVERIFY(enabledAtPump);
    QCOMPARE(countersAtPump, 0);
    QCOMPARE(shownAtPump, QStringLiteral("03:04:05"));
    QVERIFY(form.Timer2->isEnabled());
    // The first tick, one second after the deal; a minute is beyond any load.
    NOVENIX_QTRY(QTRY_VERIFY2_WITH_TIMEOUT(!written.isEmpty(), "no tick of the clock within 60 s of the deal", 60000));
    QCOMPARE(written.first(), QStringLiteral("00:00:01"));
}

// What the player types into the clock box stays until a tick overwrites it, and never
// reaches the counters.
void ClockTest::typedTextStaysUntilNextTick()
{
    Form1 &form = *m_form;
    form.Text4->setFocus();
    form.Text4->end(false);
    QTest::keyClicks(form.Text4, QStringLiteral("ab"));
    QCOMPARE(form.Text4->text(), QStringLiteral("00:00:00ab"));
    form.Text4->selectAll();
    QTest::keyClicks(form.Text4, QStringLiteral("12:34:56"));
    QCOMPARE(form.Text4->text(), QStringLiteral("12:34:56"));
    QCOMPARE(form.hours, quint8(0));
    QCOMPARE(form.minutes, qint16(0));
    QCOMPARE(form.seconds, qint16(0));

    tickOnce();
    QCOMPARE(form.Text4->text(), QStringLiteral("00:00:01"));
}

QTEST_MAIN(ClockTest)
#include "tst_clock.moc"
