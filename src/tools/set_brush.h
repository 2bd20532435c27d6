#pragma once
// The custom brush window `set_brush`: the brush picture, its tint (three sliders with
// their texts), the brush size and its preview. It keeps a tinted copy of the brush
// ready for stamping and the custom brush outline on the canvas in step with the brush
// size. The tool palette shows it while the custom brush tool is chosen and hides it
// otherwise; closing it drops the brush, tint and size and selects the pencil.
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <array>
#include <cstdint>

#include "model/commands.h"
#include "platform/common_dialog.h"
#include "platform/form.h"
#include "platform/picture_box.h"
#include "platform/poll_timer.h"
#include "platform/surface.h"
#include "tools/stroke.h"

namespace zorvek {

class BrushWindow : public Form {
  Q_OBJECT
 public:
  static constexpr int kClientWidth = 341;
  static constexpr int kClientHeight = 111;
  // Just right of the canvas window (at 0, 87, 872 wide), below the tool palette.
  static constexpr int kLeft = 880;
  static constexpr int kTop = 87;

  explicit BrushWindow(Commands& commands);

  // Sets the custom brush outline from the size texts, unscaled, and builds the tinted
  // brush and its preview.
  void load() override;

  // The tint refresh (`Timer1`, every 100 ms while the user is active): rebuilds the
  // tinted brush and the preview when the tint or the brush picture changed since the
  // last build, and does nothing otherwise.
  void tick1();
  // The outline size (`Timer2`, every 10 ms): the brush size at the target layer's
  // display scale.
  void tick2();
  PollTimer* timer1() const { return timer1_; }
  PollTimer* timer2() const { return timer2_; }

  // The tint of the slider positions, 0x00BBGGRR.
  Colour tint() const;

  // Controls.
  PictureBox* picture2() const { return picture2_; }
  QSlider* red() const { return sliders_[0]; }
  QSlider* green() const { return sliders_[1]; }
  QSlider* blue() const { return sliders_[2]; }
  QSlider* slider(int i) const { return sliders_[std::size_t(i)]; }  // 0 red .. 2 blue
  QLineEdit* text(int n) const { return texts_[std::size_t(n - 1)]; }  // Text1 .. Text5
  QPushButton* command2() const { return command2_; }
  QCheckBox* check1() const { return check1_; }
  QLabel* label1() const { return label1_; }
  QLabel* label2() const { return label2_; }
  CommonDialog& color() { return color_; }

  // The hidden holders: the tinted brush (drawing area = the brush picture's size,
  // sunken two-pixel border) and the untinted brush picture with its holder's outer size
  // (the picture + 4). The untinted holder draws nothing, so it keeps no image.
  const Surface& picture1() const { return picture1_; }
  const QImage& picture3() const { return picture3_; }
  QSize picture3_outer_size() const;
  const Surface& preview() const { return preview_; }

  // How often the tinted brush has been built (tests check that idle ticks do no work).
  std::uint64_t builds() const { return builds_; }

  // The brush picture the window starts with: 61 x 61, 16 colours, a small flower
  // outlined in black on white.
  static QImage built_in_brush();

 private:
  void build_controls();
  void connect_handlers();
  void slider_moved(int i, int value);
  void colour_text_changed(int i);
  void width_changed();
  void height_changed();
  void lock_clicked(bool on);
  void open_brush();
  // Both holders take `picture`, or neither does (when the tinted holder cannot grow).
  bool set_brush_picture(const QImage& picture);
  void set_outline_size(QSize size);
  void rebuild();

  Commands& commands_;
  BrushState& brush_;  // the brush as the canvas stamps it
  Surface preview_;    // Picture2
  Surface& picture1_;  // the tinted brush, held by the tool state
  QImage picture3_;   // the untinted brush picture

  PictureBox* picture2_ = nullptr;
  std::array<QSlider*, 3> sliders_{};
  std::array<QLineEdit*, 5> texts_{};
  QPushButton* command2_ = nullptr;
  QCheckBox* check1_ = nullptr;
  QLabel* label1_ = nullptr;
  QLabel* label2_ = nullptr;
  CommonDialog color_;
  PollTimer* timer1_ = nullptr;
  PollTimer* timer2_ = nullptr;

  // What the tinted brush was last built from: the tint and the brush picture's serial,
  // which every new picture advances.
  bool built_ = false;
  Colour built_tint_ = 0;
  std::uint64_t picture_serial_ = 0;
  std::uint64_t built_serial_ = 0;
  std::uint64_t builds_ = 0;
};

}  // namespace zorvek
