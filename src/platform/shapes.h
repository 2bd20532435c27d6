#pragma once
// Which pixels the pen primitives cover, marked into a Coverage mask: the shapes that
// surfaces draw and the inverting overlays of the canvas share them, so an outline on the
// canvas shows exactly the pixels a stamp will change. Coordinates are whole pixels.
#include <QPoint>
#include <QRect>
#include <cstdint>

#include "platform/draw_mode.h"

namespace zorvek {

// Pixels a pen of width w can reach along a-b. Even widths sit half a pixel right of and
// below the point, so a width-w dot is w pixels across.
QRect pen_bounds(QPoint a, QPoint b, int w);

// One-pixel line including both end points: along its major axis each step takes the
// nearest pixel (halves towards +), which is the same from either end.
void mark_thin_line(Coverage& c, QPoint a, QPoint b, std::uint8_t v);

// Segment a-b with a round pen of width w: every pixel whose centre lies within w/2 of the
// segment (a single dot when a == b).
void mark_stroke(Coverage& c, QPoint a, QPoint b, int w, std::uint8_t v);

void mark_rect(Coverage& c, const QRect& r, std::uint8_t v);

// Ellipse filling the pixels l..r-1, t..b-1 (r > l, b > t). The fill is its inside; the
// outline of width 1 is its border pixels (those with a 4-neighbour outside), wider
// outlines are a band of that width centred on the border.
void mark_ellipse(Coverage& c, int l, int t, int r, int b, int w, bool fill);

// The pixels the pen reaches around an ellipse of l..r-1, t..b-1 with width w.
QRect ellipse_bounds(int l, int t, int r, int b, int w);

}  // namespace zorvek
