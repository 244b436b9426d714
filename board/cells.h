// The 81 cells of the board: placed inside the board area, in their design state.
#pragma once

#include "board/grid.h"
#include "runtime/controls.h"

namespace board {

using Cells = std::array<rt::TextBox *, CellCount>;

// The place of a cell in twips, from the inner area of the board.
[[nodiscard]] QRect cellTwips(int index);

// Creates the cells inside `board` in their design state: hidden, unlocked, not armed for
// dragging, in a text box's own background colour, each holding its base-pattern digit.
// The cells' font is set on `board`, and they inherit it.
[[nodiscard]] Cells createCells(QWidget *board);

// Reads the 81 texts of the cells.
[[nodiscard]] Texts textsOf(const Cells &cells);

} // namespace board
