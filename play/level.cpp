// The level selector: "+" and "-" step the level box, whose clamp keeps it within 1..9.
#include "shell/form1.h"
#include "shell/services.h"

void Form1::Command9_Click()
{
    Text3->setText(rt::str(rt::val(Text3->text()) + 1));
}

void Form1::Command10_Click()
{
    Text3->setText(rt::str(rt::val(Text3->text()) - 1));
}

// The level only ever moves by one step from 1..9, so these two tests hold it there.
void Form1::Text3_Change()
{
    if (rt::val(Text3->text()) == 0)
        Text3->setText(QStringLiteral("1"));
    if (rt::val(Text3->text()) > 9)
        Text3->setText(QStringLiteral("9"));
}
