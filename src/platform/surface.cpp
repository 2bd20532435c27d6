#include "platform/surface.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/draw_mode.h"
#include "platform/numbers.h"
#include "platform/shapes.h"

namespace zorvek {

namespace {

// Exact products of doubled coordinates need more than 64 bits.
__extension__ typedef __int128 Wide;

// Shape coordinates are kept within this range so that every test below stays exact in
// 64/128-bit integers; nothing that far out can reach a drawable pixel anyway.
constexpr int kCoordLimit = 1 << 24;

int coord(double v) { return round_to_int(v, -kCoordLimit, kCoordLimit); }
QPoint coord_point(QPointF p) { return QPoint(coord(p.x()), coord(p.y())); }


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

QRgb pen_colour(const Surface& s, std::optional<Colour> colour) {
  return resolve(colour.value_or(s.pen.fore_colour));
}

void draw_coverage(Surface& s, Coverage& c, QRgb pen, QRgb fill) {
  if (s.stroke_open()) s.claim_for_stroke(c);
  if (c.empty()) {
    s.touch(QRect());
    return;
  }
  apply_coverage(s.image_for_write(c.area()), c, pen, fill, s.pen.draw_mode);
}

void draw_ellipse(Surface& s, int l, int t, int r, int b, QRgb pen) {
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  if (l == r || t == b) {
    s.touch(QRect());
    return;
  }
  const int w = clamp_draw_width(s.pen.draw_width);
  Coverage c(ellipse_bounds(l, t, r, b, w) & s.clip_rect());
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

QImage& Surface::image_for_write(const QRect& changed) {
  touch(changed);
  return image_;
}

void Surface::touch() { touch(image_.rect()); }

void Surface::touch(const QRect& changed) {
  ++generation_;
  changed_ |= changed & image_.rect();
}

QRect Surface::take_changed() {
  const QRect r = changed_;
  changed_ = QRect();
  return r;
}

void Surface::begin_stroke() { stroke_ = std::make_shared<StrokeMask>(); }
void Surface::end_stroke() { stroke_.reset(); }

void Surface::claim_for_stroke(Coverage& c) {
  if (stroke_) stroke_->claim(c);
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
