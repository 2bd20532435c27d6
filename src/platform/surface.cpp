#include "platform/surface.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/draw_mode.h"
#include "platform/numbers.h"

namespace zorvek {

namespace {

// Exact products of doubled coordinates need more than 64 bits.
__extension__ typedef __int128 Wide;

// Shape coordinates are kept within this range so that every test below stays exact in
// 64/128-bit integers; nothing that far out can reach a drawable pixel anyway.
constexpr int kCoordLimit = 1 << 24;

int coord(double v) { return round_to_int(v, -kCoordLimit, kCoordLimit); }
QPoint coord_point(QPointF p) { return QPoint(coord(p.x()), coord(p.y())); }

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

QImage normalized_picture(const QImage& p) {
  if (p.isNull()) return QImage();
  if (p.format() == QImage::Format_RGB32 || p.format() == QImage::Format_ARGB32) return p;
  return p.convertToFormat(p.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

void fill_rect(QImage& image, const QRect& r, QRgb colour) {
  const QRect a = r & image.rect();
  for (int y = a.top(); y <= a.bottom(); ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    std::fill(row + a.left(), row + a.left() + a.width(), colour);
  }
}

// Destination index `i` of a stretch of `dst_len` samples from `src_len` samples starting
// at `src_left`: the centre rule floor((i + 1/2) * src_len / dst_len), mirrored on request.
std::int64_t stretch_sample(std::int64_t i, std::int64_t dst_len, std::int64_t src_left,
                            std::int64_t src_len, bool mirror) {
  auto j = std::int64_t((Wide(2 * i + 1) * src_len) / (Wide(2) * dst_len));
  if (mirror) j = src_len - 1 - j;
  return src_left + j;
}

// Fills `map` with the source index (or -1 outside 0..limit-1) for each destination index
// first..last of a stretch; returns false when the stretch is empty.
bool build_map(std::vector<int>& map, int first, int last, int d, int dlen, int s, int slen,
               int limit) {
  if (dlen == 0 || slen == 0) return false;
  const std::int64_t dl = dlen > 0 ? std::int64_t(d) : std::int64_t(d) + dlen;
  const std::int64_t dw = std::llabs(dlen);
  const std::int64_t sl = slen > 0 ? std::int64_t(s) : std::int64_t(s) + slen;
  const std::int64_t sw = std::llabs(slen);
  const bool mirror = (dlen < 0) != (slen < 0);
  const std::int64_t lo = std::max<std::int64_t>(first, dl);
  const std::int64_t hi = std::min<std::int64_t>(last, dl + dw - 1);
  map.assign(std::size_t(last - first + 1), -1);
  for (std::int64_t x = lo; x <= hi; ++x) {
    const std::int64_t src = stretch_sample(x - dl, dw, sl, sw, mirror);
    if (src >= 0 && src < limit) map[std::size_t(x - first)] = int(src);
  }
  return true;
}

// Source-over of a straight-alpha pixel onto an opaque one, exact in integers.
QRgb blend_over(QRgb s, QRgb d) {
  const unsigned a = unsigned(qAlpha(s));
  if (a == 255) return s;
  const unsigned na = 255 - a;
  // t / 255 == (t * 0x8081) >> 23 for every t up to 255 * 255 + 127.
  auto div255 = [](unsigned t) { return (t * 0x8081u) >> 23; };
  const unsigned r = div255(unsigned(qRed(s)) * a + unsigned(qRed(d)) * na + 127);
  const unsigned g = div255(unsigned(qGreen(s)) * a + unsigned(qGreen(d)) * na + 127);
  const unsigned b = div255(unsigned(qBlue(s)) * a + unsigned(qBlue(d)) * na + 127);
  return qRgb(int(r), int(g), int(b));
}

void stretch_picture(QImage& dst, const QRect& clip, const QImage& picture, int x1, int y1,
                     int w1, int h1, int x2, int y2, int w2, int h2) {
  const QRect area = clip & dst.rect();
  if (area.isEmpty() || picture.isNull()) return;
  const QImage src = normalized_picture(picture);
  // Reused between calls: the compositor draws the background on every pointer move.
  thread_local std::vector<int> cols;
  thread_local std::vector<int> rows;
  if (!build_map(cols, area.left(), area.right(), x1, w1, x2, w2, src.width())) return;
  if (!build_map(rows, area.top(), area.bottom(), y1, h1, y2, h2, src.height())) return;
  const bool alpha = src.format() == QImage::Format_ARGB32;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    const int sy = rows[std::size_t(y - area.top())];
    if (sy < 0) continue;
    const QRgb* sp = reinterpret_cast<const QRgb*>(src.constScanLine(sy));
    QRgb* dp = reinterpret_cast<QRgb*>(dst.scanLine(y)) + area.left();
    const int* map = cols.data();
    const int n = area.width();
    if (!alpha) {
      for (int i = 0; i < n; ++i)
        if (map[i] >= 0) dp[i] = sp[map[i]] | 0xFF000000u;
    } else {
      for (int i = 0; i < n; ++i) {
        if (map[i] < 0) continue;
        const QRgb s = sp[map[i]];
        if (qAlpha(s) != 0) dp[i] = blend_over(s, dp[i]);
      }
    }
  }
}

// --- Shape coverage -------------------------------------------------------------------

// Pixels a pen of width w can reach along a-b. Even widths sit half a pixel right of and
// below the point, so a width-w dot is w pixels across.
QRect pen_bounds(QPoint a, QPoint b, int w) {
  const int e = w % 2 == 0 ? 1 : 0;
  const std::int64_t x0 = 2LL * std::min(a.x(), b.x()) + e, x1 = 2LL * std::max(a.x(), b.x()) + e;
  const std::int64_t y0 = 2LL * std::min(a.y(), b.y()) + e, y1 = 2LL * std::max(a.y(), b.y()) + e;
  return QRect(QPoint(int(ceil_div(x0 - w, 2)), int(ceil_div(y0 - w, 2))),
               QPoint(int(floor_div(x1 + w, 2)), int(floor_div(y1 + w, 2))));
}

void mark(Coverage& c, std::int64_t x, std::int64_t y, std::uint8_t v) {
  const QRect& a = c.area();
  if (x < a.left() || x > a.right() || y < a.top() || y > a.bottom()) return;
  c.row(int(y))[x - a.left()] = v;
}

// One-pixel line including both end points: along its major axis each step takes the
// nearest pixel (halves towards +), which is the same from either end.
void mark_thin_line(Coverage& c, QPoint a, QPoint b, std::uint8_t v) {
  if (c.empty()) return;
  const QRect& area = c.area();
  std::int64_t dx = std::int64_t(b.x()) - a.x();
  std::int64_t dy = std::int64_t(b.y()) - a.y();
  if (std::llabs(dx) >= std::llabs(dy)) {
    if (dx < 0) {
      std::swap(a, b);
      dx = -dx;
      dy = -dy;
    }
    const std::int64_t lo = std::max<std::int64_t>(a.x(), area.left());
    const std::int64_t hi = std::min<std::int64_t>(b.x(), area.right());
    for (std::int64_t x = lo; x <= hi; ++x) {
      const std::int64_t y = dx == 0 ? a.y() : a.y() + floor_div(2 * (x - a.x()) * dy + dx, 2 * dx);
      mark(c, x, y, v);
    }
  } else {
    if (dy < 0) {
      std::swap(a, b);
      dx = -dx;
      dy = -dy;
    }
    const std::int64_t lo = std::max<std::int64_t>(a.y(), area.top());
    const std::int64_t hi = std::min<std::int64_t>(b.y(), area.bottom());
    for (std::int64_t y = lo; y <= hi; ++y)
      mark(c, a.x() + floor_div(2 * (y - a.y()) * dx + dy, 2 * dy), y, v);
  }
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

// Largest doubled horizontal offset |DX| from the centre inside the ellipse of doubled
// extents ew x eh (pixel centres at DX = 2x - CX) on the row at doubled offset dy; -1 when
// the row misses it. Inside means (DX/ew)^2 + (DY/eh)^2 <= 1.
std::int64_t half_span(std::int64_t dy, std::int64_t ew, std::int64_t eh) {
  if (ew <= 0 || eh <= 0 || std::llabs(dy) > eh) return -1;
  const Wide n = Wide(ew) * ew * (Wide(eh) * eh - Wide(dy) * dy);
  return isqrt(std::int64_t(n / (Wide(eh) * eh)));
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

QRgb pen_colour(const Surface& s, std::optional<Colour> colour) {
  return resolve(colour.value_or(s.pen.fore_colour));
}

void draw_coverage(Surface& s, const Coverage& c, QRgb pen, QRgb fill) {
  s.touch();
  if (c.empty()) return;
  apply_coverage(s.image_for_write(), c, pen, fill, s.pen.draw_mode);
}

void draw_ellipse(Surface& s, int l, int t, int r, int b, QRgb pen) {
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  if (l == r || t == b) {
    s.touch();
    return;
  }
  const int w = clamp_draw_width(s.pen.draw_width);
  const int k = w >= 2 ? w / 2 : 0;
  Coverage c(QRect(QPoint(l - k, t - k), QPoint(r - 1 + k, b - 1 + k)) & s.clip_rect());
  mark_ellipse(c, l, t, r, b, w, s.pen.fill_style == 0);
  draw_coverage(s, c, pen, resolve(s.pen.fill_colour));
}

}  // namespace

int FontSpec::pixel_size() const {
  return std::max(1, round_to_int(size_points * 96.0 / 72.0));
}

Surface::Surface(QSize area, BorderKind border, Colour back_colour)
    : border_(border), back_colour_(back_colour) {
  if (area.width() > 0 && area.height() > 0) {
    image_ = QImage(area, QImage::Format_RGB32);
    image_.fill(resolve(back_colour_));
  }
}

QSize Surface::outer_size() const {
  const int b = 2 * border_thickness(border_);
  return QSize(image_.width() + b, image_.height() + b);
}

void Surface::set_outer_size(QSize outer) {
  const int b = 2 * border_thickness(border_);
  const QSize area(std::max(0, outer.width() - b), std::max(0, outer.height() - b));
  if (area == image_.size()) return;
  QImage next;
  if (!area.isEmpty()) {
    next = QImage(area, QImage::Format_RGB32);
    next.fill(resolve(back_colour_));
    const int w = std::min(area.width(), image_.width());
    const int h = std::min(area.height(), image_.height());
    for (int y = 0; y < h; ++y)
      std::memcpy(next.scanLine(y), image_.constScanLine(y), std::size_t(w) * 4);
  }
  image_ = next;
  touch();
}

QImage& Surface::image_for_write() {
  touch();
  return image_;
}

void Surface::set_picture(const QImage& picture) {
  picture_ = normalized_picture(picture);
  touch();
}

void Surface::clear_picture() {
  picture_ = QImage();
  touch();
}

void Surface::cls() {
  touch();
  fill_rect(image_, clip_rect(), resolve(back_colour_));
  if (has_picture())
    stretch_picture(image_, clip_rect(), picture_, 0, 0, picture_.width(), picture_.height(), 0,
                    0, picture_.width(), picture_.height());
}

void Surface::paint_picture(const QImage& picture, double x1, double y1, double w1, double h1,
                            double x2, double y2, double w2, double h2) {
  touch();
  stretch_picture(image_, clip_rect(), picture, round_to_int(x1), round_to_int(y1),
                  round_to_int(w1), round_to_int(h1), round_to_int(x2), round_to_int(y2),
                  round_to_int(w2), round_to_int(h2));
}

void Surface::line(QPointF a, QPointF b, std::optional<Colour> colour) {
  const QPoint pa = coord_point(a), pb = coord_point(b);
  const int w = clamp_draw_width(pen.draw_width);
  Coverage c(pen_bounds(pa, pb, w) & clip_rect());
  mark_stroke(c, pa, pb, w, Coverage::kPen);
  draw_coverage(*this, c, pen_colour(*this, colour), 0);
  pen.position = b;
}

void Surface::line_to(QPointF b, std::optional<Colour> colour) { line(pen.position, b, colour); }

void Surface::box(QPointF a, QPointF b, std::optional<Colour> colour) {
  const QPoint pa = coord_point(a), pb = coord_point(b);
  const int x0 = std::min(pa.x(), pb.x()), x1 = std::max(pa.x(), pb.x());
  const int y0 = std::min(pa.y(), pb.y()), y1 = std::max(pa.y(), pb.y());
  const int w = clamp_draw_width(pen.draw_width);
  Coverage c(pen_bounds(QPoint(x0, y0), QPoint(x1, y1), w) & clip_rect());
  if (pen.fill_style == 0) mark_rect(c, QRect(QPoint(x0 + 1, y0 + 1), QPoint(x1 - 1, y1 - 1)), Coverage::kFill);
  const QPoint corners[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  for (int i = 0; i < 4; ++i) mark_stroke(c, corners[i], corners[(i + 1) % 4], w, Coverage::kPen);
  draw_coverage(*this, c, pen_colour(*this, colour), resolve(pen.fill_colour));
  pen.position = b;
}

void Surface::box_fill(QPointF a, QPointF b, std::optional<Colour> colour) {
  const QPoint pa = coord_point(a), pb = coord_point(b);
  const QRect r(QPoint(std::min(pa.x(), pb.x()), std::min(pa.y(), pb.y())),
                QPoint(std::max(pa.x(), pb.x()), std::max(pa.y(), pb.y())));
  Coverage c(r & clip_rect());
  mark_rect(c, r, Coverage::kPen);
  draw_coverage(*this, c, pen_colour(*this, colour), 0);
  pen.position = b;
}

void Surface::circle(QPointF c, double r, std::optional<Colour> colour) {
  const QPoint pc = coord_point(c);
  const int rr = std::abs(coord(r));
  draw_ellipse(*this, pc.x() - rr, pc.y() - rr, pc.x() + rr + 1, pc.y() + rr + 1,
               pen_colour(*this, colour));
  pen.position = c;
}

void Surface::pset(QPointF p, std::optional<Colour> colour) {
  const QPoint pp = coord_point(p);
  const int w = clamp_draw_width(pen.draw_width);
  Coverage c(pen_bounds(pp, pp, w) & clip_rect());
  mark_stroke(c, pp, pp, w, Coverage::kPen);
  draw_coverage(*this, c, pen_colour(*this, colour), 0);
  pen.position = p;
}

std::optional<Colour> Surface::pixel(QPoint p) const {
  if (!image_.rect().contains(p)) return std::nullopt;
  return from_qrgb(image_.pixel(p));
}

void ellipse(Surface& s, int left, int top, int right, int bottom) {
  auto lim = [](int v) { return std::clamp(v, -kCoordLimit, kCoordLimit); };
  draw_ellipse(s, lim(left), lim(top), lim(right), lim(bottom), resolve(s.pen.fore_colour));
}

}  // namespace zorvek
