#pragma once
// Mouse events as the application delivers them, for window tests and benchmarks.
#include <QEvent>
#include <QPointF>

class QWidget;

namespace zorvek::testing {

// Sends a mouse event of `type` to `w` at `local` (relative to `w`), with `button` the
// button that changed and `held` the buttons down after the event.
void send_mouse(QWidget* w, QEvent::Type type, QPointF local, Qt::MouseButton button,
                Qt::MouseButtons held);

}  // namespace zorvek::testing
