#pragma once
// The six text renderers: plain ("2d"), shadow and extruded ("3d") text, each solid or
// hollow (glyph outlines, optionally filled), drawn into one layer surface in the font
// apply_text_font has set on it. The text box on the canvas maps into the layer through
// the layer's frame; offsets are layer pixels and are not scaled.
#include <QRect>
#include <QSize>
#include <QString>
#include <optional>

#include "platform/colour.h"
#include "platform/surface.h"
#include "model/layer_stack.h"
#include "model/text_options.h"

namespace zorvek {

// What a commit reads at the moment it is made.
struct TextJob {
  QString text;    // CR LF between lines
  int format = 0;  // the alignment code: 0 left, 1 centred, 2 right
  double dx = 5;   // offsets in layer pixels, any sign, fractions allowed
  double dy = 10;
  bool fill = false;  // hollow glyphs are filled
  Colour fill_colour = 0x0080FF80;
  Colour fore = 0;  // the palette's fore and back colours
  Colour back = kWindowBackground;
  bool text_tool = true;  // nothing is drawn unless the text tool is selected
  Frame box;              // the canvas text box, canvas pixels
  QSize canvas;           // outer size of the canvas
};

// The rectangle of the copy at offset (ox, oy) in the layer of `frame`: the box mapped
// into the layer (scaled by canvas size / frame size, as the layer is shown shrunk or
// stretched into its frame), its left and top moved by the offset; right and bottom are
// the same for every copy. Each edge is rounded half to even. Nothing when an edge is not finite or lies beyond ±2^30 (a frame of width 0, an
// offset of 99999999999): such a copy draws nothing.
std::optional<QRect> text_copy_rect(const TextJob& job, const Frame& frame, double ox, double oy);

// Each returns at once unless the text tool is selected, and leaves the surface's fore
// colour at the last colour it drew in. Colour glyphs (colour emoji) draw in their own
// colours where the model draws the face (the face, or its fill when hollow); outlines,
// shadows and extrusion copies take their shapes in the model's colours.
// Solid glyphs at (0, 0) in the surface's current fore colour.
void draw_text_2d(Surface& s, const Frame& frame, const TextJob& job);
// Back colour at (0, 0), then fore colour at (dx + 1, dy + 1).
void draw_text_shadow(Surface& s, const Frame& frame, const TextJob& job);
// For i = 1 … 50 back colour at (dx·i/10, dy·i/10); the fore colour face over the last.
void draw_text_3d(Surface& s, const Frame& frame, const TextJob& job);
// Outline at (0, 0) in the current fore colour; filled glyphs over it when fill is on.
void draw_text_2d_hollow(Surface& s, const Frame& frame, const TextJob& job);
// Back colour outline at (0, 0), its fill, fore colour outline at (dx + 1, dy + 1), its fill.
void draw_text_shadow_hollow(Surface& s, const Frame& frame, const TextJob& job);
// Back colour outlines at (dx·i/10, dy·i/10); the fore colour outline over the last, then
// its fill.
void draw_text_3d_hollow(Surface& s, const Frame& frame, const TextJob& job);

// The commit's renderer: the options are tested in the order 3d, 2d, shadow and each
// selected one is drawn, hollow or solid.
void draw_text_model(Surface& s, const Frame& frame, const TextJob& job,
                     const TextModelChoice& choice);

}  // namespace zorvek
