// Places and sizes in twips.
#include "runtime/twips.h"

#include <QWidget>

namespace rt {
namespace {

constexpr double kTwipsPerPixel = 15.0;

} // namespace

int twipsToPixels(int twips)
{
    return qRound(twips / kTwipsPerPixel);
}

QRect twipsRect(int left, int top, int width, int height)
{
    const int x = twipsToPixels(left);
    const int y = twipsToPixels(top);
    // With left 7 and width 7, the right edge 14 rounds to pixel 1, where a neighbour at 14
    // starts; 7 rounded alone gives width 0.
    return QRect(x, y, twipsToPixels(left + width) - x, twipsToPixels(top + height) - y);
}

void place(QWidget *widget, int left, int top, int width, int height)
{
    Q_ASSERT(widget->parentWidget());
    // setGeometry() counts from the parent's outer corner, so a frame's thickness is added here.
    const QPoint origin = widget->parentWidget()->contentsRect().topLeft();
    widget->setGeometry(twipsRect(left, top, width, height).translated(origin));
}

} // namespace rt
