#pragma once
// The effects window `reflex`: a source picture (from a file or the target layer) placed
// in a movable, resizable frame on result 0, its three mirrors, the save buttons that
// compose results into the preview window and the texture buttons. The tool palette
// shows it while `reflex_o` is chosen; closing it drops its state and selects the pencil.
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <array>

#include "effects/reflections.h"
#include "effects/textures.h"
#include "layers/moving.h"
#include "model/commands.h"
#include "platform/common_dialog.h"
#include "platform/form.h"
#include "platform/picture_box.h"
#include "platform/pointer_label.h"

namespace zorvek {

class Commands;

class EffectsWindow : public Form {
  Q_OBJECT
 public:
  static constexpr int kClientWidth = 1016;
  static constexpr int kClientHeight = 722;

  explicit EffectsWindow(Commands& commands);

  // Normal-state bounds: left 6 2/3 (7), top half the tool palette's outer height, outer
  // width 944; the window is maximized when it is first shown.
  void load() override;

  // Buttons by their names: Command1 .. Command17.
  QPushButton* command(int n) const { return buttons_[std::size_t(n - 1)]; }
  QLineEdit* text1() const { return text1_; }
  CommonDialog& open1() { return open1_; }
  // The result boxes by result number: 0 `p1`, 1 `p2`, 2 `p4`, 3 `p3`.
  PictureBox* result_box(int i) const { return boxes_[std::size_t(i)]; }
  const Results& results() const { return results_; }
  Results& results() { return results_; }
  PointerLabel* label1() const { return label1_; }
  PointerLabel* label2() const { return label2_; }
  const Frame& frame() const { return frame_; }
  const Handle& handle() const { return handle_; }
  QSizeF handle_size() const { return handle_size_; }
  const QImage& source() const { return source_; }
  const GrabPoint& grab() const { return grab_; }

  // Handlers, public for the palette and the preview window.
  void open_picture();        // Command1
  void open_layer_picture();  // Command6
  void refresh_frame();       // Command11
  void save_variant(SaveVariant v);
  void texture(TextureKind k);
  void frame_down(int button, int x, int y);
  void frame_move(int button, int x, int y);
  void handle_move(int button, int x, int y);
  // The preview's "apply to layer >": back to the normal bounds, not maximized, without
  // showing the window; it is then not maximized on its next showing either.
  void set_normal();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void build_controls();
  void place_frame();
  // After a frame change: with a source, result 0 cleared and the source painted; the
  // mirrors always.
  void repaint_source();
  void reflect();
  void show_results();
  void show_preview(const PreviewLayout& layout);

  Commands& commands_;
  Results results_;
  QImage source_;
  Frame frame_{8, 8, 489, 313};
  Handle handle_{488, 312};
  QSizeF handle_size_{9, 9};
  GrabPoint grab_;
  bool maximized_once_ = false;

  std::array<QPushButton*, 17> buttons_{};
  QLineEdit* text1_ = nullptr;
  std::array<PictureBox*, 4> boxes_{};
  PointerLabel* label1_ = nullptr;
  PointerLabel* label2_ = nullptr;
  CommonDialog open1_;
};

}  // namespace zorvek
