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
#include "workspace/canvas_window.h"
#include "workspace/compositor.h"
#include "workspace/workspace.h"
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
    palette().tool(Tool::move_o)->click();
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
    press(w, at);
    QPoint pointer = w->pos() + at;  // in the drawing area
    for (QPoint step : steps) {
      pointer += step;
      move(w, pointer - w->pos());
      expect_up_to_date();
      if (::testing::Test::HasFatalFailure()) return;
    }
    release(w, pointer - w->pos());
  }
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

TEST_F(LayerFramesTest, AFrameDraggedFarOffTheCanvasComesBackWhole) {
  const QImage before = ws.stack().canvas.image().copy();
  const Frame f0 = slot(1).frame;
  drag(frame(), QPoint(30, 20), {{-200, -100}, {-2000, -900}, {-3000, -2000}});
  EXPECT_EQ(slot(1).frame, (Frame{-5100, -2950, 400, 300}));
  EXPECT_FALSE(frame()->geometry().intersects(canvas().paint_bord()->client()->rect()));
  drag(frame(), QPoint(30, 20), {{3000, 2000}, {2200, 1000}});
  EXPECT_EQ(slot(1).frame, f0);
  expect_placed_from_the_model();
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
  EXPECT_FALSE(palette().selected(Tool::move_o));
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
