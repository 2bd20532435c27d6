#pragma once
// What the canvas timer copies from the tool palette onto the canvas overlays and the
// drawing surfaces: the brush outline's kind and size, the mix mode, the pen width and
// whether the rubber band shows. Plain values in, plain values out.
#include <QSize>
#include <QString>
#include <optional>

#include "model/layer_stack.h"
#include "model/tool_id.h"
#include "model/tool_state.h"

namespace zorvek {

// Outline sizes and pen widths are kept within what a 16-bit pen size can hold.
constexpr int kMaxPenSize = 32767;

// Layer display scale: canvas outer size / frame size per axis, single precision. A
// layer length of n pixels shows as n / sx canvas pixels across and n / sy down.
struct DisplayScale {
  float sx = 1;
  float sy = 1;
};

// Nothing when an axis has no usable scale (a frame or canvas of width or height 0),
// so the outline keeps its last size instead of growing from a division by zero.
std::optional<DisplayScale> layer_display_scale(QSize canvas_outer, const Frame& frame);

struct Outline {
  int border_width = 1;
  int width = 1;
  int height = 1;
  bool operator==(const Outline&) const = default;
};

// The palette fields that size the outline, as typed.
struct OutlineFields {
  QString size;
  QString radius;
  QString width;   // width_c
  QString height;  // height_c
};

// The stamp's footprint on the canvas: circle diameter + 1 with a border as thick as the
// pen; box and ellipse twice the half sizes + 1; otherwise a square of the pen's size.
// Fields are read by their leading number and every quotient taken as its magnitude, so
// negative or non-numeric text still gives a sane outline.
Outline outline_size(std::optional<Tool> tool, DisplayScale scale, const OutlineFields& f);

// Shape kind of the outline: 0 rectangle for the box tool, 2 oval otherwise.
int outline_shape_kind(std::optional<Tool> tool);
// Mix mode 1..16 from the `mode` text.
int mix_mode(const QString& mode_text);
// Pen width from the `size` text: |number| + 1.
int pen_width(const QString& size_text);
// Pen width while spraying, from the `size_s` text: the number itself.
int spray_width(const QString& size_s_text);
// The rubber band shows for the two straight-line tools.
bool rubber_band_visible(std::optional<Tool> tool);

struct PenInputs {
  std::optional<Tool> tool;  // nothing when no tool is selected
  QString size;
  QString radius;
  QString width;
  QString height;
  QString mode;
  QString size_s;
};

// The tool and the fields the canvas timer copies onto the pens and outlines, as typed.
PenInputs pen_inputs(const ToolState& state);

struct PenSettings {
  int shape_kind = 2;
  std::optional<Outline> outline;  // nothing: leave the outline as it is
  int draw_mode = 13;
  bool line1_visible = false;
  int draw_width = 1;  // after the spray override
};

// One canvas tick's worth of settings; `scale` is the target's display scale, nothing
// when there is no target (or no usable scale).
PenSettings pen_settings(const PenInputs& in, std::optional<DisplayScale> scale);

}  // namespace zorvek
