#pragma once
// Where a pointer on the canvas lands in the target layer, and the points the stroke
// tools carry between pointer events.
#include <QSize>
#include <cstdint>

#include "model/layer_stack.h"

namespace zorvek {

// A point in a layer bitmap's pixels, single precision.
struct LayerPoint {
  float x = 0;
  float y = 0;
  bool operator==(const LayerPoint&) const = default;
};

// Maps canvas pixel (X, Y) through `frame` into its layer's bitmap, assuming the bitmap
// has the canvas's outer size: x = sx (X - L) with sx = Wc / W, and y = n (Y - T) / 15
// with n = 15 Hc / H rounded half to even, so the vertical factor is a multiple of 1/15.
LayerPoint map_canvas_to_layer(float X, float Y, QSize canvas_outer, const Frame& frame);

// What the three pointer handlers share: the last layer point, and the anchor point of
// the straight-line tools (set by every left release with a target, in that target's
// coordinates, and reused unchanged when the target changes).
struct StrokeState {
  LayerPoint layer_point;
  float anchor_x = 0;
  std::int32_t anchor_y = 0;

  LayerPoint anchor() const { return {anchor_x, float(anchor_y)}; }
  // x as it is, y rounded half to even and saturated.
  void set_anchor(LayerPoint p);
};

}  // namespace zorvek
