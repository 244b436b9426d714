// What assistive technology is told about the window: a Hungarian name for every control the
// player can reach, and for each cell its row, column, kind and digit.
#pragma once

class Form1;
class QString;

// Once assistive technology listens (at once, or whenever it starts), names the window's
// controls and keeps every cell's description up to date as its text and colour change, so
// that screen readers hear of each change. A cell is named by its row and
// column counted from 1 ("Sor 3, oszlop 5"); its description is its kind ("adott", "nyitott",
// "megjelölt" or "ütközés") and its digit ("üres" when it has none); its value is its text.
// Focus, tab order and events stay as they are.
void installAccessibility(Form1 &window);

// The name assistive technology knows cell `index` by (0 <= index < 81): "Sor 3, oszlop 5".
[[nodiscard]] QString accessibleCellName(int index);
