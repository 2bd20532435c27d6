#pragma once
// The text settings window `text_f`: the text, its font (family, size, bold, italic),
// alignment, drawing model with its offsets, and the hollow option with its pen width
// and fill colour. Every change is pushed at once onto the canvas text box and the five
// layer fonts (apply_text_font); the renderers read the rest at commit. The tool palette
// shows it while the text tool is selected and hides it otherwise; closing it selects
// the pencil, and its next load starts from the initial settings.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>

#include "model/commands.h"
#include "platform/common_dialog.h"
#include "platform/form.h"
#include "platform/poll_timer.h"
#include "platform/surface.h"
#include "text/draw_text_model.h"

namespace zorvek {

class Commands;

class TextWindow : public Form {
  Q_OBJECT
 public:
  static constexpr int kClientWidth = 421;
  static constexpr int kClientHeight = 327;
  // Right of the canvas window, below the custom brush window, so it covers neither.
  static constexpr int kLeft = 880;
  static constexpr int kTop = 230;
  static constexpr Colour kInitialFill = 0x0080FF80;

  explicit TextWindow(Commands& commands);

  // Alignment "left to right", the text field's size, the hollow width from the brush
  // size, the font list, "Stencil Std", then apply_text_font.
  void load() override;

  // Pushes the settings onto the canvas text box, the text field's font and the layer
  // fonts, setting only what changed; stops at the first step that fails.
  void apply_text_font();

  // `Timer1` (every 10 ms while the user is active): the offsets show unless "2d text" is
  // selected, the hollow width, "Fill" and the fill colour only while "hollow" is on.
  void tick();
  PollTimer* timer1() const { return timer1_; }

  // The text, CR LF between lines.
  const QString& text() const { return text_; }
  // The fill colour shown on Command1.
  Colour fill_colour() const { return fill_colour_; }

  // The text field's font (size 18 points from the load on).
  const FontSpec& editor_font() const { return editor_font_; }

  // Controls.
  QTextEdit* set_text() const { return set_text_; }
  QGroupBox* frame1() const { return frame1_; }
  QLineEdit* font_size() const { return font_size_; }
  QComboBox* combo1() const { return combo1_; }
  QComboBox* font_name() const { return font_name_; }
  QCheckBox* bold() const { return bold_; }
  QCheckBox* italic() const { return italic_; }
  QCheckBox* hollow() const { return hollow_; }
  QLineEdit* text3() const { return text3_; }
  QCheckBox* fill_mode() const { return fill_mode_; }
  QPushButton* command1() const { return command1_; }
  QGroupBox* frame2() const { return frame2_; }
  QRadioButton* text_3d() const { return text_3d_; }
  QRadioButton* shadow_o() const { return shadow_o_; }
  QRadioButton* text_2d() const { return text_2d_; }
  QLabel* label8() const { return label8_; }
  QLineEdit* text1() const { return text1_; }
  QLabel* label9() const { return label9_; }
  QLineEdit* text2() const { return text2_; }
  CommonDialog& color_face() { return color_face_; }

 private:
  void build_controls();
  void connect_handlers();
  void text_changed();
  void size_changed();
  void alignment_changed(int index);
  void family_chosen();
  void hollow_width_changed();
  // The drawing model, offsets and fill as the controls hold them, into the tool state.
  void push_options();
  void pick_fill_colour();
  void set_fill_colour(Colour c);
  void set_editor_font(const FontSpec& font);
  // Fills `font_name` with the installed families, in the order the system gives them.
  void load_font_names();

  Commands& commands_;
  ToolState& state_;
  QString text_;
  FontSpec editor_font_;
  Colour fill_colour_ = kInitialFill;

  QTextEdit* set_text_ = nullptr;
  QGroupBox* frame1_ = nullptr;
  QLineEdit* font_size_ = nullptr;
  QComboBox* combo1_ = nullptr;
  QComboBox* font_name_ = nullptr;
  QCheckBox* bold_ = nullptr;
  QCheckBox* italic_ = nullptr;
  QCheckBox* hollow_ = nullptr;
  QLineEdit* text3_ = nullptr;
  QCheckBox* fill_mode_ = nullptr;
  QPushButton* command1_ = nullptr;
  QGroupBox* frame2_ = nullptr;
  QRadioButton* text_3d_ = nullptr;
  QRadioButton* shadow_o_ = nullptr;
  QRadioButton* text_2d_ = nullptr;
  QLabel* label8_ = nullptr;
  QLineEdit* text1_ = nullptr;
  QLabel* label9_ = nullptr;
  QLineEdit* text2_ = nullptr;
  CommonDialog color_face_;
  PollTimer* timer1_ = nullptr;
};

// The text of a text field with every line break as CR LF.
QString crlf_text(const QString& plain);

}  // namespace zorvek
