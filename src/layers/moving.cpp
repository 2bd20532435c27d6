#include "layers/moving.h"

#include <algorithm>
#include <cmath>

#include "platform/geometry.h"
#include "platform/numbers.h"

namespace zorvek {

namespace {

// Where a move seats the handle of a frame edge at `at` of extent `size`, in the same
// single-precision steps as move_frame.
float seated_handle(float at, float size) {
  const float corner = at + size;
  return corner - 10.0f;
}

// The edge `at` (of a frame of extent `size`) moved by the least whole number of pixels
// that puts its seated handle, as placed, wholly inside [0, area): the handle's placed
// coordinate within [lo, hi]. Unchanged when it already is.
float edge_brought_back(float at, float size, int area) {
  const double hi = double(area) - kHandleSide;
  const double lo = std::min(0.0, hi);
  const auto placed = [size](double edge) {
    return round_half_even(double(seated_handle(float(edge), size)));
  };
  double got = placed(at);
  if (got >= lo && got <= hi) return at;
  // The nearest place inside. A shift by whole pixels keeps the fractions, but far from
  // the canvas single precision loses some of the first shift, and a half may round the
  // other way once shifted (then the place itself cannot be had, only its neighbours):
  // shift again by what is still missing, and keep the nearest that lands inside.
  const double target = std::clamp(got, lo, hi);
  double edge = at;
  double best = at;
  double best_miss = -1;
  for (int i = 0; i < 8 && got != target; ++i) {
    edge += target - got;
    got = placed(edge);
    const double miss = std::fabs(got - target);
    if (got >= lo && got <= hi && (best_miss < 0 || miss < best_miss)) {
      best = edge;
      best_miss = miss;
    }
  }
  return float(best_miss < 0 ? edge : best);
}

}  // namespace

// Each assignment rounds to single precision, as the frame's numbers are stored.
void move_frame(float x, float y, float gx, float gy, Frame& frame, Handle& handle) {
  frame.left = frame.left + x - gx;
  frame.top = frame.top + y - gy;
  handle.left = frame.left + frame.width - 10.0f;
  handle.top = frame.top + frame.height - 10.0f;
}

void resize_frame(float x, float y, float gx, float gy, Frame& frame, Handle& handle) {
  handle.left = handle.left + x - gx;
  handle.top = handle.top + y - gy;
  const float a = frame.left + 12.0f;
  if (a < handle.left) {
    frame.width = handle.left - frame.left + 9.0f;
  } else {
    frame.width = 20.0f;
    handle.left = frame.left + frame.width - 9.0f;
  }
  const float b = frame.top + 12.0f;
  if (b < handle.top) {
    frame.height = handle.top - frame.top + 10.0f;
  } else {
    frame.height = 20.0f;
    handle.top = frame.top + frame.height - 10.0f;
  }
}

bool bring_back_frame(QSize area, Frame& frame, Handle& handle) {
  if (!std::isfinite(frame.left) || !std::isfinite(frame.top) || !std::isfinite(frame.width) ||
      !std::isfinite(frame.height))
    return false;
  const QRect placed = pixel_rect(frame.left, frame.top, frame.width, frame.height);
  if (placed.intersects(QRect(QPoint(0, 0), area))) return false;
  frame.left = edge_brought_back(frame.left, frame.width, area.width());
  frame.top = edge_brought_back(frame.top, frame.height, area.height());
  move_frame(0, 0, 0, 0, frame, handle);
  return true;
}

}  // namespace zorvek
