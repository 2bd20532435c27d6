/*
 * Holds one picture in a Surface of its own and passes it on to a file or to a layer. The
 * constructor builds the controls and the scrolled page, load() fills the layer list and connects
 * the buttons, and picture_changed() must follow each new composition, so that the box, the page
 * and the scroll bars fit the picture. Applying to a layer runs as one history step through
 * Commands, so it can be undone unless the user agreed to go on without undo.
 */
#include "layers/preview_window.h"
#include <QFont>
#include <QMdiSubWindow>
#include <QPalette>
#include <QScrollBar>

#include "layers/picture_commands.h"
#include "platform/blit.h"
#include "platform/controls.h"
#include "model/commands.h"

namespace zorvek {

namespace {

QPushButton* make_button(const QString& name, const QString& caption, QWidget* parent,
                         const QRect& geometry, Colour face) {
  auto* b = place_control<QPushButton>(parent, name, geometry, caption);
  set_button_face(b, face);
  return b;
}

}  // namespace

PreviewWindow::PreviewWindow(Commands& commands)
    : Form(QStringLiteral("Form2"), QStringLiteral("  previev:"), FrameKind::sizable,
           QSize(kClientWidth, kClientHeight)),
      commands_(commands),
      preview_(QSize(351, 223), BorderKind::flat, kWindowBackground) {
  preview_.cls();
  command1_ = make_button(QStringLiteral("Command1"), QStringLiteral("save picture"), this,
                          QRect(8, 8, 73, 25), 0x0080FF80u);
  command2_ = make_button(QStringLiteral("Command2"), QStringLiteral("apply to layer >"), this,
                          QRect(80, 8, 97, 25), 0x0080FF80u);
  layer_c_ = new QComboBox(this);
  layer_c_->setObjectName(QStringLiteral("layer_c"));
  layer_c_->setGeometry(176, 8, 73, 21);
  QPalette pal = layer_c_->palette();
  pal.setColor(QPalette::ButtonText, QColor::fromRgb(resolve(0x00C00000u)));
  pal.setColor(QPalette::Text, QColor::fromRgb(resolve(0x00C00000u)));
  layer_c_->setPalette(pal);
  QFont f = layer_c_->font();
  f.setBold(true);
  layer_c_->setFont(f);
  command3_ = make_button(QStringLiteral("Command3"), QStringLiteral("cancel"), this,
                          QRect(248, 8, 73, 25), 0x008080FFu);
  command1_->setToolTip(QStringLiteral("Save this picture as a file"));
  command2_->setToolTip(QStringLiteral("Put this picture into the layer chosen beside, "
                                       "stretched over it, and close"));
  layer_c_->setToolTip(QStringLiteral("The layer \"apply to layer >\" puts the picture into"));
  command3_->setToolTip(QStringLiteral("Close without changing any layer"));
  picture_view_ = new QScrollArea(this);
  picture_view_->setObjectName(QStringLiteral("picture_view"));
  picture_view_->setFrameShape(QFrame::NoFrame);
  picture_view_->setWidgetResizable(false);
  picture_view_->setGeometry(rect());
  // Created without a parent; setWidget() below hands it to the scroll area, which then owns it.
  page_ = new QWidget;
  page_->setObjectName(QStringLiteral("picture_page"));
  picture1_ = new PictureBox(QStringLiteral("Picture1"), &preview_, page_);
  picture1_->move(16, 8);
  picture1_->refresh();
  // The scroll area does not resize its page (setWidgetResizable is false), so the page needs its
  // size from here.
  fit_page();
  picture_view_->setWidget(page_);
  // The picture is placed at (10, 10), under the row of buttons: they stay on top, so
  // the user can always reach them.
  picture_view_->lower();
}

// QRect::right() is left + width - 1, hence the + 1. A box 300 wide at x = 10 has right() 309, so
// the page is 309 + 1 + 10 = 320 wide.
void PreviewWindow::fit_page() {
  // The same margin right and below the picture as left and above it.
  const QRect r = picture1_->geometry();
  page_->resize(r.right() + 1 + r.left(), r.bottom() + 1 + r.top());
}

// No layout manages the scroll area, so it has to follow the window's size by hand.
void PreviewWindow::resizeEvent(QResizeEvent* event) {
  Form::resizeEvent(event);
  picture_view_->setGeometry(rect());
}

void PreviewWindow::load() {
  fill_combo(layer_c_, {QStringLiteral("layuer 1"), QStringLiteral("layuer 2"),
                        QStringLiteral("layuer 3"), QStringLiteral("layuer 4"),
                        QStringLiteral("layuer 5")});
  // Comes after the filling, since an empty list has no entry to select.
  layer_c_->setCurrentIndex(commands_.tool_state().target_index());
  connect(command1_, &QPushButton::clicked, this, [this] { save_picture(); });
  connect(command2_, &QPushButton::clicked, this, [this] { apply_to_layer(); });
  connect(command3_, &QPushButton::clicked, this, [this] { unload(); });
}

void PreviewWindow::picture_changed() {
  picture1_->move(10, 10);
  picture1_->refresh();
  // Reads the box's geometry, so it has to come after the move and the refresh.
  fit_page();
  picture_view_->horizontalScrollBar()->setValue(0);
  picture_view_->verticalScrollBar()->setValue(0);
}

void PreviewWindow::save_picture() {
  save_with_dialog(commands_.picture_dialog(), preview_.image());
}

void PreviewWindow::apply_to_layer() {
  if (QMdiSubWindow* sub = sub_window()) sub->showMinimized();
  commands_.effects_to_normal();
  const int i = layer_c_->currentIndex();
  // Index 0 to 4 stands for slot 1 to 5. With nothing selected currentIndex() is -1: no layer is
  // touched, and the window still composes and closes.
  if (i >= 0 && i < LayerStack::kSlots) {
    const int k = i + 1;
    Surface& bitmap = commands_.stack().slot(k).bitmap;
    // A layer never drawn on takes its image here and is written over: the history then
    // keeps its blank tiles, compressed, instead of a blank image.
    const bool plain = bitmap.plain();
    // The order matters: begin_replacing_step() leaves a step open that only the end_step() inside
    // this branch closes, so a failing hold_layer() must be found out first. plain is read before
    // both, because hold_layer() may give the bitmap its image. For a plain layer the size passed
    // is 0, which never raises the question about undo.
    if (commands_.hold_layer(k) &&
        commands_.document().begin_replacing_step(QStringLiteral("apply to layer"),
                                                  plain ? 0 : History::image_bytes(bitmap.area()))) {
      // At alpha 255 the preview replaces every pixel: a new image takes the old one's
      // place, so the history keeps the old one whole.
      if (!plain && !preview_.area().isEmpty()) {
        QImage next(bitmap.area(), QImage::Format_RGB32);
        // A null image means the allocation failed; the old image then stays in place and the
        // blend writes over it.
        if (!next.isNull()) {
          // A new QImage has undefined pixels until it is filled.
          next.fill(0u);
          bitmap.replace_image(std::move(next));
        }
      }
      // Both rectangles are whole surfaces, so the picture is stretched to the layer's size
      // without keeping its proportions.
      alpha_blend(bitmap, QRect(0, 0, bitmap.scale_width(), bitmap.scale_height()), preview_,
                  QRect(0, 0, preview_.scale_width(), preview_.scale_height()), blend_word(255));
      commands_.document().end_step();
    }
    commands_.refresh_thumbnails();  // the thumbnail follows at once
  }
  commands_.compose();
  unload();
}

}  // namespace zorvek
