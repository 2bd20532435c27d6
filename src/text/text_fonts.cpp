/*
 * Turns the size typed in the settings into point sizes for the box and the layer surfaces, then
 * pushes weight, slant and family. apply_text_font writes straight into its arguments without
 * rollback, so a false result can leave them partly updated.
 */
#include "text/text_fonts.h"

#include <cmath>

#include "platform/font_points.h"
#include "platform/numbers.h"
#include "text/text_number.h"

namespace zorvek {

// A size of 20 gives 20 / 1.5 + 1 = 14.33 points, and 0 still gives 1.
double text_box_points(double v) { return std::fabs(v) / 1.5 + 1; }

float layer_scale_x(int canvas_outer_width, const Frame& frame) {
  return float(canvas_outer_width) / frame.width;
}

double layer_text_points(float sx, double s) { return std::fabs(double(sx) * s) / 1.5 + 1; }

std::optional<int> alignment_format(int index) {
  switch (index) {
    case 0:
      return 0;
    case 1:
      return 2;
    case 2:
      return 1;
    default:
      return std::nullopt;
  }
}

bool apply_text_font(const TextFontSettings& settings, TextBoxFont& box, FontSpec& editor,
                     LayerStack& stack) {
  box.caption = settings.text;
  if (!set_font_points(box.font, text_box_points(leading_number(settings.size_text)))) return false;

  const int canvas_width = stack.canvas.outer_size().width();
  for (int k = 1; k <= LayerStack::kSlots; ++k) {
    const std::optional<double> s = whole_number(settings.size_text);
    // "20pt" passes the box's leading-number step but fails here on the first slot, so no layer is
    // resized.
    if (!s) return false;
    LayerSlot& slot = stack.slot(k);
    const float sx = layer_scale_x(canvas_width, slot.frame);
    // A refusal at slot 3 leaves slots 1 and 2 resized.
    if (!set_font_points(slot.bitmap.pen.font, layer_text_points(sx, *s))) return false;
  }

  box.font.bold = settings.bold;
  editor.bold = settings.bold;
  for (LayerSlot& slot : stack.layer_slots) slot.bitmap.pen.font.bold = settings.bold;
  box.font.italic = settings.italic;
  editor.italic = settings.italic;
  for (LayerSlot& slot : stack.layer_slots) slot.bitmap.pen.font.italic = settings.italic;

  editor.name = settings.family;
  for (LayerSlot& slot : stack.layer_slots) slot.bitmap.pen.font.name = settings.family;
  box.font.name = settings.family;
  return true;
}

}  // namespace zorvek
