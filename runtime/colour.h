// Colour codes as the controls store them: 0xBBGGRR, or 0x80000000 | n for system colour n.
#pragma once

#include <QColor>
#include <QPalette>
#include <QtGlobal>

class QPainter;
class QWidget;

namespace rt::colour {
inline constexpr quint32 WindowBackground = 0x80000005; // a text box's own background
inline constexpr quint32 ButtonFace = 0x8000000F;
inline constexpr quint32 Black = 0x000000;
} // namespace rt::colour

namespace rt {

// The colour a code is drawn in.
[[nodiscard]] QColor toQColor(quint32 code);

// The colour of text drawn on the background of `code`. A system colour comes with a text
// colour of its own, which the desktop keeps legible on it whatever its scheme; the design's
// fixed colours are all light, and take the design's black.
[[nodiscard]] QColor inkOn(quint32 code);

// `ink` where it stands out from the background of `code`, as small text must (a contrast of
// 4.5:1); otherwise the text colour that goes with that background, or failing that black or
// white, whichever stands out more.
[[nodiscard]] QColor legibleInkOn(quint32 code, const QColor &ink);

// Paints `background` of the widget's palette in the colour of `code` and `foreground`, the
// role its text is drawn in, in the ink that goes with it.
void setColours(QWidget &widget, quint32 code, QPalette::ColorRole background, QPalette::ColorRole foreground);

// The keyboard focus on a control: a ring two pixels wide along the inside of `rect`, in `ink`,
// the colour of the control's own text, which stands out from what the control stands on on any
// palette; so the ring does too, whatever the style draws for the focus.
void drawFocusRing(QPainter &painter, const QRect &rect, const QColor &ink);

} // namespace rt
