#pragma once
// A label overlay that takes the pointer: it accepts every mouse event, so nothing it
// receives reaches the control beneath (the canvas), and reports press, move, release
// and double-click with the program's button codes (1 left, 2 right, 4 middle, their sum
// for a move with several held) and whole-pixel positions relative to itself. Moves are
// reported with no button held too.
#include <QLabel>

namespace zorvek {

class PointerLabel : public QLabel {
  Q_OBJECT
 public:
  explicit PointerLabel(const QString& name, QWidget* parent = nullptr);

 signals:
  void pointer_down(int button, int x, int y);
  void pointer_move(int button, int x, int y);
  void pointer_up(int button, int x, int y);
  void pointer_double_click(int button, int x, int y);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
};

}  // namespace zorvek
