#include "shell/canvas_view.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/controls.h"
#include "platform/shapes.h"

namespace zorvek {

namespace {

// Overlay coordinates are kept within this, so sums and doubled values stay in range.
constexpr std::int64_t kCoordLimit = 1 << 24;

std::int64_t floor_div(std::int64_t a, std::int64_t b) {  // b > 0
  std::int64_t q = a / b;
  if (a % b != 0 && a < 0) --q;
  return q;
}
std::int64_t ceil_div(std::int64_t a, std::int64_t b) { return -floor_div(-a, b); }

int lim(std::int64_t v) { return int(std::clamp(v, -kCoordLimit, kCoordLimit)); }

// The union of many rectangles, merged pairwise: adding them one by one costs time
// quadratic in their number.
QRegion united(const std::vector<QRect>& rects, std::size_t lo, std::size_t hi) {
  if (hi - lo == 1) return QRegion(rects[lo]);
  const std::size_t mid = lo + (hi - lo) / 2;
  return united(rects, lo, mid).united(united(rects, mid, hi));
}

// A shape's pen edges: the ellipse's pixel span l..r-1, t..b-1, or the box's corners
// (l, t) and (r-1, b-1); `ok` false when it has no pixels.
struct ShapeEdges {
  bool ok = false;
  int l = 0, t = 0, r = 0, b = 0, w = 1;
};

ShapeEdges shape_edges(const QRect& g, int border_width) {
  ShapeEdges e;
  if (g.width() < 1 || g.height() < 1) return e;
  e.ok = true;
  e.l = lim(g.left());
  e.t = lim(g.top());
  e.r = lim(std::int64_t(g.left()) + g.width());
  e.b = lim(std::int64_t(g.top()) + g.height());
  e.w = clamp_draw_width(border_width);
  return e;
}

}  // namespace

ShapeOverlay::ShapeOverlay(const QString& name, QObject* parent) : QObject(parent) {
  setObjectName(name);
}

void ShapeOverlay::set_kind(int kind) {
  if (kind == kind_) return;
  kind_ = kind;
  emit changed();
}

void ShapeOverlay::set_border_width(int width) {
  if (width == border_width_) return;
  border_width_ = width;
  emit changed();
}

void ShapeOverlay::set_geometry(const QRect& r) {
  if (r == geometry_) return;
  geometry_ = r;
  emit changed();
}

void ShapeOverlay::set_size(int width, int height) {
  set_geometry(QRect(geometry_.topLeft(), QSize(width, height)));
}

void ShapeOverlay::move_to(int left, int top) {
  set_geometry(QRect(QPoint(left, top), geometry_.size()));
}

void ShapeOverlay::set_visible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  emit changed();
}

void ShapeOverlay::mark(Coverage& c) const {
  const ShapeEdges e = shape_edges(geometry_, border_width_);
  if (!e.ok || c.empty()) return;
  if (kind_ == 0) {
    const QPoint corners[4] = {{e.l, e.t}, {e.r - 1, e.t}, {e.r - 1, e.b - 1}, {e.l, e.b - 1}};
    for (int i = 0; i < 4; ++i) mark_stroke(c, corners[i], corners[(i + 1) % 4], e.w, Coverage::kPen);
  } else {
    mark_ellipse(c, e.l, e.t, e.r, e.b, e.w, /*fill=*/false);
  }
}

QRegion ShapeOverlay::pixel_region(const QRect& clip) const {
  const ShapeEdges e = shape_edges(geometry_, border_width_);
  if (!e.ok) return QRegion();
  const QRect bounds = kind_ == 0 ? pen_bounds(QPoint(e.l, e.t), QPoint(e.r - 1, e.b - 1), e.w)
                                  : ellipse_bounds(e.l, e.t, e.r, e.b, e.w);
  QRect hole;
  const int k = e.w / 2;
  if (kind_ == 0) {
    // A stroke reaches at most w / 2 pixels inwards from the corner points' lines.
    hole = QRect(QPoint(e.l + k + 1, e.t + k + 1), QPoint(e.r - 2 - k, e.b - 2 - k));
  } else {
    // Inside the ellipse that bounds the band from within (doubled semi-axes a, b), the
    // rectangle of 0.7 times them stays clear (0.7^2 * 2 < 1); two more doubled pixels
    // keep a width-1 outline's 4-neighbour test clear too.
    const std::int64_t kin = e.w >= 2 ? k - e.w : 0;
    const std::int64_t a = std::int64_t(e.r) - e.l + 2 * kin, b = std::int64_t(e.b) - e.t + 2 * kin;
    const std::int64_t mx = a * 7 / 10 - 2, my = b * 7 / 10 - 2;
    const std::int64_t cx = std::int64_t(e.l) + e.r - 1, cy = std::int64_t(e.t) + e.b - 1;
    if (a > 0 && b > 0 && mx >= 0 && my >= 0)
      hole = QRect(QPoint(int(ceil_div(cx - mx, 2)), int(ceil_div(cy - my, 2))),
                   QPoint(int(floor_div(cx + mx, 2)), int(floor_div(cy + my, 2))));
  }
  QRegion region(bounds & clip);
  if (hole.isValid()) region -= hole;
  return region;
}

LineOverlay::LineOverlay(const QString& name, QObject* parent) : QObject(parent) {
  setObjectName(name);
}

void LineOverlay::set_points(QPoint p1, QPoint p2) {
  if (p1 == p1_ && p2 == p2_) return;
  p1_ = p1;
  p2_ = p2;
  emit changed();
}

void LineOverlay::set_visible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  emit changed();
}

void LineOverlay::mark(Coverage& c, std::uint8_t v) const { mark_thin_line(c, p1_, p2_, v); }

QRegion LineOverlay::pixel_region(const QRect& clip) const {
  if (clip.isEmpty()) return QRegion();
  // Along the major axis m each step takes the pixel nearest to the exact line, so on the
  // minor axis n it lies between floor(n(m)) and floor(n(m)) + 1; n(m) is monotonic, so a
  // piece m0..m1 needs only the span between its two ends.
  const bool x_major = std::abs(std::int64_t(p2_.x()) - p1_.x()) >= std::abs(std::int64_t(p2_.y()) - p1_.y());
  auto major = [&](QPoint p) -> std::int64_t { return x_major ? p.x() : p.y(); };
  auto minor = [&](QPoint p) -> std::int64_t { return x_major ? p.y() : p.x(); };
  QPoint a = p1_, b = p2_;
  if (major(b) < major(a)) std::swap(a, b);
  const std::int64_t am = major(a), an = minor(a), dm = major(b) - am, dn = minor(b) - an;
  const std::int64_t clip_lo = x_major ? clip.left() : clip.top();
  const std::int64_t clip_hi = x_major ? clip.right() : clip.bottom();
  const std::int64_t lo = std::max(am, clip_lo), hi = std::min(major(b), clip_hi);
  auto floor_minor = [&](std::int64_t m) { return dm == 0 ? an : an + floor_div((m - am) * dn, dm); };
  std::vector<QRect> pieces;
  // Pieces start on a fixed grid, so an old and a new line share their boundaries.
  for (std::int64_t m0 = lo; m0 <= hi;) {
    const std::int64_t m1 = std::min(hi, (floor_div(m0, CanvasView::kLineBand) + 1) * CanvasView::kLineBand - 1);
    const std::int64_t n0 = floor_minor(m0), n1 = floor_minor(m1);
    const int s0 = lim(std::min(n0, n1)), s1 = lim(std::max(n0, n1) + 1);
    const QRect piece = x_major ? QRect(QPoint(int(m0), s0), QPoint(int(m1), s1))
                                : QRect(QPoint(s0, int(m0)), QPoint(s1, int(m1)));
    if (const QRect inside = piece & clip; !inside.isEmpty()) pieces.push_back(inside);
    m0 = m1 + 1;
  }
  return pieces.empty() ? QRegion() : united(pieces, 0, pieces.size());
}

CanvasView::CanvasView(Surface* canvas, QWidget* parent)
    : PictureBox(QStringLiteral("paint_bord"), canvas, parent),
      client_(new QWidget(this)),
      shape1_(new ShapeOverlay(QStringLiteral("Shape1"), this)),
      line1_(new LineOverlay(QStringLiteral("Line1"), this)),
      brush_l_(new ShapeOverlay(QStringLiteral("brush_l"), this)) {
  client_->setObjectName(QStringLiteral("paint_bord_area"));
  client_->setMouseTracking(true);
  shape1_->set_geometry(QRect(432, 200, 49, 41));
  line1_->set_points(QPoint(0, 8), QPoint(0, 136));
  brush_l_->set_kind(0);
  brush_l_->set_geometry(QRect(0, 0, 100, 100));
  brush_l_->set_visible(false);
  shape_region_ = shape_pixels(shape1_);
  line_region_ = line_pixels();
  brush_region_ = shape_pixels(brush_l_);
  setMouseTracking(true);
  setCursor(Qt::CrossCursor);
  setToolTip(QStringLiteral("(  clicl right for see tool bar )"));
  connect(shape1_, &ShapeOverlay::changed, this, [this] { overlay_changed(shape_region_, shape_pixels(shape1_)); });
  connect(line1_, &LineOverlay::changed, this, [this] { overlay_changed(line_region_, line_pixels()); });
  connect(brush_l_, &ShapeOverlay::changed, this,
          [this] { overlay_changed(brush_region_, shape_pixels(brush_l_)); });
}

QRect CanvasView::canvas_rect() const { return surface() ? surface()->image().rect() : QRect(); }

QRegion CanvasView::shape_pixels(const ShapeOverlay* shape) const {
  return shape->is_visible() ? shape->pixel_region(canvas_rect()) : QRegion();
}

QRegion CanvasView::line_pixels() const {
  return line1_->is_visible() ? line1_->pixel_region(canvas_rect()) : QRegion();
}

void CanvasView::overlay_changed(QRegion& shown, const QRegion& now) {
  const int b = surface() ? border_thickness(surface()->border()) : 0;
  pend(shown.united(now).translated(b, b));
  shown = now;
}

void CanvasView::invert_overlays(QImage& patch, QPoint origin,
                                 const OverlayBounds& bounds) const {
  // The shapes' pixels are inverted, then the line's: each overlay inverts each of its
  // pixels once, so where they cross the pixel is inverted twice, as two inverting
  // controls show it.
  const QRect area(origin, patch.size());
  uchar* bits = patch.bits();
  const qsizetype stride = patch.bytesPerLine();
  auto invert = [&](int x, int y) {
    QRgb& px = reinterpret_cast<QRgb*>(bits + (y - origin.y()) * stride)[x - origin.x()];
    px = ~px | 0xFF000000u;
  };
  auto invert_shape = [&](const ShapeOverlay* shape, const QRect& shape_bounds) {
    if (!shape->is_visible() || !shape_bounds.intersects(area)) return;
    Coverage c(area);
    shape->mark(c);
    for (int y = area.top(); y <= area.bottom(); ++y) {
      const std::uint8_t* m = c.row(y);
      for (int x = 0; x < area.width(); ++x)
        if (m[x] != 0) invert(area.left() + x, y);
    }
  };
  invert_shape(shape1_, bounds.shape);
  invert_shape(brush_l_, bounds.brush);
  if (line1_->is_visible() && bounds.line.intersects(area))
    for_each_thin_line_pixel(line1_->p1(), line1_->p2(), area, invert);
}

QImage CanvasView::shown_image() const {
  if (!surface()) return QImage();
  QImage shown = surface()->image().copy();
  // Worked out afresh, so it does not wait for a hidden widget's resize.
  const QRegion shape = shape_pixels(shape1_), line = line_pixels(),
                brush = shape_pixels(brush_l_);
  const OverlayBounds bounds{shape.boundingRect(), brush.boundingRect(), line.boundingRect()};
  for (const QRect& r : shape.united(line).united(brush)) {
    QImage patch = shown.copy(r);
    invert_overlays(patch, r.topLeft(), bounds);
    for (int y = 0; y < r.height(); ++y)
      std::copy_n(reinterpret_cast<const QRgb*>(patch.constScanLine(y)), r.width(),
                  reinterpret_cast<QRgb*>(shown.scanLine(r.top() + y)) + r.left());
  }
  return shown;
}

void CanvasView::paintEvent(QPaintEvent* event) {
  if (!surface()) {
    PictureBox::paintEvent(event);
    return;
  }
  QPainter p(this);
  const QRegion& exposed = event->region();
  // Only the exposed parts of the overlays are copied and inverted; the canvas image
  // itself, which is what gets saved, is never drawn into. Each exposed piece is drawn
  // once: plainly, or from its inverted copy.
  const int b = border_thickness(surface()->border());
  const QRegion overlays =
      shape_region_.united(line_region_).united(brush_region_) & exposed.translated(-b, -b);
  paint_surface(p, surface()->image(), overlays.isEmpty() ? exposed : exposed - overlays.translated(b, b));
  const QImage& image = surface()->image();
  const OverlayBounds bounds{shape_region_.boundingRect(), brush_region_.boundingRect(),
                             line_region_.boundingRect()};
  for (const QRect& r : overlays) {
    // The copy lives in a buffer kept between paints, so a hover allocates nothing.
    const std::size_t pixels = std::size_t(r.width()) * std::size_t(r.height());
    if (patch_buffer_.size() < pixels) patch_buffer_.resize(pixels);
    QImage patch(reinterpret_cast<uchar*>(patch_buffer_.data()), r.width(), r.height(),
                 qsizetype(r.width()) * 4, QImage::Format_RGB32);
    for (int y = 0; y < r.height(); ++y)
      std::copy_n(reinterpret_cast<const QRgb*>(image.constScanLine(r.top() + y)) + r.left(),
                  r.width(), reinterpret_cast<QRgb*>(patch.scanLine(y)));
    invert_overlays(patch, r.topLeft(), bounds);
    p.drawImage(r.topLeft() + QPoint(b, b), patch);
  }
  painted(exposed);
}

void CanvasView::resizeEvent(QResizeEvent* event) {
  PictureBox::resizeEvent(event);
  const int b = border_thickness(surface()->border());
  client_->setGeometry(QRect(QPoint(b, b), surface()->area()));
  // A resize repaints everything; the overlays' regions follow the new canvas size.
  shape_region_ = shape_pixels(shape1_);
  line_region_ = line_pixels();
  brush_region_ = shape_pixels(brush_l_);
}

QPoint CanvasView::to_canvas(QPoint widget_pixel) const {
  const int b = border_thickness(surface()->border());
  return widget_pixel - QPoint(b, b);
}

void CanvasView::mousePressEvent(QMouseEvent* event) {
  const QPoint p = to_canvas(event_pixel(*event));
  emit mouse_down(event_buttons(*event), p.x(), p.y());
}

void CanvasView::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = to_canvas(event_pixel(*event));
  emit mouse_move(event_buttons(*event), p.x(), p.y());
}

void CanvasView::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint p = to_canvas(event_pixel(*event));
  emit mouse_up(event_buttons(*event), p.x(), p.y());
}

void CanvasView::mouseDoubleClickEvent(QMouseEvent* event) {
  const QPoint p = to_canvas(event_pixel(*event));
  emit double_click(event_buttons(*event), p.x(), p.y());
}

}  // namespace zorvek
