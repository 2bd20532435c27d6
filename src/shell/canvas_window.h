#pragma once
// The canvas window `mine_form`: the canvas, its status row (pointer read-out, target
// selector mirror, "resize layers"), the layer frames and handles over the canvas, and
// the canvas timer that keeps pens and overlays in step with the tool palette.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <array>

#include "copy/copy_frame.h"
#include "copy/copy_picture.h"
#include "layers/moving.h"
#include "platform/form.h"
#include "platform/pointer_label.h"
#include "platform/poll_timer.h"
#include "shell/canvas_view.h"
#include "model/layer_stack.h"
#include "model/picture_size.h"
#include "model/tool_state.h"

namespace zorvek {

class Workspace;
class CanvasPointer;
class TextBox;

class CanvasWindow : public Form {
  Q_OBJECT
 public:
  static constexpr int kClientWidth = 866;
  static constexpr int kClientHeight = 566;

  explicit CanvasWindow(Workspace& ws);

  void load() override;

  // Fits the canvas, its view, its status row, the layer bitmaps and the frames to an
  // outer window size of width x height.
  void layout_canvas(int width, int height);
  // Makes the picture the canvas of a window of outer size `outer` and lays the canvas
  // out, all or nothing: the canvas and layer images are had first (`fits` may refuse
  // their bytes); when they cannot be, nothing changes and the result is false. The
  // window takes that size, shown 1:1, when it fits the room the panels leave free
  // (room()); otherwise it fits that room and the picture is fitted into it.
  bool resize_window(QSize outer, const MemoryCheck& fits);
  // The part of the main window's area that the panels leave to the canvas window: left
  // of the right-hand column, below the tool palette.
  QSize room() const;
  // The outer size of a window that shows the whole picture 1:1, whatever size the
  // window has now.
  QSize picture_window_size() const;

  CanvasView* paint_bord() const { return paint_bord_; }
  QLabel* x_y() const { return x_y_; }
  // The zoom, beside the read-out.
  QLabel* zoom_label() const { return zoom_; }
  QComboBox* layer_c() const { return layer_c_; }
  QCheckBox* resize_box() const { return resize_; }
  PointerLabel* frame_label(int k) const { return frames_[std::size_t(k - 1)]; }   // layerbord_k
  PointerLabel* handle_label(int k) const { return handles_[std::size_t(k - 1)]; } // resizelayer_k
  CanvasPointer* pointer() const { return pointer_; }

  // The canvas text box `Label1` and its handle `Label2`, placed from the tool state's
  // text box (which keeps its fractions) rounded, showing the text settings' caption,
  // font and alignment.
  TextBox* label1() const { return label1_; }
  PointerLabel* label2() const { return label2_; }
  const Frame& text_box() const { return state_.text_box(); }
  const Handle& text_handle() const { return state_.text_handle(); }
  void show_text_box(bool shown);
  // The custom brush's outline `brush_l`.
  void show_brush_outline(bool shown) { paint_bord_->brush_l()->set_visible(shown); }
  void set_brush_outline_size(QSize size) {
    paint_bord_->brush_l()->set_size(size.width(), size.height());
  }
  // Where the last press on the text box, and on its handle, landed inside it: a pair of
  // its own each, apart from the one the layer frames share.
  GrabPoint text_grab() const { return text_grab_; }
  GrabPoint text_handle_grab() const { return text_handle_grab_; }
  void place_text_box();

  // Places frame k and its handle from the model's geometry, rounded.
  void place_frame(int k);
  void place_frames();
  // Hides all frames and handles; shows only the target's while "resize layers" is on.
  void show_target_frame_only();
  // Where the last press on a frame or handle landed inside it; one point serves every
  // frame and handle of this window.
  GrabPoint grab() const { return grab_; }

  // The copy frame `coy_picture` with its buttons, its handle `copy_resize` and the
  // hidden holder `copy_save`. A press on the frame or its handle stores the grab point
  // above. Frame, handle and holder are the tool state's; the widgets are placed from the
  // frame and handle rounded.
  CopyFrame* copy_overlay() const { return copy_overlay_; }
  PointerLabel* copy_resize() const { return copy_resize_; }
  PictureBox* copy_save() const { return copy_save_; }
  const Frame& copy_frame() const { return state_.copy_frame(); }
  const Handle& copy_handle() const { return state_.copy_handle(); }
  const CopyHolder& copy_holder() const { return state_.copy_holder(); }
  void place_copy_frame();
  // Shows or hides the copy frame and its handle.
  void show_copy_frame(bool shown);

  // Right click on the canvas: toggles the window between Top 87 and 13 and snaps
  // Left to 0. Up, it covers the tool palette; down, the palette is over it again.
  void toggle_position();

  // Canvas timer tick (every 10 ms while the user is active).
  void tick();
  PollTimer* timer1() const { return timer1_; }

 protected:
  // Drags and drops of files on the canvas; the wheel and the view's drags over the
  // overlays; the start-up panels kept over this window.
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The controls and overlays follow the tool state and the document.
  void show_tool_state(ToolField what);
  void show_restored_picture();
  // The view fills the window but for the status row, which lies just below it.
  void place_view();
  void place_status_row(QSize view_outer);
  // Overlays follow the view's zoom and scroll.
  void place_overlays();
  // The pointer at (x, y) of overlay `w` (inside its border of `inset` pixels), as a
  // position relative to where the overlay's canvas rectangle starts, `origin` in canvas
  // pixels: what it would be at 1:1.
  QPoint overlay_local(const QWidget* w, QPoint origin, int inset, int x, int y) const;
  QPoint frame_local(int k, int x, int y) const;
  QPoint handle_local(int k, int x, int y) const;
  // The tool palette, the layers panel and the colour palette go back over this window
  // whenever it rises (the palette not while this window is up over it).
  void keep_panels_above();
  bool raising_panels_ = false;
  // The right click put the window up over the tool palette.
  bool over_palette_ = false;

  Workspace& ws_;
  ToolState& state_;
  CanvasView* paint_bord_ = nullptr;
  QLabel* x_y_ = nullptr;
  QLabel* zoom_ = nullptr;
  QComboBox* layer_c_ = nullptr;
  QCheckBox* resize_ = nullptr;
  std::array<PointerLabel*, LayerStack::kSlots> frames_{};
  std::array<PointerLabel*, LayerStack::kSlots> handles_{};
  CanvasPointer* pointer_ = nullptr;
  PollTimer* timer1_ = nullptr;
  GrabPoint grab_;

  // Dragging the copy frame moves it, dragging its handle resizes it; "copy" takes the
  // frame's rectangle of the target layer into the holder, "past" stretches the holder
  // into it.
  void connect_copy_frame();
  void copy_command();
  void paste_command();
  CopyFrame* copy_overlay_ = nullptr;
  PointerLabel* copy_resize_ = nullptr;
  PictureBox* copy_save_ = nullptr;

  // Dragging frame k moves its layer, dragging its handle resizes it, a double-click on
  // the frame ends frame-edit mode.
  void connect_frame(int k);
  void end_frame_edit();

  // Dragging the text box moves it (and keeps the layer fonts at the frames' scales),
  // dragging its handle resizes it, a left double-click commits the text.
  void connect_text_box();
  TextBox* label1_ = nullptr;
  PointerLabel* label2_ = nullptr;
  GrabPoint text_grab_;
  GrabPoint text_handle_grab_;

  // layout_canvas once the images have the canvas size `canvas_outer`.
  void fit_to_canvas(QSize canvas_outer);

  // Frames the user can no longer reach on the canvas come back (the shared rule of the
  // frame drags) and are placed again; each says whether its frame moved.
  bool bring_back_layer_frame(int k);
  bool bring_back_text_box();
  bool bring_back_copy_frame();
};

}  // namespace zorvek
