/*
 * Converts between whole view pixels and whole canvas pixels by integer fractions. Changes of
 * picture, viewport and zoom all go through set_scroll, which clamps against max_scroll, so the
 * offset stays in range whatever changed first. Canvas to view rounds up and view to canvas rounds
 * down, which makes the two agree at 1 and above: at 2/1 and scroll 0, canvas pixel 3 starts at
 * view pixel 6, and 6 and 7 both map back to 3.
 */
#include "platform/view_mapping.h"

#include <algorithm>
#include <cmath>

namespace zorvek {

namespace {

// Products are taken in 64 bits: 2^30 times the largest factor, 16, is 2^34 and fits.
constexpr std::int64_t kLimit = std::int64_t(1) << 30;

// C++ division truncates towards zero, so a negative quotient with a remainder is taken one lower:
// -1 / 2 gives -1, not 0.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {  // b > 0
  std::int64_t q = a / b;
  if (a % b != 0 && a < 0) --q;
  return q;
}
std::int64_t ceil_div(std::int64_t a, std::int64_t b) { return -floor_div(-a, b); }

int lim(std::int64_t v) { return int(std::clamp(v, -kLimit, kLimit)); }

}  // namespace

QString zoom_text(ZoomLevel z) {
  // Format 'g' with three digits would write 1600 as 1.6e+03, hence the fixed form from 1000 up.
  const double percent = 100.0 * z.num / z.den;
  // Three significant digits, no trailing zeros, never an exponent.
  return (percent >= 1000 ? QString::number(percent, 'f', 0) : QString::number(percent, 'g', 3)) +
         QLatin1Char('%');
}

void ViewMapping::set_picture(QSize picture) {
  picture_ = picture.expandedTo(QSize(0, 0));
  set_scroll(scroll_);
}

void ViewMapping::set_viewport(QSize viewport) {
  viewport_ = viewport.expandedTo(QSize(0, 0));
  set_scroll(scroll_);
}

QSize ViewMapping::content_size(QSize picture, int index) {
  const ZoomLevel z = kZoomLevels[std::size_t(std::clamp(index, 0, kZoomLevelCount - 1))];
  return QSize(lim(ceil_div(std::int64_t(picture.width()) * z.num, z.den)),
               lim(ceil_div(std::int64_t(picture.height()) * z.num, z.den)));
}

QPoint ViewMapping::max_scroll() const {
  const QSize c = content();
  return QPoint(std::max(0, c.width() - viewport_.width()),
                std::max(0, c.height() - viewport_.height()));
}

void ViewMapping::set_scroll(QPoint scroll) {
  const QPoint hi = max_scroll();
  scroll_ = QPoint(std::clamp(scroll.x(), 0, hi.x()), std::clamp(scroll.y(), 0, hi.y()));
}

void ViewMapping::set_zoom(int index, QPoint anchor) {
  index = std::clamp(index, 0, kZoomLevelCount - 1);
  if (index == index_) return;
  const ZoomLevel from = zoom();
  const ZoomLevel to = kZoomLevels[std::size_t(index)];
  // The canvas point at the middle of the anchor's view pixel stays as near the middle
  // of it as whole pixels allow.
  auto scrolled = [&](int v, int s) {
    // From 1/1 to 2/1 with v 10 and s 0: canvas is 10.5, floor(21 - 10) is 11, and view pixel 10
    // still shows canvas pixel 10.
    const double canvas = (double(v) + s + 0.5) * from.den / from.num;
    return lim(std::int64_t(std::floor(canvas * to.num / to.den - v)));
  };
  const QPoint s(scrolled(anchor.x(), scroll_.x()), scrolled(anchor.y(), scroll_.y()));
  // The new index is set first, since set_scroll clamps by the content at that zoom.
  index_ = index;
  set_scroll(s);
}

int ViewMapping::fit_index(QSize picture, QSize viewport) {
  for (int i = kZoomLevelCount - 1; i > 0; --i) {
    const QSize c = content_size(picture, i);
    if (c.width() <= viewport.width() && c.height() <= viewport.height()) return i;
  }
  return 0;
}

QPoint ViewMapping::to_canvas(QPoint v) const {
  const ZoomLevel z = zoom();
  return QPoint(lim(floor_div((std::int64_t(v.x()) + scroll_.x()) * z.den, z.num)),
                lim(floor_div((std::int64_t(v.y()) + scroll_.y()) * z.den, z.num)));
}

int ViewMapping::view_x(std::int64_t c) const {
  const ZoomLevel z = zoom();
  c = std::clamp(c, -kLimit, kLimit);
  return lim(ceil_div(c * z.num, z.den) - scroll_.x());
}

int ViewMapping::view_y(std::int64_t c) const {
  const ZoomLevel z = zoom();
  c = std::clamp(c, -kLimit, kLimit);
  return lim(ceil_div(c * z.num, z.den) - scroll_.y());
}

QRect ViewMapping::view_rect(const QRect& canvas) const {
  if (canvas.isEmpty()) return QRect(view_x(canvas.left()), view_y(canvas.top()), 0, 0);
  const int l = view_x(canvas.left()), t = view_y(canvas.top());
  // The right edge is the left edge of the next canvas pixel, so adjoining rectangles meet without
  // gap or overlap.
  const int r = view_x(std::int64_t(canvas.left()) + canvas.width());
  const int b = view_y(std::int64_t(canvas.top()) + canvas.height());
  return QRect(l, t, r - l, b - t);
}

QRect ViewMapping::shown_rect(const QRect& canvas) const {
  if (canvas.isEmpty()) return QRect();
  const ZoomLevel z = zoom();
  const std::int64_t x0 = canvas.left(), y0 = canvas.top();
  const std::int64_t x1 = x0 + canvas.width(), y1 = y0 + canvas.height();  // past the end
  if (z.num >= z.den) return view_rect(canvas);
  // Below 1 a view pixel covers part of a canvas pixel at its edges: the first is the
  // one that covers c0.
  const int l = lim(floor_div(x0 * z.num, z.den) - scroll_.x());
  // At 1/2 canvas pixel 3 runs from floor(1.5) = 1 to ceil(2) = 2, which is view pixel 1;
  // view_rect would leave it no width.
  const int t = lim(floor_div(y0 * z.num, z.den) - scroll_.y());
  const int r = lim(ceil_div(x1 * z.num, z.den) - scroll_.x());
  const int b = lim(ceil_div(y1 * z.num, z.den) - scroll_.y());
  return QRect(l, t, r - l, b - t);
}

QRect ViewMapping::canvas_rect(const QRect& view) const {
  if (view.isEmpty()) return QRect();
  const ZoomLevel z = zoom();
  const std::int64_t x0 = std::int64_t(view.left()) + scroll_.x();
  const std::int64_t y0 = std::int64_t(view.top()) + scroll_.y();
  const std::int64_t x1 = x0 + view.width(), y1 = y0 + view.height();  // past the end
  const int l = lim(floor_div(x0 * z.den, z.num)), t = lim(floor_div(y0 * z.den, z.num));
  int r, b;
  if (z.num >= z.den) {
    // A view pixel shows one canvas pixel even where it straddles two: at 3/2 view pixel 1 shows
    // pixel 0, so the end is 1, where rounding up would give 2.
    r = lim(floor_div((x1 - 1) * z.den, z.num) + 1);
    b = lim(floor_div((y1 - 1) * z.den, z.num) + 1);
  } else {
    r = lim(ceil_div(x1 * z.den, z.num));
    b = lim(ceil_div(y1 * z.den, z.num));
  }
  return QRect(l, t, r - l, b - t);
}

}  // namespace zorvek
