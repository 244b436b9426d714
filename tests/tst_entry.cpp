// Selecting, marking, the keypad and typing, driven by real mouse and key events on the window.
#include "runtime/random.h"
#include "runtime/services.h"
#include "support/boardtext.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

using testing::centreIn;

using board::colour::ButtonFace;
using board::colour::Green;
using board::colour::Magenta;
using board::colour::Red;
using board::colour::White;
constexpr quint32 Design = rt::colour::WindowBackground;

enum class Action { LeftClick, RightPress, Keypad };

bool anyMenuShown()
{
    if (QApplication::activePopupWidget())
        return true;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (qobject_cast<QMenu *>(top) && top->isVisible())
            return true;
    return false;
}

} // namespace

class TestEntry : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<GameWindow> m_form;

    GameWindow &form() { return *m_form; }
    QWindow *window() { return m_form->windowHandle(); }

    // A left click or a right press and release, as the window system delivers them.
    void clickCell(int index, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(window(), button, {}, centreIn(form(), form().cell(index)));
    }

    void showCells()
    {
        for (int i = 0; i < board::CellCount; ++i)
            form().cell(i)->show();
    }

private slots:
    void init()
    {
        m_form = std::make_unique<GameWindow>();
        QVERIFY(testing::showActive(*m_form));
    }

    void cleanup()
    {
        m_form.reset();
        QGuiApplication::clipboard()->clear();
    }

    // Cell 40 holds "5" in each kind the game knows, and takes one action. Before it `selectedCell`
    // is 0, except for the keypad, which writes into the cell selected last: there it is 40.
    void kindTimesAction_data()
    {
        QTest::addColumn<quint32>("colour");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<Action>("action");
        QTest::addColumn<quint32>("expectedColour");
        QTest::addColumn<QString>("expectedText");
        QTest::addColumn<int>("expectedSelectedCell");
        QTest::addColumn<int>("expectedClicks");

        const auto row = [](const char *name, quint32 colour, bool locked, Action action, quint32 expectedColour,
                            const char *expectedText, int expectedSelectedCell, int expectedClicks) {
            QTest::newRow(name) << colour << locked << action << expectedColour << QString::fromLatin1(expectedText)
                                << expectedSelectedCell << expectedClicks;
        };
        row("given, click", ButtonFace, true, Action::LeftClick, ButtonFace, "5", 40, 1);
        row("given, right", ButtonFace, true, Action::RightPress, ButtonFace, "5", 0, 0);
        // The keypad leaves a given alone: the puzzle's digit stays as dealt.
        row("given, keypad", ButtonFace, true, Action::Keypad, ButtonFace, "5", 40, 0);
        row("open, click", White, false, Action::LeftClick, White, "5", 40, 1);
        row("open, right", White, false, Action::RightPress, Green, "5", 0, 0);
        row("open, keypad", White, false, Action::Keypad, White, "7", 40, 0);
        row("marked, click", Green, false, Action::LeftClick, White, "5", 40, 1);
        row("marked, right stays marked", Green, false, Action::RightPress, Green, "5", 0, 0);
        row("marked, keypad", Green, false, Action::Keypad, Green, "7", 40, 0);
        // A red given: the check recoloured it, so it is no longer a given, yet stays locked.
        row("recoloured given, click", Red, true, Action::LeftClick, White, "5", 40, 1);
        row("recoloured given, right", Red, true, Action::RightPress, Green, "5", 0, 0);
        row("recoloured given, keypad", Red, true, Action::Keypad, Red, "7", 40, 0);
        row("magenta, click", Magenta, false, Action::LeftClick, White, "5", 40, 1);
        row("magenta, right", Magenta, false, Action::RightPress, Green, "5", 0, 0);
        row("magenta, keypad", Magenta, false, Action::Keypad, Magenta, "7", 40, 0);
        row("design colour, click", Design, false, Action::LeftClick, White, "5", 40, 1);
        row("design colour, right", Design, false, Action::RightPress, Green, "5", 0, 0);
        row("design colour, keypad", Design, false, Action::Keypad, Design, "7", 40, 0);
    }

    void kindTimesAction()
    {
        QFETCH(quint32, colour);
        QFETCH(bool, locked);
        QFETCH(Action, action);
        QFETCH(quint32, expectedColour);
        QFETCH(QString, expectedText);
        QFETCH(int, expectedSelectedCell);
        QFETCH(int, expectedClicks);

        showCells();
        rt::TextBox *cell = form().cell(40);
        cell->setText(QStringLiteral("5"));
        cell->setBackColor(colour);
        cell->setLocked(locked);
        QSignalSpy clicks(cell, &rt::TextBox::click);

        switch (action) {
        case Action::LeftClick: clickCell(40); break;
        case Action::RightPress: clickCell(40, Qt::RightButton); break;
        case Action::Keypad:
            form().selectedCell = 40;
            QTest::mouseClick(form().keypad[6], Qt::LeftButton);
            break;
        }

        QCOMPARE(cell->backColor(), expectedColour);
        QCOMPARE(cell->text(), expectedText);
        QCOMPARE(int(form().selectedCell), expectedSelectedCell);
        QCOMPARE(cell->isLocked(), locked);
        QCOMPARE(clicks.count(), expectedClicks);
        QVERIFY2(!anyMenuShown(), "no edit menu pops up over a cell");
        // Nothing spills over to the neighbours.
        QCOMPARE(form().cell(39)->backColor(), Design);
        QCOMPARE(form().cell(41)->text(), QString(testing::basePattern()[41]));
    }

    // Keys reach a given (or a recoloured given) but change nothing: it is locked.
    void typingIntoLockedCellChangesNothing_data()
    {
        QTest::addColumn<quint32>("colour");
        QTest::newRow("given") << ButtonFace;
        QTest::newRow("recoloured given") << Red;
    }

    void typingIntoLockedCellChangesNothing()
    {
        QFETCH(quint32, colour);
        showCells();
        rt::TextBox *cell = form().cell(12);
        cell->setText(QStringLiteral("5"));
        cell->setBackColor(colour);
        cell->setLocked(true);
        QGuiApplication::clipboard()->setText(QStringLiteral("3"));

        clickCell(12);
        QCOMPARE(QApplication::focusWidget(), cell);
        QTest::keyClicks(cell, QStringLiteral("7a0"));
        QTest::keyClick(cell, Qt::Key_Backspace);
        QTest::keyClick(cell, Qt::Key_Home);
        QTest::keyClick(cell, Qt::Key_Delete);
        QTest::keyClick(cell, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(cell, Qt::Key_X, Qt::ControlModifier);
        QTest::keyClick(cell, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(cell, Qt::Key_9);

        QCOMPARE(cell->text(), QStringLiteral("5"));
        QCOMPARE(cell->isLocked(), true);
    }

    // The same keys do reach an open cell's editing: the cell text rule keeps what is typed.
    void typingIntoOpenCell()
    {
        showCells();
        rt::TextBox *cell = form().cell(12);
        cell->setText(QString());
        cell->setBackColor(White);
        clickCell(12);
        QTest::keyClicks(cell, QStringLiteral("7"));
        QCOMPARE(cell->text(), QStringLiteral("7"));
        QTest::keyClick(cell, Qt::Key_Backspace);
        QCOMPARE(cell->text(), QString());
    }

    // Before any cell is clicked the keypad writes into cell 0, even while the cells are hidden
    // before the first deal.
    void keypadBeforeAnyClickWritesCellZero()
    {
        QVERIFY(form().cell(0)->isHidden());
        QTest::mouseClick(form().keypad[3], Qt::LeftButton);
        QCOMPARE(form().cell(0)->text(), QStringLiteral("4"));
        QCOMPARE(form().cell(0)->backColor(), Design);
        QVERIFY(form().cell(0)->isHidden());
        QCOMPARE(int(form().selectedCell), 0);
        QCOMPARE(form().cell(1)->text(), QStringLiteral("2"));
    }

    // After a deal the keypad leaves a selected given alone, also cell 0 before any click, and
    // still writes into an open cell; the next deal does not move the selection.
    void keypadAfterDeal_data()
    {
        QTest::addColumn<bool>("clickFirst");
        QTest::addColumn<quint32>("kind");
        QTest::newRow("a given clicked") << true << ButtonFace;
        QTest::newRow("an open cell clicked") << true << White;
        QTest::newRow("no click: cell 0, a given") << false << ButtonFace;
        QTest::newRow("no click: cell 0, open") << false << White;
    }

    void keypadAfterDeal()
    {
        QFETCH(bool, clickFirst);
        QFETCH(quint32, kind);
        // Seeds whose deal leaves cell 0 given or open.
        int target = 0;
        for (quint64 seed = 1;; ++seed) {
            QVERIFY(seed < 200);
            rt::randomSource().seed(seed);
            form().newGame();
            if (clickFirst) {
                for (int i = 0; i < board::CellCount; ++i)
                    if (form().cell(i)->backColor() == kind) {
                        target = i;
                        break;
                    }
                break;
            }
            if (form().cell(0)->backColor() == kind)
                break;
        }
        rt::TextBox *cell = form().cell(target);
        QCOMPARE(cell->backColor(), kind);
        QVERIFY(cell->isVisible());
        if (clickFirst)
            clickCell(target);
        QCOMPARE(int(form().selectedCell), target);
        const QString before = testing::readBoard(form());
        const int digit = int(rt::leadingNumber(cell->text()));
        const int other = digit % 9 + 1;

        QTest::mouseClick(form().keypad[std::size_t(other - 1)], Qt::LeftButton);

        QString expected = before;
        if (kind != ButtonFace)
            expected[target] = QChar(u'0' + other);
        QCOMPARE(testing::readBoard(form()), expected);
        QCOMPARE(cell->backColor(), kind == ButtonFace ? ButtonFace : White);
        QCOMPARE(cell->isLocked(), kind == ButtonFace);

        rt::randomSource().seed(5);
        form().newGame();
        QCOMPARE(int(form().selectedCell), target);
    }

    // A double click is two presses like any other: each raises the mouse-down and, left, the
    // click; so the second press of a left double click selects again after a right-press mark.
    void doubleClickIsTwoPresses_data()
    {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<int>("clicks");
        QTest::newRow("left") << Qt::LeftButton << 2;
        QTest::newRow("right") << Qt::RightButton << 0;
    }

    void doubleClickIsTwoPresses()
    {
        QFETCH(Qt::MouseButton, button);
        QFETCH(int, clicks);
        showCells();
        rt::TextBox *cell = form().cell(40);
        cell->setText(QStringLiteral("5"));
        cell->setBackColor(Green);
        QSignalSpy downs(cell, &rt::TextBox::mouseDown);
        QSignalSpy clicked(cell, &rt::TextBox::click);

        QTest::mouseDClick(window(), button, {}, centreIn(form(), cell));

        QCOMPARE(downs.count(), 2);
        QCOMPARE(clicked.count(), clicks);
        QCOMPARE(cell->backColor(), button == Qt::LeftButton ? White : Green);
        QCOMPARE(cell->text(), QStringLiteral("5"));
    }

    // A press on a cell released somewhere else is no click: the cell is not selected and keeps
    // its mark.
    void pressReleasedElsewhereIsNoClick()
    {
        showCells();
        rt::TextBox *cell = form().cell(40);
        cell->setBackColor(Green);
        QSignalSpy clicked(cell, &rt::TextBox::click);

        QTest::mousePress(window(), Qt::LeftButton, {}, centreIn(form(), cell));
        QTest::mouseMove(window(), centreIn(form(), form().cell(41)));
        QTest::mouseRelease(window(), Qt::LeftButton, {}, centreIn(form(), form().cell(41)));

        QCOMPARE(clicked.count(), 0);
        QCOMPARE(int(form().selectedCell), 0);
        QCOMPARE(cell->backColor(), Green);
    }

    // Tab moves the focus to the next cell without clicking it: the mark there stays, and the
    // keypad goes on writing into the cell clicked last.
    void tabMovesFocusWithoutClick()
    {
        showCells();
        form().cell(40)->setBackColor(White);
        form().cell(41)->setBackColor(Green);
        QSignalSpy clicks(form().cell(41), &rt::TextBox::click);

        clickCell(40);
        QCOMPARE(QApplication::focusWidget(), form().cell(40));
        QTest::keyClick(window(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form().cell(41));

        QCOMPARE(int(form().selectedCell), 40);
        QCOMPARE(form().cell(41)->backColor(), Green);
        QCOMPARE(clicks.count(), 0);

        QTest::mouseClick(form().keypad[8], Qt::LeftButton);
        QCOMPARE(form().cell(40)->text(), QStringLiteral("9"));
        QCOMPARE(form().cell(41)->text(), QString(testing::basePattern()[41]));
    }
};

QTEST_MAIN(TestEntry)
#include "tst_entry.moc"
