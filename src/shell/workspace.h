#pragma once
// The one object through which the windows reach each other: it owns the layer stack,
// the main window, the form slots and the activity that lets idle timers sleep.
#include <QObject>
#include <QPoint>
#include <QString>
#include <memory>

#include "platform/colour.h"
#include "platform/form.h"
#include "platform/poll_timer.h"
#include "tools/tool_id.h"
#include "model/canvas_composer.h"
#include "model/layer_stack.h"

namespace zorvek {

class MainWindow;
class CanvasWindow;
class ToolPalette;
class LayersPanel;
class ColourPalette;
class NewPictureDialog;
class BrushWindow;
class TextWindow;
class PreviewWindow;
class EffectsWindow;

class Workspace : public QObject {
  Q_OBJECT
 public:
  Workspace();
  ~Workspace() override;

  // Main window load: shows the tool palette, the canvas window, the layers panel and
  // the colour palette (each loads itself on first use).
  void start();

  LayerStack& stack() { return stack_; }
  Activity& activity() { return activity_; }
  MainWindow& main_window() { return *main_; }

  FormSlot<ToolPalette>& tools() { return *tools_; }
  FormSlot<CanvasWindow>& canvas() { return *canvas_; }
  FormSlot<LayersPanel>& layers() { return *layers_; }
  FormSlot<ColourPalette>& colours() { return *colours_; }
  FormSlot<NewPictureDialog>& new_picture() { return *new_picture_; }  // Form1
  FormSlot<BrushWindow>& set_brush() { return *set_brush_; }
  FormSlot<TextWindow>& text_settings() { return *text_settings_; }
  FormSlot<PreviewWindow>& preview() { return *preview_; }
  FormSlot<EffectsWindow>& effects() { return *effects_; }

  // Commands one window asks of another.
  // Selects tool `t` on the tool palette; its handlers run as for the user's choice.
  void select_tool(Tool t);
  // Target layer: the list index of the layers panel's selector (0..4 slots 1..5, -1 none).
  int target_index();
  // Slot 1..5 of the target layer, or 0 when there is none.
  int target_slot();
  void set_target_index(int index);
  // The fore and back colours, held by the tool palette's colour samples.
  Colour fore_colour();
  void set_fore_colour(Colour c);
  Colour back_colour();
  void set_back_colour(Colour c);
  // The colour-pick tool's sample (`getcolor`), also the swap button's scratch colour.
  Colour picked_colour();
  void set_picked_colour(Colour c);
  // Frame-edit mode: the canvas window's "resize layers", set as the program sets it
  // (the move tool is not toggled).
  bool frame_edit_mode();
  void set_frame_edit_mode(bool on);
  // The effects window back to its normal state (not maximized), without showing it.
  void effects_to_normal();

  // Brings the canvas up to date with the stack and shows it: what a full compose would
  // show, redrawing only what changed since the last compose.
  void compose();

  // Width of the main window's client area, from which the right-hand column is placed.
  int main_width() const;
  // Places the colour palette and the layers panel against the right edge.
  void place_right_column();

 private:
  LayerStack stack_;
  CanvasComposer composer_;
  Activity activity_;
  std::unique_ptr<MainWindow> main_;
  std::unique_ptr<FormSlot<ToolPalette>> tools_;
  std::unique_ptr<FormSlot<CanvasWindow>> canvas_;
  std::unique_ptr<FormSlot<LayersPanel>> layers_;
  std::unique_ptr<FormSlot<ColourPalette>> colours_;
  std::unique_ptr<FormSlot<NewPictureDialog>> new_picture_;
  std::unique_ptr<FormSlot<BrushWindow>> set_brush_;
  std::unique_ptr<FormSlot<TextWindow>> text_settings_;
  std::unique_ptr<FormSlot<PreviewWindow>> preview_;
  std::unique_ptr<FormSlot<EffectsWindow>> effects_;
  QPoint placed_colours_;
  QPoint placed_layers_;
};

}  // namespace zorvek
