// The level selector: "+" and "-" step the level box, whose clamp keeps it within 1..9.
#include "shell/announcement.h"
#include "shell/form1.h"
#include "shell/services.h"

namespace {

// What a screen reader says of the level once a button has stepped it: "3. szint".
void announceLevel(Form1 &window)
{
    rt::announce(&window, window.Text3->text() + QStringLiteral(". szint"));
}

} // namespace

void Form1::Command9_Click()
{
    Text3->setText(rt::str(rt::val(Text3->text()) + 1));
    announceLevel(*this);
}

void Form1::Command10_Click()
{
    Text3->setText(rt::str(rt::val(Text3->text()) - 1));
    announceLevel(*this);
}

// The level only ever moves by one step from 1..9, so these two tests hold it there.
void Form1::Text3_Change()
{
    if (rt::val(Text3->text()) == 0)
        Text3->setText(QStringLiteral("1"));
    if (rt::val(Text3->text()) > 9)
        Text3->setText(QStringLiteral("9"));
}
