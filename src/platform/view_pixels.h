#pragma once
// The pixels the canvas view shows at a zoom other than 1: at 1 and above each view pixel
// takes the canvas pixel it shows (nearest, so every canvas pixel is a block of view
// pixels); below 1 each view pixel is the average of the canvas pixels it covers, each
// weighted by how much of it the view pixel covers (a box filter), so a one-pixel line
// still shows, lighter.
#include <QImage>
#include <QRect>
#include <cstdint>
#include <vector>

#include "platform/view_mapping.h"

namespace zorvek {

// Writes view pixels `view` (view coordinates, inside the shown picture) of `canvas` as
// `m` shows them into `out` at `at`. `out` is Format_RGB32 and holds that rectangle there.
void render_view_pixels(const QImage& canvas, const ViewMapping& m, const QRect& view,
                        QImage& out, QPoint at);

// Darkens into `out` (which holds view pixels `view` at `at`) the first view row and
// column of every canvas pixel: the pixel grid.
void draw_pixel_grid(const ViewMapping& m, const QRect& view, QImage& out, QPoint at);

}  // namespace zorvek
