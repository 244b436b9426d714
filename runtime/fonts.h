// The design's type faces.
#pragma once

#include <QFont>

namespace rt {

// The design's two type faces, each replaced by a free font with every Hungarian letter.
enum class Face { MsSansSerif, Verdana };
enum class Weight { Normal, Bold };
enum class Slant { Upright, Italic };

// A font at a design point size, held in pixels at 96 dots per inch so that text keeps its
// size relative to the controls at any screen scale.
[[nodiscard]] QFont designFont(Face face, double points, Weight weight, Slant slant = Slant::Upright);

} // namespace rt
