// The solution check: the first cell in conflict, scanning boxes, then rows, then columns.
#pragma once

#include "board/grid.h"

#include <optional>

namespace play {

struct Conflict {
    int cell;       // 0..80
    quint32 colour; // red for a box or a column, magenta for a row
};

// The first cell, in scan order, that is empty or repeats a digit seen earlier in its unit;
// none when every box, row and column holds 1 to 9 once.
[[nodiscard]] std::optional<Conflict> firstConflict(const board::Texts &texts);

} // namespace play
