/*
 * Shows one row of controls for each layer slot and turns their use into changes of the document.
 * Settings such as opacity go straight to document_, whose signals come back to show_settings(),
 * which updates the controls without setting off their handlers. Commands that replace a layer's
 * pixels run inside a document step and end with redraw(). Two poll timers bring the rest up to
 * date: tick1() the thumbnails, tick2() the key buttons and opacity tips. Layers are numbered from
 * 1, while the arrays and the combo box count from 0.
 */
#include "layers/layers_panel.h"

#include <QDropEvent>
#include <QFont>
#include <algorithm>

#include "layers/picture_commands.h"
#include "platform/blit.h"
#include "platform/controls.h"
#include "platform/dropped_files.h"
#include "platform/picture_file.h"

namespace zorvek {

LayersPanel::LayersPanel(Commands& commands)
    : Form(QStringLiteral("layers"), QStringLiteral("  layers :"), FrameKind::fixed_tool,
           QSize(kClientWidth, kClientHeight)),
      commands_(commands),
      document_(commands.document()) {
  set_closable(false);
  setAcceptDrops(true);

  layer_c_ = new QComboBox(this);
  layer_c_->setObjectName(QStringLiteral("layer_c"));
  layer_c_->setGeometry(8, 0, 137, 24);
  QFont font = layer_c_->font();
  font.setBold(true);
  font.setPixelSize(13);  // 9.75 points
  layer_c_->setFont(font);
  QPalette pal = layer_c_->palette();
  pal.setColor(QPalette::ButtonText, QColor::fromRgb(resolve(0x00C00000)));
  pal.setColor(QPalette::Text, QColor::fromRgb(resolve(0x00C00000)));
  layer_c_->setPalette(pal);
  QStringList items;
  for (int k = 1; k <= LayerStack::kSlots; ++k) items << QStringLiteral("layuer %1").arg(k);
  // Filled before the signal is connected, so that building the list does not choose a target
  // layer.
  fill_combo(layer_c_, items);
  layer_c_->setToolTip(QStringLiteral("The target layer, which the tools draw into"));
  connect(layer_c_, &QComboBox::currentIndexChanged, this,
          [this](int index) { commands_.set_target_index(index); });
  connect(&commands_.tool_state(), &ToolState::changed, this, [this](ToolField what) {
    if (what != ToolField::target) return;
    // Without the blocker the combo box would send the new index straight back to
    // set_target_index().
    const QSignalBlocker quiet(layer_c_);
    layer_c_->setCurrentIndex(commands_.tool_state().target_index());
  });
  connect(&document_, &Document::settings_changed, this, [this](int k) { show_settings(k); });
  connect(&document_, &Document::restored, this, [this] {
    for (int k = 1; k <= LayerStack::kSlots; ++k) show_settings(k);
  });

  // A row must be built before show_settings() reads its controls.
  for (int k = 1; k <= LayerStack::kSlots; ++k) {
    build_row(k);
    show_settings(k);
  }

  // Made after the rows, since both ticks walk through the controls of all of them.
  timer1_ = new PollTimer(commands_.activity(), 1, [this] { tick1(); }, this);
  timer1_->setObjectName(QStringLiteral("Timer1"));
  timer2_ = new PollTimer(commands_.activity(), 10, [this] { tick2(); }, this);
  timer2_->setObjectName(QStringLiteral("Timer2"));
}

// Rows are 80 pixels apart, so row 3 lies 160 down with its thumbnail at 184. The object names
// stay distinct for up to five rows: Check1 to 5 and 6 to 10, Command6 to 10 (open), 11 to 15
// (clean), 16 to 20 (new) and 21 to 25 (key).
void LayersPanel::build_row(int k) {
  const int dy = 80 * (k - 1);
  Row& row = rows_[std::size_t(k - 1)];

  Surface& thumb = thumbs_[std::size_t(k - 1)];
  // The surface gets its border and size before the picture box is given its address.
  thumb = Surface(QSize(), BorderKind::sunken, kWindowBackground);
  thumb.set_outer_size(kThumbnailSize);
  thumb.cls();
  row.thumbnail = new PictureBox(QStringLiteral("layer%1").arg(k), &thumb, this);
  row.thumbnail->move(8, 24 + dy);
  row.thumbnail->setToolTip(QStringLiteral("layer %1").arg(k));
  row.thumbnail->refresh();
  // Goes through the combo box, whose index change sets the target. A click on the layer already
  // chosen therefore changes nothing.
  connect(row.thumbnail, &PictureBox::clicked, this, [this, k] { layer_c_->setCurrentIndex(k - 1); });

  row.preview = new QCheckBox(QStringLiteral("preview"), this);
  row.preview->setObjectName(QStringLiteral("Check%1").arg(k));
  row.preview->setGeometry(64, 24 + dy, k == 1 ? 81 : 57, 17);
  row.preview->setToolTip(QStringLiteral("Show layer %1 on the canvas").arg(k));
  connect(row.preview, &QCheckBox::toggled, this,
          [this, k](bool on) { document_.set_shown(k, on); });

  row.transparent = new QCheckBox(QStringLiteral("Transparent"), this);
  row.transparent->setObjectName(QStringLiteral("Check%1").arg(k + 5));
  row.transparent->setGeometry(64, 48 + dy, k == 2 ? 89 : 81, 17);
  row.transparent->setToolTip(QStringLiteral(
      "Make the layer's pixels of its key colour see-through, instead of blending by opacity"));
  QPalette pal = row.transparent->palette();
  pal.setColor(QPalette::WindowText, QColor::fromRgb(resolve(0x0000C000)));
  row.transparent->setPalette(pal);
  connect(row.transparent, &QCheckBox::toggled, this,
          [this, k](bool on) { document_.set_transparent(k, on); });

  row.key = new ColourButton(QStringLiteral("Command%1").arg(20 + k), QString(),
                             document_.slot(k).key, this);
  row.key->setGeometry(120, 64 + dy, 17, 17);
  row.key->setToolTip(QStringLiteral("Key colour: the colour \"Transparent\" makes see-through; "
                                     "click to choose it"));
  row.key->hide();  // shown while "Transparent" is on
  connect(row.key, &QPushButton::clicked, this, [this, k] { pick_key_colour(k); });

  row.opacity = new QSlider(Qt::Horizontal, this);
  row.opacity->setObjectName(QStringLiteral("Slider%1").arg(k));
  // The last row's slider sits at 408 rather than the 400 the spacing would give.
  row.opacity->setGeometry(0, k == 5 ? 408 : 80 + dy, 145, 25);
  row.opacity->setRange(0, 255);
  row.opacity->setPageStep(50);
  row.opacity->setSingleStep(1);
  // Set before valueChanged is connected, because set_opacity() would otherwise run while the
  // panel is being built.
  row.opacity->setValue(255);
  row.opacity->setToolTip(QStringLiteral("255"));
  // Moving the opacity always switches the layer from colour-key to opacity mode.
  connect(row.opacity, &QSlider::valueChanged, this,
          [this, k](int value) { document_.set_opacity(k, value); });
  // A drag of the slider from press to release is one step, not one per value.
  connect(row.opacity, &QSlider::sliderPressed, this,
          [this] { commands_.begin_gesture(QStringLiteral("opacity")); });
  // Changes by key or wheel come without a press or release, so they are not gathered into a
  // gesture.
  connect(row.opacity, &QSlider::sliderReleased, this, [this] { commands_.end_gesture(); });

  row.open = new QPushButton(QStringLiteral("open"), this);
  row.open->setObjectName(QStringLiteral("Command%1").arg(5 + k));
  row.open->setGeometry(8, 64 + dy, 41, 17);
  row.open->setToolTip(QStringLiteral("Open a picture into layer %1, stretched over it").arg(k));
  connect(row.open, &QPushButton::clicked, this, [this, k] { open_picture(k); });

  row.clean = new ColourButton(QStringLiteral("Command%1").arg(10 + k), QStringLiteral("clean"),
                               0x008080FF, this);
  row.clean->setGeometry(48, 64 + dy, 41, 17);
  row.clean->setToolTip(QStringLiteral(
      "Restore the picture last opened into this layer (blank when there is none)"));
  connect(row.clean, &QPushButton::clicked, this, [this, k] { clean_layer(k); });

  row.blank = new ColourButton(QStringLiteral("Command%1").arg(15 + k), QStringLiteral("new"),
                               kCaptionText, this);
  row.blank->setGeometry(88, 64 + dy, 33, 17);
  row.blank->setToolTip(QStringLiteral("Blank this layer"));
  connect(row.blank, &QPushButton::clicked, this, [this, k] { new_layer(k); });
}

void LayersPanel::load() {
  commands_.place_right_column();
  // Index 0 is layer 1, the same layer that the next line shows on the canvas.
  commands_.set_target_index(0);
  document_.set_shown(1, true);
  const QSize canvas_outer = commands_.stack().canvas.outer_size();
  for (auto& slot : commands_.stack().layer_slots) slot.bitmap.set_outer_size(canvas_outer);
}

// Copies the document's settings into the row with signals blocked. This is more than saving work:
// an opacity set with signals on would call set_opacity(), which switches the layer out of
// colour-key mode, so restoring a transparent layer would change it.
void LayersPanel::show_settings(int k) {
  const LayerSlot& slot = document_.slot(k);
  const auto show_check = [](QCheckBox* c, bool on) {
    if (c->isChecked() == on) return;
    const QSignalBlocker quiet(c);
    c->setChecked(on);
  };
  show_check(preview(k), slot.preview != 0);
  show_check(transparent(k), slot.transparent != 0);
  key_button(k)->set_face_colour(slot.key);
  if (opacity(k)->value() != slot.opacity) {
    const QSignalBlocker quiet(opacity(k));
    opacity(k)->setValue(slot.opacity);
  }
}

void LayersPanel::redraw() { commands_.compose(); }

void LayersPanel::pick_key_colour(int k) {
  // A cancel leaves the colour chosen for another layer in the dialog; black (0) also
  // means no choice.
  if (!color_d_.show_color() || color_d_.color == 0) return;
  document_.set_key(k, color_d_.color);
}

// Stretches the whole source over the whole layer. Callers make sure first, through hold_layer(),
// that the layer has an image to draw into, and that there is a source.
void LayersPanel::draw_source(int k) {
  LayerSlot& slot = commands_.stack().slot(k);
  const QImage& source = slot.source;
  slot.bitmap.paint_picture(source, 0, 0, slot.bitmap.scale_width(), slot.bitmap.scale_height(),
                            0, 0, source.width(), source.height());
}

void LayersPanel::open_picture(int k) {
  const QString name = ask_open_name(open_layer_);
  if (!name.isEmpty()) open_picture_file(k, name);
}

// Whatever can fail comes before the source is replaced, so a false result leaves the layer's
// picture and its source as they were.
bool LayersPanel::open_picture_file(int k, const QString& path) {
  QImage picture = load_picture(path);
  if (picture.isNull()) return false;  // a file that is no picture changes nothing
  // Drawn over what the layer holds: a layer never drawn on needs its image first.
  if (!commands_.hold_layer(k)) return false;
  if (!document_.begin_replacing_step(QStringLiteral("open layer"), layer_bytes(k))) return false;
  commands_.stack().slot(k).source = std::move(picture);
  // Not cleared first: where the picture is transparent the layer keeps what it shows.
  draw_source(k);
  // Placed inside the step so that it belongs to the same change as the picture; it also puts the
  // layer in opacity mode.
  document_.set_opacity(k, 255);
  document_.end_step();
  redraw();
  return true;
}

// Gives the row number for a point, or 0 above the first row; x plays no part. For example y = 103
// gives 79 / 80 + 1 = 1 and y = 104 gives 80 / 80 + 1 = 2.
int LayersPanel::row_at(QPoint p) {
  // Row k reaches from its thumbnail's top to the next row's; the last to the bottom.
  constexpr int kFirstRowTop = 24, kRowHeight = 80;
  if (p.y() < kFirstRowTop) return 0;
  return std::min(LayerStack::kSlots, (p.y() - kFirstRowTop) / kRowHeight + 1);
}

int LayersPanel::drop_row(QDropEvent& event) const {
  const std::optional<DroppedFile> file = dropped_file(event.mimeData());
  const int k = row_at(event.position().toPoint());
  // take_as_copy() stands last so that the drop is accepted only when the file and the row have
  // passed. Layered files are turned away here.
  if (!file || file->layered || k == 0 || !take_as_copy(event)) {
    event.ignore();
    return 0;
  }
  return k;
}

void LayersPanel::dragEnterEvent(QDragEnterEvent* event) { drop_row(*event); }

// Asked again on each move, because the pointer may have gone above the first row or come back.
// The row itself is not needed: drop_row() has already answered the event.
void LayersPanel::dragMoveEvent(QDragMoveEvent* event) { drop_row(*event); }

void LayersPanel::dropEvent(QDropEvent* event) {
  // A row other than 0 also means that the event carries a file, so its path can be read below
  // without a check. The path is copied because the event's data may be gone when the queued call
  // runs.
  const int k = drop_row(*event);
  if (k == 0) return;
  // After the drop has been answered: the read may show its progress, and the step may
  // ask about memory, neither of which the program that dragged the file should wait on.
  const QString path = dropped_file(event->mimeData())->path;
  // A drag of the pointer whose release never came does not take the open into its step.
  QMetaObject::invokeMethod(
      this,
      [this, k, path] {
        commands_.end_gesture();
        open_picture_file(k, path);
      },
      Qt::QueuedConnection);
}

std::int64_t LayersPanel::layer_bytes(int k) const {
  // What the step keeps of the layer: nothing of a plain one.
  const Surface& bitmap = commands_.stack().slot(k).bitmap;
  return bitmap.plain() ? 0 : History::image_bytes(bitmap.area());
}

// Blanks the layer and, if it has a source, draws that again over the blank. Unlike opening a
// picture, this leaves the opacity alone.
void LayersPanel::clean_layer(int k) {
  LayerSlot& slot = commands_.stack().slot(k);
  const bool picture = !slot.source.isNull();
  // The picture is drawn into an image: a layer never drawn on takes one first.
  if (picture && slot.bitmap.plain() && !commands_.hold_layer(k)) return;
  if (!document_.begin_replacing_step(QStringLiteral("clean layer"), layer_bytes(k))) return;
  // Needed even when a picture follows, since draw_source() does not clear and the old pixels
  // would show through its transparent parts.
  slot.bitmap.cls_replacing();
  if (picture) {
    // Blanked, the layer holds no image; without one for the picture it stays as it was.
    if (!commands_.hold_layer(k)) {
      // The blanking has already happened by now, so the step is cancelled rather than ended, and
      // the canvas is composed again from the layer as it then stands.
      document_.cancel_step();
      redraw();
      return;
    }
    draw_source(k);
  }
  document_.end_step();
  redraw();
}

// The source picture stays, so a later "clean" brings it back.
void LayersPanel::new_layer(int k) {
  // No hold_layer() here: nothing is drawn after the blanking, so the layer needs no image.
  if (!document_.begin_replacing_step(QStringLiteral("new layer"), layer_bytes(k))) return;
  commands_.stack().slot(k).bitmap.cls_replacing();
  document_.end_step();
  redraw();
}

void LayersPanel::tick1() {
  for (int k = 1; k <= LayerStack::kSlots; ++k) {
    const std::size_t i = std::size_t(k - 1);
    const Surface& bitmap = commands_.stack().slot(k).bitmap;
    // A thumbnail is redrawn only when its layer's generation or size differs from the one last
    // seen, which keeps an idle tick cheap.
    if (bitmap.generation() == thumb_source_generation_[i] &&
        bitmap.area() == thumb_source_size_[i])
      continue;
    thumb_source_generation_[i] = bitmap.generation();
    thumb_source_size_[i] = bitmap.area();
    Surface& thumb = thumbs_[i];
    // Scales the whole layer into the thumbnail at the fixed value 255, so the layer's own opacity
    // setting does not fade it.
    alpha_blend(thumb, QRect(0, 0, thumb.scale_width(), thumb.scale_height()), bitmap,
                QRect(0, 0, bitmap.scale_width(), bitmap.scale_height()), blend_word(255));
    rows_[i].thumbnail->refresh();
  }
}

void LayersPanel::tick2() {
  for (int k = 1; k <= LayerStack::kSlots; ++k) {
    // Reads the check box itself, so the key button also follows changes that show_settings() made
    // with signals blocked. The opacity tip below is kept right in the same way.
    set_shown(key_button(k), transparent(k)->isChecked());
    const QString tip = QString::number(opacity(k)->value());
    if (opacity(k)->toolTip() != tip) opacity(k)->setToolTip(tip);
  }
}

}  // namespace zorvek
