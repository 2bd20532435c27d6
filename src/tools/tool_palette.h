#pragma once
// The tool palette `tools`: the strip across the top of the main window with the
// fourteen tool buttons, the pen settings, the per-tool property fields, the fore and
// back colours and the open / save / clean buttons. It does not draw: its controls show
// the tool state and change it, and the canvas reads the tool state when it needs it.
// Its timer shows only the fields of the selected tool and opens or hides the side
// windows and canvas overlays that belong to some tools.
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <array>
#include <optional>

#include "platform/colour_sample.h"
#include "platform/common_dialog.h"
#include "platform/form.h"
#include "platform/poll_timer.h"
#include "model/commands.h"
#include "model/tool_id.h"

namespace zorvek {

class ToolPalette : public Form {
  Q_OBJECT
 public:
  static constexpr int kClientWidth = 1018;
  static constexpr int kClientHeight = 87;

  explicit ToolPalette(Commands& commands);

  // Fills the lists, connects the handlers, then selects the initial items, so that
  // selecting them runs like a user's choice.
  void load() override;

  // Palette timer tick (every 10 ms while the user is active).
  void tick();
  PollTimer* timer1() const { return timer1_; }

  // The open button: asks for a picture and opens it as the background.
  void open_background();
  // Opens the picture `path` as the background, as the open button does after its dialog.
  // False, changing nothing, when it is no picture.
  bool open_background_file(const QString& path);
  // The save button: the canvas written through the save dialog; the picture as it is now
  // becomes the saved one. False when nothing was written (cancelled or failed).
  bool save_canvas();

  // The user's click on the canvas window's "resize layers": the move tool goes off
  // (leaving no tool selected) when it is on, otherwise on (deselecting the others).
  void toggle_move_tool();

  // Tools.
  QToolButton* tool(Tool t) const { return tools_[std::size_t(t)]; }
  QToolButton* tool(const QString& name) const;  // null for an unknown name
  bool selected(Tool t) const { return tool(t)->isChecked(); }
  std::optional<Tool> selected_tool() const;  // nothing when no tool is selected
  QButtonGroup* tool_group() const { return tool_group_; }

  // "Tools :" frame buttons that are not tools.
  QToolButton* open_button() const { return open_; }
  QToolButton* save_button() const { return save_; }
  QToolButton* clean_button() const { return clean_; }

  // "brush :" frame. (`size` is size_combo(): QWidget::size() is taken.)
  QComboBox* mode() const { return mode_; }
  QComboBox* size_combo() const { return size_; }

  // "properties :" frame.
  QComboBox* radius() const { return radius_; }
  QComboBox* width_c() const { return width_c_; }
  QComboBox* height_c() const { return height_c_; }
  QCheckBox* fill() const { return fill_; }
  QComboBox* size_s() const { return size_s_; }
  ColourSample* getcolor() const { return getcolor_; }
  // Label1 .. Label7 of the palette.
  QLabel* label(int n) const { return labels_[std::size_t(n - 1)]; }

  // "color :" frame.
  QGroupBox* color_frame() const { return color_; }
  QPushButton* command1() const { return command1_; }
  QPushButton* command2() const { return command2_; }
  QPushButton* command3() const { return command3_; }
  ColourSample* color_for() const { return color_for_; }
  ColourSample* color_back() const { return color_back_; }
  // The one colour dialog behind "Fore color >" and "Back color >".
  CommonDialog& color_dialog() { return color_dialog_; }

  // On from the tick that opened the text settings window (and showed the text box) for
  // the selected text tool, and from the one that opened the custom brush window, until
  // the tool is left: each opens once per selection, not every tick.
  bool text_window_opened() const { return text_window_opened_; }
  bool brush_window_opened() const { return brush_window_opened_; }

 private:
  void build_tools_frame();
  void build_brush_frame();
  void build_properties_frame();
  void build_color_frame();
  void pick_fore_colour();  // Command1
  void pick_back_colour();  // Command2
  void swap_colours();      // Command3
  std::optional<Colour> colour_from_dialog();
  // The fields as the tool state holds them, and the tool state as the controls show it.
  void pen_fields_edited();
  void show_tool_state(ToolField what);
  // The mix mode list's tip names the mode chosen; each item's tip names its mode.
  void show_mode_tip();

  Commands& commands_;
  ToolState& state_;
  QGroupBox* tools_frame_ = nullptr;
  QGroupBox* brush_frame_ = nullptr;
  QGroupBox* properties_frame_ = nullptr;
  QGroupBox* color_ = nullptr;

  QToolButton* open_ = nullptr;
  QToolButton* save_ = nullptr;
  QToolButton* clean_ = nullptr;
  std::array<QToolButton*, kToolCount> tools_{};
  QButtonGroup* tool_group_ = nullptr;

  std::array<QLabel*, 7> labels_{};
  QComboBox* mode_ = nullptr;
  QComboBox* size_ = nullptr;
  QComboBox* radius_ = nullptr;
  QComboBox* width_c_ = nullptr;
  QComboBox* height_c_ = nullptr;
  QCheckBox* fill_ = nullptr;
  QComboBox* size_s_ = nullptr;
  ColourSample* getcolor_ = nullptr;

  QPushButton* command1_ = nullptr;
  QPushButton* command2_ = nullptr;
  QPushButton* command3_ = nullptr;
  ColourSample* color_for_ = nullptr;
  ColourSample* color_back_ = nullptr;
  CommonDialog color_dialog_;

  bool text_window_opened_ = false;
  bool brush_window_opened_ = false;

  PollTimer* timer1_ = nullptr;
};

}  // namespace zorvek
