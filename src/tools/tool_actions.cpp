/*
 * Turns one pointer event into drawing on the target layer or a change of colour. The actions hold
 * no data of their own: what must last between events sits in the shared stroke, the tool state
 * and the bitmap. A null bitmap means there is no target layer, and drawing is then skipped, while
 * a colour pick press still sets the fore colour.
 */
#include "tools/tool_actions.h"

#include <QPoint>
#include <QPointF>

#include "platform/numbers.h"
#include "platform/surface.h"
#include "tools/set_brush_m.h"

namespace zorvek {

namespace {

QPointF at(const LayerPoint& p) { return QPointF(p.x, p.y); }
QPointF anchor(const ToolEvent& e) { return at(e.stroke.anchor()); }

void stamp(ToolEvent& e) {
  if (!e.bitmap) return;
  StampInputs in = stamp_inputs(e.commands.tool_state());
  if (!in.tool) return;
  in.random = e.random;
  if (const std::optional<Colour> picked = stamp_shape(e.point, *e.bitmap, in))
    e.commands.set_fore_colour(*picked);
}

void stamp_brush(ToolEvent& e) {
  if (!e.bitmap) return;
  const BrushState& brush = e.commands.tool_state().brush();
  // The qualifier is needed because the helper of the same name hides the outer function here.
  zorvek::stamp_brush(e.point, *e.bitmap, brush.tinted, brush.width, brush.height);
}

}  // namespace

void PencilAction::press(ToolEvent& e) const {
  if (!e.bitmap) return;
  e.begin_stroke();
  e.bitmap->line(at(e.point), at(e.point));
}

void PencilAction::drag(ToolEvent& e) const {
  // Continues from where the bitmap's last line ended, so press() has to come first.
  if (e.bitmap) e.bitmap->line_to(at(e.point));
}

void JoinedLinesAction::press(ToolEvent& e) const {
  if (e.bitmap) e.bitmap->line(anchor(e), at(e.point));
}

void LineThenPencilAction::press(ToolEvent& e) const {
  if (!e.bitmap) return;
  e.begin_stroke();
  e.bitmap->line(anchor(e), at(e.point));
}

void LineThenPencilAction::drag(ToolEvent& e) const {
  if (e.bitmap) e.bitmap->line_to(at(e.point));
}

void StampAction::press(ToolEvent& e) const { stamp(e); }
void StampAction::drag(ToolEvent& e) const { stamp(e); }

void ColourPickAction::press(ToolEvent& e) const {
  // This may set the fore colour from the pixel under the press; the picked colour, which hover()
  // samples, then replaces it.
  StampAction::press(e);
  // With a target or without one, the picked colour becomes the fore colour.
  e.commands.set_fore_colour(e.commands.tool_state().picked());
}

void ColourPickAction::hover(ToolEvent& e) const {
  if (!e.bitmap) return;
  const QPoint p(round_to_int(double(e.point.x)), round_to_int(double(e.point.y)));
  if (const std::optional<Colour> c = e.bitmap->pixel(p)) e.commands.tool_state().set_picked(*c);
}

void BrushAction::press(ToolEvent& e) const { stamp_brush(e); }
void BrushAction::drag(ToolEvent& e) const { stamp_brush(e); }

}  // namespace zorvek
