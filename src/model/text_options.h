#pragma once
// What the text settings hand to the canvas text box and to a commit: the text, the box's
// font and alignment, the drawing model with its offsets and the hollow fill.
#include <QString>

#include "platform/colour.h"
#include "platform/surface.h"

namespace zorvek {

// The drawing model chosen in the text settings: one option is selected.
struct TextModelChoice {
  bool text_3d = false;
  bool text_2d = true;
  bool shadow = false;
  bool hollow = false;
  bool operator==(const TextModelChoice&) const = default;
};

struct TextOptions {
  QString text = QStringLiteral("text");  // CR LF between lines; the box's caption
  FontSpec box_font;  // the canvas text box's font
  int format = 0;  // the alignment code: 0 left, 1 centred, 2 right
  TextModelChoice model;
  QString dx_text = QStringLiteral("5");  // offsets as typed, in layer pixels
  QString dy_text = QStringLiteral("10");
  bool fill = false;  // hollow glyphs are filled
  Colour fill_colour = 0x0080FF80;
  bool operator==(const TextOptions&) const = default;
};

}  // namespace zorvek
