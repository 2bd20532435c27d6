/*
 * Turns Qt mouse events on a label into plain signals: each mouse handler accepts the event, so Qt
 * does not pass it on to the parent widget, then emits its signal with the results of
 * event_buttons and event_pixel.
 */
#include "platform/pointer_label.h"

#include <QMouseEvent>
#include <QWheelEvent>

#include "platform/controls.h"

namespace zorvek {

PointerLabel::PointerLabel(const QString& name, QWidget* parent) : QLabel(parent) {
  setObjectName(name);
  // Without tracking, Qt sends moves only while a button is held.
  setMouseTracking(true);
}

void PointerLabel::mousePressEvent(QMouseEvent* event) {
  event->accept();
  const QPoint p = event_pixel(*event);
  emit pointer_down(event_buttons(*event), p.x(), p.y());
}

void PointerLabel::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
  const QPoint p = event_pixel(*event);
  emit pointer_move(event_buttons(*event), p.x(), p.y());
}

void PointerLabel::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  const QPoint p = event_pixel(*event);
  emit pointer_up(event_buttons(*event), p.x(), p.y());
}

// Qt sends this in place of the second press, so listeners get down, up, double click, up.
void PointerLabel::mouseDoubleClickEvent(QMouseEvent* event) {
  event->accept();
  const QPoint p = event_pixel(*event);
  emit pointer_double_click(event_buttons(*event), p.x(), p.y());
}

// The wheel is not the overlay's, but it must not scroll or reach the canvas either.
void PointerLabel::wheelEvent(QWheelEvent* event) { event->accept(); }

}  // namespace zorvek
