#pragma once
// The canvas control `paint_bord`: shows the canvas surface at the view's zoom and, over
// copies of the exposed parts of its image, the inverting overlays Shape1 (brush outline),
// brush_l (custom brush outline) and Line1 (rubber band). The overlays are drawn in paint
// only, so they never reach the canvas image that is saved, and they take no pointer
// events. A change of an overlay repaints only the pixels it can have touched.
#include <QObject>
#include <QPoint>
#include <QRect>
#include <vector>
#include <QRegion>
#include <cstdint>

#include "platform/draw_mode.h"
#include "platform/picture_box.h"
#include "platform/view_mapping.h"

class QScrollBar;

namespace zorvek {

// A shape control drawn inverting: kind 0 rectangle, 2 oval; transparent inside, solid
// border of border_width pixels (at least 1) centred on its edge, so it shows exactly
// what the box or ellipse stamp of that size and pen width draws.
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

  // Marks into `c` the pixels the shape covers (visible or not): for an oval of geometry
  // (x, y, w, h) those of the ellipse x..x+w-1, y..y+h-1, for a rectangle those of the
  // four pen strokes between the corners (x, y) and (x+w-1, y+h-1).
  void mark(Coverage& c) const;
  // Rectangles within `clip` that hold all of those pixels: their bounds, less the hole
  // in the middle that the border never reaches.
  QRegion pixel_region(const QRect& clip) const;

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

  // Marks into `c` with `v` the line's pixels, both ends included.
  void mark(Coverage& c, std::uint8_t v = Coverage::kPen) const;
  // Rectangles within `clip` that hold all of the line's pixels: a band of short pieces
  // along it rather than its bounding box.
  QRegion pixel_region(const QRect& clip) const;

 signals:
  void changed();

 private:
  QPoint p1_;
  QPoint p2_;
  bool visible_ = true;
};

// The canvas control `paint_bord`: a view of the canvas at one of the zoom levels,
// scrolled when the picture at that zoom is larger than the view. Inside its flat border
// lie the viewport (the scaled picture, and the view's background where the picture ends)
// and, when needed, the scroll bars. It repaints only what changed, from the canvas: at 1
// and above each canvas pixel as a block, below 1 from a reduced copy of the shown part
// that a change updates where it covers.
class CanvasView : public PictureBox {
  Q_OBJECT
 public:
  CanvasView(Surface* canvas, QWidget* parent);

  ShapeOverlay* shape1() const { return shape1_; }
  // The shown part of the picture inside the viewport: the overlay controls (frames,
  // handles and the like) are its children, placed in view pixels where the canvas
  // pixels they cover show, and clipped to the picture. It leaves pointer events to the
  // canvas.
  QWidget* client() const { return client_; }
  LineOverlay* line1() const { return line1_; }
  // The custom brush outline: a rectangle of width 1, hidden until the custom brush
  // tool is chosen.
  ShapeOverlay* brush_l() const { return brush_l_; }

  // The image as shown at 1:1: the canvas image with the visible overlays inverted into it.
  QImage shown_image() const;

  // Follows the canvas: its size (the view keeps its own) and what changed since.
  void refresh();
  void refresh(const QRect& changed);

  const ViewMapping& mapping() const { return map_; }
  ZoomLevel zoom() const { return map_.zoom(); }
  // Zoom steps about a view pixel, about the viewport's middle, the fit and 1:1.
  void set_zoom_index(int index, QPoint anchor);
  void zoom_in();
  void zoom_out();
  void zoom_fit();
  void zoom_one();
  void set_scroll(QPoint scroll);
  // The pixel grid, shown from a zoom of 8 up.
  bool grid() const { return grid_; }
  void set_grid(bool on);
  QScrollBar* horizontal_bar() const { return hbar_; }
  QScrollBar* vertical_bar() const { return vbar_; }
  // The viewport in widget pixels.
  QRect viewport_rect() const { return viewport_; }

  // Where canvas rectangle `canvas` (a frame) and canvas point `canvas` (a handle) go
  // among client()'s children.
  QRect overlay_rect(const QRect& canvas) const { return map_.view_rect(canvas); }
  QPoint overlay_point(QPoint canvas) const {
    return QPoint(map_.view_x(canvas.x()), map_.view_y(canvas.y()));
  }
  // The canvas pixel under view pixel `v` of client().
  QPoint canvas_pixel(QPoint v) const { return map_.to_canvas(v); }

  // The wheel, the middle button and Space with the left button over an overlay of
  // `source`: zooms, scrolls and drags the view as over the canvas. True when taken.
  bool view_event(QWidget* source, QEvent* event);

  // Pieces of the rubber band's repaint region span this many pixels along the line.
  // Qt hands a paint the region's rectangles unmerged, so shorter pieces cost more per
  // rectangle than they save in pixels, and longer ones repaint more: a 4000-pixel
  // diagonal takes about 120 pieces covering 1% of its bounding box.
  static constexpr int kLineBand = 64;

 signals:
  // Pointer events in canvas pixels (relative to the drawing area), buttons coded
  // 1 left, 2 right, their sum when both are held.
  void mouse_down(int button, int x, int y);
  void mouse_move(int button, int x, int y);
  void mouse_up(int button, int x, int y);
  void double_click(int button, int x, int y);
  // The zoom, the scroll offset or the viewport changed: the overlays go to their new
  // places.
  void view_changed();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QPoint to_canvas(QPoint widget_pixel) const;
  QRect canvas_rect() const;
  QRegion shape_pixels(const ShapeOverlay* shape) const;
  QRegion line_pixels() const;
  // Canvas pixels to the widget pixels that show them.
  QRegion to_widget(const QRegion& canvas) const;
  // Repaints an overlay's old and new pixels and keeps the new ones as its shown region.
  void overlay_changed(QRegion& shown, const QRegion& now);
  // Bounds of the overlays' shown pixels, in the order they are inverted.
  struct OverlayBounds {
    QRect shape;
    QRect brush;
    QRect line;
  };
  // Inverts the visible overlays in `patch`, which holds the canvas pixels at `origin`;
  // an overlay whose bounds miss the patch is skipped.
  void invert_overlays(QImage& patch, QPoint origin, const OverlayBounds& bounds) const;
  // The same at a zoom other than 1: `patch` holds view pixels `view`; each view pixel
  // that shows (or covers) a pixel of an overlay is inverted once for that overlay.
  void invert_scaled_overlays(QImage& patch, const QRect& view, const OverlayBounds& bounds) const;
  void paint_one_to_one(QPainter& p, const QRegion& picture, const OverlayBounds& bounds);
  void paint_scaled(QPainter& p, const QRegion& picture, const OverlayBounds& bounds);
  QImage& patch(QSize size);

  // Scroll bars, viewport and client after a change of size or zoom.
  void layout_view();
  void after_view_change();
  void scroll_by(QPoint delta);
  // The wheel at view pixel `anchor`.
  void wheel(QWheelEvent* event, QPoint anchor);
  void start_pan(QPointF global);
  bool panning() const { return panning_; }
  // Brings the reduced copy up to date in view pixels `view` (all of it when it is stale).
  void update_reduced(const QRect& view);

  QWidget* client_;
  std::vector<QRgb> patch_buffer_;
  ShapeOverlay* shape1_;
  LineOverlay* line1_;
  ShapeOverlay* brush_l_;
  // Canvas pixels the overlays may cover as now shown (empty while hidden).
  QRegion shape_region_;
  QRegion line_region_;
  QRegion brush_region_;

  ViewMapping map_;
  QScrollBar* hbar_;
  QScrollBar* vbar_;
  QRect viewport_;
  bool grid_ = false;
  // Below 1: the shown part of the picture, view pixels from the viewport's origin.
  QImage reduced_;
  bool reduced_valid_ = false;
  std::uint64_t seen_generation_ = ~std::uint64_t(0);
  bool panning_ = false;
  Qt::MouseButton pan_button_ = Qt::NoButton;
  QPointF pan_last_;
  bool space_held_ = false;
  int wheel_rest_ = 0;
};

}  // namespace zorvek
