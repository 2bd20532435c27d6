#pragma once
// The preview window `Form2`: shows a picture the effects window composed and takes it
// on: saved to a file, stretched over one of the five layers, or dropped. Its own layer
// list is seeded from the target layer when it loads and is independent afterwards.
#include <QComboBox>
#include <QPushButton>
#include <QScrollArea>

#include "model/commands.h"
#include "platform/form.h"
#include "platform/picture_box.h"
#include "platform/surface.h"

namespace zorvek {

class Commands;

class PreviewWindow : public Form {
  Q_OBJECT
 public:
  static constexpr int kClientWidth = 985;
  static constexpr int kClientHeight = 626;

  explicit PreviewWindow(Commands& commands);
  void load() override;

  // The preview picture (`Picture1`): flat border, system window colour.
  Surface& preview() { return preview_; }
  // After the picture was composed: the picture box at 10, 10 at the picture's size,
  // repainted at once, and the view back at its top left corner.
  void picture_changed();

  QPushButton* command1() const { return command1_; }  // "save picture"
  QPushButton* command2() const { return command2_; }  // "apply to layer >"
  QPushButton* command3() const { return command3_; }  // "cancel"
  QComboBox* layer_c() const { return layer_c_; }
  PictureBox* picture1() const { return picture1_; }
  // The window's client area scrolls over the page that holds `Picture1` (at its place in
  // the window when not scrolled), so a picture larger than the window can be seen whole.
  // The buttons and the layer list stay where they are, over it.
  QScrollArea* picture_view() const { return picture_view_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void fit_page();

  void save_picture();
  void apply_to_layer();

  Commands& commands_;
  Surface preview_;
  QPushButton* command1_ = nullptr;
  QPushButton* command2_ = nullptr;
  QPushButton* command3_ = nullptr;
  QComboBox* layer_c_ = nullptr;
  PictureBox* picture1_ = nullptr;
  QScrollArea* picture_view_ = nullptr;
  QWidget* page_ = nullptr;
};

}  // namespace zorvek
