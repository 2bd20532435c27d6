/*
 * Draws the copy frame and turns its mouse events into signals. set_frame_geometry keeps two sizes
 * apart: the outer one, in canvas pixels, sizes the bitmap and the drawing area, and the shown one
 * becomes the widget's geometry. paintEvent compares the two: when they are equal PictureBox
 * paints, otherwise the border and the stretched bitmap are drawn here. preview paints the held
 * picture into the bitmap and remembers what it drew, so a repeat returns early.
 */
#include "copy/copy_frame.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>

#include "platform/controls.h"
#include "model/picture_size.h"

namespace zorvek {

namespace {

constexpr int kBorder = border_thickness(BorderKind::sunken);

QPushButton* make_button(const QString& name, const QString& caption, int x, int y,
                         QWidget* parent) {
  // Child controls sit in the drawing area, inside the border.
  auto* button = place_control<QPushButton>(parent, name, QRect(kBorder + x, kBorder + y, 41, 17), caption);
  // A child without a cursor of its own would show the frame's move cursor.
  button->setCursor(Qt::ArrowCursor);
  return button;
}

}  // namespace

CopyFrame::CopyFrame(QWidget* parent)
    : PictureBox(QStringLiteral("coy_picture"), nullptr, parent),
      bitmap_(QSize(), BorderKind::sunken, kWindowBackground) {
  // The base is constructed before bitmap_, so it is given nullptr first and gets the surface
  // here, once the member exists.
  set_surface(&bitmap_);
  setMouseTracking(true);
  setCursor(Qt::SizeAllCursor);
  setToolTip(QStringLiteral("Drag the copy frame over the region to copy or the place to paste"));
  command1_ = make_button(QStringLiteral("Command1"), QStringLiteral("copy"), 0, 0, this);
  command1_->setToolTip(QStringLiteral("Copy the region of the target layer under the frame"));
  command2_ = make_button(QStringLiteral("Command2"), QStringLiteral("past"), 0, 24, this);
  command2_->setToolTip(QStringLiteral("Paste what was copied into the target layer, stretched "
                                       "over the frame"));
}

void CopyFrame::set_frame_geometry(const QRect& outer, const QRect& shown) {
  const QSize bitmap_outer(std::min(outer.width(), kMaxCanvasSide + 2 * kBorder),
                           std::min(outer.height(), kMaxCanvasSide + 2 * kBorder));
  // All or nothing: a bitmap that cannot be had leaves the last one.
  bitmap_.set_outer_size(bitmap_outer);
  // Kept uncapped, unlike the bitmap, so drawing_area and the comparison in paintEvent follow the
  // frame's full size.
  frame_size_ = outer.size();
  setGeometry(shown);
  // The canvas size can change while the shown size stays the same, and setGeometry alone would
  // then cause no repaint.
  if (shown.size() != outer.size()) update();
}

QSize CopyFrame::drawing_area() const {
  return QSize(std::max(0, frame_size_.width() - 2 * kBorder),
               std::max(0, frame_size_.height() - 2 * kBorder));
}

void CopyFrame::paintEvent(QPaintEvent* event) {
  if (size() == frame_size_) {
    PictureBox::paintEvent(event);
    return;
  }
  // Scaled: the border as at 1:1, the bitmap's drawing area (canvas pixels) stretched
  // over what is inside it, each pixel a block.
  QPainter p(this);
  const QRect all = rect();
  p.fillRect(all, QColor::fromRgb(resolve(bitmap_.back_colour())));
  p.setPen(QColor::fromRgb(0xFF808080u));
  p.drawLine(all.topLeft(), all.topRight());
  p.drawLine(all.topLeft(), all.bottomLeft());
  p.setPen(QColor::fromRgb(0xFFFFFFFFu));
  p.drawLine(all.bottomLeft(), all.bottomRight());
  p.drawLine(all.topRight(), all.bottomRight());
  const QRect inside = all.adjusted(kBorder, kBorder, -kBorder, -kBorder);
  const QSize area = drawing_area();
  if (inside.isEmpty() || area.isEmpty() || bitmap_.image().isNull()) return;
  // The bitmap stops at the largest canvas side; beyond it the back colour shows.
  const QImage& image = bitmap_.image();
  // The scale is inside over area, applied to the image's own size. With 200 pixels inside, an
  // area of 100 and an image 80 wide, the target is 160 wide and the last 40 keep the back colour.
  const QSizeF target(double(inside.width()) * image.width() / area.width(),
                      double(inside.height()) * image.height() / area.height());
  p.setRenderHint(QPainter::SmoothPixmapTransform, false);
  p.setClipRegion(event->region() & inside);
  p.drawImage(QRectF(inside.topLeft(), target), image, QRectF(image.rect()));
}

void CopyFrame::preview(const CopyHolder& holder) {
  if (holder.picture.isNull()) return;
  const Shown now{holder.picture_generation, drawing_area()};
  // has_shown_ is needed because a default Shown is not proof that anything was drawn. An empty
  // holder returns above without touching this state.
  if (has_shown_ && shown_ == now) return;
  paint_copy_preview(holder, bitmap_, now.area);
  shown_ = now;
  has_shown_ = true;
  ++previews_drawn_;
  update();
}

QPoint CopyFrame::drawing_pixel(const QMouseEvent& event) const {
  // Positions on the top or left border come out negative: with a border of 2, pixel (1, 1)
  // becomes (-1, -1).
  return event_pixel(event) - QPoint(kBorder, kBorder);
}

void CopyFrame::mousePressEvent(QMouseEvent* event) {
  event->accept();
  const QPoint p = drawing_pixel(*event);
  emit pointer_down(event_buttons(*event), p.x(), p.y());
}

void CopyFrame::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
  const QPoint p = drawing_pixel(*event);
  emit pointer_move(event_buttons(*event), p.x(), p.y());
}

void CopyFrame::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  const QPoint p = drawing_pixel(*event);
  emit pointer_up(event_buttons(*event), p.x(), p.y());
}

void CopyFrame::mouseDoubleClickEvent(QMouseEvent* event) {
  event->accept();
  const QPoint p = drawing_pixel(*event);
  emit pointer_double_click(event_buttons(*event), p.x(), p.y());
}

// The wheel is not the frame's, but it must not reach the canvas either.
void CopyFrame::wheelEvent(QWheelEvent* event) { event->accept(); }

}  // namespace zorvek
