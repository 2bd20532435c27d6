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

// One press, move or release at `p` relative to `w`.
void press(QWidget* w, QPointF p, Qt::MouseButton button = Qt::LeftButton);
void move(QWidget* w, QPointF p, Qt::MouseButtons held = Qt::LeftButton);
void release(QWidget* w, QPointF p, Qt::MouseButton button = Qt::LeftButton);
// What X11 delivers for a double-click: press, release, double-click, release
// (QTest::mouseDClick sends only the double-click).
void double_click(QWidget* w, QPointF p, Qt::MouseButton button = Qt::LeftButton);

}  // namespace zorvek::testing
