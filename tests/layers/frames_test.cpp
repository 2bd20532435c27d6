// Layer frames and their handles through real mouse events on the labels: any press
// stores the one grab point, only the left button alone drags, the frame moves and its
// handle resizes it by the drag rules, the canvas follows every move, and a double-click
// on the frame ends frame-edit mode.
#include <QApplication>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include "layers/layers_panel.h"
#include "layers/moving.h"
#include "platform/geometry.h"
#include "tools/tool_palette.h"
#include "shell/canvas_window.h"
#include "model/compositor.h"
#include "shell/workspace.h"
#include "support/pointer_events.h"
#include "support/frame_print.h"
#include "support/window_test.h"

namespace zorvek {
namespace {

using testing::double_click;
using testing::move;
using testing::press;
using testing::release;

class LayerFramesTest : public testing::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // Layer 1 with something to see; layer 2 keyed above it with a box of its own.
    slot(1).bitmap.box_fill(QPointF(0, 0), QPointF(300, 200), 0x000000FF);
    slot(1).bitmap.box_fill(QPointF(400, 250), QPointF(859, 545), 0x0000FF00);
    LayersPanel& layers = *ws.layers().get();
    layers.preview(2)->setChecked(true);
    layers.transparent(2)->setChecked(true);
    slot(2).bitmap.box_fill(QPointF(200, 100), QPointF(260, 160), 0x00FF0000);
    palette().tool(Tool::move)->click();
    ticks();
    set_frame({100, 50, 400, 300});
  }
  LayerSlot& slot(int k) { return ws.stack().slot(k); }
  PointerLabel* frame() { return canvas().frame_label(1); }
  PointerLabel* handle() { return canvas().handle_label(1); }
  // Layer 1's frame as given, its handle seated, the canvas brought up to date.
  void set_frame(Frame f) {
    slot(1).frame = f;
    move_frame(0, 0, 0, 0, slot(1).frame, slot(1).handle);
    canvas().place_frame(1);
    ws.compose();
  }

  // Positions are relative to the label, as the application delivers them.
  static void send(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButton button,
                   Qt::MouseButtons held) {
    testing::send_mouse(w, type, p, button, held);
  }
  // A hand's drag: press at `at` inside the label, then moves of the pointer by each
  // step, every position relative to where the label is at that moment (the pressed
  // label keeps the pointer while it moves), then the release. After each move the
  // canvas must be what a full compose shows.
  void drag(QWidget* w, QPoint at, const std::vector<QPoint>& steps) {
    const QPoint pointer = press_and_move(w, at, steps);
    if (::testing::Test::HasFatalFailure()) return;
    release(w, pointer - w->pos());
  }
  // The drag without its release; gives the pointer's place in the drawing area.
  QPoint press_and_move(QWidget* w, QPoint at, const std::vector<QPoint>& steps) {
    press(w, at);
    return move_on(w, w->pos() + at, steps);
  }
  QPoint move_on(QWidget* w, QPoint pointer, const std::vector<QPoint>& steps) {
    for (QPoint step : steps) {
      pointer += step;
      move(w, pointer - w->pos());
      expect_up_to_date();
      if (::testing::Test::HasFatalFailure()) break;
    }
    return pointer;
  }
  QRect drawing_area() { return canvas().paint_bord()->client()->rect(); }
  // The canvas as the handlers left it against a full compose of a copy of the stack.
  void expect_up_to_date() {
    LayerStack copy = ws.stack();
    compose_canvas(copy);
    ASSERT_TRUE(ws.stack().canvas.image() == copy.canvas.image());
  }
  void expect_placed_from_the_model() {
    const Frame& f = slot(1).frame;
    EXPECT_EQ(frame()->geometry(), pixel_rect(f.left, f.top, f.width, f.height));
    EXPECT_EQ(handle()->pos(), QPoint(pixel_coord(slot(1).handle.left),
                                      pixel_coord(slot(1).handle.top)));
  }
};

TEST_F(LayerFramesTest, OnlyTheTargetsFrameIsShownInFrameEditMode) {
  EXPECT_TRUE(canvas().resize_box()->isChecked());
  EXPECT_TRUE(frame()->isVisibleTo(canvas().paint_bord()));
  EXPECT_TRUE(handle()->isVisibleTo(canvas().paint_bord()));
  EXPECT_EQ(frame()->geometry(), QRect(100, 50, 400, 300));
  EXPECT_EQ(handle()->pos(), QPoint(490, 340));
}

TEST_F(LayerFramesTest, AnyPressStoresTheGrabButOnlyTheLeftButtonAloneDrags) {
  const struct {
    const char* what;
    Qt::MouseButton pressed;
    Qt::MouseButtons held;
  } cases[] = {
      {"right", Qt::RightButton, Qt::RightButton},
      {"left and right", Qt::LeftButton, Qt::LeftButton | Qt::RightButton},
      {"middle", Qt::MiddleButton, Qt::MiddleButton},
      {"left and middle", Qt::LeftButton, Qt::LeftButton | Qt::MiddleButton},
      {"none", Qt::RightButton, Qt::NoButton},
  };
  const Frame f0 = slot(1).frame;
  const Handle h0 = slot(1).handle;
  for (const auto& c : cases) {
    for (QWidget* label : {static_cast<QWidget*>(frame()), static_cast<QWidget*>(handle())}) {
      SCOPED_TRACE(::testing::Message() << c.what << " on " << label->objectName().toStdString());
      press(label, QPoint(3, 2), c.pressed);
      EXPECT_EQ(canvas().grab(), (GrabPoint{3, 2}));
      move(label, QPoint(80, 70), c.held);
      release(label, QPoint(80, 70), c.pressed);
      EXPECT_EQ(slot(1).frame, f0);
      EXPECT_EQ(slot(1).handle, h0);
      expect_placed_from_the_model();
    }
  }
  // A move without a press of its own uses the grab stored last, whichever label and
  // button it came from: the right press on the handle at (3, 2).
  move(frame(), QPoint(13, 9));
  EXPECT_EQ(slot(1).frame, (Frame{110, 57, 400, 300}));
  expect_up_to_date();
}

TEST_F(LayerFramesTest, DraggingTheFrameMovesItByTheDisplacementAndKeepsItsSize) {
  drag(frame(), QPoint(30, 20), {{5, 0}, {12, -3}, {20, -9}});
  EXPECT_EQ(slot(1).frame, (Frame{137, 38, 400, 300}));
  EXPECT_EQ(slot(1).handle, (Handle{527, 328}));
  EXPECT_EQ(frame()->geometry(), QRect(137, 38, 400, 300));
  EXPECT_EQ(handle()->pos(), QPoint(527, 328));
}

TEST_F(LayerFramesTest, DraggingTheHandleResizesWithTheMinimumOfTwenty) {
  // A frame at (50, 40), 200 x 150: its handle is seated at (240, 180).
  const struct {
    const char* what;
    QPoint handle_to;  // where the drag takes the handle's top left corner
    Frame frame_after;
    Handle handle_after;
  } cases[] = {
      {"to left 55", {55, 180}, {50, 40, 20, 150}, {61, 180}},
      {"to left 62", {62, 180}, {50, 40, 20, 150}, {61, 180}},
      {"to left 63", {63, 180}, {50, 40, 22, 150}, {63, 180}},
      {"above the top edge", {240, 20}, {50, 40, 199, 20}, {240, 50}},
      {"larger", {700, 500}, {50, 40, 659, 470}, {700, 500}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    set_frame({50, 40, 200, 150});
    const QPoint d = c.handle_to - QPoint(240, 180);
    drag(handle(), QPoint(4, 4), {d / 2, d - d / 2});
    EXPECT_EQ(slot(1).frame, c.frame_after);
    EXPECT_EQ(slot(1).handle, c.handle_after);
    expect_placed_from_the_model();
  }
}

TEST_F(LayerFramesTest, TheFirstDragAfterAResizeShiftsTheHandleOnePixelLeft) {
  drag(handle(), QPoint(4, 4), {{10, 10}});
  const auto inset = [&] {
    const Frame& f = slot(1).frame;
    return QPointF(f.left + f.width - slot(1).handle.left, f.top + f.height - slot(1).handle.top);
  };
  EXPECT_EQ(inset(), QPointF(9, 10));
  drag(frame(), QPoint(30, 30), {{5, 5}});
  EXPECT_EQ(inset(), QPointF(10, 10));
  EXPECT_EQ(slot(1).handle, (Handle{504, 355}));  // 500 + 5 - 1, 350 + 5
}

TEST_F(LayerFramesTest, FractionsStayInTheModelAndLabelsRoundHalfToEven) {
  set_frame({10.5f, 20.5f, 100, 50});
  EXPECT_EQ(frame()->geometry(), QRect(10, 20, 100, 50));
  EXPECT_EQ(handle()->pos(), QPoint(100, 60));  // 100.5, 60.5
  drag(frame(), QPoint(5, 5), {{1, 1}});
  EXPECT_EQ(slot(1).frame, (Frame{11.5f, 21.5f, 100, 50}));
  EXPECT_EQ(frame()->geometry(), QRect(12, 22, 100, 50));
  EXPECT_EQ(handle()->pos(), QPoint(102, 62));  // 101.5, 61.5
}

TEST_F(LayerFramesTest, AFrameDraggedFarOffTheCanvasAndBackComesBackWhole) {
  const QImage before = ws.stack().canvas.image().copy();
  const Frame f0 = slot(1).frame;
  // While the button is held the frame may be anywhere.
  QPoint pointer = press_and_move(frame(), QPoint(30, 20), {{-200, -100}, {-2000, -900}, {-3000, -2000}});
  EXPECT_EQ(slot(1).frame, (Frame{-5100, -2950, 400, 300}));
  EXPECT_FALSE(frame()->geometry().intersects(drawing_area()));
  pointer = move_on(frame(), pointer, {{3000, 2000}, {2200, 1000}});
  release(frame(), pointer - frame()->pos());
  EXPECT_EQ(slot(1).frame, f0);
  expect_placed_from_the_model();
  EXPECT_TRUE(ws.stack().canvas.image() == before);
}

TEST_F(LayerFramesTest, AReleaseBringsBackAFrameLeftOutOfReach) {
  // The canvas's drawing area is 862 x 548; a frame the drag leaves wholly outside it
  // comes back by the least whole-pixel shift that puts its handle (9 x 9, seated 10 in)
  // wholly inside, keeping its size and fractions; one that still reaches in stays.
  ASSERT_EQ(drawing_area(), QRect(0, 0, 862, 548));
  const struct {
    const char* what;
    Frame start;
    bool by_handle;  // the drag resizes instead of moving
    QPoint by;
    Frame frame_after;
    Handle handle_after;
  } cases[] = {
      {"off the left", {100, 50, 400, 300}, false, {-600, 0}, {-390, 50, 400, 300}, {0, 340}},
      {"off the top left, far", {100, 50, 400, 300}, false, {-3000, -2000},
       {-390, -290, 400, 300}, {0, 0}},
      {"off the right", {100, 50, 400, 300}, false, {800, 0}, {463, 50, 400, 300}, {853, 340}},
      {"off the bottom", {100, 50, 400, 300}, false, {0, 600}, {100, 249, 400, 300}, {490, 539}},
      {"fractions kept", {10.5f, 20.5f, 100, 50}, false, {-200, 0},
       {-89.5f, 20.5f, 100, 50}, {0.5f, 60.5f}},
      {"partly off the left stays", {100, 50, 400, 300}, false, {-450, 0},
       {-350, 50, 400, 300}, {40, 340}},
      {"partly off the right stays, its handle outside", {100, 50, 400, 300}, false, {700, 0},
       {800, 50, 400, 300}, {1190, 340}},
      {"one pixel column still in stays", {100, 50, 400, 300}, false, {-499, 0},
       {-399, 50, 400, 300}, {-9, 340}},
      // Shrunk to 20 wide at the left edge's place: wholly outside.
      {"resized out of reach", {-100, 50, 200, 150}, true, {-200, 0}, {-10, 50, 20, 150}, {0, 190}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    set_frame(c.start);
    QWidget* w = c.by_handle ? static_cast<QWidget*>(handle()) : frame();
    drag(w, QPoint(4, 4), {c.by / 2, c.by - c.by / 2});
    EXPECT_EQ(slot(1).frame, c.frame_after);
    EXPECT_EQ(slot(1).handle, c.handle_after);
    expect_placed_from_the_model();
    expect_up_to_date();
    EXPECT_TRUE(frame()->geometry().intersects(drawing_area()));
  }
}

TEST_F(LayerFramesTest, AFrameBroughtBackCanBeDraggedInAgainAndShowsItsLayer) {
  const QImage before = ws.stack().canvas.image().copy();
  drag(frame(), QPoint(30, 20), {{-3000, -2000}});
  ASSERT_EQ(slot(1).frame, (Frame{-390, -290, 400, 300}));
  // Its handle is at the canvas's top left corner, over the frame's corner: a press
  // there lands on the handle, one just beside it on the frame, which drags it back in.
  EXPECT_EQ(handle()->geometry(), QRect(0, 0, 9, 9));
  QWidget* client = canvas().paint_bord()->client();
  EXPECT_EQ(client->childAt(QPoint(4, 4)), handle());
  EXPECT_EQ(client->childAt(QPoint(9, 9)), frame());
  drag(frame(), QPoint(399, 299), {{245, 170}, {245, 170}});
  EXPECT_EQ(slot(1).frame, (Frame{100, 50, 400, 300}));
  EXPECT_TRUE(ws.stack().canvas.image() == before);
}

TEST_F(LayerFramesTest, ADragRedrawsOnlyTheOldAndNewFrame) {
  CanvasView* view = canvas().paint_bord();
  QCoreApplication::processEvents();  // the windows are shown and painted
  view->repaint_pending();
  ASSERT_TRUE(view->pending_region().isEmpty());
  press(frame(), QPoint(30, 20));
  move(frame(), QPoint(37, 25));
  const QRect old(100, 50, 400, 300), now(107, 55, 400, 300);
  // Widget pixels: the canvas sits inside a 1-pixel border.
  EXPECT_EQ(view->pending_region(), QRegion((old | now).translated(1, 1)));
}

TEST_F(LayerFramesTest, DoubleClickOnTheFrameEndsFrameEditMode) {
  const Frame f0 = slot(1).frame;
  double_click(frame(), QPoint(30, 20));
  EXPECT_FALSE(canvas().resize_box()->isChecked());
  EXPECT_FALSE(palette().selected(Tool::move));
  EXPECT_EQ(palette().selected_tool(), std::nullopt);
  ticks();
  EXPECT_FALSE(canvas().resize_box()->isChecked());
  EXPECT_EQ(palette().selected_tool(), std::nullopt);
  EXPECT_TRUE(frame()->isHidden());
  EXPECT_TRUE(handle()->isHidden());
  EXPECT_EQ(slot(1).frame, f0);
}

}  // namespace
}  // namespace zorvek
