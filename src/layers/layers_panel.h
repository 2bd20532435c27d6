#pragma once
// The layers panel `layers`: one row of controls per layer slot (thumbnail, "preview",
// "Transparent", key colour, opacity, open / clean / new) and the master target selector
// `layer_c`. Each control shows its slot's setting in the document and changes it there;
// the canvas follows every change. A picture file dropped on a row opens into its layer
// as the row's "open" does.
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSlider>
#include <array>
#include <cstdint>

#include "model/commands.h"
#include "platform/colour_sample.h"
#include "platform/common_dialog.h"
#include "platform/form.h"
#include "platform/picture_box.h"
#include "platform/poll_timer.h"
#include "model/layer_stack.h"

namespace zorvek {

class Commands;

class LayersPanel : public Form {
  Q_OBJECT
 public:
  static constexpr int kClientWidth = 144;
  static constexpr int kClientHeight = 429;
  static constexpr QSize kThumbnailSize{49, 41};  // outer size

  explicit LayersPanel(Commands& commands);
  void load() override;

  QComboBox* layer_c() const { return layer_c_; }
  QCheckBox* preview(int k) const { return rows_[std::size_t(k - 1)].preview; }        // Check<k>
  QCheckBox* transparent(int k) const { return rows_[std::size_t(k - 1)].transparent; }  // Check<k+5>
  ColourButton* key_button(int k) const { return rows_[std::size_t(k - 1)].key; }  // Command<20+k>
  QSlider* opacity(int k) const { return rows_[std::size_t(k - 1)].opacity; }     // Slider<k>
  PictureBox* thumbnail(int k) const { return rows_[std::size_t(k - 1)].thumbnail; }  // layer<k>
  QPushButton* open_button(int k) const { return rows_[std::size_t(k - 1)].open; }  // Command<5+k>
  ColourButton* clean_button(int k) const { return rows_[std::size_t(k - 1)].clean; }  // Command<10+k>
  ColourButton* new_button(int k) const { return rows_[std::size_t(k - 1)].blank; }  // Command<15+k>
  // The one open dialog behind the five "open" buttons.
  CommonDialog& open_layer() { return open_layer_; }
  const Surface& thumbnail_surface(int k) const { return thumbs_[std::size_t(k - 1)]; }
  CommonDialog& color_d() { return color_d_; }

  // "open" of layer k once the file is chosen: the picture in `path` into the layer, one
  // step. False, changing nothing, when the file is no picture.
  bool open_picture_file(int k, const QString& path);
  // The layer slot whose row holds panel point `p`, or 0 above the rows.
  static int row_at(QPoint p);

  // Timer1: copies each layer bitmap that changed since the last tick into its thumbnail.
  void tick1();
  // Timer2: key colour buttons follow "Transparent"; slider tool tips show their value.
  void tick2();
  PollTimer* timer1() const { return timer1_; }
  PollTimer* timer2() const { return timer2_; }

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  struct Row {
    PictureBox* thumbnail = nullptr;
    QCheckBox* preview = nullptr;
    QCheckBox* transparent = nullptr;
    ColourButton* key = nullptr;
    QSlider* opacity = nullptr;
    QPushButton* open = nullptr;
    ColourButton* clean = nullptr;
    ColourButton* blank = nullptr;  // "new"
  };
  void build_row(int k);
  // The controls of row k show slot k's settings, without running their handlers.
  void show_settings(int k);
  void redraw();
  void pick_key_colour(int k);
  void open_picture(int k);  // "open"
  // The row a drag of `event` would drop a picture on, or 0 when the drag is not taken
  // here (a layered file is the main window's).
  int drop_row(QDropEvent& event) const;
  void clean_layer(int k);   // "clean"
  void new_layer(int k);     // "new"
  // What keeping layer k's bitmap for undo takes.
  std::int64_t layer_bytes(int k) const;
  // The layer's source picture stretched over its whole bitmap, blended where it has
  // alpha.
  void draw_source(int k);

  Commands& commands_;
  Document& document_;
  QComboBox* layer_c_ = nullptr;
  std::array<Row, LayerStack::kSlots> rows_{};
  std::array<Surface, LayerStack::kSlots> thumbs_;
  std::array<std::uint64_t, LayerStack::kSlots> thumb_source_generation_{};
  std::array<QSize, LayerStack::kSlots> thumb_source_size_{};
  CommonDialog color_d_;
  CommonDialog open_layer_;
  PollTimer* timer1_ = nullptr;
  PollTimer* timer2_ = nullptr;
};

}  // namespace zorvek
