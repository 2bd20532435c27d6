#include "platform/picture_box.h"

#include <QMouseEvent>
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
  if (resized || surface_->generation() != shown_generation_) update();
}

void PictureBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (!surface_) {
    painter.fillRect(rect(), QColor::fromRgb(resolve(kWindowBackground)));
    return;
  }
  paint_surface(painter, surface_->image());
  shown_generation_ = surface_->generation();
}

void PictureBox::mouseReleaseEvent(QMouseEvent* event) {
  const QPointF p = event->position();
  const QPoint pixel(int(std::floor(p.x())), int(std::floor(p.y())));
  if (event->button() == Qt::LeftButton && rect().contains(pixel)) emit clicked();
  QWidget::mouseReleaseEvent(event);
}

void PictureBox::paint_surface(QPainter& painter, const QImage& image) {
  const BorderKind border = surface_ ? surface_->border() : BorderKind::none;
  const int b = border_thickness(border);
  const QRect all = rect();
  // Whatever the image and border leave uncovered (the widget may be larger until the
  // next refresh) takes the back colour.
  const QRect inside = all.adjusted(b, b, -b, -b);
  const QRect shown = QRect(QPoint(b, b), image.size()) & inside;
  if (shown != inside) {
    const QColor back = QColor::fromRgb(resolve(surface_ ? surface_->back_colour()
                                                         : kWindowBackground));
    painter.fillRect(inside, back);
  }
  if (border == BorderKind::flat) {
    edge_ring(painter, all, kDarkShadow, kDarkShadow);
  } else if (border == BorderKind::sunken) {
    edge_ring(painter, all, kShadow, kHighlight);
    edge_ring(painter, all.adjusted(1, 1, -1, -1), kDarkShadow, kLight);
  }
  if (!shown.isEmpty()) painter.drawImage(shown.topLeft(), image, QRect(QPoint(0, 0), shown.size()));
}

}  // namespace zorvek
