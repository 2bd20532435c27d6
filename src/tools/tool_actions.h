#pragma once
// What each tool does on the canvas: a press, a move with the left button held (a drag),
// the release, and every move (hover). The canvas's pointer handlers bring the canvas up
// to date, map the pointer into the target layer and move the overlays; a tool only draws
// into the target layer and changes the tool state.
#include <functional>

#include "model/commands.h"
#include "tools/stamp.h"
#include "tools/stroke.h"

namespace zorvek {

class Surface;

// One pointer event as a tool sees it.
struct ToolEvent {
  Commands& commands;
  StrokeState& stroke;
  // The target layer's bitmap and the pointer in its pixels; null when there is no target.
  Surface* bitmap = nullptr;
  LayerPoint point;
  // The spray's random source.
  UnitRandom* random = nullptr;
  // Opens a freehand stroke on the target's bitmap: one primitive until the release, so
  // mix modes such as invert leave no holes where its segments overlap.
  std::function<void()> begin_stroke;
};

class ToolAction {
 public:
  virtual ~ToolAction() = default;
  virtual void press(ToolEvent&) const {}
  virtual void drag(ToolEvent&) const {}
  virtual void release(ToolEvent&) const {}
  virtual void hover(ToolEvent&) const {}
};

// Pencil: a dot at the press, then a line to every point the drag passes.
class PencilAction : public ToolAction {
 public:
  void press(ToolEvent& e) const override;
  void drag(ToolEvent& e) const override;
};

// Joined lines: a straight line from the anchor point (the last release) to the press.
class JoinedLinesAction : public ToolAction {
 public:
  void press(ToolEvent& e) const override;
};

// A straight line from the anchor point to the press, then freehand from there.
class LineThenPencilAction : public ToolAction {
 public:
  void press(ToolEvent& e) const override;
  void drag(ToolEvent& e) const override;
};

// Circle, box, ellipse, spray and fill: a stamp at the press and at every point of a drag.
class StampAction : public ToolAction {
 public:
  void press(ToolEvent& e) const override;
  void drag(ToolEvent& e) const override;
};

// Colour pick: every move samples the target's pixel under the pointer into the picked
// colour; a press makes the picked colour the fore colour.
class ColourPickAction : public StampAction {
 public:
  void press(ToolEvent& e) const override;
  void hover(ToolEvent& e) const override;
};

// Custom brush: the tinted brush at the press and at every point of a drag.
class BrushAction : public ToolAction {
 public:
  void press(ToolEvent& e) const override;
  void drag(ToolEvent& e) const override;
};

}  // namespace zorvek
