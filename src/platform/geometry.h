#pragma once
// Geometry from single- or double-precision numbers to whole pixels: the one checked
// conversion every frame and overlay rectangle goes through.
#include <QRect>

namespace zorvek {

// Coordinates are saturated into this range, so that right and bottom edges (and any
// sum of two of them) stay within int.
constexpr int kPixelCoordLimit = 1 << 30;

// (left, top, width, height), each rounded half to even and computed in 64 bits, then
// saturated. A NaN or infinite value, or a width or height below 1, gives an empty
// rectangle (at the rounded corner where that is finite).
QRect pixel_rect(double left, double top, double width, double height);

// One coordinate rounded half to even and saturated; NaN gives 0.
int pixel_coord(double v);

}  // namespace zorvek
