#pragma once
// The program's commands: it owns the picture (the document), the tool state, the main
// window and the form slots of every child window, and carries out what one window asks
// of the others. Windows of the feature folders see only its commands.
#include <QObject>
#include <QPoint>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

#include "model/canvas_composer.h"
#include "model/commands.h"
#include "model/document.h"
#include "model/tool_state.h"
#include "platform/colour.h"
#include "platform/common_dialog.h"
#include "platform/form.h"
#include "platform/poll_timer.h"
#include "shell/clipboard_commands.h"
#include "shell/layered_files.h"
#include "shell/recent_files.h"

class QAction;
class QKeySequence;
class QMenu;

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
class RecoveryKeeper;

class Workspace : public QObject, public Commands {
  Q_OBJECT
 public:
  Workspace();
  ~Workspace() override;

  // Main window load: shows the tool palette, the canvas window, the layers panel and
  // the colour palette (each loads itself on first use).
  void start();

  Document& document() override { return document_; }
  ToolState& tool_state() override { return tool_state_; }
  Activity& activity() override { return activity_; }
  MainWindow& main_window() { return *main_; }

  // The child windows, for the shell and for tests.
  FormSlot<ToolPalette>& tools() { return *tools_; }
  FormSlot<CanvasWindow>& canvas() { return *canvas_; }
  FormSlot<LayersPanel>& layers() { return *layers_; }
  FormSlot<ColourPalette>& colours() { return *colours_; }
  FormSlot<NewPictureDialog>& new_picture() { return *new_picture_; }  // Form1
  FormSlot<BrushWindow>& set_brush() { return *set_brush_; }
  FormSlot<TextWindow>& text_settings() { return *text_settings_; }
  FormSlot<PreviewWindow>& preview() { return *preview_; }
  FormSlot<EffectsWindow>& effects() { return *effects_; }

  // Commands.
  void compose() override;
  bool hold_layer(int k) override;
  // The warning given when layer k's first drawing cannot have the memory it needs.
  static QString no_layer_memory_text(int k, QSize area);
  void begin_gesture(const QString& name) override;
  void end_gesture() override;
  // Edit menu: one step back or forward; nothing while a step is open.
  void undo();
  void redo();
  QAction* undo_action() const { return undo_action_; }
  QAction* redo_action() const { return redo_action_; }
  // A menu action by its object name ("new_picture", "open_background", "open_layers",
  // "save", "save_layers_as", "export", "quit", "undo", "redo", "copy", "paste",
  // "shortcuts", "about"); null for another name.
  QAction* action(const QString& name) const;
  LayeredFiles& layered_files() { return layered_files_; }
  ClipboardCommands& clipboard() { return clipboard_; }
  RecentFiles& recent_files() { return *recent_files_; }
  // The question before the program ends with changes not saved: true when it may end.
  bool may_quit();
  // Crash recovery, from start() on (null before).
  RecoveryKeeper* recovery() { return recovery_.get(); }

  void refresh_canvas() override;
  void refresh_thumbnails() override;
  void select_tool(Tool t) override;
  void toggle_move_tool() override;
  void set_frame_edit_mode(bool on) override;
  void set_fore_colour(Colour c) override { tool_state_.set_fore(c); }
  void set_back_colour(Colour c) override { tool_state_.set_back(c); }
  void set_target_index(int index) override { tool_state_.set_target_index(index); }
  void show_window(SideWindow w) override;
  void hide_window(SideWindow w) override;
  void show_window_in_front(SideWindow w) override;
  void effects_to_normal() override;
  int palette_height() override;
  void place_right_column() override;
  void show_text_box(bool shown) override;
  void show_copy_frame(bool shown) override;
  void show_brush_outline(bool shown) override;
  void set_brush_outline_size(QSize size) override;
  void apply_text_font() override;
  void commit_text() override;
  Surface& preview_picture() override;
  void show_preview() override;
  CommonDialog& picture_dialog() override { return picture_dialog_; }
  void start_new_picture() override;
  void remember_file(const QString& path, RecentKind kind) override;

  // Shorthands of the tool state for the shell and tests.
  int target_index() const { return tool_state_.target_index(); }
  int target_slot() const { return tool_state_.target_slot(); }
  Colour fore_colour() const { return tool_state_.fore(); }
  Colour back_colour() const { return tool_state_.back(); }
  Colour picked_colour() const { return tool_state_.picked(); }
  void set_picked_colour(Colour c) { tool_state_.set_picked(c); }
  bool frame_edit_mode() const { return tool_state_.frame_edit(); }

  // Width of the main window's client area, from which the right-hand column is placed.
  int main_width() const;

 private:
  void build_menus();
  // An action of `menu`, named and with its keys, working from every window of the
  // program (a text field with the focus keeps the keys it uses itself).
  QAction* add_action(QMenu* menu, const QString& name, const QString& text,
                      const QList<QKeySequence>& keys, std::function<void()> run);
  void show_history_state();
  // Calls f with the form slot of side window w.
  template <class F>
  void on_side_window(SideWindow w, F f);

  Document document_;
  ToolState tool_state_;
  CanvasComposer composer_;
  Activity activity_;
  CommonDialog picture_dialog_;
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
  LayeredFiles layered_files_{*this};
  ClipboardCommands clipboard_{*this};
  std::unique_ptr<RecentFiles> recent_files_;
  QAction* undo_action_ = nullptr;
  QAction* redo_action_ = nullptr;
  bool gesture_open_ = false;
  QPoint placed_colours_;
  QPoint placed_layers_;
  std::unique_ptr<RecoveryKeeper> recovery_;  // first to go: it follows the document
};

}  // namespace zorvek
