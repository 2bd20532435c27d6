/*
 * Shows a surface's image zoomed and scrolled, with three inverting overlays on top, and turns
 * mouse positions into canvas pixels for its signals. Changes queue repaint regions through pend;
 * paintEvent then splits the exposed region into border, backdrop and picture, and draws the
 * picture one to one or scaled. layout_view brings the viewport, the scroll bars and map_ into
 * agreement, and after_view_change drops the reduced copy used below zoom 1. The three overlay
 * regions are kept in canvas pixels as last queued, so that a change repaints the old place along
 * with the new one.
 */
#include "shell/canvas_view.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>
#include <QPaintEvent>
#include <QPaintEngine>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/controls.h"
#include "platform/geometry.h"
#include "platform/shapes.h"
#include "platform/view_pixels.h"

namespace zorvek {

namespace {

// Overlay coordinates are kept within this, so sums and doubled values stay in range.
constexpr std::int64_t kCoordLimit = 1 << 24;

// Rounds down for negative dividends too, as the halved ellipse centres and the falling lines
// below need: -3 / 2 gives -2, not -1.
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
  // The range must hold at least one rectangle: with lo == hi the recursion would not end, so
  // callers test for an empty list first.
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

// mark and pixel_region both start from these edges, so the pixels inverted and the region
// repainted rest on the same clamped position and pen width.
ShapeEdges shape_edges(const QRect& g, int border_width) {
  ShapeEdges e;
  if (g.width() < 1 || g.height() < 1) return e;
  e.ok = true;
  e.l = lim(g.left());
  e.t = lim(g.top());
  // The sum is taken in 64 bits, since left plus width may exceed an int before lim brings it
  // back.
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
  // An unchanged value emits nothing, so setting the same value again costs no repaint; the other
  // setters keep the same rule.
  if (kind == kind_) return;
  kind_ = kind;
  emit changed();
}

void ShapeOverlay::set_border_width(int width) {
  if (width == border_width_) return;
  border_width_ = width;
  emit changed();
}

// set_size and move_to come through here, so every change of place or size emits at most one
// signal.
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
    // The corners are pixels, not edges, hence the - 1: left 432 and width 49 give r = 481 and
    // corners at 432 and 480.
    const QPoint corners[4] = {{e.l, e.t}, {e.r - 1, e.t}, {e.r - 1, e.b - 1}, {e.l, e.b - 1}};
    // The modulo closes the outline from the last corner to the first. The strokes share their
    // corner pixels, but a pixel marked twice in the coverage is still inverted once.
    for (int i = 0; i < 4; ++i) mark_stroke(c, corners[i], corners[(i + 1) % 4], e.w, Coverage::kPen);
  } else {
    mark_ellipse(c, e.l, e.t, e.r, e.b, e.w, /*fill=*/false);
  }
}

// Gives a region that covers the outline without tracing it: the outer bounds less a rectangle
// known to stay clear. It may hold more than the drawn pixels but must not miss one, or a moved
// outline would leave traces behind.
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
    // With a = 49 this is 34 - 2 = 32, so the hole reaches 16 pixels to either side of the centre.
    const std::int64_t mx = a * 7 / 10 - 2, my = b * 7 / 10 - 2;
    // The centre is doubled as well, so that an even-sized ellipse, centred between two pixels,
    // needs no fractions.
    const std::int64_t cx = std::int64_t(e.l) + e.r - 1, cy = std::int64_t(e.t) + e.b - 1;
    // A small or thickly drawn ellipse has no clear middle; hole then stays invalid and the full
    // bounds are returned.
    if (a > 0 && b > 0 && mx >= 0 && my >= 0)
      hole = QRect(QPoint(int(ceil_div(cx - mx, 2)), int(ceil_div(cy - my, 2))),
                   QPoint(int(floor_div(cx + mx, 2)), int(floor_div(cy + my, 2))));
  }
  QRegion region(bounds & clip);
  // Corners that have crossed over make the rectangle invalid, which means the pen leaves no room
  // inside.
  if (hole.isValid()) region -= hole;
  return region;
}

LineOverlay::LineOverlay(const QString& name, QObject* parent) : QObject(parent) {
  setObjectName(name);
}

void LineOverlay::set_points(QPoint p1, QPoint p2) {
  // Both ends are set and compared together, so moving the whole line gives one signal and not a
  // repaint for a line halfway between.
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

// Covers the line with short rectangles along its longer direction. One rectangle around a long
// slanted line would repaint nearly everything between its ends.
QRegion LineOverlay::pixel_region(const QRect& clip) const {
  if (clip.isEmpty()) return QRegion();
  // Along the major axis m each step takes the pixel nearest to the exact line, so on the
  // minor axis n it lies between floor(n(m)) and floor(n(m)) + 1; n(m) is monotonic, so a
  // piece m0..m1 needs only the span between its two ends.
  const bool x_major = std::abs(std::int64_t(p2_.x()) - p1_.x()) >= std::abs(std::int64_t(p2_.y()) - p1_.y());
  auto major = [&](QPoint p) -> std::int64_t { return x_major ? p.x() : p.y(); };
  auto minor = [&](QPoint p) -> std::int64_t { return x_major ? p.y() : p.x(); };
  QPoint a = p1_, b = p2_;
  // The ends are ordered so that m runs upwards and dm, the divisor below, is not negative.
  if (major(b) < major(a)) std::swap(a, b);
  const std::int64_t am = major(a), an = minor(a), dm = major(b) - am, dn = minor(b) - an;
  const std::int64_t clip_lo = x_major ? clip.left() : clip.top();
  const std::int64_t clip_hi = x_major ? clip.right() : clip.bottom();
  const std::int64_t lo = std::max(am, clip_lo), hi = std::min(major(b), clip_hi);
  // The test for dm == 0 keeps a line of a single pixel from dividing by zero.
  auto floor_minor = [&](std::int64_t m) { return dm == 0 ? an : an + floor_div((m - am) * dn, dm); };
  std::vector<QRect> pieces;
  // Pieces start on a fixed grid, so an old and a new line share their boundaries.
  for (std::int64_t m0 = lo; m0 <= hi;) {
    // A piece ends just before the next multiple of kLineBand, or at hi if that comes first. m1 is
    // at least m0, so the loop moves on each time.
    const std::int64_t m1 = std::min(hi, (floor_div(m0, CanvasView::kLineBand) + 1) * CanvasView::kLineBand - 1);
    const std::int64_t n0 = floor_minor(m0), n1 = floor_minor(m1);
    // The line may rise or fall, so the two ends are sorted. The + 1 makes room for rounding up to
    // the nearest pixel.
    const int s0 = lim(std::min(n0, n1)), s1 = lim(std::max(n0, n1) + 1);
    const QRect piece = x_major ? QRect(QPoint(int(m0), s0), QPoint(int(m1), s1))
                                : QRect(QPoint(s0, int(m0)), QPoint(s1, int(m1)));
    // The clip was applied along the major axis alone so far; a piece may still lie beside it on
    // the minor axis.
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
      brush_l_(new ShapeOverlay(QStringLiteral("brush_l"), this)),
      hbar_(new QScrollBar(Qt::Horizontal, this)),
      vbar_(new QScrollBar(Qt::Vertical, this)) {
  client_->setObjectName(QStringLiteral("paint_bord_area"));
  // Mouse tracking belongs to each widget by itself, so this child needs it as well to report
  // moves with no button held.
  client_->setMouseTracking(true);
  hbar_->setObjectName(QStringLiteral("paint_bord_hbar"));
  vbar_->setObjectName(QStringLiteral("paint_bord_vbar"));
  for (QScrollBar* bar : {hbar_, vbar_}) {
    bar->hide();
    bar->setCursor(Qt::ArrowCursor);
    bar->setSingleStep(20);
    // Both bars share one handler that reads both values, so moving one keeps the other's offset.
    connect(bar, &QScrollBar::valueChanged, this,
            [this] { set_scroll(QPoint(hbar_->value(), vbar_->value())); });
  }
  // The overlays get their first geometry before their signals are connected, so none of this
  // queues a repaint; the regions are then worked out once by hand.
  shape1_->set_geometry(QRect(432, 200, 49, 41));
  line1_->set_points(QPoint(0, 8), QPoint(0, 136));
  brush_l_->set_kind(0);
  brush_l_->set_geometry(QRect(0, 0, 100, 100));
  brush_l_->set_visible(false);
  // With the picture size known from the start, the first refresh of an unchanged canvas does not
  // take it for a resize.
  if (canvas) map_.set_picture(canvas->image().size());
  shape_region_ = shape_pixels(shape1_);
  line_region_ = line_pixels();
  brush_region_ = shape_pixels(brush_l_);
  setMouseTracking(true);
  setCursor(Qt::CrossCursor);
  setToolTip(QStringLiteral("(  clicl right for see tool bar )"));
  // The stored region goes in by reference: overlay_changed needs the old one for the repaint and
  // then replaces it.
  connect(shape1_, &ShapeOverlay::changed, this, [this] { overlay_changed(shape_region_, shape_pixels(shape1_)); });
  connect(line1_, &LineOverlay::changed, this, [this] { overlay_changed(line_region_, line_pixels()); });
  connect(brush_l_, &ShapeOverlay::changed, this,
          [this] { overlay_changed(brush_region_, shape_pixels(brush_l_)); });
}

// The whole image, whatever part is scrolled into view. Without a surface it is empty, and so are
// the overlay regions clipped to it.
QRect CanvasView::canvas_rect() const { return surface() ? surface()->image().rect() : QRect(); }

QRegion CanvasView::shape_pixels(const ShapeOverlay* shape) const {
  // A hidden overlay has no pixels, so hiding one makes the new region empty and repaints the
  // place where it was.
  return shape->is_visible() ? shape->pixel_region(canvas_rect()) : QRegion();
}

QRegion CanvasView::line_pixels() const {
  return line1_->is_visible() ? line1_->pixel_region(canvas_rect()) : QRegion();
}

QRegion CanvasView::to_widget(const QRegion& canvas) const {
  const int b = border_thickness(surface()->border());
  // At 1/1 the mapping is a plain shift of the region, so its rectangles need not be mapped and
  // merged again.
  if (map_.zoom() == ZoomLevel{1, 1}) return canvas.translated(QPoint(b, b) - map_.scroll());
  std::vector<QRect> rects;
  // Below 1 neighbouring canvas rectangles can share a view pixel, so the mapped rectangles may
  // overlap and have to be united.
  for (const QRect& r : canvas) rects.push_back(map_.shown_rect(r).translated(b, b));
  return rects.empty() ? QRegion() : united(rects, 0, rects.size());
}

void CanvasView::overlay_changed(QRegion& shown, const QRegion& now) {
  // Has to come before the assignment, which would lose the old region. The cut to viewport_ keeps
  // the border and the scroll bars out of the repaint.
  pend(to_widget(shown.united(now)) & viewport_);
  shown = now;
}

// patch holds canvas pixels whose top left is canvas pixel origin, and bounds gives a cheap test
// to skip overlays that do not reach it.
void CanvasView::invert_overlays(QImage& patch, QPoint origin,
                                 const OverlayBounds& bounds) const {
  // The shapes' pixels are inverted, then the line's: each overlay inverts each of its
  // pixels once, so where they cross the pixel is inverted twice, as two inverting
  // controls show it.
  const QRect area(origin, patch.size());
  // Fetched once for the whole patch, since a non-const bits() call checks for shared data each
  // time.
  uchar* bits = patch.bits();
  const qsizetype stride = patch.bytesPerLine();
  auto invert = [&](int x, int y) {
    QRgb& px = reinterpret_cast<QRgb*>(bits + (y - origin.y()) * stride)[x - origin.x()];
    // The complement flips the alpha byte too, so it is set back to opaque: 0xFF123456 becomes
    // 0xFFEDCBA9.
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

void CanvasView::invert_scaled_overlays(QImage& patch, const QRect& view,
                                        const OverlayBounds& bounds) const {
  // The overlays are drawn in canvas pixels and then spread to the view, so coverage is needed
  // just for the canvas pixels beneath this rectangle.
  const QRect covered = map_.canvas_rect(view);
  const std::size_t pixels = std::size_t(view.width()) * std::size_t(view.height());
  // mine collects the view pixels of one overlay, flip the parity over all of them. Below 1
  // several pixels of one outline fall on the same view pixel; inverting at each of them could
  // cancel out and make the outline vanish in places.
  std::vector<std::uint8_t> flip, mine;
  // Marks the view pixels that show canvas pixel (x, y) into `mine`.
  auto mark_view = [&](int x, int y) {
    // At 8/1 this is a block of 8 by 8 view pixels, at 1/8 a single one; the part outside the view
    // is cut off.
    const QRect r = map_.shown_rect(QRect(x, y, 1, 1)) & view;
    for (int vy = r.top(); vy <= r.bottom(); ++vy)
      std::fill_n(mine.begin() + std::ptrdiff_t(vy - view.top()) * view.width() + (r.left() - view.left()),
                  r.width(), std::uint8_t(1));
  };
  auto begin = [&] {
    // The buffers are first sized when an overlay really reaches this rectangle; flip stays empty
    // otherwise and the function leaves the patch alone.
    if (flip.empty()) flip.assign(pixels, 0);
    mine.assign(pixels, 0);
  };
  auto end = [&] {
    // Two overlays over the same view pixel bring it back to 0, as two inversions in a row would.
    for (std::size_t i = 0; i < pixels; ++i) flip[i] ^= mine[i];
  };
  auto shape_pass = [&](const ShapeOverlay* shape, const QRect& shape_bounds) {
    const QRect area = shape_bounds & covered;
    if (!shape->is_visible() || area.isEmpty()) return;
    begin();
    Coverage c(area);
    shape->mark(c);
    for (int y = area.top(); y <= area.bottom(); ++y) {
      const std::uint8_t* m = c.row(y);
      for (int x = 0; x < area.width(); ++x)
        if (m[x] != 0) mark_view(area.left() + x, y);
    }
    end();
  };
  shape_pass(shape1_, bounds.shape);
  shape_pass(brush_l_, bounds.brush);
  if (line1_->is_visible() && bounds.line.intersects(covered)) {
    begin();
    for_each_thin_line_pixel(line1_->p1(), line1_->p2(), bounds.line & covered, mark_view);
    end();
  }
  if (flip.empty()) return;
  for (int y = 0; y < view.height(); ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(patch.scanLine(y));
    const std::uint8_t* f = flip.data() + std::ptrdiff_t(y) * view.width();
    for (int x = 0; x < view.width(); ++x)
      if (f[x]) row[x] = ~row[x] | 0xFF000000u;
  }
}

QImage CanvasView::shown_image() const {
  if (!surface()) return QImage();
  // A deep copy at canvas size, without zoom or scroll, so the inversions below do not reach the
  // surface's own image.
  QImage shown = surface()->image().copy();
  // Worked out afresh, so it does not wait for a hidden widget's resize.
  const QRegion shape = shape_pixels(shape1_), line = line_pixels(),
                brush = shape_pixels(brush_l_);
  const OverlayBounds bounds{shape.boundingRect(), brush.boundingRect(), line.boundingRect()};
  // The rectangles of a QRegion do not overlap, so no pixel is copied out, inverted and written
  // back twice.
  for (const QRect& r : shape.united(line).united(brush)) {
    QImage patch = shown.copy(r);
    invert_overlays(patch, r.topLeft(), bounds);
    for (int y = 0; y < r.height(); ++y)
      std::copy_n(reinterpret_cast<const QRgb*>(patch.constScanLine(y)), r.width(),
                  reinterpret_cast<QRgb*>(shown.scanLine(r.top() + y)) + r.left());
  }
  return shown;
}

QImage& CanvasView::patch(QSize size) {
  // The copy lives in a buffer kept between paints, so a hover allocates nothing.
  const std::size_t pixels = std::size_t(size.width()) * std::size_t(size.height());
  // The buffer grows and is not shrunk, so after the largest patch so far further calls need no
  // allocation.
  if (patch_buffer_.size() < pixels) patch_buffer_.resize(pixels);
  static thread_local QImage image;
  // The image wraps the buffer without owning it. The next call reuses both, so a caller must be
  // done with one patch before asking for another.
  image = QImage(reinterpret_cast<uchar*>(patch_buffer_.data()), size.width(), size.height(),
                 qsizetype(size.width()) * 4, QImage::Format_RGB32);
  return image;
}

namespace {

// The image a raster paint goes straight into and where widget pixel (0, 0) lies in it,
// when the painter only shifts whole pixels: a scaled paint then writes its pixels there
// once instead of through a copy. Null otherwise.
QImage* direct_target(QPainter& p, QPoint& offset) {
  // Each test below rules out a case where a widget pixel is not exactly one 32-bit pixel of an
  // image in memory. offset is set just on success.
  QPaintEngine* engine = p.paintEngine();
  if (!engine || engine->type() != QPaintEngine::Raster) return nullptr;
  QPaintDevice* device = engine->paintDevice();
  if (!device || device->devType() != QInternal::Image) return nullptr;
  auto* image = static_cast<QImage*>(device);
  // Both formats hold an opaque pixel as the same 32 bits, so RGB32 pixels can be stored into
  // either without conversion.
  if (image->format() != QImage::Format_RGB32 && image->format() != QImage::Format_ARGB32_Premultiplied)
    return nullptr;
  if (image->devicePixelRatio() != 1) return nullptr;
  const QTransform t = p.deviceTransform();
  // Scaling or rotation, or a shift by part of a pixel, needs the painter's own resampling.
  if (t.type() > QTransform::TxTranslate || t.dx() != std::floor(t.dx()) || t.dy() != std::floor(t.dy()))
    return nullptr;
  offset = QPoint(int(t.dx()), int(t.dy()));
  return image;
}

}  // namespace

void CanvasView::paint_one_to_one(QPainter& p, const QRegion& picture, const OverlayBounds& bounds) {
  // Only the exposed parts of the overlays are copied and inverted; the canvas image
  // itself, which is what gets saved, is never drawn into. Each exposed piece is drawn
  // once: plainly, or from its inverted copy.
  const QPoint origin = viewport_.topLeft() - map_.scroll();
  const QImage& image = surface()->image();
  // The overlay regions are in canvas pixels, so the exposed region is shifted to them first;
  // plain is then shifted back to widget pixels.
  const QRegion overlays =
      shape_region_.united(line_region_).united(brush_region_) & picture.translated(-origin);
  const QRegion plain = overlays.isEmpty() ? picture : picture - overlays.translated(origin);
  // Rows copied straight into the window's image where the painter allows it: the raster
  // engine would hand a large picture to a pool of threads whose waking costs more than
  // the copy.
  QPoint offset;
  QImage* target = direct_target(p, offset);
  for (const QRect& r : plain) {
    const QRect d = r.translated(offset);
    const QRect from = r.translated(-origin);
    // The copy has no clipping or conversion of its own, so both rectangles must lie inside their
    // images and the formats must match; drawImage takes the rest.
    if (target && target->rect().contains(d) && image.rect().contains(from) &&
        image.format() == QImage::Format_RGB32) {
      const std::size_t row = std::size_t(d.width()) * 4;
      for (int y = 0; y < d.height(); ++y)
        std::memcpy(target->scanLine(d.top() + y) + std::size_t(d.left()) * 4,
                    image.constScanLine(from.top() + y) + std::size_t(from.left()) * 4, row);
    } else {
      p.drawImage(r.topLeft(), image, from);
    }
  }
  for (const QRect& r : overlays) {
    // All pieces use the same buffer, so each one is filled, inverted and drawn before the next
    // begins.
    QImage& copy = patch(r.size());
    for (int y = 0; y < r.height(); ++y)
      std::copy_n(reinterpret_cast<const QRgb*>(image.constScanLine(r.top() + y)) + r.left(),
                  r.width(), reinterpret_cast<QRgb*>(copy.scanLine(y)));
    invert_overlays(copy, r.topLeft(), bounds);
    p.drawImage(r.topLeft() + origin, copy);
  }
}


// Below 1 the averaged picture is kept in reduced_ and copied from there, since the averaging is
// costly; at higher zooms the pixels are worked out at each paint.
void CanvasView::paint_scaled(QPainter& p, const QRegion& picture, const OverlayBounds& bounds) {
  const bool below_one = map_.zoom().num < map_.zoom().den;
  // The empty rectangle does not matter: an invalid copy is rendered as a whole.
  if (below_one && !reduced_valid_) update_reduced(QRect());
  const bool grid = grid_ && map_.zoom().value() >= 8;
  // One rectangle around all overlays: pieces outside it skip the inversion, while pieces inside
  // are tested overlay by overlay later.
  const QRect overlay_view = map_.shown_rect(bounds.shape.united(bounds.brush).united(bounds.line));
  QPoint offset;
  QImage* target = direct_target(p, offset);
  for (const QRect& w : picture) {
    const QRect view = w.translated(-viewport_.topLeft());
    const bool overlays = view.intersects(overlay_view);
    // Nothing has to be changed in this piece, so the reduced picture is drawn without a copy.
    if (below_one && !overlays && !grid) {
      p.drawImage(w.topLeft(), reduced_, view);
      continue;
    }
    const QRect d = w.translated(offset);
    const bool direct = target && target->rect().contains(d);
    // Straight into the window's image where the painter allows it, else through a copy.
    QImage into = direct ? QImage(target->bits() + qsizetype(d.top()) * target->bytesPerLine() +
                                      qsizetype(d.left()) * 4,
                                  d.width(), d.height(), target->bytesPerLine(), QImage::Format_RGB32)
                         : QImage();
    // into wraps the window image's own memory at this rectangle with that image's stride, so
    // writing to it is already painting. These writes bypass the painter's clip, but the
    // rectangles come from the exposed region.
    QImage& copy = direct ? into : patch(view.size());
    if (below_one) {
      for (int y = 0; y < view.height(); ++y)
        std::copy_n(reinterpret_cast<const QRgb*>(reduced_.constScanLine(view.top() + y)) + view.left(),
                    view.width(), reinterpret_cast<QRgb*>(copy.scanLine(y)));
    } else {
      render_view_pixels(surface()->image(), map_, view, copy, QPoint(0, 0));
    }
    // The grid comes before the overlays, so that an outline inverts the grid lines under it as
    // well.
    if (grid) draw_pixel_grid(map_, view, copy, QPoint(0, 0));
    if (overlays) invert_scaled_overlays(copy, view, bounds);
    if (!direct) p.drawImage(w.topLeft(), copy);
  }
}

// Renders the whole copy when it is invalid or the shown size has changed, otherwise just the view
// pixels in view. Pixel (0, 0) of the copy is view pixel (0, 0), so the same rectangle serves as
// source and destination.
void CanvasView::update_reduced(const QRect& view) {
  const QSize shown = client_->size();
  if (!reduced_valid_ || reduced_.size() != shown) {
    reduced_ = QImage(shown, QImage::Format_RGB32);
    render_view_pixels(surface()->image(), map_, reduced_.rect(), reduced_, QPoint(0, 0));
    reduced_valid_ = true;
    return;
  }
  const QRect r = view & reduced_.rect();
  render_view_pixels(surface()->image(), map_, r, reduced_, r.topLeft());
}

void CanvasView::paintEvent(QPaintEvent* event) {
  if (!surface()) {
    PictureBox::paintEvent(event);
    return;
  }
  QPainter p(this);
  const QRegion& exposed = event->region();
  const int b = border_thickness(surface()->border());
  const QRect inside = rect().adjusted(b, b, -b, -b);
  // The border is drawn when the exposed region touches it; a repaint within the picture, such as
  // a moving outline, skips it.
  if (b > 0 && !(exposed - inside).isEmpty()) {
    const QColor edge = QColor::fromRgb(0xFF000000u);
    const QRect all = rect();
    p.fillRect(QRect(all.left(), all.top(), all.width(), b), edge);
    p.fillRect(QRect(all.left(), all.bottom() - b + 1, all.width(), b), edge);
    p.fillRect(QRect(all.left(), all.top(), b, all.height()), edge);
    p.fillRect(QRect(all.right() - b + 1, all.top(), b, all.height()), edge);
  }
  // The picture as far as it reaches into the viewport; the rest is the view's own
  // background, the area's colour, so the picture's edge shows.
  const QRect picture_rect = client_->geometry();
  const QRegion picture = exposed & picture_rect;
  // What the picture leaves free inside the border, for example on all of the right side when it
  // is narrower than the view.
  const QRegion rest = (exposed & inside) - picture_rect;
  const QColor back = QColor::fromRgb(resolve(kAppWorkspace));
  for (const QRect& r : rest) p.fillRect(r, back);
  const OverlayBounds bounds{shape_region_.boundingRect(), brush_region_.boundingRect(),
                             line_region_.boundingRect()};
  if (map_.zoom() == ZoomLevel{1, 1})
    paint_one_to_one(p, picture, bounds);
  else
    paint_scaled(p, picture, bounds);
  painted(exposed);
}

void CanvasView::refresh() {
  if (!surface()) return;
  const bool resized = map_.picture() != surface()->image().size();
  if (resized) {
    // Comes first, because it gives map_ the new picture size and clamps the scroll to it.
    layout_view();
    // The overlays' regions follow the new canvas size.
    shape_region_ = shape_pixels(shape1_);
    line_region_ = line_pixels();
    brush_region_ = shape_pixels(brush_l_);
  }
  // The generation tells a changed image from an unchanged one of the same size, so a needless
  // call queues nothing.
  if (resized || surface()->generation() != seen_generation_) {
    reduced_valid_ = false;
    // A new picture of the same size changes only what the viewport shows, not the
    // border or the scroll bars.
    pend(resized ? QRegion(rect()) : QRegion(viewport_));
  }
  seen_generation_ = surface()->generation();
}

void CanvasView::refresh(const QRect& changed) {
  if (!surface()) return;
  if (map_.picture() != surface()->image().size()) {
    // A new size moves the scroll range and the overlay regions, which a partial repaint would
    // leave stale.
    refresh();
    return;
  }
  const QRect inside = changed & surface()->image().rect();
  // The valid copy is mended in place, so a small stroke does not cost averaging the whole
  // picture. An invalid one is left for the next paint to rebuild.
  if (map_.zoom().num < map_.zoom().den && reduced_valid_ && !inside.isEmpty())
    update_reduced(map_.shown_rect(inside));
  if (!inside.isEmpty()) pend(to_widget(QRegion(inside)) & viewport_);
  // Records this change as seen, or the next full refresh would repaint the whole viewport for it.
  seen_generation_ = surface()->generation();
}

void CanvasView::layout_view() {
  if (!surface()) return;
  const int b = border_thickness(surface()->border());
  const QRect inside = rect().adjusted(b, b, -b, -b);
  // Taken before the setters below, which may clamp the scroll; the comparison at the end then
  // notices an offset that moved by clamping.
  const QPoint old_scroll = map_.scroll();
  const QSize old_picture = map_.picture();
  map_.set_picture(surface()->image().size());
  const QSize content = map_.content();
  const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  bool need_h = content.width() > inside.width();
  bool need_v = content.height() > inside.height();
  // A bar on one side takes room from the other. With 100 by 100 inside, an extent of 16 and
  // content of 110 by 90, the horizontal bar leaves 84 rows, so the vertical one is needed too.
  if (need_h && !need_v) need_v = content.height() > inside.height() - extent;
  if (need_v && !need_h) need_h = content.width() > inside.width() - extent;
  const QRect viewport(inside.topLeft(), QSize(std::max(0, inside.width() - (need_v ? extent : 0)),
                                                std::max(0, inside.height() - (need_h ? extent : 0))));
  const bool moved = viewport != viewport_ || old_picture != map_.picture();
  viewport_ = viewport;
  map_.set_viewport(viewport.size());
  // Setting range and value would emit valueChanged and re-enter set_scroll while just one of the
  // bars is up to date.
  const QSignalBlocker block_h(hbar_), block_v(vbar_);
  hbar_->setGeometry(inside.left(), viewport.bottom() + 1, viewport.width(), extent);
  vbar_->setGeometry(viewport.right() + 1, inside.top(), extent, viewport.height());
  hbar_->setRange(0, map_.max_scroll().x());
  vbar_->setRange(0, map_.max_scroll().y());
  // A page is one viewport, and at least 1 so that it still moves when the viewport has no room.
  hbar_->setPageStep(std::max(1, viewport.width()));
  vbar_->setPageStep(std::max(1, viewport.height()));
  hbar_->setValue(map_.scroll().x());
  vbar_->setValue(map_.scroll().y());
  hbar_->setVisible(need_h);
  vbar_->setVisible(need_v);
  const QPoint s = map_.scroll();
  // The child covers the part of the viewport that the picture fills: content of 300 at scroll 50
  // in a viewport of 200 gives min(200, 250) = 200.
  const QRect shown(viewport.topLeft(), QSize(std::min(viewport.width(), content.width() - s.x()),
                                              std::min(viewport.height(), content.height() - s.y())));
  if (client_->geometry() != shown) client_->setGeometry(shown);
  // set_scroll and set_zoom_index change map_ before they come here, so their own change is not
  // seen by this test and they report it themselves.
  if (moved || old_scroll != s) after_view_change();
}

void CanvasView::after_view_change() {
  // The reduced copy holds the pixels of one zoom and one scroll offset, so either change makes it
  // useless.
  reduced_valid_ = false;
  // The border and the scroll bars repaint themselves when they change.
  pend(viewport_);
  emit view_changed();
}

void CanvasView::set_zoom_index(int index, QPoint anchor) {
  const int before = map_.zoom_index();
  map_.set_zoom(index, anchor);
  // The index is clamped, so zooming in at the largest level or out at the smallest ends here.
  if (map_.zoom_index() == before) return;
  // The overlays' repaint regions are in canvas pixels and stay; what shows them moved.
  layout_view();
  after_view_change();
}

void CanvasView::zoom_in() { set_zoom_index(map_.zoom_index() + 1, QRect(QPoint(), viewport_.size()).center()); }
void CanvasView::zoom_out() { set_zoom_index(map_.zoom_index() - 1, QRect(QPoint(), viewport_.size()).center()); }

void CanvasView::zoom_fit() {
  const int b = surface() ? border_thickness(surface()->border()) : 0;
  // Measured without scroll bars, since a picture that fits needs none; the current viewport may
  // be smaller because of bars that are about to go.
  const QSize inside = rect().adjusted(b, b, -b, -b).size();
  set_zoom_index(ViewMapping::fit_index(map_.picture(), inside), QPoint());
  // The anchor above does not matter, because the offset is reset. A picture too large even for
  // the smallest level then shows its top left corner.
  set_scroll(QPoint());
}

void CanvasView::zoom_one() { set_zoom_index(kOneToOneIndex, QRect(QPoint(), viewport_.size()).center()); }

void CanvasView::set_scroll(QPoint scroll) {
  const QPoint before = map_.scroll();
  // map_ clamps the request, so a wheel turn or a drag at the end of the range changes nothing and
  // returns below.
  map_.set_scroll(scroll);
  if (map_.scroll() == before) return;
  layout_view();
  after_view_change();
}

void CanvasView::scroll_by(QPoint delta) { set_scroll(map_.scroll() + delta); }

void CanvasView::set_grid(bool on) {
  if (on == grid_) return;
  grid_ = on;
  // At lower zooms the grid is not drawn, so the flag is kept for later without a repaint.
  if (map_.zoom().value() >= 8) update();
}

void CanvasView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layout_view();
  // A resize repaints everything; the overlays' regions follow the canvas size.
  shape_region_ = shape_pixels(shape1_);
  line_region_ = line_pixels();
  brush_region_ = shape_pixels(brush_l_);
}

QPoint CanvasView::to_canvas(QPoint widget_pixel) const {
  // The result is not clipped to the picture: a drag that leaves it goes on with coordinates
  // beyond the edge or below 0.
  return map_.to_canvas(widget_pixel - viewport_.topLeft());
}

// Positions are global, so the distance moved does not depend on which widget the events arrive
// through.
void CanvasView::start_pan(QPointF global) {
  panning_ = true;
  pan_last_ = global;
  setCursor(Qt::ClosedHandCursor);
}

// Returns true for events that belong to scrolling, zooming or panning; false leaves the event to
// the caller, which passes it on as a canvas event. source is the widget whose coordinates the
// event uses.
bool CanvasView::view_event(QWidget* source, QEvent* event) {
  switch (event->type()) {
    case QEvent::Wheel: {
      auto* wheel_event = static_cast<QWheelEvent*>(event);
      const QPointF p = wheel_event->position();
      const QPoint at = source->mapTo(
          this, QPoint(pixel_coord(std::floor(p.x())), pixel_coord(std::floor(p.y()))));
      wheel(wheel_event, at - viewport_.topLeft());
      return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
      auto* e = static_cast<QMouseEvent*>(event);
      // Further buttons pressed during a pan are swallowed, so no tool starts in the middle of it.
      if (panning_) return true;
      if (e->button() == Qt::MiddleButton || (e->button() == Qt::LeftButton && space_held_)) {
        pan_button_ = e->button();
        start_pan(e->globalPosition());
        return true;
      }
      return false;
    }
    case QEvent::MouseMove: {
      if (!panning_) return false;
      auto* e = static_cast<QMouseEvent*>(event);
      const QPointF d = e->globalPosition() - pan_last_;
      pan_last_ = e->globalPosition();
      // The sign is turned round so that the picture follows the pointer: moving 10 pixels to the
      // right lowers the offset by 10.
      scroll_by(-QPoint(pixel_coord(d.x()), pixel_coord(d.y())));
      return true;
    }
    case QEvent::MouseButtonRelease: {
      if (!panning_) return false;
      auto* e = static_cast<QMouseEvent*>(event);
      // Just the button that began the pan ends it; the release of another one is swallowed like
      // its press.
      if (e->button() == pan_button_) {
        panning_ = false;
        setCursor(space_held_ ? Qt::OpenHandCursor : Qt::CrossCursor);
      }
      return true;
    }
    default:
      return false;
  }
}

void CanvasView::wheel(QWheelEvent* event, QPoint anchor) {
  event->accept();
  QPoint delta = event->angleDelta();
  if (event->modifiers() & Qt::ControlModifier) {
    // One level per notch; a fine wheel's small steps add up to a notch.
    const std::int64_t turned =
        std::int64_t(wheel_rest_) + (delta.y() != 0 ? delta.y() : delta.x());
    // Two turns of 80 give 0 steps with 80 left over, then 160 / 120 = 1 step with 40 left.
    // Quotient and remainder keep the sign, so turning back works alike.
    const int steps = int(std::clamp<std::int64_t>(turned / 120, -kZoomLevelCount, kZoomLevelCount));
    wheel_rest_ = int(turned % 120);
    if (steps != 0) set_zoom_index(map_.zoom_index() + steps, anchor);
    return;
  }
  // Shift makes a vertical turn horizontal, unless the event already carries a horizontal one.
  if ((event->modifiers() & Qt::ShiftModifier) && delta.x() == 0) delta = QPoint(delta.y(), 0);
  // Three steps of the bar per notch, upwards and leftwards for a positive turn.
  const auto step = [](int d, int single) {
    // With a single step of 20 a notch of 120 scrolls by -60, towards the top or the left.
    return lim(-std::int64_t(d) * 3 * single / 120);
  };
  scroll_by(QPoint(step(delta.x(), hbar_->singleStep()), step(delta.y(), vbar_->singleStep())));
}

void CanvasView::wheelEvent(QWheelEvent* event) {
  const QPointF p = event->position();
  wheel(event, QPoint(pixel_coord(std::floor(p.x())), pixel_coord(std::floor(p.y()))) -
                   viewport_.topLeft());
}

void CanvasView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
    // A held key repeats; the repeats are accepted but change nothing.
    if (!event->isAutoRepeat() && !space_held_) {
      space_held_ = true;
      // During a pan the closed hand stays, and the release of the pan button picks the next
      // cursor.
      if (!panning_) setCursor(Qt::OpenHandCursor);
    }
    event->accept();
    return;
  }
  PictureBox::keyPressEvent(event);
}

void CanvasView::keyReleaseEvent(QKeyEvent* event) {
  // Modifiers are not tested here, so the flag is cleared even if one was pressed while the space
  // bar was down.
  if (event->key() == Qt::Key_Space) {
    // Auto-repeat also sends releases while the key is still held, and these must not end the
    // state.
    if (!event->isAutoRepeat()) {
      space_held_ = false;
      if (!panning_) setCursor(Qt::CrossCursor);
    }
    event->accept();
    return;
  }
  PictureBox::keyReleaseEvent(event);
}

void CanvasView::focusOutEvent(QFocusEvent* event) {
  // The key's release would go to the widget that now has the focus, and the flag would stay set
  // and turn left clicks into pans.
  space_held_ = false;
  if (!panning_) setCursor(Qt::CrossCursor);
  PictureBox::focusOutEvent(event);
}

void CanvasView::mousePressEvent(QMouseEvent* event) {
  // The view has first choice, so a press that starts a pan reaches no tool; the other handlers
  // follow the same order, which keeps the pan's moves and release from the tools as well.
  if (view_event(this, event)) return;
  const QPoint p = to_canvas(event_pixel(*event));
  emit mouse_down(event_buttons(*event), p.x(), p.y());
}

void CanvasView::mouseMoveEvent(QMouseEvent* event) {
  if (view_event(this, event)) return;
  const QPoint p = to_canvas(event_pixel(*event));
  emit mouse_move(event_buttons(*event), p.x(), p.y());
}

void CanvasView::mouseReleaseEvent(QMouseEvent* event) {
  if (view_event(this, event)) return;
  const QPoint p = to_canvas(event_pixel(*event));
  emit mouse_up(event_buttons(*event), p.x(), p.y());
}

void CanvasView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (view_event(this, event)) return;
  const QPoint p = to_canvas(event_pixel(*event));
  emit double_click(event_buttons(*event), p.x(), p.y());
}

}  // namespace zorvek
