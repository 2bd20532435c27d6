/*
 * Builds the program's windows, menus and commands around one picture, and passes requests from
 * one window to another. Each child form sits in a slot holding a function that makes it; code
 * that must not create a form asks with peek(), the rest uses get(). Picture changes reach
 * compose() through document signals or direct calls, and from there go to the canvas, the timers
 * and the recovery record. Drawing is grouped into undo steps by begin_gesture() and
 * end_gesture(), and undo, redo and a dropped file end an open gesture first. The constructor
 * wires everything, and start() then shows the windows and sets recovery going.
 */
#include "shell/workspace.h"

#include <QAction>
#include <QMdiArea>
#include <QMenu>
#include <QScreen>

#include "effects/effects_window.h"
#include "layers/layers_panel.h"
#include "layers/preview_window.h"
#include "model/picture_size.h"
#include "shell/canvas_window.h"
#include "shell/help.h"
#include "shell/main_window.h"
#include "shell/new_picture_dialog.h"
#include "shell/recovery_keeper.h"
#include "text/text_commit.h"
#include "text/text_settings.h"
#include "tools/colour_palette.h"
#include "tools/set_brush.h"
#include "tools/tool_palette.h"

namespace zorvek {

namespace {

// Hands the same pointer back with its own type, so a slot's function can set the flag and return
// the new form in one expression, before the slot has the form.
template <class T>
T* kept_in_view(T* form) {
  form->set_kept_in_view(true);
  return form;
}

}  // namespace

// The main window is made first because every slot needs its MDI area. The slots store functions
// that capture this, so the forms are made later, on first use, and can call back into a finished
// workspace.
Workspace::Workspace() : main_(std::make_unique<MainWindow>()) {
  QMdiArea* area = main_->area();
  tools_ = std::make_unique<FormSlot<ToolPalette>>(area, [this] { return new ToolPalette(*this); });
  canvas_ =
      std::make_unique<FormSlot<CanvasWindow>>(area, [this] { return new CanvasWindow(*this); });
  layers_ =
      std::make_unique<FormSlot<LayersPanel>>(area, [this] { return new LayersPanel(*this); });
  colours_ =
      std::make_unique<FormSlot<ColourPalette>>(area, [this] { return new ColourPalette(*this); });
  // The side windows open in view, wherever their load put them and whatever the size
  // of the screen.
  new_picture_ = std::make_unique<FormSlot<NewPictureDialog>>(
      area, [this] { return kept_in_view(new NewPictureDialog(*this)); });
  set_brush_ = std::make_unique<FormSlot<BrushWindow>>(
      area, [this] { return kept_in_view(new BrushWindow(*this)); });
  text_settings_ = std::make_unique<FormSlot<TextWindow>>(
      area, [this] { return kept_in_view(new TextWindow(*this)); });
  preview_ = std::make_unique<FormSlot<PreviewWindow>>(
      area, [this] { return kept_in_view(new PreviewWindow(*this)); });
  effects_ = std::make_unique<FormSlot<EffectsWindow>>(
      area, [this] { return kept_in_view(new EffectsWindow(*this)); });
  // The timers mirror the tool state onto pens and overlays: every change keeps them awake.
  connect(&tool_state_, &ToolState::changed, this, [this] { activity_.wake(); });
  // Every change of a layer setting, and a picture put back whole, shows on the canvas.
  connect(&document_, &Document::settings_changed, this, [this] { compose(); });
  connect(&document_, &Document::restored, this, [this] { compose(); });
  // Runs after the slots exist and also creates recent_files_ and the undo and redo actions, so
  // remember_file() and show_history_state() depend on it.
  build_menus();
  main_->set_close_check([this] { return may_quit(); });
  main_->set_layered_drop([this](const QString& path) {
    // A file can be dropped in the middle of a drag. Ending the gesture first keeps the open step
    // from running on into the picture that is loaded.
    end_gesture();
    layered_files_.open_file(path);
  });
  // The maximized size arrives after the window is shown (asynchronously on X11): keep
  // the right-hand column against the right edge of whatever width the area gets.
  // A panel that the user has moved stays where the user put it.
  connect(main_.get(), &MainWindow::area_resized, this, [this] {
    // peek() keeps a resize from creating the panels.
    ColourPalette* colours = colours_->peek();
    LayersPanel* layers = layers_->peek();
    if (!colours || !layers) return;
    // Both panels must still stand where place_right_column() last put them. If the user has moved
    // just one, neither is moved, so the column is not torn apart.
    if (QPoint(colours->left(), colours->top()) == placed_colours_ &&
        QPoint(layers->left(), layers->top()) == placed_layers_)
      place_right_column();
  });
}

// Both resets are explicit because members are destroyed in reverse order of declaration: left to
// itself, main_ would outlive the slots declared after it. The recovery keeper works on this
// workspace, so it goes before the window does.
Workspace::~Workspace() {
  // The program ends as it should: its recovery record goes.
  recovery_.reset();
  // The forms live inside the main window; destroy it before the slots and the models.
  main_.reset();
}

void Workspace::start() {
  activity_.watch_application();
  // Without a window manager nothing maximizes the window; start at the screen's
  // available size so the layout is the same either way.
  if (QScreen* screen = main_->screen()) main_->setGeometry(screen->availableGeometry());
  main_->showMaximized();
  tools_->show();
  canvas_->show();
  layers_->show();
  colours_->show();
  activity_.wake();
  // Offers the pictures of programs that ended without closing, once the canvas is loaded.
  recovery_ = std::make_unique<RecoveryKeeper>(*this);
  recovery_->start();
}

// Redraws the canvas only where the composer reports a change. With an 800 x 600 canvas, a result
// of 50 x 20 pixels at (10, 10) refreshes just that rectangle, one equal to the whole image
// refreshes everything, and an empty one paints nothing. The timers and the recovery record are
// told in all three cases.
void Workspace::compose() {
  const QRect done = composer_.compose(document_.stack());
  if (CanvasWindow* c = canvas_->peek()) {
    if (done == document_.stack().canvas.image().rect())
      c->paint_bord()->refresh();
    else if (!done.isEmpty())
      c->paint_bord()->refresh(done);
  }
  activity_.wake();
  // Null until start() has made it, and composing can happen earlier.
  if (recovery_) recovery_->note_change();
}

QString Workspace::no_layer_memory_text(int k, QSize area) {
  return QStringLiteral("There is not enough memory to draw on layer %1 (%2 x %3 pixels).")
      .arg(k)
      .arg(area.width())
      .arg(area.height());
}

// Asks for the layer's pixels before something is drawn on it. On false the user has already seen
// the message, so the caller only has to give up the drawing.
bool Workspace::hold_layer(int k) {
  Surface& bitmap = document_.slot(k).bitmap;
  if (hold_pixels(bitmap)) return true;
  show_message(no_layer_memory_text(k, bitmap.area()));
  return false;
}

// Steps do not nest here: a gesture still open is closed as its own step before the new one
// begins.
void Workspace::begin_gesture(const QString& name) {
  if (gesture_open_) end_gesture();
  document_.begin_step(name);
  gesture_open_ = true;
}

// Does nothing without an open gesture, so callers need not check first. The flag is cleared
// before end_step(), so a call that comes back here while the step is closing returns at once.
void Workspace::end_gesture() {
  if (!gesture_open_) return;
  gesture_open_ = false;
  document_.end_step();
}

// The object name is the key by which action() finds the entry again, so it has to be unique. The
// action belongs to the main window as well as the menu, and its application-wide context lets the
// keys work while another window of the program is active.
QAction* Workspace::add_action(QMenu* menu, const QString& name, const QString& text,
                              const QList<QKeySequence>& keys, std::function<void()> run) {
  QAction* a = menu->addAction(text);
  a->setObjectName(name);
  a->setShortcuts(keys);
  a->setShortcutContext(Qt::ApplicationShortcut);
  main_->addAction(a);
  // The checked flag that triggered carries is dropped; a checkable entry has to ask its action
  // for the state.
  connect(a, &QAction::triggered, this, [run = std::move(run)] { run(); });
  return a;
}

// findChild() searches the whole tree below the main window, so it reaches actions owned by the
// menus.
QAction* Workspace::action(const QString& name) const {
  return main_->findChild<QAction*>(name);
}

void Workspace::build_menus() {
  using K = QKeySequence;
  QMenu* file = main_->file_menu();
  add_action(file, QStringLiteral("new_picture"), QStringLiteral("&New picture…"), {K::New},
             [this] { start_new_picture(); });
  add_action(file, QStringLiteral("open_background"), QStringLiteral("&Open background…"),
             {K::Open}, [this] { tools_->get()->open_background(); });
  add_action(file, QStringLiteral("open_layers"), QStringLiteral("Open &layers…"),
             {K(Qt::CTRL | Qt::SHIFT | Qt::Key_O)}, [this] { layered_files_.open(); });
  QMenu* recent = file->addMenu(QStringLiteral("Open &recent"));
  recent->setObjectName(QStringLiteral("open_recent"));
  // The kind stored with each path picks the loader: layers go to layered_files_, anything else is
  // opened as a background by the tool palette.
  recent_files_ = std::make_unique<RecentFiles>(recent, [this](const QString& path, RecentKind kind) {
    if (kind == RecentKind::layers)
      layered_files_.open_file(path);
    else
      tools_->get()->open_background_file(path);
  });
  file->addSeparator();
  add_action(file, QStringLiteral("save"), QStringLiteral("&Save"), {K::Save},
             [this] { layered_files_.save(); });
  add_action(file, QStringLiteral("save_layers_as"), QStringLiteral("Save layers &as…"),
             {K(Qt::CTRL | Qt::SHIFT | Qt::Key_S)}, [this] { layered_files_.save_as(); });
  add_action(file, QStringLiteral("export"), QStringLiteral("&Export picture…"),
             {K(Qt::CTRL | Qt::Key_E)}, [this] { tools_->get()->save_canvas(); });
  file->addSeparator();
  // Quits by closing the main window, so that the close check set in the constructor gets to ask
  // about unsaved changes.
  add_action(file, QStringLiteral("quit"), QStringLiteral("&Quit"), {K(Qt::CTRL | Qt::Key_Q)},
             [this] { main_->close(); });

  QMenu* edit = main_->edit_menu();
  undo_action_ = add_action(edit, QStringLiteral("undo"), QStringLiteral("Undo"), {K::Undo},
                            [this] { undo(); });
  redo_action_ = add_action(edit, QStringLiteral("redo"), QStringLiteral("Redo"),
                            {K(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), K(Qt::CTRL | Qt::Key_Y)},
                            [this] { redo(); });
  edit->addSeparator();
  add_action(edit, QStringLiteral("copy"), QStringLiteral("&Copy"), {K::Copy},
             [this] { clipboard_.copy(); });
  add_action(edit, QStringLiteral("paste"), QStringLiteral("&Paste"), {K::Paste},
             [this] { clipboard_.paste(); });
  // The first call sets the texts and enabled states before any change is signalled. Both action
  // pointers must be set by now, since show_history_state() uses them unchecked.
  connect(&document_.history(), &History::changed, this, [this] { show_history_state(); });
  show_history_state();

  // The view of the canvas: zoom about the view's middle, fit, 1:1 and the pixel grid.
  QMenu* view = main_->view_menu();
  // Looks up the canvas each time an entry is chosen, so no pointer to it is kept from the time
  // the menus are built.
  const auto canvas_view = [this] { return canvas_->get()->paint_bord(); };
  add_action(view, QStringLiteral("zoom_in"), QStringLiteral("Zoom &in"),
             {K::ZoomIn, K(Qt::CTRL | Qt::Key_Equal)}, [canvas_view] { canvas_view()->zoom_in(); });
  add_action(view, QStringLiteral("zoom_out"), QStringLiteral("Zoom &out"), {K::ZoomOut},
             [canvas_view] { canvas_view()->zoom_out(); });
  add_action(view, QStringLiteral("zoom_fit"), QStringLiteral("&Fit in window"),
             {K(Qt::CTRL | Qt::Key_0)}, [canvas_view] { canvas_view()->zoom_fit(); });
  add_action(view, QStringLiteral("zoom_one"), QStringLiteral("&Actual pixels (1:1)"),
             {K(Qt::CTRL | Qt::Key_1)}, [canvas_view] { canvas_view()->zoom_one(); });
  view->addSeparator();
  QAction* grid = add_action(view, QStringLiteral("pixel_grid"), QStringLiteral("Pixel &grid"), {},
                             [this, canvas_view] {
                               // Qt switches a checkable action before it emits triggered, so
                               // isChecked() is already the new state. The action is found by name
                               // because grid has no value yet when this lambda is made.
                               canvas_view()->set_grid(action(QStringLiteral("pixel_grid"))->isChecked());
                             });
  grid->setCheckable(true);
  grid->setToolTip(QStringLiteral("Lines between the canvas pixels from a zoom of 800% up"));

  QMenu* help = main_->help_menu();
  add_action(help, QStringLiteral("shortcuts"), QStringLiteral("&Keyboard shortcuts"), {},
             [this] { show_keyboard_shortcuts(main_.get()); });
  add_action(help, QStringLiteral("about"), QStringLiteral("&About Zorvek"), {},
             [this] { show_about(main_.get()); });
}

// Shows the step's name in the menu: with a last step called "Fill" the entry reads "Undo Fill".
// With nothing to undo or redo it is the bare word, disabled.
void Workspace::show_history_state() {
  const History& h = document_.history();
  undo_action_->setEnabled(h.can_undo());
  undo_action_->setText(h.can_undo() ? QStringLiteral("Undo ") + h.undo_name()
                                     : QStringLiteral("Undo"));
  redo_action_->setEnabled(h.can_redo());
  redo_action_->setText(h.can_redo() ? QStringLiteral("Redo ") + h.redo_name()
                                     : QStringLiteral("Redo"));
}

// Undo does nothing while a step is open, so a gesture under way is closed first and becomes a
// step that can be taken back. redo() does the same for the same reason.
void Workspace::undo() {
  end_gesture();
  document_.undo();
}

void Workspace::redo() {
  end_gesture();
  document_.redo();
}

// Passes without a question only if no step is open and the history stands at its saved point. An
// open step counts as a change even when the history itself is still at that point.
bool Workspace::may_quit() {
  // A drag under way stays one step: after Cancel it goes on, and its release ends it.
  if (!document_.step_open() && document_.history().at_saved()) return true;
  const History& h = document_.history();
  QString text = QStringLiteral("The picture has changed since it was last saved");
  if (h.can_undo()) text += QStringLiteral(" (the last change: ") + h.undo_name() + QLatin1Char(')');
  text += QStringLiteral(
      ".\nSave the layers before quitting? Otherwise the five layers, the background and "
      "every change since the last save are lost.");
  switch (ask_save_changes(text)) {
    case SaveChoice::discard:
      return true;
    case SaveChoice::save:
      // The result of save() decides: if it returns false, the program stays open and the changes
      // are kept.
      return layered_files_.save();
    case SaveChoice::cancel:
      break;
  }
  return false;
}

// Uses peek(), as does refresh_thumbnails(), so a repaint request never creates a window.
void Workspace::refresh_canvas() {
  if (CanvasWindow* c = canvas_->peek()) c->paint_bord()->refresh();
}

void Workspace::refresh_thumbnails() {
  if (LayersPanel* l = layers_->peek()) l->tick1();
}

// Checks the palette's button and does not touch tool_state_ here, so the palette stays the place
// where a tool is chosen.
void Workspace::select_tool(Tool t) {
  tools_->get()->tool(t)->setChecked(true);
  activity_.wake();
}

void Workspace::toggle_move_tool() { tools_->get()->toggle_move_tool(); }

void Workspace::set_frame_edit_mode(bool on) {
  tool_state_.set_frame_edit(on);
}

// The slots are different template types, so f has to be a generic lambda that is compiled once
// for each. A new SideWindow value needs its own case, or the commands below silently do nothing
// for it.
template <class F>
void Workspace::on_side_window(SideWindow w, F f) {
  switch (w) {
    case SideWindow::text_settings: f(*text_settings_); break;
    case SideWindow::brush: f(*set_brush_); break;
    case SideWindow::effects: f(*effects_); break;
    case SideWindow::preview: f(*preview_); break;
  }
}

void Workspace::show_window(SideWindow w) {
  on_side_window(w, [](auto& slot) { slot.show(); });
}
void Workspace::hide_window(SideWindow w) {
  on_side_window(w, [](auto& slot) { slot.hide(); });
}
void Workspace::show_window_in_front(SideWindow w) {
  on_side_window(w, [](auto& slot) { slot.show_in_front(); });
}

// A window that has not been made yet has no state to reset, and this does not create it.
void Workspace::effects_to_normal() {
  EffectsWindow* e = effects_->peek();
  if (!e) return;
  e->set_normal();
  // Its normal bounds may reach past a small screen (a hidden window is brought into view
  // when it is shown).
  if (e->form_visible()) e->bring_into_view();
}

int Workspace::palette_height() { return tools_->get()->outer_height(); }

int Workspace::main_width() const { return main_->area()->width(); }

// Stacks the colour palette and the layers panel at one left edge, 8 pixels short of the right
// side by the layers panel's width. With an area 1000 wide and a panel 200 wide, left is 1000 -
// 200 - 8 = 792. With a tool palette 90 high and a colour palette drawn 300 high, the tops are 90
// and 390.
void Workspace::place_right_column() {
  const int tools_height = palette_height();
  ColourPalette* colours = colours_->get();
  LayersPanel* layers = layers_->get();
  const int left = main_width() - layers->outer_width() - 8;
  colours->move_to(left, tools_height);
  // The layout says 128 below the palette's top; on screen the panel goes below the
  // palette's frame as the style really draws it, so neither covers the other.
  layers->move_to(left, colours->drawn_outer_size().height() + tools_height);
  // The positions are read back from the forms, not taken from the values passed to move_to(),
  // because the resize handler compares them with these same calls.
  placed_colours_ = QPoint(colours->left(), colours->top());
  placed_layers_ = QPoint(layers->left(), layers->top());
}

// These canvas commands use get(), so they take effect even if they are the first use of the
// canvas window.
void Workspace::show_text_box(bool shown) { canvas_->get()->show_text_box(shown); }
void Workspace::show_copy_frame(bool shown) { canvas_->get()->show_copy_frame(shown); }
void Workspace::show_brush_outline(bool shown) {
  canvas_->get()->show_brush_outline(shown);
}
void Workspace::set_brush_outline_size(QSize size) {
  canvas_->get()->set_brush_outline_size(size);
}

void Workspace::apply_text_font() { text_settings_->get()->apply_text_font(); }

// The qualified name is needed: inside the class, plain commit_text would find this member and not
// the free function. The same holds for start_new_picture().
void Workspace::commit_text() { zorvek::commit_text(*this); }

// Gives a reference to the preview window's own picture. After drawing into it, call
// show_preview(), which tells the window that the picture has changed.
Surface& Workspace::preview_picture() { return preview_->get()->preview(); }

void Workspace::show_preview() {
  preview_->get()->picture_changed();
  // To the front each time, also when it is open already behind a maximized window.
  preview_->show_in_front();
}

void Workspace::start_new_picture() {
  zorvek::start_new_picture(*this);
}

void Workspace::remember_file(const QString& path, RecentKind kind) {
  recent_files_->add(path, kind);
}

}  // namespace zorvek
