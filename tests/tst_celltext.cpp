// The cell text rule: whatever is typed, pasted, deleted, cut or written by code, a cell keeps
// its text's first character, and only when that is a digit 1 to 9. Also the Change event it
// runs on, and the copy of the base pattern taken at load.
#include "runtime/random.h"
#include "support/boardtext.h"
#include "support/qtry.h"
#include "window/gamewindow.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMenu>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// What the rule must leave alone: everything about a cell but its text.
struct CellState {
    QString text;
    quint32 colour;
    bool locked;
    bool hidden;
    rt::TextBox::DragMode drag;

    bool operator==(const CellState &) const = default;
};

CellState stateOf(const rt::TextBox *cell)
{
    return {cell->text(), cell->backColor(), cell->isLocked(), cell->isHidden(), cell->dragMode()};
}

std::vector<CellState> boardState(const GameWindow &form)
{
    std::vector<CellState> states;
    for (int i = 0; i < board::CellCount; ++i)
        states.push_back(stateOf(form.cell(i)));
    return states;
}

// How the player acts on a cell, and where the caret stands first.
enum class Caret { End, Start, All };
enum class Action { Type, Paste, PasteByMethod, InputMethod, Backspace, Delete, Cut, CodeWrite };

} // namespace

Q_DECLARE_METATYPE(Caret)
Q_DECLARE_METATYPE(Action)

class CellTextTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void rule_data();
    void rule();
    void coloursAreKept_data();
    void coloursAreKept();
    void givenCellTakesNoTypingButCodeWrites();
    void anyEditingLeavesOneDigitOrNothing();

    void changeRunsInsideWriteAndNotForSameText();
    void backColorKeepsCodeAsWritten_data();
    void backColorKeepsCodeAsWritten();
    void changeIsReentrant();
    void ruleNestsAtMostThreeDeep();
    void textBoxesHaveNoLengthLimit_data();
    void textBoxesHaveNoLengthLimit();

    void basePatternHoldsTheDesignDigits();

    void undoTakesBackTheLastEditOnly_data();
    void undoTakesBackTheLastEditOnly();
    void cellsAndLockedBoxesHaveNoUndo();

private:
    // Acts on `cell` as a case says, from `initial` with the caret placed.
    void act(rt::TextBox *cell, const QString &initial, Caret caret, Action action, const QString &input);

    std::unique_ptr<GameWindow> m_form;
    int m_open = -1;  // an open cell, white and unlocked
    int m_given = -1; // a given cell, locked
};

void CellTextTest::initTestCase()
{
    rt::randomSource().seed(21);
    m_form = std::make_unique<GameWindow>();
    QVERIFY(testing::showActive(*m_form));
    m_form->newGame();
    for (int i = 0; i < board::CellCount; ++i) {
        const quint32 colour = m_form->cell(i)->backColor();
        if (m_open < 0 && colour == board::colour::White)
            m_open = i;
        if (m_given < 0 && colour == board::colour::ButtonFace)
            m_given = i;
    }
    QVERIFY(m_open >= 0 && m_given >= 0);
    QVERIFY(!m_form->cell(m_open)->isLocked());
    QVERIFY(m_form->cell(m_open)->isVisible());
    QVERIFY(m_form->cell(m_given)->isLocked());
}

void CellTextTest::cleanupTestCase()
{
    m_form.reset();
}

void CellTextTest::act(rt::TextBox *cell, const QString &initial, Caret caret, Action action, const QString &input)
{
    cell->setText(initial);
    cell->setFocus();
    NOVENIX_QTRY(QTRY_COMPARE(QApplication::focusWidget(), cell));
    switch (caret) {
    case Caret::End: cell->setCursorPosition(int(cell->text().size())); break;
    case Caret::Start: cell->setCursorPosition(0); break;
    case Caret::All: cell->selectAll(); break;
    }
    switch (action) {
    case Action::Type:
        for (const QChar ch : input) {
            if (ch.unicode() < 0x80)
                QTest::keyClick(cell, ch.toLatin1());
            else
                QTest::sendKeyEvent(QTest::Click, cell, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        }
        break;
    case Action::Paste:
        QApplication::clipboard()->setText(input);
        QTest::keyClick(cell, Qt::Key_V, Qt::ControlModifier);
        break;
    case Action::PasteByMethod:
        QApplication::clipboard()->setText(input);
        cell->paste();
        break;
    case Action::InputMethod: {
        // A text composed by an input method arrives whole, in one commit.
        QInputMethodEvent commit;
        commit.setCommitString(input);
        QApplication::sendEvent(cell, &commit);
        break;
    }
    case Action::Backspace: QTest::keyClick(cell, Qt::Key_Backspace); break;
    case Action::Delete: QTest::keyClick(cell, Qt::Key_Delete); break;
    case Action::Cut: QTest::keyClick(cell, Qt::Key_X, Qt::ControlModifier); break;
    case Action::CodeWrite: cell->setText(input); break;
    }
}

void CellTextTest::rule_data()
{
    QTest::addColumn<QString>("initial");
    QTest::addColumn<Caret>("caret");
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    using enum Caret;
    using enum Action;
    auto row = [](const char *name, const QString &initial, Caret caret, Action action, const QString &input,
                  const QString &expected) {
        QTest::newRow(name) << initial << caret << action << input << expected;
    };

    row("type 7 into empty", "", End, Type, "7", "7");
    row("type 9 into empty", "", End, Type, "9", "9");
    row("type 3 after 5", "5", End, Type, "3", "5");
    row("type 3 before 5", "5", Start, Type, "3", "3");
    row("type 3 over selected 5", "5", All, Type, "3", "3");
    row("type 0 into empty", "", End, Type, "0", "");
    row("type letter into empty", "", End, Type, "a", "");
    row("type accented letter into empty", "", End, Type, QStringLiteral("ő"), "");
    row("type blank into empty", "", End, Type, " ", "");
    row("type minus into empty", "", End, Type, "-", "");
    row("type plus into empty", "", End, Type, "+", "");
    row("type point into empty", "", End, Type, ".", "");
    row("type 0 before 5", "5", Start, Type, "0", "");
    row("type letter before 5", "5", Start, Type, "a", "");
    row("type letter after 5", "5", End, Type, "a", "5");
    row("type two digits into empty", "", End, Type, "98", "9");
    row("type letter then digit", "", End, Type, "a5", "5");
    row("paste 123 into empty", "", End, Paste, "123", "1");
    row("paste blank 7 into empty", "", End, Paste, " 7", "");
    row("paste a5 into empty", "", End, Paste, "a5", "");
    row("paste 0 into empty", "", End, Paste, "0", "");
    row("paste 98 over selected 5", "5", All, Paste, "98", "9");
    row("paste 3 before 5", "5", Start, Paste, "3", "3");
    row("paste 3 after 5", "5", End, Paste, "3", "5");
    row("paste with line feed", "", End, Paste, "4\n5", "4");
    row("paste by method 123", "", End, PasteByMethod, "123", "1");
    row("paste by method blank 7", "", End, PasteByMethod, " 7", "");
    row("input method commits 42", "", End, InputMethod, "42", "4");
    row("input method commits letter and digit", "", End, InputMethod, QStringLiteral("é5"), "");
    row("input method commits 7 before 5", "5", Start, InputMethod, "7", "7");
    row("backspace deletes digit", "5", End, Backspace, "", "");
    row("delete deletes digit", "5", Start, Delete, "", "");
    row("delete selected digit", "5", All, Delete, "", "");
    row("cut selected digit", "5", All, Cut, "", "");
    row("code writes 10", "", End, CodeWrite, "10", "1");
    row("code writes 10 over 5", "5", End, CodeWrite, "10", "1");
    row("code writes empty over 5", "5", End, CodeWrite, "", "");
    row("code writes empty over empty", "", End, CodeWrite, "", "");
    row("code writes 05", "", End, CodeWrite, "05", "");
    row("code writes a5", "", End, CodeWrite, "a5", "");
    row("code writes 9x", "", End, CodeWrite, "9x", "9");
    row("code writes blank 7", "", End, CodeWrite, " 7", "");
    row("code writes minus 1", "", End, CodeWrite, "-1", "");
    row("code writes same digit", "5", End, CodeWrite, "5", "5");
    row("code writes long text", "", End, CodeWrite, QString(1000, u'7'), "7");
    // Past the toolkit's usual cap of 32,767 characters the rule still sees the whole text.
    row("code writes 40,000 characters", "", End, CodeWrite, QString(40000, u'7'), "7");
    row("paste 40,000 characters", "", End, Paste, QStringLiteral("x") + QString(39999, u'7'), "");
}

void CellTextTest::rule()
{
    QFETCH(QString, initial);
    QFETCH(Caret, caret);
    QFETCH(Action, action);
    QFETCH(QString, input);
    QFETCH(QString, expected);

    rt::TextBox *cell = m_form->cell(m_open);
    cell->setText(initial);
    const std::vector<CellState> before = boardState(*m_form);

    act(cell, initial, caret, action, input);

    QCOMPARE(cell->text(), expected);
    if (action == Action::Cut)
        QCOMPARE(QApplication::clipboard()->text(), initial);
    // The rule touches that cell's text alone.
    const std::vector<CellState> after = boardState(*m_form);
    for (int i = 0; i < board::CellCount; ++i) {
        CellState expectedState = before[std::size_t(i)];
        if (i == m_open)
            expectedState.text = expected;
        QVERIFY2(after[std::size_t(i)] == expectedState, qPrintable(QStringLiteral("cell %1").arg(i)));
    }
}

void CellTextTest::coloursAreKept_data()
{
    QTest::addColumn<quint32>("colour");
    QTest::newRow("open") << board::colour::White;
    QTest::newRow("marked") << board::colour::Green;
    QTest::newRow("conflict in box or column") << board::colour::Red;
    QTest::newRow("conflict in row") << board::colour::Magenta;
}

void CellTextTest::coloursAreKept()
{
    QFETCH(quint32, colour);
    rt::TextBox *cell = m_form->cell(m_open);
    cell->setBackColor(colour);

    act(cell, "", Caret::End, Action::Type, "4");
    QCOMPARE(cell->text(), QStringLiteral("4"));
    QCOMPARE(cell->backColor(), colour);
    act(cell, "4", Caret::Start, Action::Type, "x");
    QCOMPARE(cell->text(), QString());
    QCOMPARE(cell->backColor(), colour);
    act(cell, "", Caret::End, Action::CodeWrite, "61");
    QCOMPARE(cell->text(), QStringLiteral("6"));
    QCOMPARE(cell->backColor(), colour);
    QVERIFY(!cell->isLocked());

    cell->setBackColor(board::colour::White);
}

void CellTextTest::givenCellTakesNoTypingButCodeWrites()
{
    rt::TextBox *cell = m_form->cell(m_given);
    const QString digit = cell->text();
    QCOMPARE(digit.size(), 1);
    const QString other = digit == u'3' ? QStringLiteral("4") : QStringLiteral("3");

    // Typed, pasted, deleted or cut: nothing changes.
    struct Attempt {
        Caret caret;
        Action action;
        QString input;
    };
    const Attempt attempts[] = {
        {Caret::End, Action::Type, other},        {Caret::Start, Action::Type, other},
        {Caret::All, Action::Type, other},        {Caret::All, Action::Paste, other},
        {Caret::End, Action::Backspace, {}},      {Caret::Start, Action::Delete, {}},
        {Caret::All, Action::Cut, {}},            {Caret::Start, Action::InputMethod, other},
    };
    QSignalSpy keysDown(cell, &rt::TextBox::keyDown);
    QSignalSpy keysUp(cell, &rt::TextBox::keyUp);
    for (const Attempt &attempt : attempts) {
        act(cell, digit, attempt.caret, attempt.action, attempt.input);
        QCOMPARE(cell->text(), digit);
    }
    // The keys still reach the cell's handlers.
    QVERIFY(keysDown.count() >= int(std::size(attempts)) - 1);
    QVERIFY(keysUp.count() >= int(std::size(attempts)) - 1);

    // Written by code, the text passes the rule.
    act(cell, digit, Caret::End, Action::CodeWrite, other + digit);
    QCOMPARE(cell->text(), other);
    act(cell, other, Caret::End, Action::CodeWrite, QStringLiteral("x"));
    QCOMPARE(cell->text(), QString());
    QVERIFY(cell->isLocked());
    QCOMPARE(cell->backColor(), board::colour::ButtonFace);
    cell->setText(digit);
}

// Keys, pastes, cuts, undo and redo in a long seeded sequence: after each the cell holds ""
// or one digit 1 to 9, and nothing else on the board has changed.
void CellTextTest::anyEditingLeavesOneDigitOrNothing()
{
    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const Key keys[] = {
        {Qt::Key_1, {}},          {Qt::Key_5, {}},           {Qt::Key_9, {}},
        {Qt::Key_0, {}},          {Qt::Key_A, {}},           {Qt::Key_Space, {}},
        {Qt::Key_Minus, {}},      {Qt::Key_Backspace, {}},   {Qt::Key_Delete, {}},
        {Qt::Key_Home, {}},       {Qt::Key_End, {}},         {Qt::Key_Left, {}},
        {Qt::Key_Right, {}},      {Qt::Key_Home, Qt::ShiftModifier}, {Qt::Key_End, Qt::ShiftModifier},
        {Qt::Key_A, Qt::ControlModifier}, {Qt::Key_V, Qt::ControlModifier}, {Qt::Key_X, Qt::ControlModifier},
        {Qt::Key_C, Qt::ControlModifier}, {Qt::Key_Z, Qt::ControlModifier},
        {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier}, {Qt::Key_Y, Qt::ControlModifier},
        {Qt::Key_Insert, Qt::ShiftModifier}, {Qt::Key_Delete, Qt::ShiftModifier},
        {Qt::Key_Backspace, Qt::ControlModifier},
    };
    const QString clips[] = {QStringLiteral("123"), QStringLiteral(" 7"), QStringLiteral("a"), QStringLiteral("4\n"),
                             QStringLiteral("0"), QStringLiteral("88"), QString()};
    const QStringList allowed{"", "1", "2", "3", "4", "5", "6", "7", "8", "9"};

    rt::TextBox *cell = m_form->cell(m_open);
    cell->setText(QStringLiteral("5"));
    cell->setFocus();
    NOVENIX_QTRY(QTRY_COMPARE(QApplication::focusWidget(), cell));
    const std::vector<CellState> before = boardState(*m_form);

    QRandomGenerator random(2026);
    for (int step = 0; step < 400; ++step) {
        const Key &key = keys[random.bounded(int(std::size(keys)))];
        if (key.key == Qt::Key_V || key.key == Qt::Key_Insert)
            QApplication::clipboard()->setText(clips[random.bounded(int(std::size(clips)))]);
        QTest::keyClick(cell, key.key, key.modifiers);
        const QString context = QStringLiteral("step %1, key %2").arg(step).arg(int(key.key), 0, 16);
        QVERIFY2(allowed.contains(cell->text()), qPrintable(context + u' ' + cell->text()));
        const std::vector<CellState> after = boardState(*m_form);
        for (int i = 0; i < board::CellCount; ++i) {
            CellState expectedState = before[std::size_t(i)];
            if (i == m_open)
                expectedState.text = cell->text();
            QVERIFY2(after[std::size_t(i)] == expectedState, qPrintable(context + QStringLiteral(" cell %1").arg(i)));
        }
    }
}

void CellTextTest::changeRunsInsideWriteAndNotForSameText()
{
    rt::TextBox box(nullptr);
    QStringList seen;
    connect(&box, &rt::TextBox::change, &box, [&] { seen << box.text(); });
    // The line edit's own signal of the player's edits, which code writes never raise.
    QSignalSpy edited(&box, &QLineEdit::textEdited);

    box.setText(QStringLiteral("a"));
    QCOMPARE(seen, QStringList{QStringLiteral("a")}); // before the write returned
    box.setText(QStringLiteral("a"));
    QCOMPARE(seen.size(), 1);
    box.setText(QString());
    QCOMPARE(seen, (QStringList{QStringLiteral("a"), QString()}));
    box.setText(QString());
    QCOMPARE(seen.size(), 2);

    // A locked box still changes for code, and a change of colour, lock or drag mode is none.
    box.setLocked(true);
    box.setText(QStringLiteral("b"));
    QCOMPARE(seen.size(), 3);
    box.setBackColor(0x00FF00);
    box.setLocked(false);
    box.setDragMode(rt::TextBox::DragMode::Automatic);
    box.setDragMode(rt::TextBox::DragMode::Manual);
    QCOMPARE(seen.size(), 3);

    // The player's edits raise it too, once per change.
    box.show();
    box.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&box));
    box.setFocus();
    box.setCursorPosition(1);
    QTest::keyClicks(&box, QStringLiteral("cd"));
    QTest::keyClick(&box, Qt::Key_Backspace);
    QCOMPARE(seen, (QStringList{QStringLiteral("a"), QString(), QStringLiteral("b"), QStringLiteral("bc"),
                                QStringLiteral("bcd"), QStringLiteral("bc")}));
    QCOMPARE(edited.size(), 3);
    QCOMPARE(edited.at(0).at(0).toString(), QStringLiteral("bc"));
    QCOMPARE(edited.at(2).at(0).toString(), QStringLiteral("bc"));
    // Moving the caret or selecting changes nothing.
    box.selectAll();
    QTest::keyClick(&box, Qt::Key_Home);
    QCOMPARE(seen.size(), 6);
}

void CellTextTest::backColorKeepsCodeAsWritten_data()
{
    QTest::addColumn<quint32>("code");
    QTest::addColumn<QColor>("drawn");
    QTest::newRow("button face") << board::colour::ButtonFace << QApplication::palette().color(QPalette::Button);
    QTest::newRow("white") << board::colour::White << QColor(255, 255, 255);
    QTest::newRow("green") << board::colour::Green << QColor(0, 255, 0);
    QTest::newRow("red") << board::colour::Red << QColor(255, 0, 0);
    QTest::newRow("magenta") << board::colour::Magenta << QColor(255, 0, 255);
    QTest::newRow("light grey") << quint32{0xE0E0E0} << QColor(0xE0, 0xE0, 0xE0);
    QTest::newRow("blue high byte") << quint32{0xFF8080} << QColor(0x80, 0x80, 0xFF);
}

void CellTextTest::backColorKeepsCodeAsWritten()
{
    QFETCH(quint32, code);
    QFETCH(QColor, drawn);
    rt::TextBox box(nullptr);
    QStringList changes;
    connect(&box, &rt::TextBox::change, &box, [&] { changes << box.text(); });
    box.setBackColor(code);
    QCOMPARE(box.backColor(), code);
    QCOMPARE(box.property("BackColor").toUInt(), code);
    QCOMPARE(box.palette().color(QPalette::Base), drawn);
    QVERIFY(changes.isEmpty());
    // Through the properties, as a dragged cell is reached.
    QVERIFY(box.setProperty("BackColor", quint32{0x00FF00}));
    QCOMPARE(box.backColor(), quint32{0x00FF00});
    QVERIFY(box.setProperty("Text", QStringLiteral("7")));
    QCOMPARE(box.property("Text").toString(), QStringLiteral("7"));
    QCOMPARE(changes, QStringList{QStringLiteral("7")});
}

void CellTextTest::changeIsReentrant()
{
    // A handler that writes a different text runs again inside its own write.
    rt::TextBox box(nullptr);
    int depth = 0;
    int deepest = 0;
    QStringList order;
    connect(&box, &rt::TextBox::change, &box, [&] {
        ++depth;
        deepest = std::max(deepest, depth);
        order << QStringLiteral("in %1").arg(box.text());
        if (box.text().size() > 1)
            box.setText(box.text().left(box.text().size() - 1));
        order << QStringLiteral("out %1").arg(box.text());
        --depth;
    });
    box.setText(QStringLiteral("abc"));
    QCOMPARE(box.text(), QStringLiteral("a"));
    QCOMPARE(deepest, 3);
    QCOMPARE(order, (QStringList{"in abc", "in ab", "in a", "out a", "out a", "out a"}));
}

void CellTextTest::ruleNestsAtMostThreeDeep()
{
    // The cell's own rule, counted from the outside: each run is one emission of the cell's
    // Change event, so the depth of nested emissions is the number of runs active at once.
    GameWindow form;
    rt::TextBox *cell = form.cell(0);
    disconnect(cell, &rt::TextBox::change, &form, nullptr);
    int depth = 0;
    int deepest = 0;
    int runs = 0;
    connect(cell, &rt::TextBox::change, &form, [&] {
        ++depth;
        ++runs;
        deepest = std::max(deepest, depth);
        form.keepLeadingDigit(0);
        --depth;
    });

    struct Case {
        QString text;
        QString expected;
        int deepest;
        int runs;
    };
    // "a5": the outer run writes "a", whose run writes "", whose run writes nothing new.
    const Case cases[] = {
        {QStringLiteral("a5"), QString(), 3, 3},   {QStringLiteral("05"), QString(), 3, 3},
        {QStringLiteral("53"), QStringLiteral("5"), 2, 2}, {QStringLiteral("7"), QStringLiteral("7"), 1, 1},
        {QStringLiteral("x"), QString(), 2, 2},    {QString(1000, u'x'), QString(), 3, 3},
    };
    for (const Case &c : cases) {
        cell->setText(QStringLiteral("1"));
        depth = deepest = runs = 0;
        cell->setText(c.text);
        QCOMPARE(cell->text(), c.expected);
        QCOMPARE(depth, 0);
        QCOMPARE(deepest, c.deepest);
        QCOMPARE(runs, c.runs);
    }
}

// A text box keeps a text of any length, however it comes in; the clock box has no rule that
// cuts it.
void CellTextTest::textBoxesHaveNoLengthLimit_data()
{
    QTest::addColumn<Action>("action");
    QTest::newRow("code write") << Action::CodeWrite;
    QTest::newRow("paste") << Action::Paste;
    QTest::newRow("input method") << Action::InputMethod;
}

void CellTextTest::textBoxesHaveNoLengthLimit()
{
    QFETCH(Action, action);
    QVERIFY(testing::showActive(*m_form));
    const QString longText = QString(40000, u'1') + QStringLiteral(":00");
    act(m_form->clockBox, QString(), Caret::End, action, longText);
    QCOMPARE(m_form->clockBox->text().size(), longText.size());
    QCOMPARE(m_form->clockBox->text(), longText);
    m_form->clockBox->setText(QStringLiteral("00:00:00"));
}

void CellTextTest::basePatternHoldsTheDesignDigits()
{
    GameWindow form;
    QCOMPARE(form.basePattern[0], QStringLiteral("1"));
    QCOMPARE(form.basePattern[40], QStringLiteral("9"));
    QCOMPARE(form.basePattern[80], QStringLiteral("8"));
    const QString pattern = testing::basePattern();
    for (int i = 0; i < board::CellCount; ++i)
        QCOMPARE(form.basePattern[std::size_t(i)], QString(pattern[i]));
    // Dealing writes over the cells, never over the copy.
    form.newGame();
    for (int i = 0; i < board::CellCount; ++i)
        QCOMPARE(form.basePattern[std::size_t(i)], QString(pattern[i]));
}

namespace {

// Runs the entry of the text box's context menu whose text begins with `entry` ("&Undo").
void runMenuEntry(rt::TextBox *box, const QString &entry)
{
    QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(4, 4), box->mapToGlobal(QPoint(4, 4)));
    QApplication::sendEvent(box, &request);
    QMenu *menu = box->findChild<QMenu *>();
    QVERIFY(menu);
    const QList<QAction *> actions = menu->actions();
    const auto found = std::find_if(actions.begin(), actions.end(),
                                    [&](const QAction *action) { return action->text().startsWith(entry); });
    QVERIFY2(found != actions.end(), qPrintable(entry));
    QVERIFY2((*found)->isEnabled(), qPrintable(entry));
    (*found)->trigger();
    menu->close();
    delete menu;
}

// Acts on a text box by a script of steps: "type:TEXT", "im:TEXT" (an input method commits
// TEXT), "^A" and the like (Ctrl with a letter; "^+Z" adds Shift), "backspace", "tick" (the clock
// writes its next time) and "menu:ENTRY" (the context menu's entry).
void runScript(GameWindow &window, rt::TextBox *box, const QStringList &script)
{
    for (const QString &step : script) {
        if (step.startsWith(u"type:")) {
            QTest::keyClicks(box, step.mid(5));
        } else if (step.startsWith(u"im:")) {
            QInputMethodEvent commit;
            commit.setCommitString(step.mid(3));
            QApplication::sendEvent(box, &commit);
        } else if (step.startsWith(u"menu:")) {
            runMenuEntry(box, step.mid(5));
        } else if (step == u"backspace") {
            QTest::keyClick(box, Qt::Key_Backspace);
        } else if (step == u"tick") {
            window.tickClock();
        } else {
            const bool shift = step.startsWith(u"^+");
            const auto key = Qt::Key(Qt::Key_A + (step.back().unicode() - u'A'));
            QTest::keyClick(box, key, shift ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier);
        }
    }
}

} // namespace

void CellTextTest::undoTakesBackTheLastEditOnly_data()
{
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QString>("expected");

    const QString start = QStringLiteral("00:00:00");
    const QString clip = QStringLiteral("pasted");
    auto row = [](const char *name, const QString &steps, const QString &expected) {
        QTest::newRow(name) << steps.split(u' ') << expected;
    };
    row("undo takes back the last key", "type:ab ^Z", start + "a");
    row("a second undo does nothing", "type:ab ^Z ^Z", start + "a");
    row("Ctrl+Y redoes", "type:ab ^Z ^Y", start + "ab");
    row("Ctrl+Shift+Z redoes", "type:a ^Z ^+Z", start + "a");
    row("a second redo does nothing", "type:a ^Z ^Y ^Y ^Z", start);
    row("a paste over everything is undone whole", "^A ^V ^Z", start);
    row("a paste is redone whole", "^A ^V ^Z ^Y", clip);
    row("a cut is undone", "^A ^X ^Z", start);
    row("a deleted selection is undone", "^A backspace ^Z", start);
    row("an input method's text is undone", "im:xy ^Z", start);
    row("a new edit ends the redo", "type:a ^Z type:b ^Y", start + "b");
    row("a write by code ends the history", "type:a tick ^Z", "00:00:01");
    row("the menu undoes", "type:a menu:&Undo", start);
    row("the menu redoes", "type:a ^Z menu:&Redo", start + "a");
    row("the menu pastes, and that is undone", "^A menu:&Paste ^Z", start);
    row("the menu cuts", "^A menu:Cu&t", "");
    row("the menu deletes, and that is undone", "^A menu:Delete ^Z", start);
}

// The clock box before the first deal: no handler rewrites it, so the player's edits can be
// undone, one level deep, and the line edit's own history is never used: it would keep a
// command for each character of every paste for as long as the box lives.
void CellTextTest::undoTakesBackTheLastEditOnly()
{
    QFETCH(QStringList, script);
    QFETCH(QString, expected);

    GameWindow window;
    QVERIFY(testing::showActive(window));
    rt::TextBox *clock = window.clockBox;
    clock->setFocus();
    NOVENIX_QTRY(QTRY_COMPARE(QApplication::focusWidget(), clock));
    clock->setCursorPosition(int(clock->text().size()));
    QApplication::clipboard()->setText(QStringLiteral("pasted"));
    QSignalSpy changes(clock, &rt::TextBox::change);

    runScript(window, clock, script);
    QCOMPARE(clock->text(), expected);
    QVERIFY(!static_cast<QLineEdit *>(clock)->isUndoAvailable());
    QVERIFY(!static_cast<QLineEdit *>(clock)->isRedoAvailable());
    QVERIFY(changes.size() >= 1);
}

// A cell's rule writes its text at every edit, so no edit of a cell can be undone; a given
// cell and the level box are locked and take no undo either.
void CellTextTest::cellsAndLockedBoxesHaveNoUndo()
{
    QVERIFY(testing::showActive(*m_form));
    rt::TextBox *cell = m_form->cell(m_open);
    cell->setText(QString());
    cell->setFocus();
    NOVENIX_QTRY(QTRY_COMPARE(QApplication::focusWidget(), cell));
    QApplication::clipboard()->setText(QStringLiteral("8x"));
    runScript(*m_form, cell, {QStringLiteral("type:3"), QStringLiteral("^Z"), QStringLiteral("^Y")});
    QCOMPARE(cell->text(), QStringLiteral("3"));
    runScript(*m_form, cell, {QStringLiteral("^A"), QStringLiteral("^V"), QStringLiteral("^Z")});
    QCOMPARE(cell->text(), QStringLiteral("8"));
    QVERIFY(!cell->canUndoEdit());
    QVERIFY(!static_cast<QLineEdit *>(cell)->isUndoAvailable());

    rt::TextBox box(nullptr);
    box.setText(QStringLiteral("5"));
    box.setCursorPosition(1);
    QTest::keyClick(&box, Qt::Key_6);
    QVERIFY(box.canUndoEdit());
    box.setLocked(true);
    QTest::keyClick(&box, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(box.text(), QStringLiteral("56"));
    QVERIFY(!box.canUndoEdit());

    // An edit that leaves the text as it stood is a change all the same, as the line edit's own.
    box.setLocked(false);
    box.setSelection(0, 1);
    QSignalSpy changes(&box, &rt::TextBox::change);
    QTest::keyClick(&box, Qt::Key_5);
    QCOMPARE(box.text(), QStringLiteral("56"));
    QCOMPARE(changes.size(), 1);
}

QTEST_MAIN(CellTextTest)
#include "tst_celltext.moc"
