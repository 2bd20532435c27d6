#include "support/pointer_events.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace zorvek::testing {

void send_mouse(QWidget* w, QEvent::Type type, QPointF local, Qt::MouseButton button,
                Qt::MouseButtons held) {
  QMouseEvent e(type, local, w->mapToGlobal(local), button, held, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

}  // namespace zorvek::testing
