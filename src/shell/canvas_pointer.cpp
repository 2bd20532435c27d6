#include "shell/canvas_pointer.h"

#include <QLabel>
#include <cmath>

#include "platform/numbers.h"
#include "tools/set_brush_m.h"
#include "shell/canvas_window.h"
#include "shell/workspace.h"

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

void CanvasPointer::stamp_shape(LayerPoint p, Surface& bitmap) {
  StampInputs in = stamp_inputs(ws_.tool_state());
  if (!in.tool) return;
  in.random = spray_random_override_ ? spray_random_override_ : &spray_random_;
  if (const std::optional<Colour> picked = zorvek::stamp_shape(p, bitmap, in))
    ws_.set_fore_colour(*picked);
}
void CanvasPointer::stamp_brush(LayerPoint p, Surface& bitmap) {
  const BrushState& brush = ws_.tool_state().brush();
  zorvek::stamp_brush(p, bitmap, brush.tinted, brush.width, brush.height);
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
  if (button == 2) {
    canvas_.toggle_position();
    return;
  }
  if (button != 1) return;
  ws_.compose();
  const std::optional<Tool> tool = ws_.tool_state().tool();
  const int k = ws_.target_slot();
  if (k != 0) {
    Surface& bitmap = ws_.stack().slot(k).bitmap;
    const LayerPoint p = map(k, X, Y);
    const QPointF at(p.x, p.y);
    if (tool == Tool::pencil) {
      begin_stroke(k);
      bitmap.line(at, at);
    } else if (tool == Tool::joined_lines) {
      bitmap.line(QPointF(state_.anchor().x, state_.anchor().y), at);
    } else if (tool == Tool::line_then_pencil) {
      begin_stroke(k);
      bitmap.line(QPointF(state_.anchor().x, state_.anchor().y), at);
    }
    stamp_shape(p, bitmap);
    if (tool == Tool::brush) stamp_brush(map(k, X, Y), bitmap);
  }
  if (tool == Tool::colour_pick) ws_.set_fore_colour(ws_.picked_colour());
}

void CanvasPointer::mouse_move(int button, float X, float Y) {
  canvas_.x_y()->setText(QStringLiteral("X:") + number_text(double(X)) +
                         QStringLiteral("    Y:") + number_text(double(Y)));
  CanvasView* view = canvas_.paint_bord();
  ShapeOverlay* shape1 = view->shape1();
  const QSize size = shape1->geometry().size();
  shape1->move_to(centred_edge(X, size.width()), centred_edge(Y, size.height()));

  const std::optional<Tool> tool = ws_.tool_state().tool();
  if (tool == Tool::joined_lines || tool == Tool::line_then_pencil)
    view->line1()->set_points(view->line1()->p1(), QPoint(int(X), int(Y)));

  const int k = ws_.target_slot();
  if (k != 0) {
    const LayerPoint p = map(k, X, Y);
    if (tool == Tool::colour_pick) {
      const QPoint at(round_to_int(double(p.x)), round_to_int(double(p.y)));
      if (const std::optional<Colour> c = ws_.stack().slot(k).bitmap.pixel(at))
        ws_.set_picked_colour(*c);
    }
  }

  if (button == 1) {
    ws_.compose();
    if (k != 0) {
      Surface& bitmap = ws_.stack().slot(k).bitmap;
      const LayerPoint p = map(k, X, Y);
      if (tool == Tool::pencil || tool == Tool::line_then_pencil) bitmap.line_to(QPointF(p.x, p.y));
      stamp_shape(p, bitmap);
      if (tool == Tool::brush) stamp_brush(map(k, X, Y), bitmap);
    }
  }

  ShapeOverlay* brush_l = view->brush_l();
  const QSize brush_size = brush_l->geometry().size();
  brush_l->move_to(centred_edge(X, brush_size.width()), centred_edge(Y, brush_size.height()));
}

void CanvasPointer::mouse_up(int button, float X, float Y) {
  if (button != 1) return;
  const int k = ws_.target_slot();
  if (k != 0) {
    state_.set_anchor(map(k, X, Y));
    LineOverlay* line1 = canvas_.paint_bord()->line1();
    line1->set_points(QPoint(int(X), int(Y)), line1->p2());
  }
  end_stroke();
  ws_.compose();
}

}  // namespace zorvek
