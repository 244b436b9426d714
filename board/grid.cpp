// The 9x9 grid: cell kinds, the base pattern and grid checks.
#include "board/grid.h"

#include <bitset>

namespace board {

quint32 colourOf(CellKind kind)
{
    switch (kind) {
    case CellKind::Given: return colour::ButtonFace;
    case CellKind::Open: return colour::White;
    case CellKind::Marked: return colour::Green;
    case CellKind::BoxOrColumnConflict: return colour::Red;
    case CellKind::RowConflict: return colour::Magenta;
    }
    Q_UNREACHABLE();
}

std::optional<CellKind> kindOf(quint32 colour)
{
    for (CellKind kind : {CellKind::Given, CellKind::Open, CellKind::Marked, CellKind::BoxOrColumnConflict,
                          CellKind::RowConflict})
        if (colourOf(kind) == colour)
            return kind;
    return std::nullopt;
}

int basePatternDigit(int row, int column)
{
    Q_ASSERT(row >= 0 && row < 9 && column >= 0 && column < 9);
    return (3 * (row % 3) + row / 3 + column) % 9 + 1;
}

QString leadingCharacter(const QString &text)
{
    return text.left(1);
}

bool isCompleteValidGrid(const Texts &texts)
{
    auto digitOf = [&](int index) -> int {
        const QString &t = texts[std::size_t(index)];
        return t.size() == 1 && t[0] >= u'1' && t[0] <= u'9' ? t[0].unicode() - u'0' : 0;
    };
    for (int unit = 0; unit < 9; ++unit) {
        std::bitset<10> row, column, box;
        for (int k = 0; k < 9; ++k) {
            row.set(std::size_t(digitOf(cellAt(unit, k))));
            column.set(std::size_t(digitOf(cellAt(k, unit))));
            box.set(std::size_t(digitOf(cellInBox(unit / 3, unit % 3, k))));
        }
        for (const auto &seen : {row, column, box})
            if (seen[0] || seen.count() != 9)
                return false;
    }
    return true;
}

} // namespace board
