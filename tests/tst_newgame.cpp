// The new game on the real window: the grid it deals, the draws it makes, and new games
// pressed while another one is still running.
#include "runtime/random.h"
#include "support/qtry.h"
#include "window/gamewindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace {

using board::Texts;

Texts readTexts(const GameWindow &form)
{
    Texts texts;
    for (int i = 0; i < board::CellCount; ++i)
        texts[std::size_t(i)] = form.cell(i)->text();
    return texts;
}

QString &at(Texts &texts, int row, int column)
{
    return texts[std::size_t(board::cellAt(row, column))];
}

// The rotations by their effect on the whole grid, one place each.
Texts rotatedColumns(const Texts &t, int stack)
{
    Texts out = t;
    for (int r = 0; r < 9; ++r)
        for (int j = 0; j < 3; ++j)
            out[std::size_t(board::cellAt(r, 3 * stack + j))] = t[std::size_t(board::cellAt(r, 3 * stack + (j + 1) % 3))];
    return out;
}

Texts rotatedRows(const Texts &t, int band)
{
    Texts out = t;
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 9; ++c)
            out[std::size_t(board::cellAt(3 * band + i, c))] = t[std::size_t(board::cellAt(3 * band + (i + 1) % 3, c))];
    return out;
}

Texts rotatedBands(const Texts &t)
{
    Texts out = t;
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 9; ++c)
            at(out, r, c) = t[std::size_t(board::cellAt((r + 3) % 9, c))];
    return out;
}

Texts rotatedStacks(const Texts &t)
{
    Texts out = t;
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 9; ++c)
            at(out, r, c) = t[std::size_t(board::cellAt(r, (c + 3) % 9))];
    return out;
}

// A deal worked out apart from the window, from a source seeded as the game's was: every
// draw the deal makes, in the order it makes them, with the clock frozen as seed() leaves it.
struct Replay {
    Texts dealt;                 // the grid before covering
    Texts covered;               // the board the deal leaves
    std::array<int, 4> counts{}; // how often the column, row, band and stack rotations ran
};

Replay replayDeal(quint64 seed, const Texts &base, int level)
{
    rt::RandomSource source;
    source.seed(seed);
    Replay replay;
    Texts t = base;

    source.reseedFromClock();
    std::array<int, 10> relabelled{};
    for (int d = 1; d <= 9; ++d) {
        int r;
        do
            r = int(9 * source.next()) + 1;
        while (relabelled[std::size_t(r)] != 0);
        relabelled[std::size_t(r)] = d;
    }
    for (QString &text : t)
        text = QString::number(relabelled[std::size_t(text.toInt())]);

    source.reseedFromClock();
    replay.counts[0] = int(4 * source.next());
    for (int n = 0; n < replay.counts[0]; ++n)
        t = rotatedColumns(t, int(3 * source.next()));
    source.reseedFromClock();
    replay.counts[1] = int(4 * source.next());
    for (int n = 0; n < replay.counts[1]; ++n)
        t = rotatedRows(t, int(3 * source.next()));
    source.reseedFromClock();
    replay.counts[2] = int(4 * source.next());
    for (int n = 0; n < replay.counts[2]; ++n)
        t = rotatedBands(t);
    replay.counts[3] = int(4 * source.next());
    for (int n = 0; n < replay.counts[3]; ++n)
        t = rotatedStacks(t);
    replay.dealt = t;

    source.reseedFromClock();
    for (int stack = 0; stack < 3; ++stack) {
        for (int band = 0; band < 3; ++band) {
            for (int k = 1; k <= level; ++k) {
                std::size_t index;
                do {
                    const int p = int(9 * source.next());
                    index = std::size_t(board::cellInBox(band, stack, p));
                } while (t[index].isEmpty());
                t[index].clear();
            }
        }
    }
    replay.covered = t;
    return replay;
}

// Watches the cells' texts while deals run and keeps the grid each deal held just before its
// covering emptied the first cell: the last digit written into each cell since the deal
// started. Also notes any text written while a cell could be seen.
class DealWatch {
public:
    explicit DealWatch(const GameWindow &form)
        : m_form(form)
    {
        m_grid = readTexts(form);
        for (int i = 0; i < board::CellCount; ++i) {
            QObject::connect(form.cell(i), &QLineEdit::textChanged, &m_context, [this, i](const QString &text) {
                written(i, text);
            });
        }
    }

    const std::vector<Texts> &dealtGrids() const { return m_dealt; }
    int writesWhileVisible() const { return m_writesWhileVisible; }

private:
    void written(int index, const QString &text)
    {
        for (int i = 0; i < board::CellCount; ++i)
            m_writesWhileVisible += m_form.cell(i)->isVisible() ? 1 : 0;
        if (text.isEmpty()) {
            if (!m_covering)
                m_dealt.push_back(m_grid);
            m_covering = true;
        } else {
            if (m_covering)
                m_grid = readTexts(m_form);
            m_covering = false;
            m_grid[std::size_t(index)] = text;
        }
    }

    const GameWindow &m_form;
    QObject m_context;
    Texts m_grid;
    bool m_covering = false;
    std::vector<Texts> m_dealt;
    int m_writesWhileVisible = 0;
};

// Runs a function on the first Show event of a widget.
class OnFirstShow : public QObject {
public:
    OnFirstShow(QWidget *widget, std::function<void()> action)
        : m_action(std::move(action))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && m_action) {
            std::exchange(m_action, nullptr)();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_action;
};

// Watches a reveal: the order in which the cells are shown, and what every event pump finds.
// A call it posts to itself runs once in each pump (a call posted during a pump waits for the
// next one) and notes which cells are visible and when.
class RevealWatch : public QObject {
public:
    struct Shown {
        int cell;
        qint64 at; // nanoseconds since the watch started
    };
    struct Pump {
        std::vector<int> visible;
        qint64 at;
    };

    explicit RevealWatch(const GameWindow &form)
        : m_form(form)
    {
        for (int i = 0; i < board::CellCount; ++i)
            form.cell(i)->installEventFilter(this);
        m_clock.start();
        postProbe();
    }

    // Ends the watch; nothing is noted after this.
    void stop()
    {
        m_stoppedAt = m_clock.nsecsElapsed();
        m_stopped = true;
    }

    const std::vector<Shown> &shown() const { return m_shown; }
    const std::vector<Pump> &pumps() const { return m_pumps; }
    qint64 stoppedAt() const { return m_stoppedAt; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && !m_stopped) {
            for (int i = 0; i < board::CellCount; ++i)
                if (m_form.cell(i) == watched)
                    m_shown.push_back({i, m_clock.nsecsElapsed()});
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void postProbe()
    {
        QMetaObject::invokeMethod(this, [this] { probe(); }, Qt::QueuedConnection);
    }

    void probe()
    {
        if (m_stopped)
            return;
        Pump pump{{}, m_clock.nsecsElapsed()};
        for (int i = 0; i < board::CellCount; ++i)
            if (m_form.cell(i)->isVisible())
                pump.visible.push_back(i);
        m_pumps.push_back(std::move(pump));
        postProbe();
    }

    const GameWindow &m_form;
    QElapsedTimer m_clock;
    bool m_stopped = false;
    qint64 m_stoppedAt = 0;
    std::vector<Shown> m_shown;
    std::vector<Pump> m_pumps;
};

// Closes every message box shown while it lives with its OK button, from a timer that runs
// inside the box's own event loop, and notes the box's text and whether the clock timer was
// still enabled while it was open. Any other modal window is closed too, so that no test
// waits on one.
class MessageBoxes : public QObject {
public:
    explicit MessageBoxes(const GameWindow &form)
        : m_form(form)
    {
        m_poll.setInterval(5);
        connect(&m_poll, &QTimer::timeout, this, [this] { closeShown(); });
        m_poll.start();
    }

    const QStringList &texts() const { return m_texts; }
    const std::vector<bool> &timerWhileShown() const { return m_timerWhileShown; }

private:
    void closeShown()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        auto *box = qobject_cast<QMessageBox *>(modal);
        m_texts << (box ? box->text() : QStringLiteral("a modal %1").arg(modal->metaObject()->className()));
        m_timerWhileShown.push_back(m_form.clockTimer->isEnabled());
        if (QAbstractButton *ok = box ? box->button(QMessageBox::Ok) : nullptr)
            ok->click();
        else
            modal->close();
    }

    const GameWindow &m_form;
    QTimer m_poll;
    QStringList m_texts;
    std::vector<bool> m_timerWhileShown;
};

int visibleCells(const GameWindow &form)
{
    int visible = 0;
    for (int i = 0; i < board::CellCount; ++i)
        visible += form.cell(i)->isVisible() ? 1 : 0;
    return visible;
}

int level(const GameWindow &form)
{
    return form.levelBox->text().toInt();
}

// How many new games may run nested in each other's event pumps.
constexpr int kNestedDeals = 8;

} // namespace

class NewGameTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void dealsValidGridsAndIndependentCounts();
    void previousGameLeavesNoTrace();
    void revealShowsLastCellFirst();
    void revealPausesAfterEachPump();
    void secondGameDuringReveal();
    void secondGameInFirstPump();
    void levelChangeInAPump_data();
    void levelChangeInAPump();
    void successfulCheckInAPump_data();
    void successfulCheckInAPump();
    void pressIgnoredWhileEightDealsNested();
    void burstOfPressesLeavesValidDeal();

private:
    // The board after a deal: all 81 cells visible, the givens are `dealt`'s digits on the
    // button face and locked, and each box has `openPerBox` open cells (empty, white,
    // unlocked); `dealt` itself is a valid grid.
    void verifyDeal(const Texts &dealt, int openPerBox);

    std::unique_ptr<GameWindow> m_form;
};

// Every test that defers a call gives it a context object declared after the locals the call
// uses, so that the call goes with them when the test returns, failed or not; and no deferred
// call verifies anything itself: it notes what it saw, and the test checks that afterwards.

void NewGameTest::initTestCase()
{
    m_form = std::make_unique<GameWindow>();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

void NewGameTest::init()
{
    m_form->levelBox->setText(QStringLiteral("2"));
}

void NewGameTest::verifyDeal(const Texts &dealt, int openPerBox)
{
    const GameWindow &form = *m_form;
    QVERIFY(board::isCompleteValidGrid(dealt));
    for (int digit = 1; digit <= 9; ++digit)
        QCOMPARE(int(std::count(dealt.begin(), dealt.end(), QString::number(digit))), 9);
    QCOMPARE(visibleCells(form), board::CellCount);
    std::array<int, 9> open{};
    for (int i = 0; i < board::CellCount; ++i) {
        const rt::TextBox *cell = form.cell(i);
        if (cell->text().isEmpty()) {
            ++open[std::size_t(board::boxOf(i))];
            QCOMPARE(cell->backColor(), board::colour::White);
            QVERIFY(!cell->isLocked());
        } else {
            QCOMPARE(cell->text(), dealt[std::size_t(i)]);
            QCOMPARE(cell->backColor(), board::colour::ButtonFace);
            QVERIFY(cell->isLocked());
        }
    }
    for (int box = 0; box < 9; ++box)
        QCOMPARE(open[std::size_t(box)], openPerBox);
}

// Deals at every level: each grid before covering is valid, the board is what the replay of
// the deal's draws gives, and the rotation counts of the three re-seeded steps are no more
// often equal than chance has them (1 in 4 for each pair).
void NewGameTest::dealsValidGridsAndIndependentCounts()
{
    GameWindow &form = *m_form;
    std::array<int, 3> equal{}; // steps 9 and 10, 10 and 11, 9 and 11
    auto tally = [&equal](const std::array<int, 4> &n) {
        equal[0] += n[0] == n[1] ? 1 : 0;
        equal[1] += n[1] == n[2] ? 1 : 0;
        equal[2] += n[0] == n[2] ? 1 : 0;
    };

    constexpr int kDeals = 27;
    for (int d = 0; d < kDeals; ++d) {
        const quint64 seed = quint64(1000 + d);
        form.levelBox->setText(QString::number(1 + d % 9));
        DealWatch watch(form);
        rt::randomSource().seed(seed);
        form.newGame();

        QCOMPARE(int(watch.dealtGrids().size()), 1);
        QCOMPARE(watch.writesWhileVisible(), 0);
        verifyDeal(watch.dealtGrids().front(), level(form));
        const Replay replay = replayDeal(seed, form.basePattern, level(form));
        QVERIFY(replay.dealt == watch.dealtGrids().front());
        QVERIFY(replay.covered == readTexts(form));
        tally(replay.counts);
    }
    for (int pair = 0; pair < 3; ++pair)
        QVERIFY2(equal[std::size_t(pair)] <= 16, qPrintable(QString::number(equal[std::size_t(pair)])));

    // The replay now stands for the deal; with it the counts of many more deals are cheap.
    equal = {};
    constexpr int kReplays = 2000;
    for (int d = 0; d < kReplays; ++d)
        tally(replayDeal(quint64(5000 + d), form.basePattern, 2).counts);
    for (int pair = 0; pair < 3; ++pair)
        QVERIFY2(equal[std::size_t(pair)] >= 400 && equal[std::size_t(pair)] <= 600,
                 qPrintable(QString::number(equal[std::size_t(pair)])));
}

// Marks, conflict colours and the player's entries of the old board are gone after a new
// game, and the selected cell stays selected.
void NewGameTest::previousGameLeavesNoTrace()
{
    GameWindow &form = *m_form;
    rt::randomSource().seed(77);
    form.newGame();
    for (int i = 0; i < board::CellCount; i += 4) {
        rt::TextBox *cell = form.cell(i);
        cell->setBackColor(std::array{board::colour::Green, board::colour::Red, board::colour::Magenta,
                                      board::colour::White}[std::size_t(i % 16 / 4)]);
        cell->setLocked(false);
        cell->setText(QString::number(1 + i % 9));
    }
    form.selectedCell = 37;

    DealWatch watch(form);
    rt::randomSource().seed(78);
    QTest::mouseClick(form.newGameButton, Qt::LeftButton);
    QCOMPARE(int(watch.dealtGrids().size()), 1);
    verifyDeal(watch.dealtGrids().front(), level(form));
    QCOMPARE(form.selectedCell, qint16(37));
}

// The reveal shows the cells from the last to the first, each in an event pump of its own:
// the pump after the hiding finds no cell shown, and each later pump exactly one more, the
// bottom row first from right to left, up to the top-left cell.
void NewGameTest::revealShowsLastCellFirst()
{
    GameWindow &form = *m_form;
    RevealWatch watch(form);
    rt::randomSource().seed(95);
    form.newGame();
    watch.stop();

    QStringList order;
    for (const RevealWatch::Shown &shown : watch.shown())
        order << QString::number(shown.cell);
    QStringList expected;
    for (int i = board::CellCount - 1; i >= 0; --i)
        expected << QString::number(i);
    QCOMPARE(order.join(u' '), expected.join(u' '));

    QCOMPARE(int(watch.pumps().size()), board::CellCount + 1);
    for (int pump = 0; pump <= board::CellCount; ++pump) {
        std::vector<int> shownSoFar;
        for (int i = board::CellCount - pump; i < board::CellCount; ++i)
            shownSoFar.push_back(i);
        QVERIFY2(watch.pumps()[std::size_t(pump)].visible == shownSoFar,
                 qPrintable(QStringLiteral("pump %1 finds %2 cells visible")
                                .arg(pump)
                                .arg(watch.pumps()[std::size_t(pump)].visible.size())));
    }
}

// After each cell's event pump the reveal pauses 5 ms before it shows the next cell, and after
// the last one before the deal returns. A pause never ends early, so every gap from a pump to
// what follows it is at least 5 ms, and the reveal lasts at least 81 of them.
void NewGameTest::revealPausesAfterEachPump()
{
    GameWindow &form = *m_form;
    RevealWatch watch(form);
    rt::randomSource().seed(96);
    form.newGame();
    watch.stop();

    const std::vector<RevealWatch::Shown> &shown = watch.shown();
    const std::vector<RevealWatch::Pump> &pumps = watch.pumps();
    QCOMPARE(int(shown.size()), board::CellCount);
    QCOMPARE(int(pumps.size()), board::CellCount + 1);
    constexpr qint64 kPauseNs = 5'000'000;
    QStringList tooShort;
    for (int k = 1; k <= board::CellCount; ++k) {
        const qint64 next = k < board::CellCount ? shown[std::size_t(k)].at : watch.stoppedAt();
        const qint64 gap = next - pumps[std::size_t(k)].at;
        if (gap < kPauseNs)
            tooShort << QStringLiteral("cell %1: %2 ms").arg(shown[std::size_t(k - 1)].cell).arg(double(gap) / 1e6);
    }
    QVERIFY2(tooShort.isEmpty(), qPrintable(QStringLiteral("%1 pauses shorter than 5 ms, after %2")
                                                 .arg(tooShort.size())
                                                 .arg(tooShort.mid(0, 5).join(QStringLiteral(", ")))));
    QVERIFY(watch.stoppedAt() - shown.front().at >= board::CellCount * kPauseNs);
}

// A press during the reveal runs a whole second deal inside it; the first deal's remaining
// reveal only shows cells already shown, so the second deal is what stays.
void NewGameTest::secondGameDuringReveal()
{
    GameWindow &form = *m_form;
    int shownAtPress = -1;
    Texts afterSecond;
    int shownAfterSecond = -1;
    DealWatch watch(form);
    QObject scope;
    // Cell 40 is shown halfway through the reveal; the press comes in the pump that follows.
    OnFirstShow halfway(form.cell(40), [&] {
        QTimer::singleShot(0, &scope, [&] {
            shownAtPress = visibleCells(form);
            form.newGameButton->click();
            afterSecond = readTexts(form);
            shownAfterSecond = visibleCells(form);
        });
    });
    rt::randomSource().seed(91);
    form.newGameButton->click();

    QCOMPARE(shownAtPress, 41); // cells 80 down to 40
    QCOMPARE(shownAfterSecond, board::CellCount);
    QCOMPARE(int(watch.dealtGrids().size()), 2);
    QCOMPARE(watch.writesWhileVisible(), 0);
    QVERIFY(readTexts(form) == afterSecond);
    verifyDeal(watch.dealtGrids().back(), level(form));
}

// A press in the first pump, before anything is dealt, runs a whole second deal there; the
// first then deals over it, and its deal, shown all at once, is what stays.
void NewGameTest::secondGameInFirstPump()
{
    GameWindow &form = *m_form;
    int shownAtPress = -1;
    Texts afterSecond;
    int shownAfterSecond = -1;
    DealWatch watch(form);
    QObject scope;
    QTimer::singleShot(0, &scope, [&] {
        shownAtPress = visibleCells(form);
        form.newGameButton->click();
        afterSecond = readTexts(form);
        shownAfterSecond = visibleCells(form);
    });
    rt::randomSource().seed(92);
    form.newGameButton->click();

    QCOMPARE(shownAtPress, 0);
    QCOMPARE(shownAfterSecond, board::CellCount);
    QCOMPARE(int(watch.dealtGrids().size()), 2);
    QVERIFY(readTexts(form) != afterSecond);
    verifyDeal(watch.dealtGrids().back(), level(form));
}

void NewGameTest::levelChangeInAPump_data()
{
    QTest::addColumn<bool>("inReveal");
    QTest::addColumn<bool>("up");
    QTest::addColumn<int>("dealtLevel");
    QTest::addColumn<int>("levelAfter");

    QTest::newRow("first pump, +") << false << true << 3 << 3;
    QTest::newRow("first pump, -") << false << false << 1 << 1;
    QTest::newRow("reveal, +") << true << true << 2 << 3;
    QTest::newRow("reveal, -") << true << false << 2 << 1;
}

// From level 2, a level button pressed inside a deal's event pump: in the first pump, before
// the covering reads the level, the change applies to this deal; during the reveal it applies
// only to the next one.
void NewGameTest::levelChangeInAPump()
{
    QFETCH(bool, inReveal);
    QFETCH(bool, up);
    QFETCH(int, dealtLevel);
    QFETCH(int, levelAfter);
    GameWindow &form = *m_form;

    int shownAtPress = -1;
    int dealtAtPress = -1;
    DealWatch watch(form);
    QObject scope;
    const auto pressInNextPump = [&] {
        QTimer::singleShot(0, &scope, [&] {
            shownAtPress = visibleCells(form);
            dealtAtPress = int(watch.dealtGrids().size());
            (up ? form.levelUpButton : form.levelDownButton)->click();
        });
    };
    OnFirstShow halfway(form.cell(40), inReveal ? std::function<void()>(pressInNextPump) : nullptr);
    if (!inReveal)
        pressInNextPump();
    rt::randomSource().seed(97);
    form.newGameButton->click();

    QCOMPARE(shownAtPress, inReveal ? 41 : 0);
    QCOMPARE(dealtAtPress, inReveal ? 1 : 0);
    QCOMPARE(level(form), levelAfter);
    QCOMPARE(int(watch.dealtGrids().size()), 1);
    verifyDeal(watch.dealtGrids().back(), dealtLevel);
    if (QTest::currentTestFailed())
        return;

    rt::randomSource().seed(98);
    form.newGameButton->click();
    QCOMPARE(int(watch.dealtGrids().size()), 2);
    verifyDeal(watch.dealtGrids().back(), levelAfter);
}

void NewGameTest::successfulCheckInAPump_data()
{
    QTest::addColumn<bool>("inReveal");

    QTest::newRow("first pump: the previous board") << false;
    QTest::newRow("reveal: the new deal") << true;
}

// A check pressed inside a deal's event pump: in the first pump it judges the board of the
// game before, still standing; during the reveal the new deal, whose open cells are filled in
// first. Either way it succeeds, the message is shown with the clock still running, the clock
// stops once it is closed, and the running deal does not start the clock again.
void NewGameTest::successfulCheckInAPump()
{
    QFETCH(bool, inReveal);
    GameWindow &form = *m_form;

    // The board before: the base pattern, solved; in the reveal's case with a gap, so that only
    // the new deal can pass.
    for (int i = 0; i < board::CellCount; ++i)
        form.cell(i)->setText(inReveal && i == 1 ? QString() : form.basePattern[std::size_t(i)]);
    form.clockTimer->setEnabled(true);

    int shownAtCheck = -1;
    DealWatch watch(form);
    MessageBoxes boxes(form);
    QObject scope;
    const auto checkInNextPump = [&] {
        QTimer::singleShot(0, &scope, [&] {
            shownAtCheck = visibleCells(form);
            if (inReveal && !watch.dealtGrids().empty()) {
                for (int i = 0; i < board::CellCount; ++i)
                    if (form.cell(i)->text().isEmpty())
                        form.cell(i)->setText(watch.dealtGrids().back()[std::size_t(i)]);
            }
            form.checkButton->click();
        });
    };
    OnFirstShow halfway(form.cell(40), inReveal ? std::function<void()>(checkInNextPump) : nullptr);
    if (!inReveal)
        checkInNextPump();
    rt::randomSource().seed(99);
    form.newGameButton->click();

    QCOMPARE(shownAtCheck, inReveal ? 41 : 0);
    QCOMPARE(boxes.texts(), QStringList{QStringLiteral("Sikerült! :)")});
    QCOMPARE(boxes.timerWhileShown(), std::vector<bool>{true});
    QVERIFY(!form.clockTimer->isEnabled());
    QCOMPARE(int(watch.dealtGrids().size()), 1);
    if (inReveal) {
        QCOMPARE(visibleCells(form), board::CellCount);
        QVERIFY(readTexts(form) == watch.dealtGrids().back());
    } else {
        verifyDeal(watch.dealtGrids().back(), level(form));
    }
}

// Each deal's first pump presses the button again: seven presses nest seven more deals, and
// the press made while eight are running is ignored. All eight finish with a valid deal.
void NewGameTest::pressIgnoredWhileEightDealsNested()
{
    GameWindow &form = *m_form;
    DealWatch watch(form);
    std::vector<bool> accepted;
    std::function<void()> pressAgain;
    QObject scope;
    pressAgain = [&] {
        if (int(accepted.size()) + 1 < kNestedDeals)
            QTimer::singleShot(0, &scope, pressAgain);
        const std::size_t before = watch.dealtGrids().size();
        accepted.push_back(false);
        const std::size_t mine = accepted.size() - 1;
        form.newGameButton->click();
        accepted[mine] = watch.dealtGrids().size() > before;
    };
    QTimer::singleShot(0, &scope, pressAgain);
    rt::randomSource().seed(93);
    form.newGameButton->click();

    std::vector<bool> expected(std::size_t(kNestedDeals), true);
    expected.back() = false;
    QCOMPARE(accepted, expected);
    QCOMPARE(int(watch.dealtGrids().size()), kNestedDeals);
    verifyDeal(watch.dealtGrids().back(), level(form));
}

// Hundreds of presses, one every millisecond, while deals run: the nesting never goes past
// the bound, and the program ends up with a valid, fully shown deal.
void NewGameTest::burstOfPressesLeavesValidDeal()
{
    GameWindow &form = *m_form;
    constexpr int kPresses = 400;
    int presses = 0;
    int depth = 0;
    int deepest = 0;
    DealWatch watch(form);
    QObject scope;
    auto press = [&] {
        ++depth;
        deepest = std::max(deepest, depth);
        form.newGameButton->click();
        --depth;
    };
    // A timer is not re-entered while its own handler runs, so each tick posts its press,
    // which the next event pump delivers, however deep.
    QTimer burst;
    burst.setInterval(1);
    connect(&burst, &QTimer::timeout, &scope, [&] {
        if (presses == kPresses) {
            burst.stop();
            return;
        }
        ++presses;
        QMetaObject::invokeMethod(&scope, press, Qt::QueuedConnection);
    });
    rt::randomSource().seed(94);
    burst.start();
    press();
    NOVENIX_QTRY(QTRY_VERIFY_WITH_TIMEOUT(presses == kPresses && depth == 0, 120000));
    burst.stop();

    QCOMPARE(deepest, kNestedDeals + 1); // eight deals and one ignored press
    QCOMPARE(watch.writesWhileVisible(), 0);
    QVERIFY(!watch.dealtGrids().empty());
    verifyDeal(watch.dealtGrids().back(), level(form));
}

QTEST_MAIN(NewGameTest)
#include "tst_newgame.moc"
