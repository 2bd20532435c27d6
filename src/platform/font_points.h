#pragma once
// The font setter of the drawing layer: the one place a font size is checked before a
// surface or a preview takes it.
#include "platform/surface.h"

namespace zorvek {

// The largest font size, in points, that the drawing layer accepts (2881 pixels a line
// at 96 dpi): the largest size the text settings can ask for at a layer's own scale.
constexpr double kMaxFontPoints = 2161;

// Sets the size of `font` to `points`. A size that is not finite or above kMaxFontPoints
// is refused: the result is false and the font is left as it was.
[[nodiscard]] bool set_font_points(FontSpec& font, double points);

}  // namespace zorvek
