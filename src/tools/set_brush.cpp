/*
 * Keeps a tinted copy of a brush picture ready for stamping, together with a preview and an
 * outline size, from three sliders, their texts, two size texts and a picture the user opens.
 * Edits reach the controls and the shared brush state at once, while the costly pixel work waits
 * for a poll: the handlers wake the activity, and tick1() rebuilds only if the tint or the picture
 * serial moved. The size handlers call tick2() directly, so the outline follows typing. Signals
 * are connected in load(), after the constructor has filled the controls, so the starting values
 * run no handler.
 */
#include "tools/set_brush.h"

#include <QMdiSubWindow>
#include <QPalette>
#include <cmath>

#include "layers/picture_commands.h"
#include "model/commands.h"
#include "platform/controls.h"
#include "platform/numbers.h"
#include "platform/picture_file.h"
#include "tools/pen_settings.h"
#include "tools/set_brush_m.h"

// The built-in brush lives in the window library's resources; a static library's
// resources need an explicit initialisation, called from the global namespace.
static void init_brush_resources() { Q_INIT_RESOURCE(icons); }

namespace zorvek {

namespace {

constexpr QSize kPreviewArea(79, 71);  // 81 x 73 with its flat border
constexpr QSize kHolderBorders(4, 4);  // two-pixel sunken border on each side
constexpr int kTintedDrawWidth = 5;
constexpr std::array<int, 3> kSliderTop = {8, 32, 56};
constexpr std::array<Colour, 3> kTextColour = {0x000000FFu, 0x0000FF00u, 0x00FF0000u};

QLineEdit* make_text(const QString& name, const QString& text, QWidget* parent,
                     const QRect& geometry) {
  return place_control<QLineEdit>(parent, name, geometry, text);
}

QLabel* make_label(const QString& name, const QString& text, QWidget* parent,
                   const QRect& geometry) {
  return place_control<QLabel>(parent, name, geometry, text);
}

}  // namespace

QImage BrushWindow::built_in_brush() {
  // Until the resources are registered the path below finds nothing, and set_brush_picture() would
  // refuse the resulting null image.
  init_brush_resources();
  return QImage(QStringLiteral(":/brush/brush.xpm")).convertToFormat(QImage::Format_RGB32);
}

// brush_ and picture1_ are references into the tool state, so this window edits the very brush
// that strokes stamp. brush_ is declared before picture1_ and is therefore bound first, as
// picture1_ needs it.
BrushWindow::BrushWindow(Commands& commands)
    : Form(QStringLiteral("set_brush"), QString(), FrameKind::fixed_tool,
           QSize(kClientWidth, kClientHeight)),
      commands_(commands),
      brush_(commands.tool_state().brush()),
      preview_(kPreviewArea, BorderKind::flat, kWindowBackground),
      picture1_(brush_.tinted) {
  preview_.pen.draw_mode = kDrawModeMaskPenNot;
  preview_.cls();
  // A new window starts from the initial brush, tint and size.
  brush_ = BrushState{};
  // These settings follow the reset because assigning a fresh BrushState also replaces the tinted
  // surface that picture1_ refers to; the reference itself stays valid.
  picture1_.pen.draw_width = kTintedDrawWidth;
  picture1_.pen.draw_mode = kDrawModeMaskPenNot;
  set_brush_picture(built_in_brush());
  build_controls();

  timer1_ = new PollTimer(commands_.activity(), 100, [this] { tick1(); }, this);
  timer1_->setObjectName(QStringLiteral("Timer1"));
  timer2_ = new PollTimer(commands_.activity(), 10, [this] { tick2(); }, this);
  timer2_->setObjectName(QStringLiteral("Timer2"));
}

void BrushWindow::build_controls() {
  picture2_ = new PictureBox(QStringLiteral("Picture2"), &preview_, this);
  picture2_->move(8, 8);
  picture2_->setToolTip(QStringLiteral("The brush as it paints: black parts leave the layer as it "
                                       "is"));
  picture2_->refresh();

  static const std::array<const char*, 3> kSliderNames = {"red", "green", "blue"};
  for (std::size_t i = 0; i < 3; ++i) {
    auto* s = new QSlider(Qt::Horizontal, this);
    s->setObjectName(QString::fromLatin1(kSliderNames[i]));
    s->setGeometry(88, kSliderTop[i], 209, 25);
    s->setRange(0, 255);
    s->setSingleStep(1);
    s->setPageStep(5);
    // With all three sliders at 0 the tint is 0, so each pixel of the tinted copy is black, and
    // stamping leaves black out: the brush paints nothing until a slider moves.
    s->setValue(0);
    s->setToolTip(QStringLiteral("Tint: how much %1 the brush paints with")
                      .arg(QLatin1String(kSliderNames[i])));
    sliders_[i] = s;

    QLineEdit* t = make_text(QStringLiteral("Text%1").arg(i + 1), QStringLiteral("0"), this,
                             QRect(296, kSliderTop[i], 41, 25));
    QPalette pal = t->palette();
    pal.setColor(QPalette::Text, QColor::fromRgb(resolve(kTextColour[i])));
    t->setPalette(pal);
    t->setToolTip(QStringLiteral("Tint: %1, 0 to 255").arg(QLatin1String(kSliderNames[i])));
    texts_[i] = t;
  }

  command2_ = new QPushButton(QStringLiteral("open brush"), this);
  command2_->setObjectName(QStringLiteral("Command2"));
  command2_->setGeometry(8, 88, 81, 25);
  command2_->setToolTip(QStringLiteral("Open a picture to paint with"));

  label1_ = make_label(QStringLiteral("Label1"), QStringLiteral("width :"), this,
                       QRect(96, 88, 41, 17));
  texts_[3] = make_text(QStringLiteral("Text4"), QStringLiteral("100"), this,
                        QRect(128, 88, 49, 19));
  texts_[3]->setToolTip(QStringLiteral("Brush width, in pixels of the layer"));
  check1_ = new QCheckBox(QStringLiteral("lock"), this);
  check1_->setObjectName(QStringLiteral("Check1"));
  check1_->setGeometry(192, 88, 41, 17);
  check1_->setToolTip(QStringLiteral("Keep the height equal to the width"));
  label2_ = make_label(QStringLiteral("Label2"), QStringLiteral("height :"), this,
                       QRect(240, 88, 41, 17));
  texts_[4] = make_text(QStringLiteral("Text5"), QStringLiteral("100"), this,
                        QRect(280, 88, 57, 19));
  texts_[4]->setToolTip(QStringLiteral("Brush height, in pixels of the layer"));
}

void BrushWindow::connect_handlers() {
  // Value and text signals fire on the program's own changes too: the texts and the
  // sliders echo each other, and a copied size runs the size handler.
  for (int i = 0; i < 3; ++i) {
    connect(sliders_[std::size_t(i)], &QSlider::valueChanged, this,
            [this, i](int value) { slider_moved(i, value); });
    connect(texts_[std::size_t(i)], &QLineEdit::textChanged, this,
            [this, i] { colour_text_changed(i); });
  }
  connect(text(4), &QLineEdit::textChanged, this, [this] { width_changed(); });
  connect(text(5), &QLineEdit::textChanged, this, [this] { height_changed(); });
  connect(check1_, &QCheckBox::toggled, this, [this](bool on) { lock_clicked(on); });
  connect(command2_, &QPushButton::clicked, this, [this] { open_brush(); });
  connect(this, &Form::unloaded, this, [this] { commands_.select_tool(Tool::pencil); });
}

void BrushWindow::load() {
  move_to(kLeft, kTop);
  connect_handlers();
  // No layer scale is applied here: a width of "-30" gives an outline side of 30, and tick2()
  // replaces it once a target has a usable scale.
  set_outline_size(QSize(round_to_int(std::fabs(leading_number(text(4)->text())), 0,
                                      kMaxBrushOutline),
                         round_to_int(std::fabs(leading_number(text(5)->text())), 0,
                                      kMaxBrushOutline)));
  rebuild();
}

Colour BrushWindow::tint() const {
  return brush_tint(red()->value(), green()->value(), blue()->value());
}

QSize BrushWindow::picture3_outer_size() const { return picture3_.size() + kHolderBorders; }

void BrushWindow::rebuild() {
  const Colour t = tint();
  // The result is tint AND NOT picture, bit by bit: a tint channel of 200 over a picture value of
  // 64 gives 200 AND 191 = 136.
  build_tinted_brush(picture1_, t);
  build_brush_preview(preview_, picture3_, picture3_outer_size(), t);
  picture2_->refresh();
  commands_.tool_state().brush_changed();
  built_ = true;
  built_tint_ = t;
  built_serial_ = picture_serial_;
  ++builds_;
}

void BrushWindow::tick1() {
  // The tinted brush is a function of the tint and the picture alone: an unchanged pair
  // would rebuild the same pixels, which for a large brush is real work.
  if (built_ && tint() == built_tint_ && picture_serial_ == built_serial_) return;
  rebuild();
}

void BrushWindow::tick2() {
  const int k = commands_.tool_state().target_slot();
  if (k == 0) return;
  const LayerStack& stack = commands_.stack();
  // A scale of sx = 2 turns a width of "100" into 50 canvas pixels.
  const std::optional<QSize> size =
      brush_outline_size(text(4)->text(), text(5)->text(),
                         layer_display_scale(stack.canvas.outer_size(), stack.slot(k).frame));
  if (size) set_outline_size(*size);
}

void BrushWindow::set_outline_size(QSize size) {
  commands_.set_brush_outline_size(size);
}

void BrushWindow::slider_moved(int i, int value) {
  // Setting the text runs colour_text_changed(), which sets the slider to the value it already
  // has; Qt sends no signal for an unchanged value, so the echo ends there.
  text(i + 1)->setText(QString::number(value));
  commands_.activity().wake();  // the tint refresh follows within one tick
}

void BrushWindow::colour_text_changed(int i) {
  QLineEdit* t = text(i + 1);
  const double n = round_half_even(leading_number(t->text()));
  const int value = round_to_int(n, 0, 255);
  // Moving the slider rewrites the text through slider_moved(), so "12.5" becomes "12" when the
  // slider was elsewhere. If it was already at 12, no signal comes and the text stays as typed.
  slider(i)->setValue(value);
  // A number outside the sliders' range shows as the value it was held to.
  if (n != value && t->text() != QString::number(value)) t->setText(QString::number(value));
}

void BrushWindow::width_changed() {
  brush_.width = text(4)->text();
  tick2();
  // With the lock on, this runs height_changed(), which copies the same text back; an unchanged
  // text sends no signal, so the two handlers stop after one round.
  if (check1_->isChecked()) text(5)->setText(text(4)->text());
  commands_.activity().wake();
}

void BrushWindow::height_changed() {
  brush_.height = text(5)->text();
  tick2();
  if (check1_->isChecked()) text(4)->setText(text(5)->text());
  commands_.activity().wake();
}

void BrushWindow::lock_clicked(bool on) {
  if (on) text(5)->setText(text(4)->text());
}

void BrushWindow::open_brush() {
  // Starts where the dialog last ended, at first in the pictures folder.
  color_.dialog_title = QStringLiteral("open brush");
  const QString name = ask_open_name(color_);
  if (name.isEmpty()) return;
  // Loaded once for both holders, so they never hold different pictures.
  if (!set_brush_picture(load_picture(name))) return;
  // Shows the new picture untinted at once; the next tick1() sees the new serial and rebuilds the
  // preview in the tint.
  paint_brush_preview(preview_, picture3_, picture3_outer_size());
  picture2_->refresh();
  commands_.activity().wake();
}

bool BrushWindow::set_brush_picture(const QImage& picture) {
  if (picture.isNull()) return false;
  // Sizing comes first because it can fail, and returning here leaves both pictures as they were.
  // The border is added to the size, so a 61 x 61 picture needs 65 x 65 outside.
  if (!picture1_.set_outer_size(picture.size() + kHolderBorders)) return false;
  picture1_.set_picture(picture);
  picture1_.cls();
  picture3_ = picture1_.picture();
  ++picture_serial_;
  return true;
}

}  // namespace zorvek
