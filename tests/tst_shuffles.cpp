// The grid's four rotations and the drivers that pick where to apply them, on the real window.
#include "runtime/random.h"
#include "support/boardtext.h"
#include "window/gamewindow.h"

#include <QSet>
#include <QTest>

#include <memory>

namespace {

// What each rotation does, by its effect on the whole grid: the texts of `before`, moved.
// Written from the cell formulas, independently of the pass-by-pass procedures under test.
QString rotated(const QString &before, const QString &op, int start)
{
    QString after = before;
    for (int r = 0; r < 9; ++r) {
        for (int c = 0; c < 9; ++c) {
            int fromRow = r;
            int fromColumn = c;
            if (op == u"shiftStackColumnsLeft" && c / 3 == start / 3)
                fromColumn = 3 * (c / 3) + (c % 3 + 1) % 3;
            else if (op == u"shiftBandRowsUp" && r / 3 == start / 27)
                fromRow = 3 * (r / 3) + (r % 3 + 1) % 3;
            else if (op == u"shiftStacksLeft")
                fromColumn = (c + 3) % 9;
            else if (op == u"shiftBandsUp")
                fromRow = (r + 3) % 9;
            after[board::cellAt(r, c)] = before[board::cellAt(fromRow, fromColumn)];
        }
    }
    return after;
}

void apply(GameWindow &form, const QString &op, int &x)
{
    if (op == u"shiftStackColumnsLeft")
        form.shiftStackColumnsLeft(x);
    else if (op == u"shiftBandRowsUp")
        form.shiftBandRowsUp(x);
    else if (op == u"shiftStacksLeft")
        form.shiftStacksLeft(x);
    else
        form.shiftBandsUp(x);
}

QString rowOf(const QString &board, int row)
{
    return board.mid(9 * row, 9);
}

QString columnOf(const QString &board, int column)
{
    QString line;
    for (int r = 0; r < 9; ++r)
        line += board[board::cellAt(r, column)];
    return line;
}

// A grid with empty texts and repeated digits, so that empties are seen to move like digits.
const QString kHoled = QStringLiteral("1.3456.89"
                                      "45.7891.3"
                                      "7891..456"
                                      ".34567891"
                                      "5678.1234"
                                      "89.23.567"
                                      "3456789.2"
                                      "6.8912345"
                                      "912345.78");

// A colour, lock and visibility for each cell that no other cell shares in the same way.
quint32 colourOf(int index)
{
    return 0x102030u + quint32(index);
}

} // namespace

class ShufflesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void rotations_data();
    void rotations();
    void drivers_data();
    void drivers();

private:
    std::unique_ptr<GameWindow> m_form;
};

void ShufflesTest::initTestCase()
{
    m_form = std::make_unique<GameWindow>();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

void ShufflesTest::rotations_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("advance");
    // One line of the base pattern after the call: a row ('r') or a column ('c'), its
    // number, and its texts.
    QTest::addColumn<QChar>("lineKind");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("expectedLine");
    // Rows ('r') or columns ('c') 0-2 that the call must leave alone; '-' for none.
    QTest::addColumn<QChar>("untouched");

    QTest::newRow("shiftStackColumnsLeft 0") << "shiftStackColumnsLeft" << 0 << 81 << QChar(u'r') << 0 << "231456789" << QChar(u'-');
    QTest::newRow("shiftStackColumnsLeft 3") << "shiftStackColumnsLeft" << 3 << 81 << QChar(u'r') << 0 << "123564789" << QChar(u'c');
    QTest::newRow("shiftStackColumnsLeft 6") << "shiftStackColumnsLeft" << 6 << 81 << QChar(u'r') << 0 << "123456897" << QChar(u'c');
    QTest::newRow("shiftBandRowsUp 0") << "shiftBandRowsUp" << 0 << 9 << QChar(u'c') << 0 << "471258369" << QChar(u'-');
    QTest::newRow("shiftBandRowsUp 27") << "shiftBandRowsUp" << 27 << 9 << QChar(u'c') << 0 << "147582369" << QChar(u'r');
    QTest::newRow("shiftBandRowsUp 54") << "shiftBandRowsUp" << 54 << 9 << QChar(u'c') << 0 << "147258693" << QChar(u'r');
    QTest::newRow("shiftStacksLeft") << "shiftStacksLeft" << 0 << 81 << QChar(u'r') << 0 << "456789123" << QChar(u'-');
    QTest::newRow("shiftBandsUp") << "shiftBandsUp" << 0 << 9 << QChar(u'c') << 0 << "258369147" << QChar(u'-');
}

// Each rotation on the base pattern and on a grid with empty texts: the texts move as the
// rotation says, colours, locks and visibility stay with the cells, the start index comes
// back advanced, and three applications restore the grid.
void ShufflesTest::rotations()
{
    QFETCH(QString, op);
    QFETCH(int, start);
    QFETCH(int, advance);
    QFETCH(QChar, lineKind);
    QFETCH(int, line);
    QFETCH(QString, expectedLine);
    QFETCH(QChar, untouched);
    GameWindow &form = *m_form;

    for (const QString &before : {testing::basePattern(), kHoled}) {
        testing::loadBoard(form, before);
        for (int i = 0; i < board::CellCount; ++i) {
            form.cell(i)->setBackColor(colourOf(i));
            form.cell(i)->setLocked(i % 2 == 0);
            form.cell(i)->setVisible(i % 3 != 0);
        }

        int x = start;
        apply(form, op, x);
        QCOMPARE(x, start + advance);
        const QString after = testing::readBoard(form);
        QCOMPARE(after, rotated(before, op, start));
        if (before == testing::basePattern()) {
            QCOMPARE(lineKind == u'r' ? rowOf(after, line) : columnOf(after, line), expectedLine);
        }
        for (int k = 0; k < 3; ++k) {
            if (untouched == u'r')
                QCOMPARE(rowOf(after, k), rowOf(before, k));
            else if (untouched == u'c')
                QCOMPARE(columnOf(after, k), columnOf(before, k));
        }
        for (int i = 0; i < board::CellCount; ++i) {
            QCOMPARE(form.cell(i)->backColor(), colourOf(i));
            QCOMPARE(form.cell(i)->isLocked(), i % 2 == 0);
            QCOMPARE(form.cell(i)->isHidden(), i % 3 == 0);
        }

        for (int time = 2; time <= 3; ++time) {
            x = start;
            apply(form, op, x);
            QCOMPARE(x, start + advance);
        }
        QCOMPARE(testing::readBoard(form), before);
    }
    for (int i = 0; i < board::CellCount; ++i)
        form.cell(i)->setVisible(true);
}

void ShufflesTest::drivers_data()
{
    QTest::addColumn<int>("driver");
    QTest::addColumn<int>("draws");

    QTest::newRow("shiftColumnsOfRandomStack") << 2 << 1;
    QTest::newRow("shiftRowsOfRandomBand") << 3 << 1;
    QTest::newRow("shiftAllBands") << 4 << 0;
    QTest::newRow("shiftAllStacks") << 5 << 0;
}

// Each driver takes exactly the values it needs from the random source, without re-seeding
// it, and rotates where that value says; every start the value can give comes up.
void ShufflesTest::drivers()
{
    QFETCH(int, driver);
    QFETCH(int, draws);
    GameWindow &form = *m_form;

    QSet<int> starts;
    for (quint64 seed = 1; seed <= 30; ++seed) {
        testing::loadBoard(form, kHoled);
        rt::randomSource().seed(seed);
        rt::RandomSource copy;
        copy.seed(seed);

        QString expected;
        switch (driver) {
        case 2: {
            const int start = 3 * int(3 * copy.next());
            starts.insert(start);
            expected = rotated(kHoled, QStringLiteral("shiftStackColumnsLeft"), start);
            form.shiftColumnsOfRandomStack();
            break;
        }
        case 3: {
            const int start = 27 * int(3 * copy.next());
            starts.insert(start);
            expected = rotated(kHoled, QStringLiteral("shiftBandRowsUp"), start);
            form.shiftRowsOfRandomBand();
            break;
        }
        case 4:
            expected = rotated(kHoled, QStringLiteral("shiftBandsUp"), 0);
            form.shiftAllBands();
            break;
        default:
            expected = rotated(kHoled, QStringLiteral("shiftStacksLeft"), 0);
            form.shiftAllStacks();
            break;
        }
        QCOMPARE(testing::readBoard(form), expected);
        QCOMPARE(rt::randomSource().next(), copy.next());
    }
    if (draws == 1)
        QCOMPARE(starts.size(), 3);
}

QTEST_MAIN(ShufflesTest)
#include "tst_shuffles.moc"
