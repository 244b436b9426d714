// The design's type faces.
#include "runtime/fonts.h"

namespace rt {

QFont designFont(Face face, double points, Weight weight, Slant slant)
{
    // Liberation Sans stands in for MS Sans Serif and DejaVu Sans for Verdana: both are narrow
    // enough for the design's boxes and have every letter of Hungarian.
    QFont font(face == Face::Verdana ? QStringLiteral("DejaVu Sans") : QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(qRound(points * 96.0 / 72.0));
    font.setBold(weight == Weight::Bold);
    font.setItalic(slant == Slant::Italic);
    return font;
}

} // namespace rt
