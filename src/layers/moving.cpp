#include "layers/moving.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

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

// One axis of a frame: its extent and the canvas's.
struct Axis {
  float size;
  int area;
  // The places the handle's placed coordinate may take to lie wholly inside the canvas
  // (on a canvas narrower than the handle: against its far edge).
  double hi = double(area) - kHandleSide;
  double lo = std::min(0.0, hi);

  double handle(float edge) const { return round_half_even(double(seated_handle(edge, size))); }
  bool handle_inside(float edge) const {
    const double h = handle(edge);
    return h >= lo && h <= hi;
  }
  // The frame, as its label is placed, covers a pixel of the canvas on this axis.
  bool reaches(float edge) const {
    const QRect span = pixel_rect(edge, 0, size, 1);
    return !span.isEmpty() && span.left() < area &&
           std::int64_t(span.left()) + span.width() > 0;
  }
};

// The least shift that makes a frame, as placed, reach one pixel into the canvas, for a
// frame so large that no place of its handle brings it in: the label of a frame beyond
// 2^30 pixels is placed only that far (geometry.h), and single precision steps its edge
// by more than a pixel.
float edge_reaching(float at, const Axis& axis) {
  const QRect span = pixel_rect(at, 0, axis.size, 1);
  const bool before = std::int64_t(span.left()) + span.width() <= 0;
  float edge = float(before ? 1.0 - span.width() : double(axis.area) - 1);
  const float towards = before ? HUGE_VALF : -HUGE_VALF;
  for (int i = 0; i < 8 && !axis.reaches(edge); ++i) edge = std::nextafter(edge, towards);
  return edge;
}

// The edge `at` moved by the least whole number of pixels that puts its seated handle,
// as placed, wholly inside the canvas (the frame then reaches in too). Unchanged when
// both already hold.
float edge_brought_back(float at, const Axis& axis) {
  if (axis.reaches(at) && axis.handle_inside(at)) return at;
  // A shift by whole pixels keeps the fractions, but far from the canvas single
  // precision loses some of the first shift, and a half may round the other way once
  // shifted (then the nearest place cannot be had, only its neighbours): shift again by
  // what is still missing, and keep the edge that comes nearest while inside.
  double got = axis.handle(at);
  const double target = std::clamp(got, axis.lo, axis.hi);
  float best = at;
  double best_miss = -1;
  float edge = at;
  for (int i = 0; i < 8 && got != target; ++i) {
    edge = float(double(edge) + (target - got));
    got = axis.handle(edge);
    const double miss = std::fabs(got - target);
    if (axis.handle_inside(edge) && axis.reaches(edge) && (best_miss < 0 || miss < best_miss)) {
      best = edge;
      best_miss = miss;
    }
  }
  if (best_miss >= 0) return best;
  return axis.reaches(at) ? at : edge_reaching(at, axis);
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
  // With frame.left 100, a handle at 150 gives width 59; one at 105 fails 112 < 105, so the width
  // becomes 20 and the handle returns to 111.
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
  frame.left = edge_brought_back(frame.left, Axis{frame.width, area.width()});
  frame.top = edge_brought_back(frame.top, Axis{frame.height, area.height()});
  move_frame(0, 0, 0, 0, frame, handle);
  return true;
}

}  // namespace zorvek
