// Test helpers: boards as readable strings (81 characters, row by row, '.' for an empty cell),
// and the window shown and reached by mouse.
#pragma once

#include "window/gamewindow.h"

#include <QString>

namespace testing {

// Writes the board into the cells' texts (through the cells, so the text rule runs).
void loadBoard(GameWindow &form, const QString &board);

// Reads the cells' texts back as a board string; a cell holding more than one character
// or anything but a digit shows as '?'.
[[nodiscard]] QString readBoard(const GameWindow &form);

// The base pattern, as a board string.
[[nodiscard]] QString basePattern();

// `board` with cell `index` set to `c`.
[[nodiscard]] QString withCell(QString board, int index, QChar c);

// Where a widget's centre lies in the window, for mouse events sent to the window.
[[nodiscard]] QPoint centreIn(const GameWindow &form, const QWidget *widget);

// Shows the window, makes it the active one and waits until it is; false if it never is.
[[nodiscard]] bool showActive(QWidget &window);

} // namespace testing
