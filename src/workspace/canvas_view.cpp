/*
 * Shows the canvas surface with a shape and a line inverted on top, and turns mouse events into
 * signals in canvas pixels. The overlay objects only hold geometry and announce changes, and each
 * change schedules a repaint. Painting copies the part of the image under the overlays, inverts it
 * there and draws that copy over the canvas. Overlay positions are in image pixels, so the
 * border's thickness is added when drawing and subtracted from mouse positions.
 */
#include "workspace/canvas_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "platform/controls.h"

namespace zorvek {

ShapeOverlay::ShapeOverlay(const QString& name, QObject* parent) : QObject(parent) {
  setObjectName(name);
}

void ShapeOverlay::set_kind(int kind) {
  // Like the other setters, stays silent when nothing changes, so setting the same value
  // repeatedly causes no repaints.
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

CanvasView::CanvasView(Surface* canvas, QWidget* parent)
    : PictureBox(QStringLiteral("paint_bord"), canvas, parent),
      client_(new QWidget(this)),
      shape1_(new ShapeOverlay(QStringLiteral("Shape1"), this)),
      line1_(new LineOverlay(QStringLiteral("Line1"), this)) {
  client_->setObjectName(QStringLiteral("paint_bord_area"));
  // This child covers the canvas area and gets the mouse first; a plain QWidget ignores mouse
  // events, so Qt hands them on to the view. Both need tracking for moves without a pressed button
  // to arrive.
  client_->setMouseTracking(true);
  shape1_->set_geometry(QRect(432, 200, 49, 41));
  line1_->set_points(QPoint(0, 8), QPoint(0, 136));
  setMouseTracking(true);
  setCursor(Qt::CrossCursor);
  setToolTip(QStringLiteral("(  clicl right for see tool bar )"));
  connect(shape1_, &ShapeOverlay::changed, this, qOverload<>(&QWidget::update));
  connect(line1_, &LineOverlay::changed, this, qOverload<>(&QWidget::update));
}

QRect CanvasView::overlay_bounds() const {
  QRect u;
  if (shape1_->is_visible()) u |= shape1_->geometry();
  // Normalised because the second end may lie left of or above the first. A vertical line still
  // has an area: (0, 8) to (0, 136) is 1 wide and 129 high.
  if (line1_->is_visible()) u |= QRect(line1_->p1(), line1_->p2()).normalized();
  return u & surface()->image().rect();
}

void CanvasView::invert_overlays(QImage& patch, QPoint origin) const {
  QPainter p(&patch);
  p.setRenderHint(QPainter::Antialiasing, false);
  // Inverts whatever is underneath, so the white used below has no effect on the result.
  p.setCompositionMode(QPainter::RasterOp_NotDestination);
  // Lets the overlays be drawn at their canvas positions: with origin (432, 200), canvas pixel
  // (440, 210) lands on patch pixel (8, 10).
  p.translate(-origin);
  if (shape1_->is_visible() && shape1_->geometry().isValid()) {
    // The border is one region painted once, so every pixel is inverted exactly once.
    const QRectF outer = shape1_->geometry();
    const double bw = std::max(1, shape1_->border_width());
    const QRectF inner = outer.adjusted(bw, bw, -bw, -bw);
    QPainterPath ring;
    ring.setFillRule(Qt::OddEvenFill);
    if (shape1_->kind() == 0) {
      ring.addRect(outer);
      // Odd-even filling leaves out the area covered by both outlines. A 49 by 41 shape with
      // border 1 gets a 47 by 39 hole; one 4 wide with border 2 has no room for a hole and is
      // filled.
      if (inner.width() > 0 && inner.height() > 0) ring.addRect(inner);
    } else {
      ring.addEllipse(outer);
      if (inner.width() > 0 && inner.height() > 0) ring.addEllipse(inner);
    }
    p.fillPath(ring, Qt::white);
  }
  if (line1_->is_visible()) {
    p.setPen(QPen(Qt::white, 1));
    p.drawLine(line1_->p1(), line1_->p2());
  }
  p.end();
  // Raster operations may leave the alpha byte inverted on an RGB32 image.
  for (int y = 0; y < patch.height(); ++y) {
    // Requires a patch with 32 bits per pixel. The OR sets only the alpha byte, so 0x00FF8040
    // becomes 0xFFFF8040.
    auto* row = reinterpret_cast<QRgb*>(patch.scanLine(y));
    for (int x = 0; x < patch.width(); ++x) row[x] |= 0xFF000000u;
  }
}

QImage CanvasView::shown_image() const {
  QImage shown = surface()->image().copy();
  const QRect u = overlay_bounds();
  if (u.isEmpty()) return shown;
  QImage patch = shown.copy(u);
  invert_overlays(patch, u.topLeft());
  QPainter p(&shown);
  p.drawImage(u.topLeft(), patch);
  return shown;
}

void CanvasView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paint_surface(p, surface()->image());
  // Only the overlays' neighbourhood is copied and inverted; the canvas image itself,
  // which is what gets saved, is never drawn into.
  const QRect u = overlay_bounds();
  if (u.isEmpty()) return;
  QImage patch = surface()->image().copy(u);
  invert_overlays(patch, u.topLeft());
  // The widget's origin is the border's outer corner, so the patch is moved in by the border.
  const int b = border_thickness(surface()->border());
  p.drawImage(u.topLeft() + QPoint(b, b), patch);
}

void CanvasView::resizeEvent(QResizeEvent* event) {
  PictureBox::resizeEvent(event);
  const int b = border_thickness(surface()->border());
  client_->setGeometry(QRect(QPoint(b, b), surface()->area()));
}

// With a border of 2, widget pixel (2, 2) is canvas (0, 0). Nothing is clamped, so a press on the
// border gives negative coordinates.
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

// Qt sends this in place of the second press, so a double click yields mouse_down only once but
// mouse_up twice.
void CanvasView::mouseDoubleClickEvent(QMouseEvent* event) {
  const QPoint p = to_canvas(event_pixel(*event));
  emit double_click(event_buttons(*event), p.x(), p.y());
}

}  // namespace zorvek
