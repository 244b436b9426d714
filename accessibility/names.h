// What assistive technology is told about the window: a Hungarian name for every control the
// player can reach, and for each cell its row, column, kind and digit.
#pragma once

#include "board/cells.h"

#include <QString>

#include <utility>
#include <vector>

class QWidget;

// The controls of a window with the names assistive technology knows them by.
using AccessibleNames = std::vector<std::pair<QWidget *, QString>>;

// Once assistive technology listens (at once, or whenever it starts), gives the controls of
// `window` their `names`, and the cells theirs, and keeps every cell's description up to date as
// its text and colour change, so that screen readers hear of each change. A cell is named by
// its row and column counted from 1 ("Sor 3, oszlop 5"); its description is its kind ("adott",
// "nyitott", "megjelölt" or "ütközés") and its digit ("üres" when it has none); its value is
// its text. Focus, tab order and events stay as they are.
void installAccessibility(QWidget &window, AccessibleNames names, const board::Cells &cells);

// The name assistive technology knows cell `index` by (0 <= index < 81): "Sor 3, oszlop 5".
[[nodiscard]] QString accessibleCellName(int index);
