/*
 * Turns the palette's typed fields into numbers for the outline and pens. pen_inputs() takes them
 * from the tool state and pen_settings() computes the result, using the layer's display scale for
 * the outline alone.
 */
#include "tools/pen_settings.h"

#include <cmath>

#include "platform/numbers.h"

namespace zorvek {

namespace {

// Rejects the infinity or NaN from a zero frame side and the 0 from a zero canvas side, by which
// magnitude() would divide.
bool usable(float s) { return std::isfinite(s) && s != 0.0f; }

// |n / s| for a field's leading number n.
double magnitude(const QString& text, float s) {
  return std::fabs(leading_number(text) / double(s));
}

int pen_size(double v) { return round_to_int(v, 1, kMaxPenSize); }

}  // namespace

std::optional<DisplayScale> layer_display_scale(QSize canvas_outer, const Frame& frame) {
  const DisplayScale s{float(canvas_outer.width()) / frame.width,
                       float(canvas_outer.height()) / frame.height};
  if (!usable(s.sx) || !usable(s.sy)) return std::nullopt;
  return s;
}

// A circle of radius "10" at a scale of 0.5 on both axes is 2 × 20 + 1 = 41 pixels each way.
Outline outline_size(std::optional<Tool> tool, DisplayScale scale, const OutlineFields& f) {
  if (tool == Tool::circle) {
    return {pen_size(magnitude(f.size, scale.sx) + 1),
            pen_size(2 * magnitude(f.radius, scale.sx) + 1),
            pen_size(2 * magnitude(f.radius, scale.sy) + 1)};
  }
  if (tool == Tool::box || tool == Tool::ellipse) {
    return {pen_size(magnitude(f.size, scale.sx) + 1),
            pen_size(2 * magnitude(f.width, scale.sx) + 1),
            pen_size(2 * magnitude(f.height, scale.sy) + 1)};
  }
  return {1, pen_size(magnitude(f.size, scale.sx) + 1),
          pen_size(magnitude(f.size, scale.sy) + 1)};
}

int outline_shape_kind(std::optional<Tool> tool) { return tool == Tool::box ? 0 : 2; }

int mix_mode(const QString& mode_text) {
  return round_to_int(leading_number(mode_text), 1, 16);
}

int pen_width(const QString& size_text) {
  return pen_size(std::fabs(leading_number(size_text)) + 1);
}

int spray_width(const QString& size_s_text) {
  return pen_size(std::fabs(leading_number(size_s_text)));
}

bool rubber_band_visible(std::optional<Tool> tool) {
  return tool == Tool::joined_lines || tool == Tool::line_then_pencil;
}

PenSettings pen_settings(const PenInputs& in, std::optional<DisplayScale> scale) {
  PenSettings out;
  out.shape_kind = outline_shape_kind(in.tool);
  // Without a scale only the outline stays empty; the mode and widths are still set.
  if (scale) out.outline = outline_size(in.tool, *scale, {in.size, in.radius, in.width, in.height});
  out.draw_mode = mix_mode(in.mode);
  out.line1_visible = rubber_band_visible(in.tool);
  // Spraying adds no 1: "5" gives width 5, where the other tools give 6.
  out.draw_width = in.tool == Tool::spray ? spray_width(in.size_s) : pen_width(in.size);
  return out;
}

PenInputs pen_inputs(const ToolState& state) {
  const PenFields& p = state.pen();
  // Filled by position, and six members share a type, so a swapped pair would still compile.
  return {state.tool(), p.size, p.radius, p.width, p.height, p.mode, p.spray_size};
}

}  // namespace zorvek
