// What the player does to the cells: selecting, the keypad, marking and the Ctrl-drag exchange.
#include "shell/form1.h"
#include "shell/services.h"

void Form1::text1_Click(qint16 Index)
{
    selcell = Index;
    if (board::isGiven(cell(Index)->backColor()))
        return;
    cell(Index)->setBackColor(board::colour::White);
}

// The keypad writes into the cell clicked last, unless that cell is a given: the puzzle's own
// digits stay as dealt.
void Form1::Command13_Click(qint16 Index)
{
    if (board::isGiven(cell(selcell)->backColor()))
        return;
    cell(selcell)->setText(rt::str(Index + 1));
}

void Form1::text1_MouseDown(qint16 Index, rt::MouseButton Button, int Shift, int X, int Y)
{
    Q_UNUSED(Shift);
    Q_UNUSED(X);
    Q_UNUSED(Y);
    if (board::isGiven(cell(Index)->backColor()) || Button != rt::MouseButton::Right)
        return;
    cell(Index)->setBackColor(board::colour::Green);
}

// Ctrl held in a cell arms it: a mouse press on it then drags it. Any key released disarms
// it, and so does the loss of the keyboard focus, which the cell reports as a key release.
void Form1::Text1_KeyDown(qint16 Index, int KeyCode, int Shift)
{
    Q_UNUSED(Shift);
    if (KeyCode == rt::KeyCodeCtrl)
        cell(Index)->setDragMode(rt::TextBox::DragMode::Automatic);
}

void Form1::Text1_KeyUp(qint16 Index, int KeyCode, int Shift)
{
    Q_UNUSED(KeyCode);
    Q_UNUSED(Shift);
    cell(Index)->setDragMode(rt::TextBox::DragMode::Manual);
}

// A cell dropped on another exchanges their texts, target first, unless either is a given.
// The source is reached as a control, by its properties.
void Form1::Text1_DragDrop(qint16 Index, QWidget *Source, int X, int Y)
{
    Q_UNUSED(X);
    Q_UNUSED(Y);
    rt::TextBox *target = cell(Index);
    if (board::isGiven(target->backColor()))
        return;
    if (Source->property("BackColor").toUInt() == board::colour::ButtonFace)
        return;
    const QString remembered = target->text();
    target->setText(Source->property("Text").toString());
    Source->setProperty("Text", remembered);
}

void Form1::Text1_DragOver(qint16 Index, QWidget *Source, int X, int Y, int State)
{
    Q_UNUSED(Index);
    Q_UNUSED(Source);
    Q_UNUSED(X);
    Q_UNUSED(Y);
    Q_UNUSED(State);
}
