#include "shell/workspace.h"

#include <QMdiArea>
#include <QScreen>

#include "effects/effects_window.h"
#include "layers/layers_panel.h"
#include "layers/preview_window.h"
#include "text/text_settings.h"
#include "tools/set_brush.h"
#include "tools/tool_palette.h"
#include "shell/canvas_window.h"
#include "tools/colour_palette.h"
#include "shell/main_window.h"
#include "shell/new_picture_dialog.h"

namespace zorvek {

namespace {

template <class T>
T* kept_in_view(T* form) {
  form->set_kept_in_view(true);
  return form;
}

}  // namespace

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
  // The maximized size arrives after the window is shown (asynchronously on X11): keep
  // the right-hand column against the right edge of whatever width the area gets.
  // A panel that the user has moved stays where the user put it.
  connect(main_.get(), &MainWindow::area_resized, this, [this] {
    ColourPalette* colours = colours_->peek();
    LayersPanel* layers = layers_->peek();
    if (!colours || !layers) return;
    if (QPoint(colours->left(), colours->top()) == placed_colours_ &&
        QPoint(layers->left(), layers->top()) == placed_layers_)
      place_right_column();
  });
}

Workspace::~Workspace() {
  // The forms live inside the main window; destroy it before the slots and the stack.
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
}

void Workspace::select_tool(Tool t) {
  tools_->get()->tool(t)->setChecked(true);
  activity_.wake();
}

int Workspace::target_index() { return layers_->get()->layer_c()->currentIndex(); }

int Workspace::target_slot() {
  const int index = target_index();
  return index >= 0 && index < LayerStack::kSlots ? index + 1 : 0;
}

void Workspace::set_target_index(int index) { layers_->get()->layer_c()->setCurrentIndex(index); }

Colour Workspace::fore_colour() { return tools_->get()->color_for()->colour(); }
// The canvas timer copies the colours onto the pens: a change keeps it awake.
void Workspace::set_fore_colour(Colour c) {
  tools_->get()->color_for()->set_colour(c);
  activity_.wake();
}
Colour Workspace::back_colour() { return tools_->get()->color_back()->colour(); }
void Workspace::set_back_colour(Colour c) {
  tools_->get()->color_back()->set_colour(c);
  activity_.wake();
}
Colour Workspace::picked_colour() { return tools_->get()->getcolor()->colour(); }
void Workspace::set_picked_colour(Colour c) { tools_->get()->getcolor()->set_colour(c); }

bool Workspace::frame_edit_mode() { return canvas_->get()->resize_box()->isChecked(); }
void Workspace::set_frame_edit_mode(bool on) { canvas_->get()->resize_box()->setChecked(on); }

void Workspace::effects_to_normal() {
  EffectsWindow* e = effects_->peek();
  if (!e) return;
  e->set_normal();
  // Its normal bounds may reach past a small screen (a hidden window is brought into view
  // when it is shown).
  if (e->form_visible()) e->bring_into_view();
}

void Workspace::compose() {
  const QRect done = composer_.compose(stack_);
  if (CanvasWindow* c = canvas_->peek()) {
    if (done == stack_.canvas.image().rect())
      c->paint_bord()->refresh();
    else if (!done.isEmpty())
      c->paint_bord()->refresh(done);
  }
  activity_.wake();
}

int Workspace::main_width() const { return main_->area()->width(); }

void Workspace::place_right_column() {
  const int tools_height = tools_->get()->outer_height();
  ColourPalette* colours = colours_->get();
  LayersPanel* layers = layers_->get();
  const int left = main_width() - layers->outer_width() - 8;
  colours->move_to(left, tools_height);
  // The layout says 128 below the palette's top; on screen the panel goes below the
  // palette's frame as the style really draws it, so neither covers the other.
  layers->move_to(left, colours->drawn_outer_size().height() + tools_height);
  placed_colours_ = QPoint(colours->left(), colours->top());
  placed_layers_ = QPoint(layers->left(), layers->top());
}

}  // namespace zorvek
