/*
 * Keeps a surface's content either as a 32-bit image or as one plain colour over an area, and
 * draws shapes, pictures and clears into it. A shape rounds its coordinates, marks the pixels it
 * covers in a Coverage limited to the pen's bounds and the clip, and draw_coverage combines that
 * mask with the image. Writes pass through touch first: it gives a plain surface real pixels,
 * tells the observer and the sink while the old pixels still stand, then records the changed
 * rectangle. Content swapped as a whole goes through replace_image or replace_with_plain, which
 * announce a replacement instead of a write.
 */
#include "platform/surface.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "platform/blit_kernels.h"
#include "platform/draw_mode.h"
#include "platform/numbers.h"
#include "platform/shapes.h"

namespace zorvek {

namespace {

// Shape coordinates are kept within this range so that every test below stays exact in
// 64/128-bit integers; nothing that far out can reach a drawable pixel anyway.
constexpr int kCoordLimit = 1 << 24;

int coord(double v) { return round_to_int(v, -kCoordLimit, kCoordLimit); }
QPoint coord_point(QPointF p) { return QPoint(coord(p.x()), coord(p.y())); }


QImage normalized_picture(const QImage& p) { return blit::picture_pixels(p); }

QRgb pen_colour(const Surface& s, std::optional<Colour> colour) {
  return resolve(colour.value_or(s.pen.fore_colour));
}

// The open stroke gets its claim before the test for emptiness, so the test sees the mask as the
// claim leaves it. With nothing to draw, touch(QRect()) still advances the generation but reports
// no pixels. Otherwise the whole mask area is reported as changed, not just the marked pixels.
void draw_coverage(Surface& s, Coverage& c, QRgb pen, QRgb fill) {
  if (s.stroke_open()) s.claim_for_stroke(c);
  if (c.empty()) {
    s.touch(QRect());
    return;
  }
  apply_coverage(s.image_for_write(c.area()), c, pen, fill, s.pen.draw_mode);
}

// The right and bottom edges are exclusive. Corners may come in any order, but mark_ellipse needs
// l < r and t < b, so they are swapped here and an ellipse without width or height draws nothing.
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

namespace detail {

// A defaulted assignment in the derived class assigns its bases before its members, so at this
// point self still has its old content for the observer and the sink to read. Assigning a surface
// to itself, or one with the same content, announces nothing.
SurfaceWatch& SurfaceWatch::operator=(const SurfaceWatch& other) {
  // Only surfaces derive from this, so both sides are surfaces.
  Surface& self = static_cast<Surface&>(*this);
  const Surface& from = static_cast<const Surface&>(other);
  if ((observer_ || change_sink_) && !self.same_content(from)) {
    if (observer_) observer_->before_replace(self);
    if (change_sink_) change_sink_->replacing(self);
  }
  return *this;  // the observer and the sink stay this surface's
}

}  // namespace detail

// Points are 1/72 inch and pixels 1/96, so 9 points give 12 pixels. The floor of 1 keeps the size
// valid for QFont, which refuses a pixel size of 0.
int FontSpec::pixel_size() const {
  return std::max(1, round_to_int(size_points * 96.0 / 72.0));
}

Surface::Surface(QSize area, BorderKind border, Colour back_colour)
    : border_(border), back_colour_(back_colour) {
  if (area.width() > 0 && area.height() > 0) {
    image_ = QImage(area, QImage::Format_RGB32);
    image_.fill(resolve(back_colour_));
    // Read back from the image, so a refused allocation gives an empty area, not an area without
    // pixels.
    area_ = image_.size();
  }
}

const QImage Surface::no_image_;

// Plain surfaces compare by size and colour, others by the image's cache key. The key tells shared
// pixels, not equal ones: two images filled alike but made separately count as different.
bool Surface::same_content(const Surface& other) const {
  if (plain_ != other.plain_) return false;
  if (plain_) return area_ == other.area_ && plain_pixel_ == other.plain_pixel_;
  return image_.cacheKey() == other.image_.cacheKey();
}

QSize Surface::outer_size() const {
  const int b = 2 * border_thickness(border_);
  return QSize(area_.width() + b, area_.height() + b);
}

void Surface::make_plain() { replace_with_plain(area_, resolve(back_colour_)); }

void Surface::replace_with_plain(QSize area, QRgb pixel) {
  area = QSize(std::max(0, area.width()), std::max(0, area.height()));
  if (plain_ && area == area_ && pixel == plain_pixel_) {
    mark_changed(area_rect());
    return;
  }
  if (observer_) observer_->before_replace(*this);
  if (change_sink_) change_sink_->replacing(*this);
  // The sample depends on the colour alone, so a plain surface that only changes size keeps it.
  if (!plain_ || plain_pixel_ != pixel) {
    QImage sample(1, 1, QImage::Format_RGB32);
    if (!sample.isNull()) sample.fill(pixel);
    plain_sample_ = std::move(sample);
  }
  image_ = QImage();
  area_ = area;
  plain_ = true;
  plain_pixel_ = pixel;
  mark_changed(area_rect());
}

// Leaves plain_ set; touch clears it once the pixels exist. On failure the surface is unchanged.
bool Surface::hold_pixels() {
  if (holds_pixels()) return true;
  QImage next(area_, QImage::Format_RGB32);
  if (next.isNull()) return false;
  next.fill(plain_pixel_);
  image_ = std::move(next);
  return true;
}

QImage Surface::pixels() const {
  if (!plain_) return image_;
  return copy_pixels(area_rect());
}

QImage Surface::copy_pixels(const QRect& r) const {
  const QRect part = r & area_rect();
  if (part.isEmpty()) return QImage();
  if (!plain_) return image_.copy(part);
  QImage out(part.size(), QImage::Format_RGB32);
  if (!out.isNull()) out.fill(plain_pixel_);
  return out;
}

// The border comes off both sides: at a thickness of 2, an outer 104 x 54 leaves 100 x 50, and a
// size smaller than the borders leaves 0. Returns false only when the new image cannot be
// allocated.
bool Surface::set_outer_size(QSize outer) {
  const int b = 2 * border_thickness(border_);
  const QSize area(std::max(0, outer.width() - b), std::max(0, outer.height() - b));
  if (area == area_) return true;
  // A plain surface stays plain: what still fits and the new parts are its colour alike.
  if (plain_) {
    replace_with_plain(area, plain_pixel_);
    return true;
  }
  QImage next;
  if (!area.isEmpty()) {
    next = QImage(area, QImage::Format_RGB32);
    if (next.isNull()) return false;  // refused or out of memory: keep what we have
    next.fill(resolve(back_colour_));
    const int w = std::min(area.width(), image_.width());
    const int h = std::min(area.height(), image_.height());
    // Copied by rows because images of different widths have different line lengths.
    for (int y = 0; y < h; ++y)
      std::memcpy(next.scanLine(y), image_.constScanLine(y), std::size_t(w) * 4);
  }
  replace_image(std::move(next));
  return true;
}

void Surface::replace_image(QImage next) {
  if (!next.isNull() && next.format() != QImage::Format_RGB32)
    next = next.convertToFormat(QImage::Format_RGB32);
  // An image that shares the present pixels replaces nothing, so nobody is told. Going from plain
  // to an image is always announced.
  if (plain_ || next.cacheKey() != image_.cacheKey()) {
    if (observer_) observer_->before_replace(*this);
    if (change_sink_) change_sink_->replacing(*this);
  }
  image_ = std::move(next);
  area_ = image_.size();
  plain_ = false;
  plain_sample_ = QImage();
  // Comes after area_ is set, because mark_changed clips to the current area.
  mark_changed(area_rect());
}

QImage& Surface::image_for_write() {
  touch();
  return image_;
}

// The caller may write only inside `changed`, since that is all the observer and the sink hear of.
// If it misses a plain surface's area, the surface stays plain and the image may be null.
QImage& Surface::image_for_write(const QRect& changed) {
  touch(changed);
  return image_;
}

void Surface::touch() { touch(area_rect()); }

void Surface::touch(const QRect& changed) {
  // The first write into a plain surface gives it its pixels, before anyone is told.
  if (plain_) [[unlikely]] {
    if (!(changed & area_rect()).isEmpty()) {
      // Thrown before plain_ is cleared or anyone is told, so a failed write leaves the surface as
      // it was.
      if (!hold_pixels()) throw std::bad_alloc();
      plain_ = false;
      plain_sample_ = QImage();
    }
  }
  if (observer_) [[unlikely]]
    announce_write(changed);
  if (change_sink_) [[unlikely]]
    tell_sink(changed);
  mark_changed(changed);
}

void Surface::tell_sink(const QRect& changed) {
  const QRect r = changed & area_rect();
  if (!r.isEmpty()) change_sink_->changing(*this, r);
}

void Surface::announce_write(const QRect& changed) {
  const QRect r = changed & area_rect();
  if (!r.isEmpty()) observer_->before_write(*this, r);
}

// The generation rises even for an empty rectangle. The changes add up to one bounding rectangle:
// 10 x 10 at (0, 0) and 10 x 10 at (90, 90) become 100 x 100.
void Surface::mark_changed(const QRect& changed) {
  ++generation_;
  changed_ |= changed & area_rect();
}

QRect Surface::take_changed() {
  const QRect r = changed_;
  changed_ = QRect();
  return r;
}

// Beginning again while a stroke is open starts over with a new mask.
void Surface::begin_stroke() { stroke_ = std::make_shared<StrokeMask>(); }
void Surface::end_stroke() { stroke_.reset(); }

void Surface::claim_for_stroke(Coverage& c) {
  if (stroke_) stroke_->claim(c);
}

// Only stores the picture; cls paints it. The surface's pixels stay as they are, so the observer
// and the sink are not called.
void Surface::set_picture(const QImage& picture) {
  picture_ = normalized_picture(picture);
  mark_changed(area_rect());
}

void Surface::clear_picture() {
  picture_ = QImage();
  mark_changed(area_rect());
}

void Surface::cls() {
  if (plain_ && picture_.isNull() && plain_pixel_ == resolve(back_colour_)) {
    mark_changed(area_rect());  // already what it would become
    return;
  }
  // Must come before job_for, which needs the image that touch gives a plain surface.
  touch();
  // One pass: the back colour, with the picture (if any) drawn over it on the way.
  const QImage picture = normalized_picture(picture_);
  blit::Stretch stretch;
  const bool drawn = blit::picture_stretch(picture, 0, 0, picture.width(), picture.height(), 0,
                                           0, picture.width(), picture.height(), stretch);
  blit::Job job = blit::job_for(image_, clip_rect());
  job.fill = true;
  job.fill_pixel = resolve(back_colour_);
  job.stretches = &stretch;
  job.stretch_count = drawn ? 1 : 0;
  blit::run(job);
}

// Without a picture this needs no full-size image. With one, the new image's pixels are unset
// until cls fills them, and cls cannot take its plain shortcut because replace_image has cleared
// plain_. A failed allocation returns false with the old content kept.
bool Surface::cls_replacing() {
  if (picture_.isNull()) {
    make_plain();
    return true;
  }
  QImage next(area_, QImage::Format_RGB32);
  if (next.isNull() && !area_.isEmpty()) return false;
  replace_image(std::move(next));
  cls();
  return true;
}

void Surface::paint_picture(const QImage& picture, double x1, double y1, double w1, double h1,
                            double x2, double y2, double w2, double h2) {
  const QImage pixels = normalized_picture(picture);  // held while the job reads it
  blit::Stretch stretch;
  if (!blit::picture_stretch(pixels, round_to_int(x1), round_to_int(y1), round_to_int(w1),
                             round_to_int(h1), round_to_int(x2), round_to_int(y2),
                             round_to_int(w2), round_to_int(h2), stretch)) {
    touch(QRect());
    return;
  }
  // What it may write: the destination rectangle inside the clip.
  const QRect clip = clip_rect();
  // Clamping to one pixel past the clip fits 64-bit positions into int and makes a miss show as an
  // invalid rectangle. With a clip of 0 to 99, a stretch at 150 that is 20 wide gets left 100 and
  // right 99.
  const auto lim = [](std::int64_t v, int lo, int hi) { return int(std::clamp<std::int64_t>(v, lo, hi)); };
  const QRect reach(QPoint(lim(stretch.dx, clip.left(), clip.right() + 1),
                           lim(stretch.dy, clip.top(), clip.bottom() + 1)),
                    QPoint(lim(stretch.dx + stretch.dw - 1, clip.left() - 1, clip.right()),
                           lim(stretch.dy + stretch.dh - 1, clip.top() - 1, clip.bottom())));
  if (!reach.isValid()) {
    touch(QRect());
    return;
  }
  touch(reach);
  blit::Job job = blit::job_for(image_, clip);
  job.stretches = &stretch;
  job.stretch_count = 1;
  blit::run(job);
}

void Surface::line(QPointF a, QPointF b, std::optional<Colour> colour) {
  const QPoint pa = coord_point(a), pb = coord_point(b);
  const int w = clamp_draw_width(pen.draw_width);
  Coverage c(pen_bounds(pa, pb, w) & clip_rect());
  mark_stroke(c, pa, pb, w, Coverage::kPen);
  draw_coverage(*this, c, pen_colour(*this, colour), 0);
  // The exact end point is kept, not the rounded one, so a chain of line_to calls does not add up
  // rounding errors. It moves even when nothing was visible.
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
  // The sides are marked after the fill, so the pen wins where a wide outline overlaps it. All
  // four share one mask, so a corner pixel is combined with the surface once, whatever the draw
  // mode.
  const QPoint corners[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  for (int i = 0; i < 4; ++i) mark_stroke(c, corners[i], corners[(i + 1) % 4], w, Coverage::kPen);
  draw_coverage(*this, c, pen_colour(*this, colour), resolve(pen.fill_colour));
  pen.position = b;
}

void Surface::box_fill(QPointF a, QPointF b, std::optional<Colour> colour) {
  // The solid box reaches as far as the pen of the outline box would.
  const QRect r = pen_bounds(coord_point(a), coord_point(b), clamp_draw_width(pen.draw_width));
  // Corners (10, 10) and (20, 20) with a pen 3 wide fill 9 to 21 each way.
  Coverage c(r & clip_rect());
  mark_rect(c, r, Coverage::kPen);
  draw_coverage(*this, c, pen_colour(*this, colour), 0);
  pen.position = b;
}

// The centre is a whole pixel, hence the + 1 on the exclusive edges: centre 50 and radius 10 cover
// 40 to 60, 21 pixels. A negative radius counts as positive, and the pen position becomes the
// centre.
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
  if (!area_rect().contains(p)) return std::nullopt;
  return from_qrgb(plain_ ? plain_pixel_ : image_.pixel(p));
}

// Clamped first because the bounds are worked out in int. Unlike circle, this leaves the pen
// position alone.
void ellipse(Surface& s, int left, int top, int right, int bottom) {
  auto lim = [](int v) { return std::clamp(v, -kCoordLimit, kCoordLimit); };
  draw_ellipse(s, lim(left), lim(top), lim(right), lim(bottom), resolve(s.pen.fore_colour));
}

}  // namespace zorvek
