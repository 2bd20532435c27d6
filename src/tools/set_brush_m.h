#pragma once
// The custom brush: a picture stretched to the brush size at each point of a stroke,
// tinted, with its black pixels left out. The tinted copy is tint AND NOT picture pixel,
// so the picture's black parts take the tint, white parts become black (never painted)
// and other colours give a partial tint. Plain values and surfaces in, surfaces out.
#include <QImage>
#include <QSize>
#include <QString>
#include <optional>

#include "platform/blit.h"
#include "platform/colour.h"
#include "platform/surface.h"
#include "tools/pen_settings.h"
#include "tools/stroke.h"

namespace zorvek {

// The mix mode of the tinted brush and of its preview: pen AND NOT destination.
constexpr int kDrawModeMaskPenNot = 5;

// Outlines of the custom brush are kept within this many canvas pixels a side: larger
// ones show no edge on any canvas the program can hold.
constexpr int kMaxBrushOutline = 1 << 22;

// The tint from the three slider positions: r + 256 g + 65536 b.
Colour brush_tint(int red, int green, int blue);

// Rebuilds the tinted brush on `tinted`, which holds the brush picture: cleared in the
// tint (the picture shows over it), then a solid box over everything in the tint with
// the surface's mix mode, AND NOT, turning every pixel into tint AND NOT picture pixel.
void build_tinted_brush(Surface& tinted, Colour tint);

// The untinted brush picture drawn into the preview: at (1, 1), stretched to the
// preview's outer size, from the whole of the untinted holder's outer size
// (`holder_outer`, the picture + 4), so the picture takes the holder's share of it.
void paint_brush_preview(Surface& preview, const QImage& picture, QSize holder_outer);

// The preview rebuilt in the tint: cleared in the tint, the picture painted as above,
// then the AND NOT box in the tint. The left column and top row, which held only the
// tint, become black.
void build_brush_preview(Surface& preview, const QImage& picture, QSize holder_outer,
                         Colour tint);

// Brush sides beyond this many pixels are taken as this many: the stamp still covers
// every bitmap the program can hold, centred on the point, and its edges stay far
// inside 64 bits.
constexpr double kMaxStampSide = 1099511627776.0;  // 2^40

// Where the brush lands: |w| x |h| centred on p, w and h the leading numbers of the width
// and height texts (each at most kMaxStampSide); left x - |w| / 2 and top y - |h| / 2,
// every value rounded half to even, in 64 bits however far they lie outside int. Empty
// when a side rounds to 0 or the point is not a finite number.
WideRect brush_stamp_rect(LayerPoint p, const QString& width_text, const QString& height_text);

// Draws the whole tinted brush stretched into brush_stamp_rect on `bitmap`, leaving out
// its black (0) pixels. Neither refreshes nor recomposes: the caller does.
void stamp_brush(LayerPoint p, Surface& bitmap, const Surface& tinted,
                 const QString& width_text, const QString& height_text);

// The custom brush outline in canvas pixels for the brush size texts at the target's
// display scale: |w / sx| x |h / sy|, w and h read by their leading numbers. Nothing
// without a usable scale, so the outline keeps its last size.
std::optional<QSize> brush_outline_size(const QString& width_text, const QString& height_text,
                                        std::optional<DisplayScale> scale);

}  // namespace zorvek
