/*
 * Derives one set of pen settings from the tool state and the scale of the target layer, then
 * pushes it to the outline shape, the line and the pens of the canvas and layer bitmaps. Nothing
 * is remembered between calls, so each call starts from the state as it stands. The frame and
 * handle labels come last and depend on the frame edit mode instead.
 */
#include "shell/pen_settings_tick.h"

#include "platform/controls.h"
#include "tools/pen_settings.h"
#include "shell/canvas_window.h"
#include "shell/workspace.h"

namespace zorvek {

namespace {

template <class F>
void for_each_pen(LayerStack& stack, F f) {
  f(stack.canvas.pen);
  for (int k = 1; k <= LayerStack::kSlots; ++k) f(stack.slot(k).bitmap.pen);
}

}  // namespace

void pen_settings_tick(Workspace& ws) {
  CanvasWindow* canvas = ws.canvas().get();
  LayerStack& stack = ws.stack();
  const ToolState& state = ws.tool_state();

  // The target index counts from 0 but the slots from 1, so index 0 means slot(1).
  const int target = ws.target_index();
  const bool has_target = target >= 0 && target < LayerStack::kSlots;
  std::optional<DisplayScale> scale;
  if (has_target)
    scale = layer_display_scale(stack.canvas.outer_size(), stack.slot(target + 1).frame);

  const PenSettings s = pen_settings(pen_inputs(state), scale);

  ShapeOverlay* shape1 = canvas->paint_bord()->shape1();
  shape1->set_kind(s.shape_kind);
  // Without an outline the shape keeps its earlier border and size.
  if (s.outline) {
    shape1->set_border_width(s.outline->border_width);
    shape1->set_size(s.outline->width, s.outline->height);
  }
  canvas->paint_bord()->line1()->set_visible(s.line1_visible);

  const Colour fore = state.fore();
  for_each_pen(stack, [&](PenState& pen) {
    pen.draw_mode = s.draw_mode;
    pen.draw_width = s.draw_width;
    pen.fore_colour = fore;
  });

  if (ws.frame_edit_mode()) {
    if (has_target) {
      set_shown(canvas->frame_label(target + 1), true);
      set_shown(canvas->handle_label(target + 1), true);
    }
  } else {
    for (int k = 1; k <= LayerStack::kSlots; ++k) {
      set_shown(canvas->frame_label(k), false);
      set_shown(canvas->handle_label(k), false);
    }
  }
}

}  // namespace zorvek
