#pragma once
// The fonts the text settings give: the canvas text box at the canvas's scale, each layer
// surface at its own layer's horizontal display scale, and apply_text_font, which pushes
// the settings onto the box, the text field and the five layer surfaces.
#include <QString>
#include <optional>

#include "platform/surface.h"
#include "model/layer_stack.h"

namespace zorvek {

// The size field never holds more than this after its change handler has run.
constexpr double kMaxFontSizeField = 3240;

// Point size of the canvas text box for a size of v points: |v| / 1.5 + 1.
double text_box_points(double v);
// Horizontal display scale of a layer: canvas outer width / frame width, single
// precision (infinite or NaN for a frame of width 0, which no font size survives).
float layer_scale_x(int canvas_outer_width, const Frame& frame);
// Point size of a layer's text for a size of s points at scale sx: |sx × s| / 1.5 + 1.
double layer_text_points(float sx, double s);

// Alignment list index (0 "left to right", 1 "right to left", 2 "center") to the text
// format that draws it: 0 left, 2 right, 1 centred. Nothing for any other index.
std::optional<int> alignment_format(int index);

// The settings apply_text_font reads, as the controls hold them.
struct TextFontSettings {
  QString text;       // CR LF between lines
  QString size_text;  // the size field
  bool bold = false;
  bool italic = false;
  QString family;
};

// The canvas text box: its caption and font.
struct TextBoxFont {
  QString caption;
  FontSpec font;
};

// apply_text_font, in this order: the box's caption; the box's size from the leading
// number of the size field; each layer's size from the whole size field at that layer's
// scale; bold, then italic, on the box, the text field's font and the layers; the family
// on the text field, the layers, then the box. It stops at the first step that fails (a
// size the font setter refuses, or a size field that is not a number as a whole for the
// layers), leaving the steps before it in effect; the result says whether all ran.
bool apply_text_font(const TextFontSettings& settings, TextBoxFont& box, FontSpec& editor,
                     LayerStack& stack);

}  // namespace zorvek
