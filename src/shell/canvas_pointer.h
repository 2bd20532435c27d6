#pragma once
// The canvas's three pointer handlers: they map the pointer into the target layer, hand
// the event to the selected tool, move the outlines and the read-out, and bring the
// canvas up to date — before drawing on press and move (so during a drag the canvas shows
// the stroke up to the previous event), after drawing on release.
#include <QObject>

#include "tools/stamp.h"
#include "tools/stroke.h"
#include "tools/tool_actions.h"

namespace zorvek {

class CanvasWindow;
class Workspace;

class CanvasPointer : public QObject {
  Q_OBJECT
 public:
  CanvasPointer(Workspace& ws, CanvasWindow& canvas);

  // Canvas pixels, buttons coded 1 left, 2 right, their sum when several are held.
  void mouse_down(int button, float X, float Y);
  void mouse_move(int button, float X, float Y);
  void mouse_up(int button, float X, float Y);

  const StrokeState& state() const { return state_; }
  // Tests script the spray's dots through their own source.
  void set_spray_random(UnitRandom* random) { spray_random_override_ = random; }

 private:
  // The layer point of canvas (X, Y) in slot k, kept as the last layer point.
  LayerPoint map(int k, float X, float Y);
  // The event a tool sees at canvas (X, Y): the target's bitmap and the mapped point.
  ToolEvent tool_event(float X, float Y);
  const ToolAction* action() const;
  void begin_stroke(int k);
  void end_stroke();

  Workspace& ws_;
  CanvasWindow& canvas_;
  StrokeState state_;
  SeededRandom spray_random_;
  UnitRandom* spray_random_override_ = nullptr;
  int stroke_slot_ = 0;  // slot whose bitmap has a freehand stroke open, 0 none
  // The press could not have the memory to draw: nothing of the gesture draws.
  bool refused_ = false;
};

}  // namespace zorvek
