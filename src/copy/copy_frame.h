#pragma once
// The copy frame `coy_picture`: a picture box on the canvas with a sunken two-pixel
// border, its own persistent bitmap (where the preview of the held picture goes) and the
// buttons "copy" (`Command1`) and "past" (`Command2`). Like the other overlays it takes
// every mouse event, so nothing reaches the canvas beneath, and reports press, move,
// release and double-click with the program's button codes and whole-pixel positions
// relative to its drawing area (inside the border). Moves are reported with no button
// held too.
#include <QPushButton>
#include <QRect>
#include <QSize>
#include <cstdint>

#include "copy/copy_picture.h"
#include "platform/picture_box.h"
#include "platform/surface.h"

namespace zorvek {

class CopyFrame : public PictureBox {
  Q_OBJECT
 public:
  explicit CopyFrame(QWidget* parent);

  QPushButton* command1() const { return command1_; }  // "copy"
  QPushButton* command2() const { return command2_; }  // "past"

  // Places the frame at `outer` (canvas pixels); the drawing area is that less the
  // border. The bitmap follows it up to the largest canvas side, beyond which the frame
  // shows its back colour.
  void set_frame_geometry(const QRect& outer) { set_frame_geometry(outer, outer); }
  // The same, shown at `shown` (the view's pixels where those canvas pixels show): the
  // bitmap is scaled into it, the border and the buttons keep their size.
  void set_frame_geometry(const QRect& outer, const QRect& shown);
  // ScaleWidth x ScaleHeight.
  QSize drawing_area() const;
  const Surface& bitmap() const { return bitmap_; }

  // The preview step. It is redrawn only when the held picture or the drawing area
  // changed since the last one, so moving over the frame costs nothing.
  void preview(const CopyHolder& holder);
  // How many previews were drawn (tests check that repeats are skipped).
  std::uint64_t previews_drawn() const { return previews_drawn_; }

 signals:
  void pointer_down(int button, int x, int y);
  void pointer_move(int button, int x, int y);
  void pointer_up(int button, int x, int y);
  void pointer_double_click(int button, int x, int y);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  QPoint drawing_pixel(const QMouseEvent& event) const;

  Surface bitmap_;
  QSize frame_size_;  // canvas pixels
  QPushButton* command1_ = nullptr;
  QPushButton* command2_ = nullptr;

  struct Shown {
    std::uint64_t picture_generation = 0;
    QSize area;
    bool operator==(const Shown&) const = default;
  };
  bool has_shown_ = false;
  Shown shown_;
  std::uint64_t previews_drawn_ = 0;
};

}  // namespace zorvek
