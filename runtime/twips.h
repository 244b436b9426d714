// Places and sizes in twips.
#pragma once

#include <QRect>

class QWidget;

namespace rt {

// 15 twips make one pixel. Left and right edges are rounded each, so that neighbouring
// controls stay aligned; the same for top and bottom.
[[nodiscard]] int twipsToPixels(int twips);
[[nodiscard]] QRect twipsRect(int left, int top, int width, int height);

// Places `widget` at a rectangle in twips, measured from the inner area of its parent.
void place(QWidget *widget, int left, int top, int width, int height);

} // namespace rt
