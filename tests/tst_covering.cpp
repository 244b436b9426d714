// Covering cells by level: after a deal every box has as many open cells as the level, and the
// boxes take their random positions in a fixed order.
#include "runtime/random.h"
#include "support/boardtext.h"
#include "window/gamewindow.h"

#include <QTest>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

struct Emptied {
    int index;
    quint32 colourAtWrite; // the cell's colour and lock while its text is being emptied
    bool lockedAtWrite;
};

// Which cell the covering empties for position p (1..9) of the box at band j and stack i.
int cellFor(int j, int i, int p)
{
    const int q = (p - 1) / 3;
    const int c = p - 3 * q - 1;
    return 27 * j + 3 * i + 9 * q + c;
}

// The cells the covering empties, in order, replayed from a source seeded as the game's was;
// `stacksOutside` false visits the boxes band by band instead.
std::vector<int> replayCovering(QString board, int level, quint64 seed, bool stacksOutside)
{
    rt::RandomSource source;
    source.seed(seed);
    source.reseedFromClock();
    std::vector<int> order;
    for (int outer = 0; outer < 3; ++outer) {
        for (int inner = 0; inner < 3; ++inner) {
            const int stack = stacksOutside ? outer : inner;
            const int band = stacksOutside ? inner : outer;
            for (int k = 1; k <= level; ++k) {
                int index;
                do
                    index = cellFor(band, stack, int(9 * source.next()) + 1);
                while (board[index] == u'.');
                board[index] = u'.';
                order.push_back(index);
            }
        }
    }
    return order;
}

} // namespace

class CoveringTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void dealAtLevel_data();
    void dealAtLevel();
    void boxesConsumeDrawsStackByStack_data();
    void boxesConsumeDrawsStackByStack();

private:
    std::unique_ptr<GameWindow> m_form;
};

void CoveringTest::initTestCase()
{
    m_form = std::make_unique<GameWindow>();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

void CoveringTest::dealAtLevel_data()
{
    QTest::addColumn<int>("level");
    for (int level = 1; level <= 9; ++level)
        QTest::addRow("level %d", level) << level;
}

// Every box holds 9 - L givens (a digit on the button face, locked) and L open cells (empty,
// white, unlocked); at level 9 nothing is left.
void CoveringTest::dealAtLevel()
{
    QFETCH(int, level);
    GameWindow &form = *m_form;
    form.levelBox->setText(QString::number(level));
    rt::randomSource().seed(quint64(700 + level));
    form.newGame();
    form.clockTimer->setEnabled(false);

    for (int box = 0; box < 9; ++box) {
        int givens = 0;
        int open = 0;
        for (int place = 0; place < 9; ++place) {
            const rt::TextBox *cell = form.cell(board::cellInBox(box / 3, box % 3, place));
            QVERIFY(cell->isVisible());
            if (cell->text().isEmpty()) {
                QCOMPARE(cell->backColor(), board::colour::White);
                QVERIFY(!cell->isLocked());
                ++open;
            } else {
                QCOMPARE(cell->backColor(), quint32(0x8000000F));
                QVERIFY(cell->isLocked());
                QVERIFY(cell->text().size() == 1 && cell->text()[0] >= u'1' && cell->text()[0] <= u'9');
                ++givens;
            }
        }
        QCOMPARE(open, level);
        QCOMPARE(givens, 9 - level);
    }
}

void CoveringTest::boxesConsumeDrawsStackByStack_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<quint64>("seed");
    QTest::addColumn<bool>("partlyOpen");

    QTest::newRow("level 1") << 1 << quint64(11) << false;
    QTest::newRow("level 2") << 2 << quint64(12) << false;
    QTest::newRow("level 5") << 5 << quint64(15) << false;
    QTest::newRow("level 9") << 9 << quint64(19) << false;
    QTest::newRow("level 2, partly open") << 2 << quint64(22) << true;
    QTest::newRow("level 6, partly open") << 6 << quint64(26) << true;
}

// The first L cells emptied lie in the top-left box, the next L in the box below it, and so
// on stack by stack; each is a redraw-until-full draw from the re-seeded source. A cell is
// passed over only for its empty text: on a partly open board, already empty cells (whatever
// their colour) are never chosen again, and white cells with a text can be. An emptied cell
// gets its text first, then white and unlocked; the others keep their text, colour and lock.
void CoveringTest::boxesConsumeDrawsStackByStack()
{
    QFETCH(int, level);
    QFETCH(quint64, seed);
    QFETCH(bool, partlyOpen);
    GameWindow &form = *m_form;

    QString before = testing::basePattern();
    for (int i = 0; i < board::CellCount; ++i) {
        const int place = 3 * (board::rowOf(i) % 3) + board::columnOf(i) % 3;
        const bool empty = partlyOpen && (place == 0 || place == 4 || place == 8);
        const bool playerCell = partlyOpen && (place == 1 || place == 5);
        if (empty)
            before[i] = u'.';
        form.cell(i)->setText(empty ? QString() : QString(before[i]));
        form.cell(i)->setBackColor(playerCell ? board::colour::White : board::colour::ButtonFace);
        form.cell(i)->setLocked(!playerCell);
    }
    std::vector<std::pair<quint32, bool>> looks;
    for (int i = 0; i < board::CellCount; ++i)
        looks.emplace_back(form.cell(i)->backColor(), form.cell(i)->isLocked());
    form.levelBox->setText(QString::number(level));

    std::vector<Emptied> emptied;
    {
        QObject watch;
        for (int i = 0; i < board::CellCount; ++i) {
            rt::TextBox *cell = form.cell(i);
            QObject::connect(cell, &QLineEdit::textChanged, &watch, [&emptied, cell, i](const QString &text) {
                if (text.isEmpty())
                    emptied.push_back({i, cell->backColor(), cell->isLocked()});
            });
        }
        rt::randomSource().seed(seed);
        form.coverCells();
    }

    std::vector<int> order;
    for (const Emptied &e : emptied)
        order.push_back(e.index);
    QCOMPARE(order, replayCovering(before, level, seed, true));
    QVERIFY(order != replayCovering(before, level, seed, false));

    QCOMPARE(int(order.size()), 9 * level);
    for (std::size_t n = 0; n < order.size(); ++n) {
        const int stack = int(n) / (3 * level);
        const int band = int(n) / level % 3;
        QCOMPARE(board::boxOf(order[n]), 3 * band + stack);
        QCOMPARE(emptied[n].colourAtWrite, looks[std::size_t(order[n])].first);
        QCOMPARE(emptied[n].lockedAtWrite, looks[std::size_t(order[n])].second);
    }

    QString after = before;
    for (int index : order)
        after[index] = u'.';
    QCOMPARE(testing::readBoard(form), after);
    for (int i = 0; i < board::CellCount; ++i) {
        const bool chosen = std::find(order.begin(), order.end(), i) != order.end();
        QCOMPARE(form.cell(i)->backColor(), chosen ? board::colour::White : looks[std::size_t(i)].first);
        QCOMPARE(form.cell(i)->isLocked(), chosen ? false : looks[std::size_t(i)].second);
    }
}

QTEST_MAIN(CoveringTest)
#include "tst_covering.moc"
