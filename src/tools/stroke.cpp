/*
 * Maps canvas positions into layer pixels and stores the stroke anchor.
 */
#include "tools/stroke.h"

#include <limits>

#include "platform/numbers.h"

namespace zorvek {

LayerPoint map_canvas_to_layer(float X, float Y, QSize canvas_outer, const Frame& frame) {
  const float sx = float(canvas_outer.width()) / frame.width;
  // Heights 100 and 70 give 1500 / 70 = 21.43, rounded to 21: a factor of 1.4.
  const float n = float(round_half_even(double(15.0f * float(canvas_outer.height()) / frame.height)));
  return {sx * (X - frame.left), n * (Y - frame.top) / 15.0f};
}

void StrokeState::set_anchor(LayerPoint p) {
  anchor_x = p.x;
  anchor_y = round_to_int(double(p.y));
}

}  // namespace zorvek
