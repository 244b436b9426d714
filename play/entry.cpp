// What the player does to the cells: the text rule, selecting, the keypad, marking and the
// Ctrl-drag exchange.
#include "runtime/services.h"
#include "window/gamewindow.h"

// The cell text rule: a cell keeps the first character of its text, and only when that is a
// digit 1 to 9. Each write below changes the text and so runs the rule again, nested.
void GameWindow::keepLeadingDigit(qint16 index)
{
    rt::TextBox *changed = cell(index);
    changed->setText(board::leadingCharacter(changed->text()));
    if (rt::leadingNumber(changed->text()) == 0)
        changed->setText(QString());
}

void GameWindow::selectCell(qint16 index)
{
    selectedCell = index;
    if (board::isGiven(cell(index)->backColor()))
        return;
    cell(index)->setBackColor(board::colour::White);
}

// The keypad writes into the cell clicked last, unless that cell is a given: the puzzle's own
// digits stay as dealt.
void GameWindow::enterKeypadDigit(qint16 key)
{
    if (board::isGiven(cell(selectedCell)->backColor()))
        return;
    cell(selectedCell)->setText(rt::numberText(key + 1));
}

// The right button marks a cell the player may fill.
void GameWindow::markCell(qint16 index, rt::MouseButton button)
{
    if (board::isGiven(cell(index)->backColor()) || button != rt::MouseButton::Right)
        return;
    cell(index)->setBackColor(board::colour::Green);
}

// Ctrl held in a cell arms it: a mouse press on it then drags it. Any key released disarms
// it, and so does the loss of the keyboard focus, which the cell reports as a key release.
void GameWindow::armCellForDrag(qint16 index, int keyCode)
{
    if (keyCode == rt::KeyCodeCtrl)
        cell(index)->setDragMode(rt::TextBox::DragMode::Automatic);
}

void GameWindow::disarmCell(qint16 index)
{
    cell(index)->setDragMode(rt::TextBox::DragMode::Manual);
}

// A cell dropped on another exchanges their texts, target first, unless either is a given.
// The source is reached as a control, by its properties.
void GameWindow::exchangeCells(qint16 index, QWidget *source)
{
    rt::TextBox *target = cell(index);
    if (board::isGiven(target->backColor()))
        return;
    if (source->property("BackColor").toUInt() == board::colour::ButtonFace)
        return;
    const QString remembered = target->text();
    target->setText(source->property("Text").toString());
    source->setProperty("Text", remembered);
}
