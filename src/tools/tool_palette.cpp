/*
 * Builds the strip of tool buttons, pen fields and colour controls and keeps it in step with the
 * shared tool state. The constructor lays out the frames; load() later fills the lists, shows the
 * stored pen and only then connects the edit handlers. An edit goes from the controls into the
 * tool state, whose changed signal comes back to show_tool_state(), where comparisons and blocked
 * signals stop the loop. The canvas, its layers, the history and the side windows are reached
 * through Commands. A timer runs tick(), which polls the chosen tool and adjusts fields, windows
 * and overlays to it.
 */
#include "tools/tool_palette.h"

#include <QIcon>

#include "layers/picture_commands.h"
#include "platform/controls.h"
#include "platform/picture_file.h"
#include "tools/tool_table.h"

// The icons live in the window library; a static library's resources need an explicit
// initialisation, which must be called from the global namespace.
static void init_icon_resources() { Q_INIT_RESOURCE(icons); }

namespace zorvek {

namespace {

// One pixel more than the 32-pixel step between neighbouring buttons (8, 40, 72), so adjacent
// buttons overlap by a pixel instead of leaving a gap.
constexpr int kButtonSize = 33;
constexpr int kComboHeight = 21;
constexpr int kLabelHeight = 17;

QLabel* make_label(const QString& name, const QString& text, QWidget* parent, int x, int y,
                   int width) {
  return place_control<QLabel>(parent, name, QRect(x, y, width, kLabelHeight), text);
}

QComboBox* make_combo(const QString& name, bool editable, QWidget* parent, int x, int y,
                      int width) {
  auto* c = place_control<QComboBox>(parent, name, QRect(x, y, width, kComboHeight));
  c->setEditable(editable);
  // By default Qt adds typed text to the list when Enter is pressed; NoInsert keeps the list as
  // load() filled it, while the typed value still counts as the current text.
  if (editable) c->setInsertPolicy(QComboBox::NoInsert);
  return c;
}

// The control name also selects the icon, so "open" loads :/icons/open.xpm; renaming a button
// means renaming its resource. The x is relative to the parent frame.
QToolButton* make_picture_button(const QString& name, QWidget* parent, int x, int width) {
  auto* b = place_control<QToolButton>(parent, name, QRect(x, 16, width, kButtonSize));
  b->setIcon(QIcon(QStringLiteral(":/icons/%1.xpm").arg(name)));
  b->setIconSize(QSize(24, 24));
  b->setToolButtonStyle(Qt::ToolButtonIconOnly);
  return b;
}

QGroupBox* make_frame(const QString& name, const QString& title, QWidget* parent, int x,
                      int y, int width, int height) {
  return place_control<QGroupBox>(parent, name, QRect(x, y, width, height), title);
}

// What each mix mode does to a pixel, pen colour over the picture's colour, bit by bit.
QString mode_name(int mode) {
  // Ordered by mode number, with mode 1 at index 0. As an example of the bitwise rule, a pen byte
  // 0xF0 over a picture byte 0x3C gives 0x30 in mode 9 (AND) and 0xCC in mode 7 (XOR).
  static const char* const kNames[16] = {
      "black",
      "inverse of pen OR picture",
      "picture AND inverse pen",
      "inverse pen colour",
      "pen AND inverse picture",
      "invert the picture",
      "pen XOR picture",
      "inverse of pen AND picture",
      "pen AND picture",
      "inverse of pen XOR picture",
      "no change",
      "picture OR inverse pen",
      "pen colour (plain drawing)",
      "pen OR inverse picture",
      "pen OR picture",
      "white",
  };
  // Modes run from 1 to 16, and other numbers give a null string instead of reading outside the
  // table. Mode 13 reads index 12 and returns "13: pen colour (plain drawing)".
  if (mode < 1 || mode > 16) return QString();
  return QStringLiteral("%1: %2").arg(mode).arg(QLatin1String(kNames[mode - 1]));
}

}  // namespace

// The palette keeps references to the commands and to their tool state, so both must outlive it.
// The colour samples take their first colours from that state while the frames are built.
ToolPalette::ToolPalette(Commands& commands)
    : Form(QStringLiteral("tools"), QStringLiteral("  tools"), FrameKind::none,
           QSize(kClientWidth, kClientHeight)),
      commands_(commands),
      state_(commands.tool_state()) {
  set_closable(false);
  // Has to precede build_tools_frame(), whose buttons look up their icons by resource path as they
  // are made.
  init_icon_resources();
  build_tools_frame();
  build_brush_frame();
  build_properties_frame();
  build_color_frame();

  // Created after the frames because tick() uses the buttons, labels and fields they hold.
  timer1_ = new PollTimer(commands_.activity(), 10, [this] { tick(); }, this);
  timer1_->setObjectName(QStringLiteral("Timer1"));
}

void ToolPalette::build_tools_frame() {
  tools_frame_ = make_frame(QStringLiteral("tools_frame"), QStringLiteral("Tools :"), this, 8,
                            0, 593, 57);
  open_ = make_picture_button(QStringLiteral("open"), tools_frame_, 8, kButtonSize);
  save_ = make_picture_button(QStringLiteral("save"), tools_frame_, 40, kButtonSize);
  connect(open_, &QToolButton::clicked, this, [this] { open_background(); });
  connect(save_, &QToolButton::clicked, this, [this] { save_canvas(); });
  clean_ = make_picture_button(QStringLiteral("clean"), tools_frame_, 72, kButtonSize);
  connect(clean_, &QToolButton::clicked, this, [this] { commands_.start_new_picture(); });
  open_->setToolTip(QStringLiteral("Open a picture as the background (Ctrl+O)"));
  save_->setToolTip(QStringLiteral("Export the canvas as one flat picture (Ctrl+E); "
                                   "File > Save layers as… keeps the layers"));
  clean_->setToolTip(QStringLiteral("New picture: clear the canvas and every layer and "
                                    "choose a size (Ctrl+N)"));

  tool_group_ = new QButtonGroup(this);
  tool_group_->setObjectName(QStringLiteral("tool_group"));
  // Checking one button unchecks the previous one, and the group will not let its checked button
  // be unchecked directly; toggle_move_tool() has to go through uncheck_in_group() for that.
  tool_group_->setExclusive(true);
  for (const ToolEntry& e : tool_table()) {
    QToolButton* b = make_picture_button(e.name, tools_frame_, e.x, e.width);
    b->setCheckable(true);
    b->setToolTip(e.tip);
    // The Tool value serves as both the group id and the index into tools_, so tool(t) finds its
    // button without a search.
    tool_group_->addButton(b, int(e.tool));
    tools_[std::size_t(e.tool)] = b;
  }
  // The loop gave this button an icon like the others; it shows a caption instead, so the icon is
  // dropped and the style switched to text.
  QToolButton* copy = tool(Tool::copy);
  copy->setIcon(QIcon());
  copy->setText(QStringLiteral("copy"));
  copy->setToolButtonStyle(Qt::ToolButtonTextOnly);
  tool(Tool::pencil)->setChecked(true);
}

void ToolPalette::build_brush_frame() {
  brush_frame_ = make_frame(QStringLiteral("brush_frame"), QStringLiteral("brush :"), this,
                            608, 0, 153, 57);
  // The index follows the number in the label's name, not the order of creation: Label2 sits at
  // index 1, and label(2) finds it there.
  labels_[1] = make_label(QStringLiteral("Label2"), QStringLiteral("Mode :"), brush_frame_, 8,
                          16, 65);
  mode_ = make_combo(QStringLiteral("mode"), false, brush_frame_, 8, 32, 73);
  // The list is still empty here, so its current index is -1 and the tip holds only the general
  // sentence; the mode's name is added once one is selected.
  show_mode_tip();
  labels_[0] = make_label(QStringLiteral("Label1"), QStringLiteral("Brush Size :"),
                          brush_frame_, 88, 16, 64);
  size_ = make_combo(QStringLiteral("size"), true, brush_frame_, 80, 32, 65);
  size_->setToolTip(QStringLiteral("Pen size: lines are this many pixels wide, plus one"));
}

// Fields of different tools share the same places: radius, width and dot size all sit at x 208.
// tick() shows one tool's set at a time, so a new field must join one of those sets or get a place
// of its own.
void ToolPalette::build_properties_frame() {
  QGroupBox* f = make_frame(QStringLiteral("properties_frame"), QStringLiteral("properties :"),
                            this, 8, 56, 1001, 33);
  properties_frame_ = f;
  labels_[2] = make_label(QStringLiteral("Label3"), QStringLiteral("Radius :"), f, 168, 8, 40);
  radius_ = make_combo(QStringLiteral("radius"), true, f, 208, 8, 57);
  radius_->setToolTip(QStringLiteral("Circle radius, in pixels of the layer"));
  labels_[3] = make_label(QStringLiteral("Label4"), QStringLiteral("Width :"), f, 168, 8, 40);
  width_c_ = make_combo(QStringLiteral("width_c"), true, f, 208, 8, 57);
  width_c_->setToolTip(QStringLiteral("Half the width of the box or ellipse, in pixels of the "
                                      "layer"));
  labels_[4] = make_label(QStringLiteral("Label5"), QStringLiteral("Height :"), f, 272, 8, 40);
  height_c_ = make_combo(QStringLiteral("height_c"), true, f, 312, 8, 57);
  height_c_->setToolTip(QStringLiteral("Half the height of the box or ellipse, in pixels of the "
                                       "layer"));
  fill_ = new QCheckBox(QStringLiteral("Fill mode"), f);
  fill_->setObjectName(QStringLiteral("Fill"));
  fill_->setGeometry(376, 8, 73, kLabelHeight);
  fill_->setToolTip(QStringLiteral("Fill boxes and ellipses with the fore colour"));
  labels_[5] = make_label(QStringLiteral("Label6"), QStringLiteral("size :"), f, 176, 8, 32);
  size_s_ = make_combo(QStringLiteral("size_s"), false, f, 208, 8, 57);
  size_s_->setToolTip(QStringLiteral("Size of the spray's dots"));
  labels_[6] = make_label(QStringLiteral("Label7"), QStringLiteral("click to select color :"),
                          f, 160, 8, 104);
  getcolor_ = new ColourSample(QStringLiteral("getcolor"), state_.picked(), f);
  getcolor_->setGeometry(264, 8, 49, 17);
  getcolor_->setToolTip(QStringLiteral("The colour picked last"));
}

void ToolPalette::build_color_frame() {
  color_ = make_frame(QStringLiteral("color"), QStringLiteral("color :"), this, 768, 0, 241, 57);
  auto button = [this](const QString& name, const QString& caption, int x, int width) {
    auto* b = new QPushButton(caption, color_);
    b->setObjectName(name);
    b->setGeometry(x, 16, width, 25);
    return b;
  };
  command1_ = button(QStringLiteral("Command1"), QStringLiteral("Fore color >"), 8, 73);
  color_for_ = new ColourSample(QStringLiteral("color_for"), state_.fore(), color_);
  color_for_->setGeometry(80, 16, 25, 25);
  command2_ = button(QStringLiteral("Command2"), QStringLiteral("Back color >"), 112, 73);
  color_back_ = new ColourSample(QStringLiteral("color_back"), state_.back(), color_);
  color_back_->setGeometry(184, 16, 25, 25);
  command3_ = button(QStringLiteral("Command3"), QStringLiteral("@"), 208, 25);
  command1_->setToolTip(QStringLiteral("Choose the fore colour, which the tools paint with"));
  color_for_->setToolTip(QStringLiteral("Fore colour"));
  command2_->setToolTip(QStringLiteral("Choose the back colour, the shadow and depth of text"));
  color_back_->setToolTip(QStringLiteral("Back colour"));
  command3_->setToolTip(QStringLiteral("Swap the fore and back colours"));
  // The user's clicks only.
  connect(command1_, &QPushButton::clicked, this, [this] { pick_fore_colour(); });
  connect(command2_, &QPushButton::clicked, this, [this] { pick_back_colour(); });
  connect(command3_, &QPushButton::clicked, this, [this] { swap_colours(); });
}

// Shared by both colour buttons. An empty result tells the caller to leave its colour as it is.
std::optional<Colour> ToolPalette::colour_from_dialog() {
  // After a cancel the dialog still holds the colour chosen for the other button; black
  // (0) counts as no choice as well.
  if (!color_dialog_.show_color() || color_dialog_.color == 0) return std::nullopt;
  return color_dialog_.color;
}

void ToolPalette::pick_fore_colour() {
  if (const std::optional<Colour> c = colour_from_dialog()) commands_.set_fore_colour(*c);
}

void ToolPalette::pick_back_colour() {
  if (const std::optional<Colour> c = colour_from_dialog()) commands_.set_back_colour(*c);
}

void ToolPalette::open_background() {
  const QString name = ask_open_name(commands_.picture_dialog());
  if (!name.isEmpty()) open_background_file(name);
}

bool ToolPalette::open_background_file(const QString& name) {
  QImage picture = load_picture(name);
  // Checked before the history step is opened and before the background is replaced, so a failed
  // load returns with both untouched.
  if (picture.isNull()) return false;  // a file that is no picture changes nothing
  Document& document = commands_.document();
  StepScope step(document, QStringLiteral("open background"));
  LayerStack& stack = commands_.stack();
  // The local picture is given up here, so the code below reads its size from stack.background.
  stack.background = std::move(picture);
  // Drawn over what the canvas shows, from (1, 1), scaled by the canvas's outer size over
  // the holder's (picture + 2), as every compose draws it; no compose here.
  const QSize outer = stack.canvas.outer_size();
  // For a picture 98 pixels wide and a canvas 400 wide on the outside, a source span of 100 is
  // stretched over 400, so each picture pixel becomes 4 wide.
  stack.canvas.paint_picture(stack.background, 1, 1, outer.width(), outer.height(), 0, 0,
                             stack.background.width() + 2, stack.background.height() + 2);
  commands_.refresh_canvas();
  // Layer 1 lets the background show through.
  document.set_opacity(1, 170);
  commands_.remember_file(name, RecentKind::background);
  return true;
}

bool ToolPalette::save_canvas() {
  // The canvas as it is when the file is written, after the dialog.
  if (!save_with_dialog(commands_.picture_dialog(), commands_.stack().canvas.image()))
    return false;
  // Reached only after a successful write: a cancelled or failed save neither moves the history's
  // saved mark nor enters the recent files. The name is read after the dialog has run, because
  // that is where it was chosen.
  commands_.document().history().mark_saved();
  commands_.remember_file(commands_.picture_dialog().file_name, RecentKind::background);
  return true;
}

void ToolPalette::swap_colours() {
  // Through the picked colour sample, which then shows the new fore colour.
  state_.set_picked(state_.back());
  // The old back colour is already kept in the picked colour, so it can be overwritten. With fore
  // red and back blue, picked becomes blue, back red, and fore then takes blue from picked.
  commands_.set_back_colour(state_.fore());
  commands_.set_fore_colour(state_.picked());
}

void ToolPalette::load() {
  fill_combo(size_, number_items(1, 500));
  fill_combo(radius_, number_items(1, 500));
  fill_combo(mode_, number_items(1, 16));
  // Row i stands for mode i + 1, because the list starts at 1.
  for (int i = 0; i < mode_->count(); ++i) mode_->setItemData(i, mode_name(i + 1), Qt::ToolTipRole);
  fill_combo(width_c_, number_items(1, 500));
  fill_combo(height_c_, number_items(1, 500));
  fill_combo(size_s_, number_items(1, 10));

  // Runs before the edit handlers are connected, so neither filling the lists nor showing the
  // stored pen writes half-set controls back into the tool state.
  show_tool_state(ToolField::pen);
  for (const ToolEntry& e : tool_table()) {
    if (!e.ends_frame_edit) continue;
    connect(tool(e.tool), &QAbstractButton::toggled, this, [this](bool on) {
      // Programmatic: the canvas window toggles the move tool on the user's click only.
      if (on) commands_.set_frame_edit_mode(false);
    });
  }
  // The signal comes for the button going off as well as for the one going on, so the handler
  // reads the buttons themselves. That also covers the case where no tool is left.
  connect(tool_group_, &QButtonGroup::idToggled, this, [this] { state_.set_tool(selected_tool()); });
  // Uses clicked, not toggled: clicking the button while it is already selected asks for the
  // window again, for instance after the user closed it. tick() only hides this window.
  connect(tool(Tool::effects), &QAbstractButton::clicked, this, [this] {
    if (selected(Tool::effects))
      commands_.show_window(SideWindow::effects);
    else
      commands_.hide_window(SideWindow::effects);
  });
  // currentTextChanged reports both a choice from the list and each change typed into an editable
  // field.
  for (QComboBox* c : {mode_, size_, radius_, width_c_, height_c_, size_s_})
    connect(c, &QComboBox::currentTextChanged, this, [this] { pen_fields_edited(); });
  connect(fill_, &QCheckBox::toggled, this, [this] { pen_fields_edited(); });
  connect(&state_, &ToolState::changed, this, [this](ToolField what) { show_tool_state(what); });
}

// Sends all the fields together, whichever one changed, so the controls must agree with each other
// whenever this runs. Texts are passed on as they stand, with no range check here.
void ToolPalette::pen_fields_edited() {
  PenFields p;
  p.mode = mode_->currentText();
  p.size = size_->currentText();
  p.radius = radius_->currentText();
  p.width = width_c_->currentText();
  p.height = height_c_->currentText();
  p.spray_size = size_s_->currentText();
  p.fill = fill_->isChecked();
  state_.set_pen(p);
}

void ToolPalette::show_tool_state(ToolField what) {
  if (what == ToolField::colours) {
    color_for_->set_colour(state_.fore());
    color_back_->set_colour(state_.back());
    getcolor_->set_colour(state_.picked());
  } else if (what == ToolField::pen) {
    const PenFields& p = state_.pen();
    const auto show_text = [](QComboBox* c, const QString& text) {
      // Ends the round trip after an edit: the state then holds the text already shown. It also
      // leaves the cursor alone while the user is typing.
      if (c->currentText() == text) return;
      // Without the block, the first field set would run pen_fields_edited(), which reads every
      // field and would store new values mixed with old ones not yet replaced.
      const QSignalBlocker quiet(c);
      // A text outside the list, such as "750" for a size, goes into an editable field as it is.
      // On a list that cannot be edited, setCurrentText changes nothing unless an item matches.
      const int i = c->findText(text);
      if (i >= 0)
        c->setCurrentIndex(i);
      else
        c->setCurrentText(text);
    };
    show_text(mode_, p.mode);
    // Called even when the text was already right, because a choice made in the list has changed
    // the text before this runs but not the tip.
    show_mode_tip();
    show_text(size_, p.size);
    show_text(radius_, p.radius);
    show_text(width_c_, p.width);
    show_text(height_c_, p.height);
    show_text(size_s_, p.spray_size);
    if (fill_->isChecked() != p.fill) {
      const QSignalBlocker quiet(fill_);
      fill_->setChecked(p.fill);
    }
  }
}

void ToolPalette::show_mode_tip() {
  QString tip = QStringLiteral("Mix mode: how the pen's colour combines with the picture");
  if (mode_->currentIndex() >= 0)
    tip += QStringLiteral("\nNow ") + mode_name(mode_->currentIndex() + 1);
  mode_->setToolTip(tip);
}

QToolButton* ToolPalette::tool(const QString& name) const {
  const std::optional<Tool> t = tool_from_name(name);
  return t ? tool(*t) : nullptr;
}

std::optional<Tool> ToolPalette::selected_tool() const {
  for (int i = 0; i < kToolCount; ++i)
    if (tools_[std::size_t(i)]->isChecked()) return Tool(i);
  return std::nullopt;
}

void ToolPalette::toggle_move_tool() {
  QToolButton* move = tool(Tool::move);
  // A plain setChecked(false) would be ignored, since an exclusive group keeps its checked button
  // checked.
  if (move->isChecked())
    uncheck_in_group(move);
  else
    move->setChecked(true);
}

// Runs over and over, so it compares before changing or repeats calls that set a fixed state;
// anything that should happen once per selection needs a flag like those below.
void ToolPalette::tick() {
  const std::optional<Tool> t = state_.tool();
  // With no tool selected the fields count as none, so the per-tool fields are all hidden.
  const ToolFields fields = t ? tool_entry(*t).fields : ToolFields::none;
  const bool radius = fields == ToolFields::radius;
  set_shown(label(3), radius);
  set_shown(radius_, radius);

  const bool half_sizes = fields == ToolFields::half_sizes;
  for (QWidget* w : {static_cast<QWidget*>(fill_), static_cast<QWidget*>(label(4)),
                     static_cast<QWidget*>(label(5)), static_cast<QWidget*>(width_c_),
                     static_cast<QWidget*>(height_c_)})
    set_shown(w, half_sizes);

  const bool spray = fields == ToolFields::spray;
  set_shown(label(6), spray);
  set_shown(size_s_, spray);
  // Equal values mean the size list is in the wrong state: enabled with the spray, or disabled
  // without it. Otherwise it is not touched.
  if (size_->isEnabled() == spray) size_->setEnabled(!spray);

  const bool pick = fields == ToolFields::pick;
  set_shown(label(7), pick);
  set_shown(getcolor_, pick);

  // The text settings window opens once per selection of the text tool, not every tick;
  // likewise the custom brush window. Hiding a window loads it (hidden) when it is not
  // loaded, so the side windows exist from the first tick on and again after the user
  // closes them.
  if (!selected(Tool::text)) {
    commands_.show_text_box(false);
    // Rearms the opening for the next selection. While the tool stays selected the flag remains
    // on, so a window the user closes is not forced open again.
    text_window_opened_ = false;
    commands_.hide_window(SideWindow::text_settings);
  } else if (!text_window_opened_) {
    commands_.show_text_box(true);
    commands_.show_window(SideWindow::text_settings);
    text_window_opened_ = true;
  }

  const bool custom_brush = selected(Tool::brush);
  if (!custom_brush) {
    commands_.hide_window(SideWindow::brush);
    brush_window_opened_ = false;
  } else if (!brush_window_opened_) {
    commands_.show_window(SideWindow::brush);
    brush_window_opened_ = true;
  }
  commands_.show_brush_outline(custom_brush);

  if (!selected(Tool::effects)) commands_.hide_window(SideWindow::effects);

  // Follows the move button on each tick, in both directions. The toggled handlers from load()
  // switch the mode off at once for the tools that end it, without waiting for a tick.
  commands_.set_frame_edit_mode(selected(Tool::move));

  commands_.show_copy_frame(selected(Tool::copy));
}

}  // namespace zorvek
