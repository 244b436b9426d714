// The level selector: "+" and "-" on the real buttons, the clamp, and the locked level box.
#include "runtime/random.h"
#include "support/boardtext.h"
#include "window/gamewindow.h"

#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <tuple>
#include <vector>

namespace {

// The level box's Change events since it was made, each as "raised -> left": the text whose
// write raised the event and the text the box holds once the game has handled it (the log is
// connected after the game's handler, so it hears of each event last). An event raised while
// the game handles another ends first, so "+" at 9 gives {"9 -> 9", "10 -> 9"}: the clamp's
// "9", written while the "10" was handled, and then the "10", which left "9".
class ChangeLog : public QObject {
public:
    explicit ChangeLog(rt::TextBox *box)
    {
        connect(box, &QLineEdit::textChanged, this, [this, box](const QString &text) {
            events << text + QStringLiteral(" -> ") + box->text();
        });
    }

    QStringList events;
};

using CellState = std::tuple<QString, quint32, bool, bool>;

std::vector<CellState> boardState(const GameWindow &form)
{
    std::vector<CellState> state;
    for (int i = 0; i < board::CellCount; ++i) {
        const rt::TextBox *cell = form.cell(i);
        state.emplace_back(cell->text(), cell->backColor(), cell->isLocked(), cell->isVisible());
    }
    return state;
}

int openCells(const GameWindow &form)
{
    int open = 0;
    for (int i = 0; i < board::CellCount; ++i)
        open += form.cell(i)->text().isEmpty() ? 1 : 0;
    return open;
}

} // namespace

class LevelTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void startsAtTwoAndSevenUpsReachNine();
    void buttons_data();
    void buttons();
    void lockedBoxIgnoresTyping();
    void changeDuringGameLeavesBoard();

private:
    std::unique_ptr<GameWindow> m_form;
};

void LevelTest::init()
{
    m_form = std::make_unique<GameWindow>();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

void LevelTest::cleanup()
{
    m_form.reset();
}

void LevelTest::startsAtTwoAndSevenUpsReachNine()
{
    GameWindow &form = *m_form;
    QCOMPARE(form.levelBox->text(), QStringLiteral("2"));
    QVERIFY(form.levelBox->isLocked());
    for (int level = 3; level <= 9; ++level) {
        QTest::mouseClick(form.levelUpButton, Qt::LeftButton);
        QCOMPARE(form.levelBox->text(), QString::number(level));
    }
    QTest::mouseClick(form.levelUpButton, Qt::LeftButton);
    QTest::mouseClick(form.levelUpButton, Qt::LeftButton);
    QCOMPARE(form.levelBox->text(), QStringLiteral("9"));
}

void LevelTest::buttons_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("up");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QStringList>("changes");

    QTest::newRow("1 -") << "1" << false << "1" << QStringList{"1 -> 1", "0 -> 1"};
    for (int level = 2; level <= 9; ++level) {
        const QString after = QString::number(level - 1);
        QTest::addRow("%d -", level) << QString::number(level) << false << after
                                     << QStringList{after + " -> " + after};
    }
    for (int level = 1; level <= 8; ++level) {
        const QString after = QString::number(level + 1);
        QTest::addRow("%d +", level) << QString::number(level) << true << after
                                     << QStringList{after + " -> " + after};
    }
    QTest::newRow("9 +") << "9" << true << "9" << QStringList{"9 -> 9", "10 -> 9"};
}

// One press each: the text the button writes raises one Change event, and where it leaves
// 1..9 the clamp corrects it inside that event, raising exactly one more.
void LevelTest::buttons()
{
    QFETCH(QString, before);
    QFETCH(bool, up);
    QFETCH(QString, after);
    QFETCH(QStringList, changes);
    GameWindow &form = *m_form;

    form.levelBox->setText(before);
    QCOMPARE(form.levelBox->text(), before);
    ChangeLog log(form.levelBox);
    QTest::mouseClick(up ? form.levelUpButton : form.levelDownButton, Qt::LeftButton);
    QCOMPARE(form.levelBox->text(), after);
    QCOMPARE(log.events, changes);
}

// Keys, deleting, cutting and pasting into the locked level box change nothing.
void LevelTest::lockedBoxIgnoresTyping()
{
    GameWindow &form = *m_form;
    QSignalSpy spy(form.levelBox, &QLineEdit::textChanged);
    form.levelBox->setFocus();
    QTest::keyClicks(form.levelBox, QStringLiteral("57a"));
    QTest::keyClick(form.levelBox, Qt::Key_Backspace);
    QTest::keyClick(form.levelBox, Qt::Key_Home);
    QTest::keyClick(form.levelBox, Qt::Key_Delete);
    QTest::keyClick(form.levelBox, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(form.levelBox, Qt::Key_X, Qt::ControlModifier);
    QApplication::clipboard()->setText(QStringLiteral("7"));
    QTest::keyClick(form.levelBox, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(form.levelBox->text(), QStringLiteral("2"));
    QCOMPARE(spy.count(), 0);
}

// Stepping the level while a puzzle is on the board changes neither the board nor the clock;
// the next new game empties cells by the new level.
void LevelTest::changeDuringGameLeavesBoard()
{
    GameWindow &form = *m_form;
    rt::randomSource().seed(31);
    form.newGame();
    form.clockTimer->setEnabled(false);
    QCOMPARE(openCells(form), 18);
    form.hours = 1;
    form.minutes = 2;
    form.seconds = 3;
    const QString clock = form.clockBox->text();
    const std::vector<CellState> board = boardState(form);

    QTest::mouseClick(form.levelUpButton, Qt::LeftButton);
    QTest::mouseClick(form.levelUpButton, Qt::LeftButton);
    QTest::mouseClick(form.levelDownButton, Qt::LeftButton);
    QCOMPARE(form.levelBox->text(), QStringLiteral("3"));
    QVERIFY(boardState(form) == board);
    QCOMPARE(form.clockBox->text(), clock);
    QCOMPARE(form.hours, quint8(1));
    QCOMPARE(form.minutes, qint16(2));
    QCOMPARE(form.seconds, qint16(3));
    QVERIFY(!form.clockTimer->isEnabled());

    rt::randomSource().seed(32);
    form.newGame();
    QCOMPARE(openCells(form), 27);
}

QTEST_MAIN(LevelTest)
#include "tst_level.moc"
