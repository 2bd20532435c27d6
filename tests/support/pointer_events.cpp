/*
 * Builds mouse events and hands them straight to a widget, bypassing the window system. Every
 * helper ends in send_mouse and differs in the changed and held buttons it passes.
 */
#include "support/pointer_events.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace zorvek::testing {

void send_mouse(QWidget* w, QEvent::Type type, QPointF local, Qt::MouseButton button,
                Qt::MouseButtons held) {
  QMouseEvent e(type, local, w->mapToGlobal(local), button, held, Qt::NoModifier);
  // Delivery is synchronous: the widget's handlers have run on return, so the event can live on
  // the stack.
  QApplication::sendEvent(w, &e);
}

void press(QWidget* w, QPointF p, Qt::MouseButton button) {
  send_mouse(w, QEvent::MouseButtonPress, p, button, button);
}

void move(QWidget* w, QPointF p, Qt::MouseButtons held) {
  send_mouse(w, QEvent::MouseMove, p, Qt::NoButton, held);
}

void release(QWidget* w, QPointF p, Qt::MouseButton button) {
  send_mouse(w, QEvent::MouseButtonRelease, p, button, Qt::NoButton);
}

void double_click(QWidget* w, QPointF p, Qt::MouseButton button) {
  press(w, p, button);
  release(w, p, button);
  send_mouse(w, QEvent::MouseButtonDblClick, p, button, button);
  release(w, p, button);
}

}  // namespace zorvek::testing
