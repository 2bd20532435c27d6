#include "shell/canvas_pointer.h"

#include <QLabel>
#include <cmath>

#include "platform/numbers.h"
#include "shell/canvas_window.h"
#include "shell/workspace.h"
#include "tools/pen_settings.h"
#include "tools/tool_table.h"

namespace zorvek {

namespace {

// Overlays sit on whole pixels; halves go right and down, so an odd-sized outline
// centred on the pointer covers exactly the pixels of the stamp it previews.
int centred_edge(float pointer, int size) {
  return int(std::floor(double(pointer) - size / 2.0 + 0.5));
}

}  // namespace

CanvasPointer::CanvasPointer(Workspace& ws, CanvasWindow& canvas)
    : QObject(&canvas), ws_(ws), canvas_(canvas) {}

LayerPoint CanvasPointer::map(int k, float X, float Y) {
  state_.layer_point =
      map_canvas_to_layer(X, Y, ws_.stack().canvas.outer_size(), ws_.stack().slot(k).frame);
  return state_.layer_point;
}

ToolEvent CanvasPointer::tool_event(float X, float Y) {
  ToolEvent e{ws_, state_, nullptr, {}, nullptr, {}};
  if (const int k = ws_.target_slot()) {
    e.bitmap = &ws_.stack().slot(k).bitmap;
    e.point = map(k, X, Y);
    e.begin_stroke = [this, k] { begin_stroke(k); };
  }
  e.random = spray_random_override_ ? spray_random_override_ : &spray_random_;
  return e;
}

const ToolAction* CanvasPointer::action() const {
  const std::optional<Tool> tool = ws_.tool_state().tool();
  return tool ? tool_entry(*tool).action : nullptr;
}

void CanvasPointer::begin_stroke(int k) {
  end_stroke();
  ws_.stack().slot(k).bitmap.begin_stroke();
  stroke_slot_ = k;
}

void CanvasPointer::end_stroke() {
  if (stroke_slot_ != 0) ws_.stack().slot(stroke_slot_).bitmap.end_stroke();
  stroke_slot_ = 0;
}

void CanvasPointer::mouse_down(int button, float X, float Y) {
  // The canvas takes the keyboard focus, so that the undo keys act on what was drawn.
  canvas_.paint_bord()->setFocus(Qt::MouseFocusReason);
  if (button == 2) {
    canvas_.toggle_position();
    return;
  }
  if (button != 1) return;
  const std::optional<Tool> tool = ws_.tool_state().tool();
  const bool draws = tool && !tool_entry(*tool).step.isEmpty();
  // A layer never drawn on gets its image at the first press that draws; without the
  // memory for it the whole gesture draws nothing (the user is told once).
  refused_ = false;
  if (draws) {
    if (const int k = ws_.target_slot(); k != 0 && !ws_.hold_layer(k)) {
      refused_ = true;
      return;
    }
  }
  if (draws) ws_.begin_gesture(tool_entry(*tool).step);
  ws_.compose();
  ToolEvent e = tool_event(X, Y);
  if (const ToolAction* a = action()) a->press(e);
}

void CanvasPointer::mouse_move(int button, float X, float Y) {
  canvas_.x_y()->setText(QStringLiteral("X:") + number_text(double(X)) +
                         QStringLiteral("    Y:") + number_text(double(Y)));
  CanvasView* view = canvas_.paint_bord();
  ShapeOverlay* shape1 = view->shape1();
  const QSize size = shape1->geometry().size();
  shape1->move_to(centred_edge(X, size.width()), centred_edge(Y, size.height()));

  if (rubber_band_visible(ws_.tool_state().tool()))
    view->line1()->set_points(view->line1()->p1(), QPoint(int(X), int(Y)));

  const ToolAction* a = action();
  ToolEvent e = tool_event(X, Y);
  if (a) a->hover(e);
  if (button == 1 && !refused_) {
    ws_.compose();
    if (a) a->drag(e);
  }

  ShapeOverlay* brush_l = view->brush_l();
  const QSize brush_size = brush_l->geometry().size();
  brush_l->move_to(centred_edge(X, brush_size.width()), centred_edge(Y, brush_size.height()));
}

void CanvasPointer::mouse_up(int button, float X, float Y) {
  if (button != 1) return;
  if (refused_) {
    refused_ = false;
    return;
  }
  if (const int k = ws_.target_slot()) {
    state_.set_anchor(map(k, X, Y));
    LineOverlay* line1 = canvas_.paint_bord()->line1();
    line1->set_points(QPoint(int(X), int(Y)), line1->p2());
  }
  if (const ToolAction* a = action()) {
    ToolEvent e = tool_event(X, Y);
    a->release(e);
  }
  end_stroke();
  ws_.end_gesture();
  ws_.compose();
}

}  // namespace zorvek
