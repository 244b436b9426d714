// The level selector: "+" and "-" step the level box, whose clamp keeps it within 1..9.
#include "accessibility/announcement.h"
#include "runtime/services.h"
#include "window/gamewindow.h"

namespace {

// What a screen reader says of the level once a button has stepped it: "3. szint".
void announceLevel(GameWindow &window)
{
    rt::announce(&window, window.levelBox->text() + QStringLiteral(". szint"));
}

} // namespace

void GameWindow::levelUp()
{
    levelBox->setText(rt::numberText(rt::leadingNumber(levelBox->text()) + 1));
    announceLevel(*this);
}

void GameWindow::levelDown()
{
    levelBox->setText(rt::numberText(rt::leadingNumber(levelBox->text()) - 1));
    announceLevel(*this);
}

// The level only ever moves by one step from 1..9, so these two tests hold it there.
void GameWindow::clampLevel()
{
    if (rt::leadingNumber(levelBox->text()) == 0)
        levelBox->setText(QStringLiteral("1"));
    if (rt::leadingNumber(levelBox->text()) > 9)
        levelBox->setText(QStringLiteral("9"));
}
