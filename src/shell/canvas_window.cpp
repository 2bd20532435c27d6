#include "shell/canvas_window.h"

#include <QDropEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QResizeEvent>

#include "platform/view_mapping.h"
#include "shell/main_window.h"

#include "layers/layers_panel.h"
#include "platform/busy_cursor.h"
#include "platform/controls.h"
#include "platform/dropped_files.h"
#include "platform/geometry.h"
#include "platform/numbers.h"
#include "text/text_box.h"
#include "tools/colour_palette.h"
#include "tools/tool_palette.h"
#include "shell/canvas_pointer.h"
#include "shell/pen_settings_tick.h"
#include "shell/workspace.h"

namespace zorvek {

namespace {

QStringList layer_items() {
  QStringList items;
  for (int k = 1; k <= LayerStack::kSlots; ++k) items << QStringLiteral("layuer %1").arg(k);
  return items;
}

}  // namespace

CanvasWindow::CanvasWindow(Workspace& ws)
    : Form(QStringLiteral("mine_form"),
           QStringLiteral("     backgrond      (  click right for see tool bar )"),
           FrameKind::fixed_tool, QSize(kClientWidth, kClientHeight)),
      ws_(ws),
      state_(ws.tool_state()) {
  set_closable(false);
  set_user_resizable(true);

  paint_bord_ = new CanvasView(&ws_.stack().canvas, this);
  paint_bord_->move(0, 0);
  // A press anywhere on the canvas, its frames and its text box gives the keyboard to the
  // canvas (so the undo keys act on what was drawn, and arrows change no selector).
  paint_bord_->setFocusPolicy(Qt::ClickFocus);
  setFocusProxy(paint_bord_);
  // A picture file dropped on the canvas (or on a frame over it) opens into the target
  // layer; a layered file goes on to the main window.
  paint_bord_->setAcceptDrops(true);
  paint_bord_->installEventFilter(this);

  x_y_ = new QLabel(QStringLiteral("............."), this);
  x_y_->setObjectName(QStringLiteral("x_y"));
  x_y_->setGeometry(8, 200, 193, 17);
  x_y_->setAttribute(Qt::WA_TranslucentBackground);
  x_y_->setToolTip(QStringLiteral("The pointer's place in the target layer"));

  zoom_ = new QLabel(zoom_text(paint_bord_->zoom()), this);
  zoom_->setObjectName(QStringLiteral("zoom"));
  zoom_->setGeometry(376, 384, 56, 17);
  zoom_->setToolTip(QStringLiteral("The zoom (View menu; Ctrl+wheel, Ctrl+plus, Ctrl+minus, "
                                   "Ctrl+0 to fit, Ctrl+1 for 1:1)"));

  layer_c_ = new QComboBox(this);
  layer_c_->setObjectName(QStringLiteral("layer_c"));
  layer_c_->setGeometry(136, 384, 153, layer_c_->sizeHint().height());
  fill_combo(layer_c_, layer_items());
  layer_c_->setToolTip(QStringLiteral("The target layer, which the tools draw into"));

  resize_ = new QCheckBox(QStringLiteral("resize layers"), this);
  resize_->setObjectName(QStringLiteral("resize"));
  resize_->setGeometry(288, 384, 81, 25);
  resize_->setToolTip(QStringLiteral(
      "Show the target layer's frame, to drag the layer and resize it by its black corner"));

  for (int k = 1; k <= LayerStack::kSlots; ++k) {
    auto* frame = new PointerLabel(QStringLiteral("layerbord_%1").arg(k), paint_bord_->client());
    frame->setText(k == 3 ? QStringLiteral("layer3") : QStringLiteral("layer %1").arg(k));
    frame->setFrameStyle(QFrame::Box | QFrame::Plain);
    frame->setLineWidth(1);
    frame->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    frame->setCursor(Qt::SizeAllCursor);
    frame->setToolTip(QStringLiteral("Drag to move layer %1; double-click to stop").arg(k));
    frame->hide();
    frames_[std::size_t(k - 1)] = frame;

    auto* handle = new PointerLabel(QStringLiteral("resizelayer_%1").arg(k), paint_bord_->client());
    handle->setAutoFillBackground(true);
    QPalette pal = handle->palette();
    pal.setColor(QPalette::Window, Qt::black);
    handle->setPalette(pal);
    handle->setCursor(Qt::SizeFDiagCursor);
    handle->setToolTip(QStringLiteral("Drag to resize layer %1").arg(k));
    handle->resize(9, 9);
    handle->hide();
    handles_[std::size_t(k - 1)] = handle;
    frame->installEventFilter(this);
    handle->installEventFilter(this);
    connect_frame(k);
  }

  label1_ = new TextBox(paint_bord_->client());
  label1_->hide();
  label2_ = new PointerLabel(QStringLiteral("Label2"), paint_bord_->client());
  label2_->setAutoFillBackground(true);
  QPalette handle_palette = label2_->palette();
  handle_palette.setColor(QPalette::Window, Qt::black);
  label2_->setPalette(handle_palette);
  label2_->setCursor(Qt::SizeFDiagCursor);
  label2_->setToolTip(QStringLiteral("Drag to resize the text box"));
  label2_->resize(9, 9);
  label2_->hide();
  label1_->installEventFilter(this);
  label2_->installEventFilter(this);
  place_text_box();
  show_tool_state(ToolField::text);
  connect_text_box();

  copy_overlay_ = new CopyFrame(paint_bord_->client());
  copy_overlay_->hide();
  copy_resize_ = new PointerLabel(QStringLiteral("copy_resize"), paint_bord_->client());
  copy_resize_->setAutoFillBackground(true);
  QPalette copy_handle_palette = copy_resize_->palette();
  copy_handle_palette.setColor(QPalette::Window, Qt::black);
  copy_resize_->setPalette(copy_handle_palette);
  copy_resize_->setCursor(Qt::SizeFDiagCursor);
  copy_resize_->setToolTip(QStringLiteral("Drag to resize the copy frame"));
  copy_resize_->resize(9, 9);
  copy_resize_->hide();
  copy_overlay_->installEventFilter(this);
  copy_resize_->installEventFilter(this);
  place_copy_frame();
  copy_save_ = new PictureBox(QStringLiteral("copy_save"), &state_.copy_holder().image, this);
  copy_save_->move(568, 0);
  copy_save_->hide();
  connect_copy_frame();

  // Click of the selector: mirror into the layers panel, then show only the target's
  // frame while frame-edit mode is on. A list index set by the program counts too.
  connect(layer_c_, &QComboBox::currentIndexChanged, this, [this](int index) {
    ws_.set_target_index(index);
    show_target_frame_only();
  });
  // Only the user's click on "resize layers" toggles the move tool.
  connect(resize_, &QCheckBox::clicked, this, [this] { ws_.toggle_move_tool(); });
  connect(resize_, &QCheckBox::toggled, this, [this](bool on) { ws_.set_frame_edit_mode(on); });
  connect(&state_, &ToolState::changed, this, [this](ToolField what) { show_tool_state(what); });
  connect(&ws_.document(), &Document::restored, this, [this] { show_restored_picture(); });
  pointer_ = new CanvasPointer(ws_, *this);
  connect(paint_bord_, &CanvasView::mouse_down, pointer_, &CanvasPointer::mouse_down);
  connect(paint_bord_, &CanvasView::mouse_move, pointer_, &CanvasPointer::mouse_move);
  connect(paint_bord_, &CanvasView::mouse_up, pointer_, &CanvasPointer::mouse_up);
  // The second press of a double-click arrives as the double-click: it presses too.
  connect(paint_bord_, &CanvasView::double_click, pointer_, &CanvasPointer::mouse_down);

  connect(paint_bord_, &CanvasView::view_changed, this, [this] {
    place_overlays();
    zoom_->setText(zoom_text(paint_bord_->zoom()));
  });

  timer1_ = new PollTimer(ws_.activity(), 10, [this] { tick(); }, this);
  timer1_->setObjectName(QStringLiteral("Timer1"));
}

void CanvasWindow::load() {
  move_to(0, ws_.palette_height());
  // The layers panel holds the target selector that ours mirrors.
  ws_.layers().get();
  layout_canvas(outer_width(), outer_height());
  for (auto& slot : ws_.stack().layer_slots) slot.bitmap.pen.font.size_points = 10;
  // Seats the handles at the frames' corners without moving any frame.
  for (auto& slot : ws_.stack().layer_slots) move_frame(0, 0, 0, 0, slot.frame, slot.handle);
  place_frames();
  layer_c_->setCurrentIndex(state_.target_index());
  ws_.compose();
}

void CanvasWindow::show_tool_state(ToolField what) {
  switch (what) {
    case ToolField::target:
      if (layer_c_->currentIndex() != state_.target_index()) {
        // As the selector's own change: the frame shown follows the target.
        layer_c_->setCurrentIndex(state_.target_index());
      }
      break;
    case ToolField::frame_edit:
      if (resize_->isChecked() != state_.frame_edit()) resize_->setChecked(state_.frame_edit());
      break;
    case ToolField::text:
      label1_->set_caption(state_.text().text);
      label1_->set_font_spec(state_.text().box_font);
      label1_->set_format(state_.text().format);
      break;
    case ToolField::text_box:
      place_text_box();
      break;
    case ToolField::copy_frame:
      place_copy_frame();
      break;
    case ToolField::held_copy:
      copy_save_->refresh();
      copy_overlay_->preview(state_.copy_holder());
      break;
    default:
      break;
  }
}

void CanvasWindow::place_view() {
  const QSize view = canvas_size_in_window(QSize(outer_width(), outer_height()));
  if (paint_bord_->size() != view) paint_bord_->setGeometry(QRect(QPoint(0, 0), view));
  place_status_row(view);
}

void CanvasWindow::resizeEvent(QResizeEvent* event) {
  Form::resizeEvent(event);
  place_view();
}

void CanvasWindow::place_status_row(QSize view_outer) {
  x_y_->move(x_y_->x(), view_outer.height());
  layer_c_->move(layer_c_->x(), view_outer.height());
  resize_->move(resize_->x(), view_outer.height() - 4);
  zoom_->move(zoom_->x(), view_outer.height());
}

void CanvasWindow::place_overlays() {
  place_frames();
  place_text_box();
  place_copy_frame();
}

QPoint CanvasWindow::overlay_local(const QWidget* w, QPoint origin, int inset, int x, int y) const {
  const QPoint in_view = w->pos() + QPoint(x + inset, y + inset);
  return paint_bord_->canvas_pixel(in_view) - origin - QPoint(inset, inset);
}

QPoint CanvasWindow::frame_local(int k, int x, int y) const {
  const Frame& f = ws_.stack().slot(k).frame;
  return overlay_local(frame_label(k), pixel_rect(f.left, f.top, f.width, f.height).topLeft(), 0, x, y);
}

QPoint CanvasWindow::handle_local(int k, int x, int y) const {
  const Handle& h = ws_.stack().slot(k).handle;
  return overlay_local(handle_label(k), QPoint(pixel_coord(h.left), pixel_coord(h.top)), 0, x, y);
}

QSize CanvasWindow::room() const {
  const QMdiArea* area = ws_.main_window().area();
  const int right = ws_.layers().peek() ? ws_.layers().peek()->left() : area->width();
  return QSize(std::max(0, right - left()), std::max(0, area->height() - ws_.palette_height()));
}

QSize CanvasWindow::picture_window_size() const {
  return ws_.stack().canvas.outer_size() + QSize(kCanvasWindowExtraWidth, kCanvasWindowExtraHeight);
}

void CanvasWindow::show_restored_picture() {
  // The window follows a canvas size given back; the layer frames are the picture's own.
  // The text box and the copy frame are not: a smaller canvas given back brings them
  // back where they can be reached, as a new picture does.
  const QSize window = picture_window_size();
  if (QSize(outer_width(), outer_height()) != window) set_outer_size(window.width(), window.height());
  place_view();
  paint_bord_->refresh();
  bring_back_text_box();
  bring_back_copy_frame();
  place_overlays();
}

void CanvasWindow::layout_canvas(int width, int height) {
  const QSize canvas_outer = canvas_size_in_window(QSize(width, height));
  resize_picture(ws_.stack(), canvas_outer);
  fit_to_canvas(canvas_outer);
}

bool CanvasWindow::resize_window(QSize outer, const MemoryCheck& fits) {
  const QSize canvas_outer = canvas_size_in_window(outer);
  {
    BusyCursor busy;
    if (!resize_picture(ws_.stack(), canvas_outer, fits)) return false;
  }
  // Placed first, so the room is measured from where the window goes.
  move_to(0, ws_.palette_height());
  const QSize free = room();
  const bool whole = outer.width() <= free.width() && outer.height() <= free.height();
  const QSize window = whole ? outer : outer.boundedTo(free);
  set_outer_size(window.width(), window.height());
  fit_to_canvas(canvas_outer);
  if (whole)
    paint_bord_->zoom_one();
  else
    paint_bord_->zoom_fit();
  paint_bord_->set_scroll(QPoint());
  // A smaller canvas may leave frames where they can no longer be reached.
  for (int k = 1; k <= LayerStack::kSlots; ++k) bring_back_layer_frame(k);
  bring_back_text_box();
  bring_back_copy_frame();
  return true;
}

bool CanvasWindow::bring_back_layer_frame(int k) {
  LayerSlot& slot = ws_.stack().slot(k);
  if (!bring_back_frame(ws_.stack().canvas.area(), slot.frame, slot.handle)) return false;
  place_frame(k);
  return true;
}

bool CanvasWindow::bring_back_text_box() {
  Frame box = state_.text_box();
  Handle handle = state_.text_handle();
  if (!bring_back_frame(ws_.stack().canvas.area(), box, handle)) return false;
  state_.set_text_box(box, handle);
  return true;
}

bool CanvasWindow::bring_back_copy_frame() {
  Frame frame = state_.copy_frame();
  Handle handle = state_.copy_handle();
  if (!bring_back_frame(ws_.stack().canvas.area(), frame, handle)) return false;
  state_.set_copy_frame(frame, handle);
  return true;
}

void CanvasWindow::fit_to_canvas(QSize canvas_outer) {
  move_to(0, ws_.palette_height());
  place_view();
  paint_bord_->refresh();
  for (auto& slot : ws_.stack().layer_slots) {
    slot.frame.width = float(canvas_outer.width());
    slot.frame.height = float(canvas_outer.height());
  }
  place_frames();
}

void CanvasWindow::place_frame(int k) {
  const Frame& f = ws_.stack().slot(k).frame;
  frame_label(k)->setGeometry(paint_bord_->overlay_rect(pixel_rect(f.left, f.top, f.width, f.height)));
  const Handle& h = ws_.stack().slot(k).handle;
  handle_label(k)->move(paint_bord_->overlay_point(QPoint(pixel_coord(h.left), pixel_coord(h.top))));
}

void CanvasWindow::place_frames() {
  for (int k = 1; k <= LayerStack::kSlots; ++k) place_frame(k);
}

void CanvasWindow::show_target_frame_only() {
  const int target = state_.target_index();
  for (int k = 1; k <= LayerStack::kSlots; ++k) {
    const bool shown = resize_->isChecked() && target == k - 1;
    set_shown(frame_label(k), shown);
    set_shown(handle_label(k), shown);
  }
}

void CanvasWindow::connect_frame(int k) {
  PointerLabel* frame = frame_label(k);
  PointerLabel* handle = handle_label(k);
  // Positions are taken as the canvas pixels under the pointer, relative to where the
  // label's canvas rectangle starts, so a drag works alike at every zoom.
  auto local = [this, k, frame](PointerLabel* label, int x, int y) {
    return label == frame ? frame_local(k, x, y) : handle_local(k, x, y);
  };
  // Any button; the second press of a double-click arrives as the double-click. A drag
  // from press to release is one step of the history.
  for (PointerLabel* label : {frame, handle}) {
    const QString step = label == frame ? QStringLiteral("move layer") : QStringLiteral("resize layer");
    auto press = [this, local, label, step](int, int x, int y) {
      const QPoint p = local(label, x, y);
      grab_ = {float(p.x()), float(p.y())};
      ws_.begin_gesture(step);
    };
    connect(label, &PointerLabel::pointer_down, this, press);
    connect(label, &PointerLabel::pointer_double_click, this, press);
  }
  connect(frame, &PointerLabel::pointer_double_click, this, [this] { end_frame_edit(); });
  // Only the left button alone drags.
  connect(frame, &PointerLabel::pointer_move, this, [this, k](int button, int x, int y) {
    if (button != 1) return;
    LayerSlot& slot = ws_.stack().slot(k);
    const QPoint p = frame_local(k, x, y);
    move_frame(float(p.x()), float(p.y()), grab_.x, grab_.y, slot.frame, slot.handle);
    place_frame(k);
    ws_.compose();
  });
  connect(handle, &PointerLabel::pointer_move, this, [this, k](int button, int x, int y) {
    if (button != 1) return;
    LayerSlot& slot = ws_.stack().slot(k);
    const QPoint p = handle_local(k, x, y);
    resize_frame(float(p.x()), float(p.y()), grab_.x, grab_.y, slot.frame, slot.handle);
    place_frame(k);
    ws_.compose();
  });
  // A drag that left the frame out of reach brings it back when it ends.
  for (PointerLabel* label : {frame, handle})
    connect(label, &PointerLabel::pointer_up, this, [this, k] {
      if (bring_back_layer_frame(k)) ws_.compose();
      ws_.end_gesture();
    });
}

void CanvasWindow::end_frame_edit() {
  // Set as the program sets it, so the move tool is not toggled back; then the move
  // tool goes off, leaving no tool selected.
  ws_.set_frame_edit_mode(false);
  if (state_.selected(Tool::move)) ws_.toggle_move_tool();
}

void CanvasWindow::place_text_box() {
  const Frame& b = state_.text_box();
  label1_->set_view_scale(paint_bord_->zoom().value());
  label1_->setGeometry(paint_bord_->overlay_rect(pixel_rect(b.left, b.top, b.width, b.height)));
  label2_->move(paint_bord_->overlay_point(
      QPoint(pixel_coord(state_.text_handle().left), pixel_coord(state_.text_handle().top))));
}

void CanvasWindow::show_text_box(bool shown) {
  set_shown(label1_, shown);
  set_shown(label2_, shown);
}

void CanvasWindow::connect_text_box() {
  // Any button; the second press of a double-click arrives as the double-click.
  auto box_local = [this](int x, int y) {
    const Frame& b = state_.text_box();
    return overlay_local(label1_, pixel_rect(b.left, b.top, b.width, b.height).topLeft(), 0, x, y);
  };
  auto handle_local = [this](int x, int y) {
    const Handle& h = state_.text_handle();
    return overlay_local(label2_, QPoint(pixel_coord(h.left), pixel_coord(h.top)), 0, x, y);
  };
  auto grab_box = [this, box_local](int, int x, int y) {
    const QPoint p = box_local(x, y);
    text_grab_ = {float(p.x()), float(p.y())};
  };
  connect(label1_, &PointerLabel::pointer_down, this, grab_box);
  connect(label1_, &PointerLabel::pointer_double_click, this, grab_box);
  // Dragging moves only the overlay: nothing on the canvas changes, so nothing recomposes.
  connect(label1_, &PointerLabel::pointer_move, this, [this, box_local](int button, int x, int y) {
    if (button == 1) {
      Frame box = state_.text_box();
      Handle handle = state_.text_handle();
      const QPoint p = box_local(x, y);
      move_frame(float(p.x()), float(p.y()), text_grab_.x, text_grab_.y, box, handle);
      state_.set_text_box(box, handle);
    }
    // Keeps the layer fonts at the frames' current scales before any commit.
    ws_.apply_text_font();
  });
  connect(label1_, &PointerLabel::pointer_double_click, this, [this](int button) {
    if (button == 1) ws_.commit_text();
  });
  connect(label1_, &PointerLabel::pointer_up, this, [this] { bring_back_text_box(); });

  auto grab_handle = [this, handle_local](int, int x, int y) {
    const QPoint p = handle_local(x, y);
    text_handle_grab_ = {float(p.x()), float(p.y())};
  };
  connect(label2_, &PointerLabel::pointer_down, this, grab_handle);
  connect(label2_, &PointerLabel::pointer_double_click, this, grab_handle);
  connect(label2_, &PointerLabel::pointer_move, this, [this, handle_local](int button, int x, int y) {
    if (button != 1) return;
    Frame box = state_.text_box();
    Handle handle = state_.text_handle();
    const QPoint p = handle_local(x, y);
    resize_frame(float(p.x()), float(p.y()), text_handle_grab_.x, text_handle_grab_.y, box, handle);
    state_.set_text_box(box, handle);
  });
  // Re-seats the handle 10 pixels in from the box's corner, and brings back a box the
  // drag left out of reach.
  connect(label2_, &PointerLabel::pointer_up, this, [this] {
    Frame box = state_.text_box();
    Handle handle = state_.text_handle();
    move_frame(0, 0, 0, 0, box, handle);
    state_.set_text_box(box, handle);
    bring_back_text_box();
  });
}

void CanvasWindow::place_copy_frame() {
  const Frame& f = state_.copy_frame();
  const QRect canvas = pixel_rect(f.left, f.top, f.width, f.height);
  copy_overlay_->set_frame_geometry(canvas, paint_bord_->overlay_rect(canvas));
  copy_resize_->move(paint_bord_->overlay_point(
      QPoint(pixel_coord(state_.copy_handle().left), pixel_coord(state_.copy_handle().top))));
}

void CanvasWindow::show_copy_frame(bool shown) {
  set_shown(copy_overlay_, shown);
  set_shown(copy_resize_, shown);
}

void CanvasWindow::connect_copy_frame() {
  // The grab point the layer frames use; the second press of a double-click arrives as
  // the double-click.
  // Positions inside the frame's border, as the canvas pixels under the pointer.
  auto frame_local = [this](int x, int y) {
    const Frame& f = state_.copy_frame();
    return overlay_local(copy_overlay_, pixel_rect(f.left, f.top, f.width, f.height).topLeft(),
                         border_thickness(BorderKind::sunken), x, y);
  };
  auto resize_local = [this](int x, int y) {
    const Handle& h = state_.copy_handle();
    return overlay_local(copy_resize_, QPoint(pixel_coord(h.left), pixel_coord(h.top)), 0, x, y);
  };
  auto store_frame_grab = [this, frame_local](int, int x, int y) {
    const QPoint p = frame_local(x, y);
    grab_ = {float(p.x()), float(p.y())};
  };
  auto store_resize_grab = [this, resize_local](int, int x, int y) {
    const QPoint p = resize_local(x, y);
    grab_ = {float(p.x()), float(p.y())};
  };
  connect(copy_overlay_, &CopyFrame::pointer_down, this, store_frame_grab);
  connect(copy_overlay_, &CopyFrame::pointer_double_click, this, store_frame_grab);
  connect(copy_resize_, &PointerLabel::pointer_down, this, store_resize_grab);
  connect(copy_resize_, &PointerLabel::pointer_double_click, this, store_resize_grab);
  // Moving the frame changes no layer, so the compose finds nothing to redraw; the
  // preview is redrawn only when the held picture or the frame's size changed.
  connect(copy_overlay_, &CopyFrame::pointer_move, this, [this, frame_local](int button, int x, int y) {
    if (button == 1) {
      Frame frame = state_.copy_frame();
      Handle handle = state_.copy_handle();
      const QPoint p = frame_local(x, y);
      move_copy_frame(float(p.x()), float(p.y()), grab_.x, grab_.y, frame, handle);
      state_.set_copy_frame(frame, handle);
      ws_.compose();
    }
    copy_overlay_->preview(state_.copy_holder());
  });
  connect(copy_resize_, &PointerLabel::pointer_move, this, [this, resize_local](int button, int x, int y) {
    if (button != 1) return;
    Frame frame = state_.copy_frame();
    Handle handle = state_.copy_handle();
    const QPoint p = resize_local(x, y);
    resize_copy_frame(float(p.x()), float(p.y()), grab_.x, grab_.y, frame, handle);
    state_.set_copy_frame(frame, handle);
    ws_.compose();
    copy_overlay_->preview(state_.copy_holder());
  });
  // A drag that left the frame out of reach brings it back when it ends.
  connect(copy_overlay_, &CopyFrame::pointer_up, this, [this] {
    if (bring_back_copy_frame()) ws_.compose();
  });
  connect(copy_resize_, &PointerLabel::pointer_up, this, [this] {
    if (bring_back_copy_frame()) ws_.compose();
    copy_overlay_->preview(state_.copy_holder());
  });
  connect(copy_overlay_->command1(), &QPushButton::clicked, this, [this] { copy_command(); });
  connect(copy_overlay_->command2(), &QPushButton::clicked, this, [this] { paste_command(); });
}

void CanvasWindow::copy_command() {
  if (const int k = state_.target_slot())
    copy_region(ws_.stack().slot(k).bitmap, state_.copy_frame(), state_.copy_holder());
  state_.held_copy_changed();  // the holder and the preview follow
  ws_.compose();
}

void CanvasWindow::paste_command() {
  if (const int k = state_.target_slot(); k != 0 && ws_.hold_layer(k)) {
    StepScope step(ws_.document(), QStringLiteral("paste"));
    paste_region(ws_.stack().slot(k).bitmap, state_.copy_frame(), state_.copy_holder());
  }
  ws_.compose();
}

void CanvasWindow::toggle_position() {
  over_palette_ = top() >= 80;
  if (over_palette_)
    set_top(13);  // 13 1/3 pixels in layout units, in whole pixels
  else
    set_top(ws_.palette_height());
  if (left() != 0) set_left(0);
  // Up, over the tool palette; down, under it again (and always under the panels).
  if (QMdiSubWindow* sub = sub_window()) sub->raise();
}

void CanvasWindow::keep_panels_above() {
  QMdiSubWindow* sub = sub_window();
  if (raising_panels_ || !sub || !sub->mdiArea()) return;
  raising_panels_ = true;
  const bool up = over_palette_ && top() < 80;
  auto sub_of = [](auto& slot) -> QMdiSubWindow* {
    return slot.peek() ? slot.peek()->sub_window() : nullptr;
  };
  QMdiSubWindow* tools = up ? nullptr : sub_of(ws_.tools());
  QMdiSubWindow* layers = sub_of(ws_.layers());
  QMdiSubWindow* colours = sub_of(ws_.colours());
  // Raised in the order they are stacked, so they keep it among themselves.
  for (QMdiSubWindow* w : sub->mdiArea()->subWindowList(QMdiArea::StackingOrder))
    if (w && (w == tools || w == layers || w == colours)) w->raise();
  raising_panels_ = false;
}

void CanvasWindow::tick() { pen_settings_tick(ws_); }

bool CanvasWindow::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  // Risen, or moved down off the tool palette: the panels go back over it (once the form
  // knows its new place).
  if ((type == QEvent::ZOrderChange || type == QEvent::Move) && watched == sub_window()) {
    const bool taken = Form::eventFilter(watched, event);
    keep_panels_above();
    return taken;
  }
  if (watched != paint_bord_ && watched->isWidgetType() &&
      static_cast<QWidget*>(watched)->parentWidget() == paint_bord_->client() &&
      paint_bord_->view_event(static_cast<QWidget*>(watched), event))
    return true;
  if (watched != paint_bord_ ||
      (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop))
    return Form::eventFilter(watched, event);
  auto& drop = static_cast<QDropEvent&>(*event);
  const std::optional<DroppedFile> file = dropped_file(drop.mimeData());
  const int k = state_.target_slot();
  if (!file || file->layered || k == 0 || !take_as_copy(drop)) {
    drop.ignore();
    return true;
  }
  if (type == QEvent::Drop) {
    // After the drop has been answered, as the layers panel's rows do.
    QMetaObject::invokeMethod(
        this, [this, k, path = file->path] { ws_.clipboard().open_into_layer(k, path); },
        Qt::QueuedConnection);
  }
  return true;
}

}  // namespace zorvek
