// Which handler answers which control event.
#include "shell/form1.h"

void Form1::wireEvents()
{
    connect(Command1, &QAbstractButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &rt::HiddenButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &rt::HiddenButton::clicked, this, [this] { Command3_Click(); });
    connect(Command4, &rt::HiddenButton::clicked, this, [this] { Command4_Click(); });
    connect(Command5, &rt::HiddenButton::clicked, this, [this] { Command5_Click(); });
    connect(Command7, &rt::HiddenButton::clicked, this, [this] { Command7_Click(); });
    connect(Command8, &QAbstractButton::clicked, this, [this] { Command8_Click(); });
    connect(Command9, &QAbstractButton::clicked, this, [this] { Command9_Click(); });
    connect(Command10, &QAbstractButton::clicked, this, [this] { Command10_Click(); });
    connect(Command11, &QAbstractButton::clicked, this, [this] { Command11_Click(); });
    connect(Command12, &QAbstractButton::clicked, this, [this] { Command12_Click(); });
    for (qint16 k = 0; k < qint16(Command13.size()); ++k)
        connect(Command13[std::size_t(k)], &QAbstractButton::clicked, this, [this, k] { Command13_Click(k); });

    for (qint16 i = 0; i < board::CellCount; ++i) {
        rt::TextBox *cell = Text1[std::size_t(i)];
        connect(cell, &rt::TextBox::change, this, [this, i] { text1_Change(i); });
        connect(cell, &rt::TextBox::click, this, [this, i] { text1_Click(i); });
        connect(cell, &rt::TextBox::mouseDown, this,
                [this, i](rt::MouseButton button, int shift, int x, int y) { text1_MouseDown(i, button, shift, x, y); });
        connect(cell, &rt::TextBox::keyDown, this,
                [this, i](int keyCode, int shift) { Text1_KeyDown(i, keyCode, shift); });
        connect(cell, &rt::TextBox::keyUp, this, [this, i](int keyCode, int shift) { Text1_KeyUp(i, keyCode, shift); });
        connect(cell, &rt::TextBox::dragDrop, this,
                [this, i](rt::TextBox *source, int x, int y) { Text1_DragDrop(i, source, x, y); });
        connect(cell, &rt::TextBox::dragOver, this,
                [this, i](rt::TextBox *source, int x, int y, int state) { Text1_DragOver(i, source, x, y, state); });
    }

    connect(Text3, &rt::TextBox::change, this, [this] { Text3_Change(); });
    connect(Timer2, &rt::Timer::timer, this, [this] { Timer2_Timer(); });
}
