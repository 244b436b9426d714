// The solution check.
#include "play/check.h"

#include "accessibility/announcement.h"
#include "accessibility/names.h"
#include "runtime/services.h"
#include "window/gamewindow.h"

namespace play {
namespace {

using Unit = std::array<int, 9>;

// Splits the box number into two indices of 0 to 2 each: box 5 gives 5 / 3 = 1 and 5 % 3 = 2.
Unit boxUnit(int box)
{
    Unit cells;
    for (int place = 0; place < 9; ++place)
        cells[std::size_t(place)] = board::cellInBox(box / 3, box % 3, place);
    return cells;
}

Unit rowUnit(int row)
{
    Unit cells;
    for (int column = 0; column < 9; ++column)
        cells[std::size_t(column)] = board::cellAt(row, column);
    return cells;
}

Unit columnUnit(int column)
{
    Unit cells;
    for (int row = 0; row < 9; ++row)
        cells[std::size_t(row)] = board::cellAt(row, column);
    return cells;
}

// The texts that passed are collected in one seen text per unit; a digit conflicts when it
// is found in it. An empty cell always conflicts: an unfilled board is not solved.
std::optional<int> firstConflictIn(const Unit &unit, const board::Texts &texts)
{
    QString seen;
    for (int index : unit) {
        const QString &text = texts[std::size_t(index)];
        // The empty test is needed on its own: positionOf gives 0 while seen is empty, so an empty
        // first cell would otherwise pass. Positions count from 1, with 0 for not found. For the
        // texts 5, 3, 5, seen is "53" at the third cell, the position is 1, and the later 5 is the
        // one returned.
        if (text.isEmpty() || rt::positionOf(seen, text) != 0)
            return index;
        seen += text;
    }
    return std::nullopt;
}

} // namespace

std::optional<Conflict> firstConflict(const board::Texts &texts)
{
    struct Scan {
        Unit (*unit)(int);
        quint32 colour;
    };
    // The order decides which cell and colour are reported: a digit repeated in both a box and a
    // row is found as a box conflict, in red.
    for (const Scan scan : {Scan{boxUnit, board::colour::Red}, Scan{rowUnit, board::colour::Magenta},
                            Scan{columnUnit, board::colour::Red}})
        for (int n = 0; n < 9; ++n)
            if (const auto index = firstConflictIn(scan.unit(n), texts))
                return Conflict{*index, scan.colour};
    return std::nullopt;
}

} // namespace play

void GameWindow::checkSolution()
{
    if (const auto conflict = play::firstConflict(board::textsOf(cells))) {
        cell(conflict->cell)->setBackColor(conflict->colour);
        rt::announce(this, accessibleCellName(conflict->cell) + QStringLiteral(", ütközés"));
        // The timer is left alone here, so a failed check does not stop the clock.
        return;
    }
    rt::showMessage(this, QStringLiteral("Sikerült! :)"), QString());
    clockTimer->setEnabled(false);
}
