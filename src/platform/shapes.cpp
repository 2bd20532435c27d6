#include "platform/shapes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace zorvek {

namespace {

// Exact products of doubled coordinates need more than 64 bits.
__extension__ typedef __int128 Wide;

std::int64_t floor_div(std::int64_t a, std::int64_t b) {  // b > 0
  std::int64_t q = a / b;
  if (a % b != 0 && a < 0) --q;
  return q;
}
std::int64_t ceil_div(std::int64_t a, std::int64_t b) { return -floor_div(-a, b); }

std::int64_t isqrt(std::int64_t v) {
  if (v <= 0) return 0;
  auto s = std::int64_t(std::sqrt(double(v)));
  while (s > 0 && Wide(s) * s > v) --s;
  while (Wide(s + 1) * (s + 1) <= v) ++s;
  return s;
}

// Largest doubled horizontal offset |DX| from the centre inside the ellipse of doubled
// extents ew x eh (pixel centres at DX = 2x - CX) on the row at doubled offset dy; -1 when
// the row misses it. Inside means (DX/ew)^2 + (DY/eh)^2 <= 1.
std::int64_t half_span(std::int64_t dy, std::int64_t ew, std::int64_t eh) {
  if (ew <= 0 || eh <= 0 || std::llabs(dy) > eh) return -1;
  const Wide n = Wide(ew) * ew * (Wide(eh) * eh - Wide(dy) * dy);
  return isqrt(std::int64_t(n / (Wide(eh) * eh)));
}

}  // namespace

// Pixels a pen of width w can reach along a-b. Even widths sit half a pixel right of and
// below the point, so a width-w dot is w pixels across.
QRect pen_bounds(QPoint a, QPoint b, int w) {
  const int e = w % 2 == 0 ? 1 : 0;
  const std::int64_t x0 = 2LL * std::min(a.x(), b.x()) + e, x1 = 2LL * std::max(a.x(), b.x()) + e;
  const std::int64_t y0 = 2LL * std::min(a.y(), b.y()) + e, y1 = 2LL * std::max(a.y(), b.y()) + e;
  return QRect(QPoint(int(ceil_div(x0 - w, 2)), int(ceil_div(y0 - w, 2))),
               QPoint(int(floor_div(x1 + w, 2)), int(floor_div(y1 + w, 2))));
}

void mark_thin_line(Coverage& c, QPoint a, QPoint b, std::uint8_t v) {
  if (c.empty()) return;
  const QRect& area = c.area();
  for_each_thin_line_pixel(a, b, area, [&](int x, int y) { c.row(y)[x - area.left()] = v; });
}

// Segment a-b with a round pen of width w: every pixel whose centre lies within w/2 of the
// segment (a single dot when a == b).
void mark_stroke(Coverage& c, QPoint a, QPoint b, int w, std::uint8_t v) {
  if (w <= 1) {
    mark_thin_line(c, a, b, v);
    return;
  }
  if (c.empty()) return;
  // Doubled coordinates, so that even widths' half-pixel offset stays integral.
  const int e = w % 2 == 0 ? 1 : 0;
  const std::int64_t ax = 2LL * a.x() + e, ay = 2LL * a.y() + e;
  const std::int64_t bx = 2LL * b.x() + e, by = 2LL * b.y() + e;
  const std::int64_t dx = bx - ax, dy = by - ay;
  const std::int64_t len2 = dx * dx + dy * dy;
  const std::int64_t w2 = std::int64_t(w) * w;
  const QRect& full = c.area();
  const QRect area = pen_bounds(a, b, w) & full;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    std::uint8_t* row = c.row(y);
    const std::int64_t qy = 2LL * y;
    for (int x = area.left(); x <= area.right(); ++x) {
      const std::int64_t vx = 2LL * x - ax, vy = qy - ay;
      const std::int64_t t = vx * dx + vy * dy;
      bool in;
      if (len2 == 0 || t <= 0) {
        in = vx * vx + vy * vy <= w2;
      } else if (t >= len2) {
        const std::int64_t ux = 2LL * x - bx, uy = qy - by;
        in = ux * ux + uy * uy <= w2;
      } else {
        const std::int64_t cross = vx * dy - vy * dx;
        in = Wide(cross) * cross <= Wide(w2) * len2;
      }
      if (in) row[x - full.left()] = v;
    }
  }
}

void mark_rect(Coverage& c, const QRect& r, std::uint8_t v) {
  const QRect a = r & c.area();
  for (int y = a.top(); y <= a.bottom(); ++y)
    std::memset(c.row(y) + (a.left() - c.area().left()), v, std::size_t(a.width()));
}

// Ellipse filling the pixels l..r-1, t..b-1 (r > l, b > t). The fill is its inside; the
// outline of width 1 is its border pixels (those with a 4-neighbour outside), wider
// outlines are a band of that width centred on the border.
void mark_ellipse(Coverage& c, int l, int t, int r, int b, int w, bool fill) {
  if (c.empty()) return;
  const std::int64_t ew = std::int64_t(r) - l, eh = std::int64_t(b) - t;
  const std::int64_t cx = std::int64_t(l) + r - 1, cy = std::int64_t(t) + b - 1;
  const QRect& area = c.area();
  const int kout = w >= 2 ? w / 2 : 0;
  const int kin = kout - w;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    const std::int64_t dy = 2LL * y - cy;
    std::uint8_t* row = c.row(y);
    auto span_of = [&](std::int64_t m, auto&& each) {
      if (m < 0) return;
      const std::int64_t lo = std::max<std::int64_t>(ceil_div(cx - m, 2), area.left());
      const std::int64_t hi = std::min<std::int64_t>(floor_div(cx + m, 2), area.right());
      for (std::int64_t x = lo; x <= hi; ++x) each(x, std::llabs(2 * x - cx));
    };
    const std::int64_t m0 = half_span(dy, ew, eh);
    if (fill) span_of(m0, [&](std::int64_t x, std::int64_t) { row[x - area.left()] = Coverage::kFill; });
    if (w <= 1) {
      const std::int64_t up = half_span(dy - 2, ew, eh);
      const std::int64_t down = half_span(dy + 2, ew, eh);
      span_of(m0, [&](std::int64_t x, std::int64_t d) {
        if (d + 2 > m0 || d > up || d > down) row[x - area.left()] = Coverage::kPen;
      });
    } else {
      const std::int64_t mo = half_span(dy, ew + 2 * kout, eh + 2 * kout);
      const std::int64_t mi = half_span(dy, ew + 2 * kin, eh + 2 * kin);
      span_of(mo, [&](std::int64_t x, std::int64_t d) {
        if (d > mi) row[x - area.left()] = Coverage::kPen;
      });
    }
  }
}

QRect ellipse_bounds(int l, int t, int r, int b, int w) {
  const int k = w >= 2 ? w / 2 : 0;
  return QRect(QPoint(l - k, t - k), QPoint(r - 1 + k, b - 1 + k));
}

}  // namespace zorvek
