#pragma once
// Which pixels the pen primitives cover, marked into a Coverage mask: the shapes that
// surfaces draw and the inverting overlays of the canvas share them, so an outline on the
// canvas shows exactly the pixels a stamp will change. Coordinates are whole pixels.
#include <QPoint>
#include <QRect>
#include <algorithm>
#include <cstdint>
#include <utility>

#include "platform/draw_mode.h"

namespace zorvek {

// Pixels a pen of width w can reach along a-b. Even widths sit half a pixel right of and
// below the point, so a width-w dot is w pixels across.
QRect pen_bounds(QPoint a, QPoint b, int w);

namespace shapes_detail {
inline std::int64_t floor_div(std::int64_t a, std::int64_t b) {  // b > 0
  std::int64_t q = a / b;
  if (a % b != 0 && a < 0) --q;
  return q;
}
}  // namespace shapes_detail

// One-pixel line including both end points: along its major axis each step takes the
// nearest pixel (halves towards +), which is the same from either end. Calls f(x, y) for
// each of its pixels inside `clip`.
template <class F>
void for_each_thin_line_pixel(QPoint a, QPoint b, const QRect& clip, F&& f) {
  using shapes_detail::floor_div;
  std::int64_t dx = std::int64_t(b.x()) - a.x();
  std::int64_t dy = std::int64_t(b.y()) - a.y();
  const bool x_major = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
  if ((x_major && dx < 0) || (!x_major && dy < 0)) {
    std::swap(a, b);
    dx = -dx;
    dy = -dy;
  }
  if (x_major) {
    const std::int64_t lo = std::max<std::int64_t>(a.x(), clip.left());
    const std::int64_t hi = std::min<std::int64_t>(b.x(), clip.right());
    for (std::int64_t x = lo; x <= hi; ++x) {
      const std::int64_t y = dx == 0 ? a.y() : a.y() + floor_div(2 * (x - a.x()) * dy + dx, 2 * dx);
      if (y >= clip.top() && y <= clip.bottom()) f(int(x), int(y));
    }
  } else {
    const std::int64_t lo = std::max<std::int64_t>(a.y(), clip.top());
    const std::int64_t hi = std::min<std::int64_t>(b.y(), clip.bottom());
    for (std::int64_t y = lo; y <= hi; ++y) {
      const std::int64_t x = a.x() + floor_div(2 * (y - a.y()) * dx + dy, 2 * dy);
      if (x >= clip.left() && x <= clip.right()) f(int(x), int(y));
    }
  }
}

void mark_thin_line(Coverage& c, QPoint a, QPoint b, std::uint8_t v);

// Segment a-b with a round pen of width w: every pixel whose centre lies within w/2 of the
// segment (a single dot when a == b).
void mark_stroke(Coverage& c, QPoint a, QPoint b, int w, std::uint8_t v);

void mark_rect(Coverage& c, const QRect& r, std::uint8_t v);

// Ellipse filling the pixels l..r-1, t..b-1 (r > l, b > t). The fill is its inside; the
// outline of width 1 is its border pixels (those with a 4-neighbour outside), wider
// outlines are a band of that width centred on the border.
void mark_ellipse(Coverage& c, int l, int t, int r, int b, int w, bool fill);

// The pixels the pen reaches around an ellipse of l..r-1, t..b-1 with width w.
QRect ellipse_bounds(int l, int t, int r, int b, int w);

}  // namespace zorvek
