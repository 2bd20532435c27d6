/*
 * Checks a font size before storing it, so a refusal changes nothing.
 */
#include "platform/font_points.h"

#include <cmath>

namespace zorvek {

bool set_font_points(FontSpec& font, double points) {
  if (!std::isfinite(points) || points > kMaxFontPoints) return false;
  font.size_points = points;
  return true;
}

}  // namespace zorvek
