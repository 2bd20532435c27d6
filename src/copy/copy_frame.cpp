#include "copy/copy_frame.h"

#include <QMouseEvent>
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
  button->setCursor(Qt::ArrowCursor);
  return button;
}

}  // namespace

CopyFrame::CopyFrame(QWidget* parent)
    : PictureBox(QStringLiteral("coy_picture"), nullptr, parent),
      bitmap_(QSize(), BorderKind::sunken, kWindowBackground) {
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

void CopyFrame::set_frame_geometry(const QRect& outer) {
  const QSize bitmap_outer(std::min(outer.width(), kMaxCanvasSide + 2 * kBorder),
                           std::min(outer.height(), kMaxCanvasSide + 2 * kBorder));
  // All or nothing: a bitmap that cannot be had leaves the last one.
  bitmap_.set_outer_size(bitmap_outer);
  setGeometry(outer);
}

QSize CopyFrame::drawing_area() const {
  return QSize(std::max(0, width() - 2 * kBorder), std::max(0, height() - 2 * kBorder));
}

void CopyFrame::preview(const CopyHolder& holder) {
  if (holder.picture.isNull()) return;
  const Shown now{holder.picture_generation, drawing_area()};
  if (has_shown_ && shown_ == now) return;
  paint_copy_preview(holder, bitmap_, now.area);
  shown_ = now;
  has_shown_ = true;
  ++previews_drawn_;
  update();
}

QPoint CopyFrame::drawing_pixel(const QMouseEvent& event) const {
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
