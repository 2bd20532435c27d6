#include "shell/new_picture_dialog.h"

#include <QAction>
#include <QMdiArea>
#include <cmath>

#include "platform/busy_cursor.h"
#include "platform/controls.h"
#include "platform/numbers.h"
#include "shell/canvas_window.h"
#include "shell/main_window.h"
#include "shell/workspace.h"

namespace zorvek {

namespace {

QLabel* make_label(const QString& name, const QString& caption, QWidget* parent, QRect r) {
  return place_control<QLabel>(parent, name, r, caption);
}

QLineEdit* make_text(const QString& name, QWidget* parent, QRect r) {
  return place_control<QLineEdit>(parent, name, r);
}

QPushButton* make_button(const QString& name, const QString& caption, QWidget* parent,
                         QRect r) {
  return place_control<QPushButton>(parent, name, r, caption);
}

// A size box is never empty or 0: such a text becomes "100" as soon as it is there. The
// "100" is left selected, so the next key typed replaces it instead of joining it
// ("abc" typed leaves "100", not "100bc"; 500 typed into an emptied box gives 500).
void keep_a_size(QLineEdit* text) {
  QObject::connect(text, &QLineEdit::textChanged, text, [text](const QString& now) {
    if (leading_number(now) != 0) return;
    text->setText(QStringLiteral("100"));
    text->selectAll();
  });
}

}  // namespace

NewPictureDialog::NewPictureDialog(Workspace& ws)
    : Form(QStringLiteral("Form1"), QStringLiteral("Form1"), FrameKind::none,
           QSize(kClientWidth, kClientHeight)),
      ws_(ws) {
  // Only "OK" and "Cancel" end the dialog.
  set_closable(false);
  make_label(QStringLiteral("Label3"), QStringLiteral("name :"), this,
                       QRect(8, 8, 41, 25));
  text3_ = make_text(QStringLiteral("Text3"), this, QRect(48, 8, 193, 25));
  text3_->setText(QStringLiteral("new project"));
  text3_->setToolTip(QStringLiteral("The picture's name, shown in the canvas window's caption"));
  make_label(QStringLiteral("Label1"), QStringLiteral("width :"), this,
                       QRect(8, 48, 33, 25));
  text1_ = make_text(QStringLiteral("Text1"), this, QRect(48, 40, 105, 25));
  text1_->setToolTip(QStringLiteral("Width of the canvas window in pixels; the canvas is 8 "
                                    "narrower"));
  make_label(QStringLiteral("Label2"), QStringLiteral("height :"), this,
                       QRect(8, 80, 41, 25));
  text2_ = make_text(QStringLiteral("Text2"), this, QRect(48, 72, 105, 25));
  text2_->setToolTip(QStringLiteral("Height of the canvas window in pixels; the canvas is 40 "
                                    "lower"));
  command1_ = make_button(QStringLiteral("Command1"), QStringLiteral("back color"), this,
                          QRect(160, 40, 81, 25));
  shape1_ = new ColourSample(QStringLiteral("Shape1"), kWindowBackground, this);
  shape1_->setGeometry(256, 8, 177, 129);
  command1_->setToolTip(QStringLiteral("Choose the colour of the new canvas"));
  shape1_->setToolTip(QStringLiteral("The colour of the new canvas"));
  command2_ = make_button(QStringLiteral("Command2"), QStringLiteral("OK"), this,
                          QRect(8, 104, 57, 33));
  cancel_ = make_button(QStringLiteral("cancel"), QStringLiteral("Cancel"), this,
                        QRect(72, 104, 57, 33));
  auto* escape = new QAction(this);
  escape->setShortcut(Qt::Key_Escape);
  escape->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  addAction(escape);
  connect(escape, &QAction::triggered, this, [this] { cancel(); });

  // The texts the program sets run the change handlers too.
  keep_a_size(text1_);
  keep_a_size(text2_);
  connect(command1_, &QPushButton::clicked, this, [this] { pick_back_colour(); });
  connect(command2_, &QPushButton::clicked, this, [this] { ok(); });
  connect(cancel_, &QPushButton::clicked, this, [this] { cancel(); });
}

void NewPictureDialog::load() {
  const QMdiArea* area = ws_.main_window().area();
  move_to(round_to_int(area->width() / 2.0 - outer_width() / 2.0),
          round_to_int(area->height() / 2.0 - outer_height() / 2.0));
  // The picture's size as the outer size of a window that shows it whole, not the size
  // the window has been given or dragged to.
  const QSize window = ws_.canvas().get()->picture_window_size();
  text1_->setText(number_text_single(float(window.width())));
  text2_->setText(number_text_single(float(window.height())));
  text1_->setFocus(Qt::OtherFocusReason);
}

void NewPictureDialog::pick_back_colour() {
  // A cancelled dialog changes nothing.
  if (color1_.show_color()) shape1_->set_colour(color1_.color);
}

QString NewPictureDialog::no_memory_text(QSize window) {
  const QSize canvas = canvas_size_in_window(window);
  return QStringLiteral("There is not enough memory for a picture of %1 x %2 pixels.")
      .arg(canvas.width())
      .arg(canvas.height());
}

void NewPictureDialog::ok() {
  const QSize window = canvas_window_size(leading_number(text1_->text()),
                                          leading_number(text2_->text()));
  CanvasWindow* canvas = ws_.canvas().get();
  // The old picture stays whole and the dialog open when the new one cannot be had.
  if (!canvas->resize_window(window, fits_)) {
    show_message(no_memory_text(window));
    return;
  }
  canvas->set_caption(QStringLiteral("    ") + text3_->text() + QStringLiteral("     ") +
                      QStringLiteral("(click right for see tool bar )") +
                      number_text(window.width()) + QStringLiteral("x") +
                      number_text(window.height()));
  canvas->show_form();
  // The canvas shows its blank back colour until the next compose.
  Surface& picture = ws_.stack().canvas;
  picture.set_back_colour(shape1_->colour());
  {
    BusyCursor busy;
    picture.cls();
  }
  canvas->paint_bord()->refresh();
  ws_.activity().wake();
  // From "clean" to here the new picture is one step.
  ws_.document().end_step();
  unload();
}

void NewPictureDialog::cancel() {
  // The picture as it was before "clean", as if it had never been blanked.
  ws_.document().cancel_step();
  ws_.canvas().show();
  ws_.compose();
  unload();
}

void start_new_picture(Workspace& ws) {
  // A picture the memory cannot keep for undo is blanked only when the user agrees.
  Document& document = ws.document();
  // "clean" again while the dialog is open belongs to the step the first one opened, which
  // only "OK" or "Cancel" ends.
  if (!ws.new_picture().loaded() &&
      !document.begin_replacing_step(QStringLiteral("new picture"),
                                     History::whole_picture_bytes(document.stack())))
    return;
  {
    BusyCursor busy;
    LayerStack& stack = ws.stack();
    stack.canvas.cls();
    for (LayerSlot& slot : stack.layer_slots) slot.bitmap.cls_replacing();
  }
  ws.refresh_canvas();
  ws.activity().wake();
  ws.canvas().hide();
  ws.new_picture().show();
}

}  // namespace zorvek
