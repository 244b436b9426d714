// Which handler answers which control event.
#include "window/gamewindow.h"

void GameWindow::wireEvents()
{
    connect(newGameButton, &QAbstractButton::clicked, this, &GameWindow::newGame);
    connect(stackColumnsButton, &rt::HiddenButton::clicked, this, &GameWindow::shiftColumnsOfRandomStack);
    connect(bandRowsButton, &rt::HiddenButton::clicked, this, &GameWindow::shiftRowsOfRandomBand);
    connect(bandsButton, &rt::HiddenButton::clicked, this, &GameWindow::shiftAllBands);
    connect(stacksButton, &rt::HiddenButton::clicked, this, &GameWindow::shiftAllStacks);
    connect(coverButton, &rt::HiddenButton::clicked, this, &GameWindow::coverCells);
    connect(checkButton, &QAbstractButton::clicked, this, &GameWindow::checkSolution);
    connect(levelUpButton, &QAbstractButton::clicked, this, &GameWindow::levelUp);
    connect(levelDownButton, &QAbstractButton::clicked, this, &GameWindow::levelDown);
    connect(infoButton, &QAbstractButton::clicked, this, &GameWindow::toggleInfoPanel);
    connect(donateButton, &QAbstractButton::clicked, this, &GameWindow::openDonationPage);
    for (qint16 k = 0; k < qint16(keypad.size()); ++k)
        connect(keypad[std::size_t(k)], &QAbstractButton::clicked, this, [this, k] { enterKeypadDigit(k); });

    for (qint16 i = 0; i < board::CellCount; ++i) {
        rt::TextBox *cell = cells[std::size_t(i)];
        connect(cell, &rt::TextBox::change, this, [this, i] { keepLeadingDigit(i); });
        connect(cell, &rt::TextBox::click, this, [this, i] { selectCell(i); });
        connect(cell, &rt::TextBox::mouseDown, this, [this, i](rt::MouseButton button) { markCell(i, button); });
        connect(cell, &rt::TextBox::keyDown, this, [this, i](int keyCode) { armCellForDrag(i, keyCode); });
        connect(cell, &rt::TextBox::keyUp, this, [this, i] { disarmCell(i); });
        connect(cell, &rt::TextBox::dragDrop, this, [this, i](rt::TextBox *source) { exchangeCells(i, source); });
    }

    connect(levelBox, &rt::TextBox::change, this, &GameWindow::clampLevel);
    connect(clockTimer, &rt::Timer::timer, this, &GameWindow::tickClock);
}
