// The 9x9 grid: cell numbering, the cell kinds told by background colour, and the base pattern.
#pragma once

#include "runtime/colour.h"

#include <QString>

#include <array>
#include <optional>

namespace board {

inline constexpr int CellCount = 81;

// Cells are numbered row by row from the top left: index = 9 * row + column.
// 0 <= row, column < 9.
[[nodiscard]] constexpr int cellAt(int row, int column) { return 9 * row + column; }
[[nodiscard]] constexpr int rowOf(int index) { return index / 9; }
[[nodiscard]] constexpr int columnOf(int index) { return index % 9; }
[[nodiscard]] constexpr int bandOf(int index) { return rowOf(index) / 3; }
[[nodiscard]] constexpr int stackOf(int index) { return columnOf(index) / 3; }
[[nodiscard]] constexpr int boxOf(int index) { return 3 * bandOf(index) + stackOf(index); }

// The top-left cell of the box at band b and stack s, and its place p (0..8, reading order).
[[nodiscard]] constexpr int boxStart(int band, int stack) { return cellAt(3 * band, 3 * stack); }
[[nodiscard]] constexpr int cellInBox(int band, int stack, int place)
{
    return boxStart(band, stack) + cellAt(place / 3, place % 3);
}

// Colour codes of the cell kinds (0xBBGGRR, or the system button face).
namespace colour {
inline constexpr quint32 ButtonFace = rt::colour::ButtonFace;
inline constexpr quint32 White = 0xFFFFFF;
inline constexpr quint32 Green = 0x00FF00;
inline constexpr quint32 Red = 0x0000FF;
inline constexpr quint32 Magenta = 0xFF00FF;
} // namespace colour

// A cell's kind is its background colour, nothing else.
enum class CellKind {
    Given,               // a digit of the puzzle: button face, locked
    Open,                // for the player to fill: white
    Marked,              // the player's own mark: green
    BoxOrColumnConflict, // where the check stopped in a box or a column: red
    RowConflict,         // where the check stopped in a row: magenta
};

[[nodiscard]] quint32 colourOf(CellKind kind);
// No kind for a colour the game never writes (a cell's design colour, before the first deal).
[[nodiscard]] std::optional<CellKind> kindOf(quint32 colour);

// The given test compares the stored code alone: a given that the check has recoloured is no
// longer a given, although it stays locked against typing.
[[nodiscard]] constexpr bool isGiven(quint32 colour) { return colour == colour::ButtonFace; }

// The design digit of a cell: each row is 1..9 in cyclic order, a complete valid grid.
[[nodiscard]] int basePatternDigit(int row, int column);

// The first character of a text, or the empty text: what a cell keeps of whatever was
// typed, pasted or written into it.
[[nodiscard]] QString leadingCharacter(const QString &text);

// A grid of 81 texts, as read from the cells or to be written into them.
using Texts = std::array<QString, CellCount>;

// Every row, column and box holds the digits 1 to 9 once.
[[nodiscard]] bool isCompleteValidGrid(const Texts &texts);

} // namespace board
