#pragma once
// What a window may ask of the rest of the program: the picture, the tool state and the
// commands that reach beyond the window itself. The shell's workspace carries them out;
// no window reaches into another window's controls.
#include <QImage>
#include <QSize>
#include <QString>

#include "model/document.h"
#include "model/tool_id.h"
#include "model/tool_state.h"

namespace zorvek {

class Activity;
class CommonDialog;
class Surface;

// The side windows that open on demand.
enum class SideWindow { text_settings, brush, effects, preview };

// How a file of File > Open recent opens again: as the layers of the picture, or as its
// background.
enum class RecentKind { layers, background };

class Commands {
 public:
  virtual ~Commands() = default;

  virtual Document& document() = 0;
  LayerStack& stack() { return document().stack(); }
  virtual ToolState& tool_state() = 0;
  // The activity that keeps the polling timers awake.
  virtual Activity& activity() = 0;

  // Brings the canvas up to date with the picture and shows it, redrawing only what
  // changed since the last compose.
  virtual void compose() = 0;
  // Shows what the canvas holds now, without composing.
  virtual void refresh_canvas() = 0;
  // The layers panel's thumbnails follow the layer bitmaps at once.
  virtual void refresh_thumbnails() = 0;

  // Layer k's bitmap given what its first drawing needs: a layer never drawn on holds no
  // image until then. False when the memory cannot hold it; the user is then told, and
  // the command that was to draw must draw nothing.
  virtual bool hold_layer(int k) = 0;

  // A gesture of the pointer (a stroke, a frame's drag, an opacity slider's drag) is one
  // step of the history from press to release; a press ends a gesture whose release never
  // came.
  virtual void begin_gesture(const QString& name) = 0;
  virtual void end_gesture() = 0;

  // Selects tool `t`, as the user's choice on the tool palette does.
  virtual void select_tool(Tool t) = 0;
  // The user's click on "resize layers": the move tool goes off (leaving no tool
  // selected) when it is on, otherwise on.
  virtual void toggle_move_tool() = 0;
  // Frame-edit mode set as the program sets it (the move tool is not toggled).
  virtual void set_frame_edit_mode(bool on) = 0;
  virtual void set_fore_colour(Colour c) = 0;
  virtual void set_back_colour(Colour c) = 0;
  virtual void set_target_index(int index) = 0;

  // Side windows: loaded at their first use, hidden (which loads them hidden), shown,
  // or shown in front of every other window.
  virtual void show_window(SideWindow w) = 0;
  virtual void hide_window(SideWindow w) = 0;
  virtual void show_window_in_front(SideWindow w) = 0;
  // The effects window back to its normal state (not maximized), without showing it.
  virtual void effects_to_normal() = 0;
  // The tool palette's outer height, below which windows are placed.
  virtual int palette_height() = 0;
  // Places the colour palette and the layers panel against the right edge.
  virtual void place_right_column() = 0;

  // The canvas overlays that belong to tools.
  virtual void show_text_box(bool shown) = 0;
  virtual void show_copy_frame(bool shown) = 0;
  virtual void show_brush_outline(bool shown) = 0;
  virtual void set_brush_outline_size(QSize size) = 0;

  // The text settings pushed onto the text box and the layer fonts (apply_text_font);
  // nothing while the text settings window is not loaded.
  virtual void apply_text_font() = 0;
  // The text drawn into the target layer, as a double-click on the text box does.
  virtual void commit_text() = 0;

  // The preview window's picture, for the effects window to fill (loads the window), and
  // the preview shown in front once it is filled.
  virtual Surface& preview_picture() = 0;
  virtual void show_preview() = 0;

  // The one file dialog behind the palette's open and save and the preview's "save
  // picture": the type chosen with one is where the next starts.
  virtual CommonDialog& picture_dialog() = 0;
  // The palette's "clean": blanks the picture and asks for the new picture's size.
  virtual void start_new_picture() = 0;
  // A file just opened or saved, for File > Open recent to open again as `kind`.
  virtual void remember_file(const QString& path, RecentKind kind) = 0;
};

}  // namespace zorvek
