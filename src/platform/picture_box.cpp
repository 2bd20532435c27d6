#include "platform/picture_box.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>

namespace zorvek {

namespace {

constexpr QRgb kShadow = 0xFF808080u;     // dark grey
constexpr QRgb kDarkShadow = 0xFF000000u;  // black
constexpr QRgb kHighlight = 0xFFFFFFFFu;   // white
constexpr QRgb kLight = 0xFFC0C0C0u;       // light grey

// One ring of a 3D edge inside `r`: top and left in `top_left`, bottom and right in
// `bottom_right` (which owns both corners it touches).
void edge_ring(QPainter& p, const QRect& r, QRgb top_left, QRgb bottom_right) {
  if (r.width() <= 0 || r.height() <= 0) return;
  p.fillRect(QRect(r.left(), r.top(), r.width() - 1, 1), QColor::fromRgb(top_left));
  p.fillRect(QRect(r.left(), r.top(), 1, r.height() - 1), QColor::fromRgb(top_left));
  p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), QColor::fromRgb(bottom_right));
  p.fillRect(QRect(r.right(), r.top(), 1, r.height()), QColor::fromRgb(bottom_right));
}

}  // namespace

PictureBox::PictureBox(const QString& name, Surface* surface, QWidget* parent)
    : QWidget(parent), surface_(surface) {
  setObjectName(name);
  // Every pixel is painted from the surface, so nothing needs clearing first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  if (surface_) resize(surface_->outer_size());
}

void PictureBox::set_surface(Surface* surface) {
  surface_ = surface;
  shown_generation_ = ~std::uint64_t(0);
  refresh();
}

void PictureBox::refresh() {
  if (!surface_) return;
  const QSize outer = surface_->outer_size();
  const bool resized = size() != outer;
  if (resized) resize(outer);
  if (resized || surface_->generation() != shown_generation_) pend(rect());
  shown_generation_ = surface_->generation();
}

void PictureBox::refresh(const QRect& changed) {
  if (!surface_) return;
  if (size() != surface_->outer_size()) {
    refresh();
    return;
  }
  const int b = border_thickness(surface_->border());
  pend((changed & surface_->area_rect()).translated(b, b));
  shown_generation_ = surface_->generation();
}

void PictureBox::pend(const QRegion& r) {
  // Qt drops updates of a hidden widget and paints all of it when it shows.
  if (!isVisible()) return;
  const QRegion inside = r & rect();
  if (inside.isEmpty()) return;
  pending_ += inside;
  update(inside);
}

void PictureBox::repaint_pending() {
  if (!pending_.isEmpty()) repaint(pending_);
}

void PictureBox::painted(const QRegion& region) {
  // A paint covers all that was asked of this widget (Qt leaves out what cannot be
  // seen), so nothing stays pending.
  pending_ = QRegion();
  if (surface_ && (QRegion(rect()) - region).isEmpty()) shown_generation_ = surface_->generation();
}

void PictureBox::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  if (!surface_) {
    painter.fillRect(rect(), QColor::fromRgb(resolve(kWindowBackground)));
    painted(event->region());
    return;
  }
  paint_surface(painter, surface_->image(), event->region());
  painted(event->region());
}

void PictureBox::mouseReleaseEvent(QMouseEvent* event) {
  const QPointF p = event->position();
  const QPoint pixel(int(std::floor(p.x())), int(std::floor(p.y())));
  if (event->button() == Qt::LeftButton && rect().contains(pixel)) emit clicked();
  QWidget::mouseReleaseEvent(event);
}

void PictureBox::paint_surface(QPainter& painter, const QImage& image) {
  paint_surface(painter, image, QRegion(rect()));
}

void PictureBox::paint_surface(QPainter& painter, const QImage& image, const QRegion& exposed) {
  const BorderKind border = surface_ ? surface_->border() : BorderKind::none;
  const int b = border_thickness(border);
  const QRect all = rect();
  // Whatever the image and border leave uncovered (the widget may be larger until the
  // next refresh) takes the back colour.
  const QRect inside = all.adjusted(b, b, -b, -b);
  const QRect shown = QRect(QPoint(b, b), image.size()) & inside;
  if (shown != inside) {
    // A plain surface is its colour all over.
    const QColor back = QColor::fromRgb(
        surface_ && surface_->plain() ? surface_->plain_pixel()
                                      : resolve(surface_ ? surface_->back_colour() : kWindowBackground));
    for (const QRect& r : exposed & (QRegion(inside) - shown)) painter.fillRect(r, back);
  }
  if (b > 0 && !(exposed - inside).isEmpty()) {
    if (border == BorderKind::flat) {
      edge_ring(painter, all, kDarkShadow, kDarkShadow);
    } else if (border == BorderKind::sunken) {
      edge_ring(painter, all, kShadow, kHighlight);
      edge_ring(painter, all.adjusted(1, 1, -1, -1), kDarkShadow, kLight);
    }
  }
  for (const QRect& r : exposed & shown) painter.drawImage(r.topLeft(), image, r.translated(-b, -b));
}

}  // namespace zorvek
