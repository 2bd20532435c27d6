/*
 * Stretches a source picture into a draggable, resizable frame on result 0, keeps three mirrored
 * results in step with it and composes results into the preview picture reached through commands_.
 * The constructor builds the controls over results_, and load() then wires the buttons and the two
 * labels to their handlers. A new source or a changed frame takes the same path: result 0 is
 * painted from source_ and frame_, then reflect() rebuilds the mirrors and refreshes the boxes.
 * The save buttons just read the results, while the texture buttons feed them back as the new
 * source.
 */
#include "effects/effects_window.h"

#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPalette>
#include <QProgressDialog>
#include <cmath>

#include "layers/picture_commands.h"
#include "platform/controls.h"
#include "platform/geometry.h"
#include "platform/numbers.h"
#include "platform/picture_file.h"
#include "platform/program_font.h"
#include "model/commands.h"

namespace zorvek {

namespace {

struct ButtonSpec {
  // Gives both the object name (Command1 to Command17) and the place in buttons_ (number - 1), so
  // the numbers must stay unique and within 1 to 17.
  int number;
  const char* caption;
  int x;
  int width;
  Colour face;  // 0: plain
  const char* tip;
};

constexpr Colour kGreen = 0x0080FF80u;
// Listed from left to right. Neighbours overlap by one pixel so that their borders coincide: the
// first ends at 8 + 73 = 81 and the second starts at 80. The last one leads up to the number field
// at 984 in the same way.
constexpr ButtonSpec kButtons[] = {
    {1, "open picture", 8, 73, kGreen, "Open a picture file as the source picture"},
    {6, "open layer picture", 80, 97, 0x00FF8080u, "Take the target layer as the source picture"},
    {11, "refresh", 176, 49, 0, "Make the three mirror images of picture 0 again"},
    {2, "save all", 224, 57, kGreen, "Show all four pictures, 2 by 2, in the preview window"},
    {17, "save 0", 280, 49, 0, "Show picture 0 in the preview window"},
    {3, "save 1", 328, 49, 0, "Show picture 1 in the preview window"},
    {4, "save 2", 376, 49, 0, "Show picture 2 in the preview window"},
    {5, "save 3", 424, 49, 0, "Show picture 3 in the preview window"},
    {7, "save 0 + 1", 472, 65, kGreen, "Show pictures 0 and 1 side by side in the preview window"},
    {9, "save 0 + 2", 536, 65, 0, "Show picture 0 over picture 2 in the preview window"},
    {8, "save 1 +3", 600, 65, 0, "Show picture 1 over picture 3 in the preview window"},
    {10, "save 2 + 3", 664, 65, 0, "Show pictures 2 and 3 side by side in the preview window"},
    {12, "texture all", 728, 65, kGreen,
     "Tile all four pictures, 2 by 2, into the source picture, as many times as the number says"},
    {13, "textur 0", 792, 49, 0,
     "Tile picture 0 four times into the source picture, as many times as the number says"},
    {15, "texture 1", 840, 49, 0,
     "Tile picture 1 four times into the source picture, as many times as the number says"},
    {14, "texture 2", 888, 49, 0,
     "Tile picture 2 four times into the source picture, as many times as the number says"},
    {16, "texttur 3", 936, 49, 0,
     "Tile picture 3 four times into the source picture, as many times as the number says"},
};

// Result boxes by result number: name, place and what each shows.
struct BoxSpec {
  const char* name;
  const char* label;
  const char* caption;
  int x, y;
  const char* tip;
};
// Entry i is the box for results_[i], so the order must follow the result numbers; that is why p4
// comes before p3.
constexpr BoxSpec kBoxes[] = {
    {"p1", "Label3", "0", 8, 32, "Picture 0: the source picture, stretched into the move frame"},
    {"p2", "Label4", "1", 512, 32, "Picture 1: picture 0 mirrored left to right"},
    {"p4", "Label5", "2", 8, 358, "Picture 2: picture 0 mirrored top to bottom"},
    {"p3", "Label6", "3", 512, 358, "Picture 3: picture 0 turned half a turn"}};

void set_text_colour(QWidget* w, Colour c) {
  QPalette pal = w->palette();
  pal.setColor(QPalette::WindowText, QColor::fromRgb(resolve(c)));
  w->setPalette(pal);
}

int whole(float v) { return round_to_int(v); }

}  // namespace

// results_ has to be filled before build_controls() runs, because the boxes are given the
// addresses of its elements.
EffectsWindow::EffectsWindow(Commands& commands)
    : Form(QStringLiteral("reflex"), QStringLiteral("  picture effect and reflex"),
           FrameKind::sizable, QSize(kClientWidth, kClientHeight)),
      commands_(commands),
      results_(make_results()) {
  build_controls();
}

void EffectsWindow::build_controls() {
  for (const ButtonSpec& b : kButtons) {
    auto* button = new QPushButton(QString::fromLatin1(b.caption), this);
    button->setObjectName(QStringLiteral("Command%1").arg(b.number));
    button->setGeometry(b.x, 0, b.width, 33);
    if (b.face) set_button_face(button, b.face);
    button->setToolTip(QString::fromLatin1(b.tip));
    // load() fetches the buttons through command(n), which subtracts 1 in the same way.
    buttons_[std::size_t(b.number - 1)] = button;
  }
  text1_ = new QLineEdit(QStringLiteral("1"), this);
  text1_->setObjectName(QStringLiteral("Text1"));
  text1_->setGeometry(984, 0, 33, 33);
  text1_->setToolTip(QStringLiteral("How many times the texture buttons tile"));

  for (std::size_t i = 0; i < 4; ++i) {
    const BoxSpec& s = kBoxes[i];
    auto* box = new PictureBox(QString::fromLatin1(s.name), &results_[i], this);
    box->move(s.x, s.y);
    box->setToolTip(QString::fromLatin1(s.tip));
    box->refresh();
    boxes_[i] = box;
    // Children of a box are placed in its drawing area, inside the one-pixel border.
    auto* number = new QLabel(QString::fromLatin1(s.caption), box);
    number->setObjectName(QString::fromLatin1(s.label));
    number->setGeometry(8 + 1, 280 + 1, 25, 41);
    set_text_colour(number, 0x0000FF00u);
    QFont f;
    f.setPointSizeF(26.25);
    f.setBold(true);
    set_caption_family(f, QStringLiteral("Impact"), number->text());
    number->setFont(f);
    // Lets the pointer through to whatever lies under the number.
    number->setAttribute(Qt::WA_TransparentForMouseEvents);
  }

  // The move frame is a child of box 0, so its position counts from that box's corner. Its
  // background is not filled, which leaves the picture visible inside it.
  label1_ = new PointerLabel(QStringLiteral("Label1"), boxes_[0]);
  label1_->setText(QStringLiteral("   move"));
  label1_->setFrameStyle(QFrame::Box | QFrame::Plain);
  label1_->setLineWidth(1);
  label1_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  set_text_colour(label1_, 0x000000FFu);
  QFont f;
  f.setPointSizeF(13.5);
  set_caption_family(f, QStringLiteral("MS Sans Serif"), label1_->text());
  label1_->setFont(f);
  label1_->setCursor(Qt::SizeAllCursor);
  label1_->setToolTip(QStringLiteral("move"));

  // Made after label1_ and therefore stacked above it. This matters because the two overlap: the
  // frame starts out ending at 8 + 489 = 497 and 8 + 313 = 321, exactly where the 9 x 9 handle at
  // 488, 312 ends, and the handle must get the pointer there.
  label2_ = new PointerLabel(QStringLiteral("Label2"), boxes_[0]);
  label2_->setText(QStringLiteral(" "));
  QPalette pal = label2_->palette();
  pal.setColor(QPalette::Window, QColor::fromRgb(resolve(0x000000FFu)));
  label2_->setPalette(pal);
  label2_->setAutoFillBackground(true);
  label2_->setCursor(Qt::SizeFDiagCursor);
  label2_->setToolTip(QStringLiteral("resize"));
  place_frame();
}

// Run this once per window: a second call would connect the handlers again, and one click would
// then act twice.
void EffectsWindow::load() {
  move_to(round_to_int(100.0 / 15), commands_.palette_height() / 2);
  set_outer_size(14160 / 15, outer_height());
  // While this window is maximized the area would maximize every window activated.
  if (QMdiSubWindow* sub = sub_window())
    if (QMdiArea* area = sub->mdiArea())
      area->setOption(QMdiArea::DontMaximizeSubWindowOnActivation);

  connect(command(1), &QPushButton::clicked, this, [this] { open_picture(); });
  connect(command(6), &QPushButton::clicked, this, [this] { open_layer_picture(); });
  connect(command(11), &QPushButton::clicked, this, [this] { refresh_frame(); });
  // Button numbers do not follow the result order: 9 is results 0 + 2 and 8 is results 1 + 3. The
  // handlers copy their variant, since this table is gone when load() returns.
  const std::pair<int, SaveVariant> saves[] = {
      {2, SaveVariant::all}, {17, SaveVariant::r0}, {3, SaveVariant::r1},
      {4, SaveVariant::r2},  {5, SaveVariant::r3},  {7, SaveVariant::r01},
      {9, SaveVariant::r02}, {8, SaveVariant::r13}, {10, SaveVariant::r23}};
  for (const auto& [n, variant] : saves)
    connect(command(n), &QPushButton::clicked, this,
            [this, v = variant] { save_variant(v); });
  // Here too the numbers cross over: 15 belongs to result 1 and 14 to result 2.
  const std::pair<int, TextureKind> textures[] = {{12, TextureKind::all},
                                                  {13, TextureKind::r0},
                                                  {15, TextureKind::r1},
                                                  {14, TextureKind::r2},
                                                  {16, TextureKind::r3}};
  for (const auto& [n, kind] : textures)
    connect(command(n), &QPushButton::clicked, this, [this, k = kind] { texture(k); });
  connect(label1_, &PointerLabel::pointer_down, this, &EffectsWindow::frame_down);
  connect(label1_, &PointerLabel::pointer_move, this, &EffectsWindow::frame_move);
  connect(label2_, &PointerLabel::pointer_move, this, &EffectsWindow::handle_move);
  connect(this, &Form::unloaded, this, [this] { commands_.select_tool(Tool::pencil); });
}

bool EffectsWindow::eventFilter(QObject* watched, QEvent* event) {
  // Maximizing a hidden sub-window would show it: the window takes its normal bounds on
  // load and is maximized when it is first shown.
  if (event->type() == QEvent::Show && watched == sub_window() && !maximized_once_) {
    // Set before the call, so that a show event raised by showMaximized() itself does not come
    // through here again.
    maximized_once_ = true;
    sub_window()->showMaximized();
  }
  return Form::eventFilter(watched, event);
}

// The flag is set even without a sub-window, which keeps eventFilter() from maximizing later. A
// hidden sub-window just has its state bits cleared, because showNormal() would bring it up.
void EffectsWindow::set_normal() {
  maximized_once_ = true;
  QMdiSubWindow* sub = sub_window();
  if (!sub) return;
  if (sub->isHidden())
    sub->setWindowState(sub->windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
  else
    sub->showNormal();
}

// Moves both labels to the rounded frame_ and handle_, which keep their fractions so that rounding
// does not build up over a long drag. The starting frame at 8, 8 puts label1_ at 9, 9.
void EffectsWindow::place_frame() {
  // In the drawing area of p1, inside its one-pixel border.
  // The border offset is added to the whole-pixel place in 64 bits, so a frame at the
  // far end of the int range cannot wrap round.
  label1_->setGeometry(pixel_rect(whole(frame_.left) + 1.0, whole(frame_.top) + 1.0,
                                  whole(frame_.width), whole(frame_.height)));
  label2_->setGeometry(pixel_rect(whole(handle_.left) + 1.0, whole(handle_.top) + 1.0,
                                  round_to_int(handle_size_.width()),
                                  round_to_int(handle_size_.height())));
}

void EffectsWindow::show_results() {
  for (PictureBox* b : boxes_) b->refresh();
}

// The mirrors are derived from result 0, so that must be painted before this is called.
void EffectsWindow::reflect() {
  build_reflections(results_);
  show_results();
}

void EffectsWindow::repaint_source() {
  if (!source_.isNull()) {
    // paint_source() does not clear, so without this the picture would also remain where the frame
    // was before. With no source, result 0 keeps its content and the mirrors are still rebuilt.
    results_[0].cls();
    paint_source(results_[0], source_, frame_);
  }
  reflect();
}

// The new picture is painted over result 0 without clearing, so what lies outside the frame stays
// until the next frame change. Once an empty name has dropped the source, dragging the frame no
// longer repaints result 0.
void EffectsWindow::open_picture() {
  open1_.show_open();
  const QString name = open1_.file_name;
  if (name.isEmpty()) {
    // An empty name gives an empty picture; nothing is repainted.
    source_ = QImage();
    return;
  }
  QImage picture = load_picture(name);
  if (picture.isNull()) return;  // a file that is no picture changes nothing
  source_ = std::move(picture);
  paint_source(results_[0], source_, frame_);
  reflect();
}

void EffectsWindow::open_layer_picture() {
  const int k = commands_.tool_state().target_slot();
  // Slot 0 means that there is no target layer to take; the present source is then kept.
  if (k == 0) return;
  source_ = transfer_picture(commands_.stack().slot(k).bitmap.pixels());
  paint_source(results_[0], source_, frame_);
  reflect();
}

// Spreads the frame over the full outer size of a result, 505 x 326, with a 10 x 10 handle at 495,
// 316 that ends in the same corner. Drags leave handle_size_ alone, so the handle keeps this size
// afterwards.
void EffectsWindow::refresh_frame() {
  frame_ = Frame{0, 0, float(kResultWidth), float(kResultHeight)};
  handle_ = Handle{float(kResultWidth - 10), float(kResultHeight - 10)};
  handle_size_ = QSizeF(10, 10);
  place_frame();
  repaint_source();
}

// Stores the point for any button; frame_move() is what insists on button 1.
void EffectsWindow::frame_down(int /*button*/, int x, int y) {
  grab_ = GrabPoint{float(x), float(y)};
}

void EffectsWindow::frame_move(int button, int x, int y) {
  if (button != 1) return;
  // Changes frame_ and handle_ together, so the labels and the picture have to be brought up to
  // date after it, in each move step.
  move_frame(float(x), float(y), grab_.x, grab_.y, frame_, handle_);
  place_frame();
  repaint_source();
}

void EffectsWindow::handle_move(int button, int x, int y) {
  if (button != 1) return;
  // The handle has no press handler: its grab point is fixed.
  resize_frame(float(x), float(y), 1.0f / 3, 1.0f / 3, frame_, handle_);
  place_frame();
  repaint_source();
}

void EffectsWindow::show_preview(const PreviewLayout& layout) {
  compose_preview(commands_.preview_picture(), results_, layout);
  commands_.show_preview();
}

void EffectsWindow::save_variant(SaveVariant v) { show_preview(save_layout(v)); }

void EffectsWindow::texture(TextureKind k) {
  // The number is rounded down: "2.9" gives 2 passes, while "0.5" gives 0 and ends here.
  const std::int64_t count = texture_pass_count(text1_->text());
  if (count <= 0) return;
  Surface& preview = commands_.preview_picture();
  // Shown only when a run takes longer than half a second.
  QProgressDialog progress(QStringLiteral("texture"), QStringLiteral("cancel"), 0, 1, this);
  // For a modal dialog setValue() also handles pending events, which is how a click on cancel gets
  // through while the passes run.
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(500);
  progress.setAutoClose(false);
  progress.setAutoReset(false);
  const bool done = run_texture_passes(
      results_, source_, preview, frame_, k, count, [&](int step, int total) {
        // The total is known only once the run reports it. Up to 8 passes it is the pass count; a
        // long run that works by squaring reports the bits of count - 1, so 1000 passes make 10
        // steps.
        if (progress.maximum() != total) progress.setMaximum(total);
        progress.setValue(step);
        return !progress.wasCanceled();
      });
  // The outcome was taken from the run beforehand, because closing a QProgressDialog counts as
  // cancelling it. A cancelled run has left results_, source_ and the preview untouched, so there
  // is nothing to refresh.
  progress.close();
  if (!done) return;
  // The scratch record of the last transfer, written once.
  source_ = transfer_picture(source_);
  show_results();
  commands_.show_preview();
}

}  // namespace zorvek
