// Colour codes as the controls store them: 0xBBGGRR, or 0x80000000 | n for system colour n.
#pragma once

#include <QColor>
#include <QtGlobal>

namespace rt::colour {
inline constexpr quint32 WindowBackground = 0x80000005; // a text box's own background
inline constexpr quint32 ButtonFace = 0x8000000F;
} // namespace rt::colour

namespace rt {

// The colour a code is drawn in.
[[nodiscard]] QColor toQColor(quint32 code);

} // namespace rt
