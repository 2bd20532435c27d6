#pragma once
// How the canvas view shows the picture: a zoom level (a fraction of screen pixels per
// canvas pixel) and a scroll offset (screen pixels of the scaled picture left out at the
// top left). A view pixel v shows canvas pixel floor((v + scroll) / zoom); at a zoom
// below 1 it covers all canvas pixels of [ (v + scroll) / zoom, (v + 1 + scroll) / zoom ).
// Everything is whole numbers, so the same pointer always lands on the same pixel.
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <array>
#include <cstdint>

namespace zorvek {

struct ZoomLevel {
  int num = 1;
  int den = 1;
  bool operator==(const ZoomLevel&) const = default;
  double value() const { return double(num) / den; }
};

inline constexpr std::array<ZoomLevel, 17> kZoomLevels = {{{1, 16}, {1, 12}, {1, 8}, {1, 6},
                                                           {1, 4}, {1, 3}, {1, 2}, {2, 3},
                                                           {1, 1}, {3, 2}, {2, 1}, {3, 1},
                                                           {4, 1}, {6, 1}, {8, 1}, {12, 1},
                                                           {16, 1}}};
inline constexpr int kOneToOneIndex = 8;
inline constexpr int kZoomLevelCount = int(kZoomLevels.size());

// The zoom as the status row shows it: "100%", "66.7%", "6.25%".
QString zoom_text(ZoomLevel z);

class ViewMapping {
 public:
  // The picture (the canvas's drawing area) and the part of the view that shows it, both
  // whole pixels; the scroll offset is kept within range.
  void set_picture(QSize picture);
  void set_viewport(QSize viewport);
  QSize picture() const { return picture_; }
  QSize viewport() const { return viewport_; }

  int zoom_index() const { return index_; }
  ZoomLevel zoom() const { return kZoomLevels[std::size_t(index_)]; }
  // The picture at the zoom, in screen pixels.
  QSize content() const { return content_size(picture_, index_); }
  static QSize content_size(QSize picture, int index);

  QPoint scroll() const { return scroll_; }
  QPoint max_scroll() const;
  void set_scroll(QPoint scroll);

  // Zoom level `index` (clamped to the levels), keeping the canvas point under view
  // pixel `anchor` where it is as far as the scroll range allows.
  void set_zoom(int index, QPoint anchor);
  // One level in (+1) or out (-1) about `anchor`.
  void step(int steps, QPoint anchor) { set_zoom(index_ + steps, anchor); }
  // The largest level at which the whole picture fits in `viewport` (the smallest level
  // when none does).
  static int fit_index(QSize picture, QSize viewport);

  // The canvas pixel view pixel `v` shows (or, below 1, the first it covers).
  QPoint to_canvas(QPoint v) const;
  // Where canvas coordinate c (a pixel's left or top edge) lies in the view: the first
  // view pixel that shows canvas pixel c. Kept within +-2^30.
  int view_x(std::int64_t c) const;
  int view_y(std::int64_t c) const;
  // A canvas rectangle placed in the view (edges mapped as above): where a frame's label
  // goes.
  QRect view_rect(const QRect& canvas) const;
  // The view pixels that show any pixel of `canvas`.
  QRect shown_rect(const QRect& canvas) const;
  // The canvas pixels that view pixels `view` show or cover (not clipped to the picture).
  QRect canvas_rect(const QRect& view) const;

 private:
  QSize picture_;
  QSize viewport_;
  int index_ = kOneToOneIndex;
  QPoint scroll_;
};

}  // namespace zorvek
