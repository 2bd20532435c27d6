#pragma once
// The canvas control `paint_bord`: shows the canvas surface and, over a copy of its
// image, the inverting overlays Shape1 (brush outline) and Line1 (rubber band). The
// overlays are drawn in paint only, so they never reach the canvas image that is saved,
// and they take no pointer events.
#include <QObject>
#include <QPoint>
#include <QRect>

#include "platform/picture_box.h"

namespace zorvek {

// A shape control drawn inverting: kind 0 rectangle, 2 oval; transparent inside, solid
// border of border_width pixels drawn inside its bounds.
class ShapeOverlay : public QObject {
  Q_OBJECT
 public:
  ShapeOverlay(const QString& name, QObject* parent);
  int kind() const { return kind_; }
  int border_width() const { return border_width_; }
  QRect geometry() const { return geometry_; }
  bool is_visible() const { return visible_; }
  void set_kind(int kind);
  void set_border_width(int width);
  void set_geometry(const QRect& r);
  void set_size(int width, int height);
  void move_to(int left, int top);
  void set_visible(bool visible);

 signals:
  void changed();

 private:
  int kind_ = 2;
  int border_width_ = 1;
  QRect geometry_;
  bool visible_ = true;
};

// A line control drawn inverting, 1 pixel wide, from (x1, y1) to (x2, y2).
class LineOverlay : public QObject {
  Q_OBJECT
 public:
  LineOverlay(const QString& name, QObject* parent);
  QPoint p1() const { return p1_; }
  QPoint p2() const { return p2_; }
  bool is_visible() const { return visible_; }
  void set_points(QPoint p1, QPoint p2);
  void set_visible(bool visible);

 signals:
  void changed();

 private:
  QPoint p1_;
  QPoint p2_;
  bool visible_ = true;
};

class CanvasView : public PictureBox {
  Q_OBJECT
 public:
  CanvasView(Surface* canvas, QWidget* parent);

  ShapeOverlay* shape1() const { return shape1_; }
  // The drawing area inside the border: overlay controls (frames, handles and the like)
  // are its children, so they sit in canvas pixels and are clipped to the drawing area.
  // It leaves pointer events to the canvas.
  QWidget* client() const { return client_; }
  LineOverlay* line1() const { return line1_; }

  // The image as shown: the canvas image with the visible overlays inverted into it.
  QImage shown_image() const;

 signals:
  // Pointer events in canvas pixels (relative to the drawing area), buttons coded
  // 1 left, 2 right, their sum when both are held.
  void mouse_down(int button, int x, int y);
  void mouse_move(int button, int x, int y);
  void mouse_up(int button, int x, int y);
  void double_click(int button, int x, int y);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QPoint to_canvas(QPoint widget_pixel) const;
  QRect overlay_bounds() const;
  void invert_overlays(QImage& patch, QPoint origin) const;
  QWidget* client_;
  ShapeOverlay* shape1_;
  LineOverlay* line1_;
};

}  // namespace zorvek
