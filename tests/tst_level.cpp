// The level selector: "+" and "-" on the real buttons, the clamp, and the locked level box.
#include "shell/form1.h"
#include "shell/random.h"
#include "support/boardtext.h"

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

std::vector<CellState> boardState(const Form1 &form)
{
    std::vector<CellState> state;
    for (int i = 0; i < board::CellCount; ++i) {
        const rt::TextBox *cell = form.cell(i);
        state.emplace_back(cell->text(), cell->backColor(), cell->isLocked(), cell->isVisible());
    }
    return state;
}

int openCells(const Form1 &form)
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
    std::unique_ptr<Form1> m_form;
};

void LevelTest::init()
{
    m_form = std::make_unique<Form1>();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

void LevelTest::cleanup()
{
    m_form.reset();
}

void LevelTest::startsAtTwoAndSevenUpsReachNine()
{
    Form1 &form = *m_form;
    QCOMPARE(form.Text3->text(), QStringLiteral("2"));
    QVERIFY(form.Text3->isLocked());
    for (int level = 3; level <= 9; ++level) {
        QTest::mouseClick(form.Command9, Qt::LeftButton);
        QCOMPARE(form.Text3->text(), QString::number(level));
    }
    QTest::mouseClick(form.Command9, Qt::LeftButton);
    QTest::mouseClick(form.Command9, Qt::LeftButton);
    QCOMPARE(form.Text3->text(), QStringLiteral("9"));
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
    Form1 &form = *m_form;

    form.Text3->setText(before);
    QCOMPARE(form.Text3->text(), before);
    ChangeLog log(form.Text3);
    QTest::mouseClick(up ? form.Command9 : form.Command10, Qt::LeftButton);
    QCOMPARE(form.Text3->text(), after);
    QCOMPARE(log.events, changes);
}

// Keys, deleting, cutting and pasting into the locked level box change nothing.
void LevelTest::lockedBoxIgnoresTyping()
{
    Form1 &form = *m_form;
    QSignalSpy spy(form.Text3, &QLineEdit::textChanged);
    form.Text3->setFocus();
    QTest::keyClicks(form.Text3, QStringLiteral("57a"));
    QTest::keyClick(form.Text3, Qt::Key_Backspace);
    QTest::keyClick(form.Text3, Qt::Key_Home);
    QTest::keyClick(form.Text3, Qt::Key_Delete);
    QTest::keyClick(form.Text3, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(form.Text3, Qt::Key_X, Qt::ControlModifier);
    QApplication::clipboard()->setText(QStringLiteral("7"));
    QTest::keyClick(form.Text3, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(form.Text3->text(), QStringLiteral("2"));
    QCOMPARE(spy.count(), 0);
}

// Stepping the level while a puzzle is on the board changes neither the board nor the clock;
// the next new game empties cells by the new level.
void LevelTest::changeDuringGameLeavesBoard()
{
    Form1 &form = *m_form;
    rt::rnd().seed(31);
    form.Command1_Click();
    form.Timer2->setEnabled(false);
    QCOMPARE(openCells(form), 18);
    form.hours = 1;
    form.minutes = 2;
    form.seconds = 3;
    const QString clock = form.Text4->text();
    const std::vector<CellState> board = boardState(form);

    QTest::mouseClick(form.Command9, Qt::LeftButton);
    QTest::mouseClick(form.Command9, Qt::LeftButton);
    QTest::mouseClick(form.Command10, Qt::LeftButton);
    QCOMPARE(form.Text3->text(), QStringLiteral("3"));
    QVERIFY(boardState(form) == board);
    QCOMPARE(form.Text4->text(), clock);
    QCOMPARE(form.hours, quint8(1));
    QCOMPARE(form.minutes, qint16(2));
    QCOMPARE(form.seconds, qint16(3));
    QVERIFY(!form.Timer2->isEnabled());

    rt::rnd().seed(32);
    form.Command1_Click();
    QCOMPARE(openCells(form), 27);
}

QTEST_MAIN(LevelTest)
#include "tst_level.moc"
