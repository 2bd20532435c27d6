// The copy frame on the canvas through real mouse events and button clicks: it shows
// with the copy tool, a press on it or its handle stores the canvas window's one grab
// point, dragging moves it and its handle resizes it by the frame drag rules, "copy"
// takes the frame's rectangle of the target layer into the holder and "past" stretches
// it back into the target layer at the frame, and the canvas follows.
#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

#include "copy/copy_frame.h"
#include "layers/layers_panel.h"
#include "platform/geometry.h"
#include "tools/tool_palette.h"
#include "shell/canvas_window.h"
#include "model/compositor.h"
#include "shell/workspace.h"
#include "support/pointer_events.h"
#include "support/frame_print.h"

namespace zorvek {
namespace {

using testing::double_click;
using testing::move;
using testing::press;
using testing::release;

class CopyFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ws.start();
    // Layer 1 (the target) with pixels that tell where they are.
    QImage& image = slot(1).bitmap.image_for_write();
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        image.setPixel(x, y, 0xFF000000u | ((std::uint32_t(x) * 7919u + std::uint32_t(y) * 104729u) &
                                            0xFFFFFFu));
    ws.compose();
    palette().tool(Tool::copy)->click();
    palette().tick();
    QCoreApplication::processEvents();  // the windows are shown and painted
  }
  ToolPalette& palette() { return *ws.tools().get(); }
  CanvasWindow& canvas() { return *ws.canvas().get(); }
  LayerSlot& slot(int k) { return ws.stack().slot(k); }
  CopyFrame* frame() { return canvas().copy_overlay(); }
  PointerLabel* handle() { return canvas().copy_resize(); }

  static void send(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButton button,
                   Qt::MouseButtons held) {
    testing::send_mouse(w, type, p, button, held);
  }
  // A hand's drag of `w` by `by`, pressed at `at`, in steps of at most 10 pixels; every
  // position is relative to where the widget is at that moment.
  void drag(QWidget* w, QPoint at, QPoint by) {
    press(w, at);
    QPoint pointer = w->pos() + at;
    const QPoint end = pointer + by;
    while (pointer != end) {
      const QPoint left = end - pointer;
      pointer += QPoint(std::clamp(left.x(), -10, 10), std::clamp(left.y(), -10, 10));
      move(w, pointer - w->pos());
    }
    release(w, pointer - w->pos());
  }
  void click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 5)); }
  void copy() { click(frame()->command1()); }
  void paste() { click(frame()->command2()); }

  // The canvas as the handlers left it against a full compose of a copy of the stack.
  void expect_up_to_date() {
    LayerStack copy = ws.stack();
    compose_canvas(copy);
    EXPECT_TRUE(ws.stack().canvas.image() == copy.canvas.image());
  }
  void expect_placed_from_the_model() {
    const Frame& f = canvas().copy_frame();
    EXPECT_EQ(frame()->geometry(), pixel_rect(f.left, f.top, f.width, f.height));
    EXPECT_EQ(handle()->pos(), QPoint(pixel_coord(canvas().copy_handle().left),
                                      pixel_coord(canvas().copy_handle().top)));
  }
  QImage layer_region(int k, const QRect& r) { return slot(k).bitmap.pixels().copy(r); }
  QRect frame_rect() {
    const Frame& f = canvas().copy_frame();
    return pixel_rect(f.left, f.top, f.width, f.height);
  }

  Workspace ws;
};

TEST_F(CopyFrameTest, ShowsWithTheCopyToolAtItsStartPlace) {
  EXPECT_EQ(frame()->parentWidget(), canvas().paint_bord()->client());
  EXPECT_EQ(frame()->geometry(), QRect(128, 104, 257, 225));
  EXPECT_EQ(frame()->drawing_area(), QSize(253, 221));
  EXPECT_EQ(handle()->geometry(), QRect(376, 320, 9, 9));
  EXPECT_EQ(frame()->command1()->objectName(), "Command1");
  EXPECT_EQ(frame()->command1()->text(), "copy");
  EXPECT_EQ(frame()->command2()->objectName(), "Command2");
  EXPECT_EQ(frame()->command2()->text(), "past");
  // The holder is never shown and keeps its fixed size.
  PictureBox* holder = canvas().copy_save();
  EXPECT_EQ(holder->objectName(), "copy_save");
  EXPECT_EQ(holder->pos(), QPoint(568, 0));
  EXPECT_EQ(holder->surface()->outer_size(), QSize(1032, 737));
  EXPECT_FALSE(holder->isVisible());

  const struct {
    Tool tool;
    bool shown;
  } cases[] = {{Tool::copy, true}, {Tool::pencil, false}, {Tool::move, false},
               {Tool::copy, true}, {Tool::text, false}};
  for (const auto& c : cases) {
    palette().tool(c.tool)->click();
    palette().tick();
    EXPECT_EQ(frame()->isVisibleTo(canvas().paint_bord()), c.shown);
    EXPECT_EQ(handle()->isVisibleTo(canvas().paint_bord()), c.shown);
  }
}

TEST_F(CopyFrameTest, APressOnTheFrameOrHandleStoresTheSharedGrabPoint) {
  press(frame(), QPoint(33, 44), Qt::RightButton);
  // Relative to the drawing area, inside the two-pixel border.
  EXPECT_EQ(canvas().grab(), (GrabPoint{31, 42}));
  press(handle(), QPoint(3, 4), Qt::RightButton);
  EXPECT_EQ(canvas().grab(), (GrabPoint{3, 4}));
  // A move with the right button changes nothing; one with the left button alone and no
  // press of its own drags by the grab stored last.
  move(frame(), QPoint(80, 80), Qt::RightButton);
  move(frame(), QPoint(80, 80), Qt::LeftButton | Qt::RightButton);
  EXPECT_EQ(canvas().copy_frame(), kCopyFrameStart);
  move(frame(), QPoint(15, 16));
  EXPECT_EQ(canvas().copy_frame(), (Frame{138, 114, 257, 225}));
}

TEST_F(CopyFrameTest, DraggingMovesTheFrameAndSeatsTheHandleTenIn) {
  drag(frame(), QPoint(60, 70), QPoint(-47, 31));
  EXPECT_EQ(canvas().copy_frame(), (Frame{81, 135, 257, 225}));
  EXPECT_EQ(canvas().copy_handle(), (Handle{81 + 257 - 10, 135 + 225 - 10}));
  expect_placed_from_the_model();
}

TEST_F(CopyFrameTest, TheHandleResizesWithTheMinimumOfTwentyAndSitsNineIn) {
  // The frame at left 128, top 104; the handle, grabbed at (4, 4), lands at each place.
  const struct {
    const char* what;
    Handle to;
    Frame frame;
    Handle handle;
  } cases[] = {
      {"larger", {500, 400}, {128, 104, 381, 306}, {500, 400}},
      {"within 12 of the left and top", {133, 110}, {128, 104, 20, 20}, {139, 114}},
      {"12 from the left: still the minimum", {140, 116}, {128, 104, 20, 20}, {139, 114}},
      {"just past it", {141, 117}, {128, 104, 22, 23}, {141, 117}},
      {"past the left and top edges", {90, 60}, {128, 104, 20, 20}, {139, 114}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QPoint from = handle()->pos();
    press(handle(), QPoint(4, 4));
    move(handle(), QPoint(4, 4) + QPoint(int(c.to.left), int(c.to.top)) - from);
    release(handle(), QPoint(4, 4) + QPoint(int(c.to.left), int(c.to.top)) - handle()->pos());
    EXPECT_EQ(canvas().copy_frame(), c.frame);
    EXPECT_EQ(canvas().copy_handle(), c.handle);
    expect_placed_from_the_model();
    EXPECT_EQ(frame()->drawing_area(), QSize(int(c.frame.width) - 4, int(c.frame.height) - 4));
  }
  // After a resize the handle sits 9 in from the right edge, after a move 10 in.
  EXPECT_EQ(canvas().copy_handle().left, 128 + 20 - 9);
  EXPECT_EQ(canvas().copy_handle().top, 104 + 20 - 10);
  drag(frame(), QPoint(5, 5), QPoint(1, 0));
  EXPECT_EQ(canvas().copy_handle(), (Handle{129 + 20 - 10, 104 + 20 - 10}));
}

TEST_F(CopyFrameTest, CopyThenPasteInPlaceChangesNothing) {
  const QImage before = slot(1).bitmap.pixels().copy();
  copy();
  EXPECT_TRUE(canvas().copy_holder().holds_copy);
  paste();
  EXPECT_EQ(slot(1).bitmap.pixels(), before);
}

TEST_F(CopyFrameTest, TheHolderTakesTheRegionAtItsOwnSize) {
  drag(handle(), QPoint(4, 4), QPoint(-100, 31));
  const QRect r = frame_rect();
  ASSERT_EQ(r, QRect(128, 104, 157, 257));
  copy();
  EXPECT_EQ(canvas().copy_holder().image.image(), layer_region(1, r));
  // The hidden holder control follows its picture's size.
  EXPECT_EQ(canvas().copy_save()->size(), r.size() + QSize(4, 4));
  EXPECT_FALSE(canvas().copy_save()->isVisible());
}

TEST_F(CopyFrameTest, CopyMovePasteDrawsTheRegionAtTheNewPlace) {
  const QRect from = frame_rect();
  const QImage region = layer_region(1, from);
  copy();
  drag(frame(), QPoint(100, 100), QPoint(233, -61));
  const QRect to = frame_rect();
  EXPECT_EQ(to, from.translated(233, -61));
  paste();
  EXPECT_EQ(layer_region(1, to), region);
  expect_up_to_date();
}

TEST_F(CopyFrameTest, PastedIntoAnotherLayerItLandsThere) {
  ws.set_target_index(1);
  slot(2).bitmap.image_for_write() = slot(1).bitmap.pixels().mirrored(true, false);
  const QImage region = layer_region(2, frame_rect());
  copy();
  ws.set_target_index(3);
  const QImage layer2 = slot(2).bitmap.pixels().copy();
  drag(frame(), QPoint(100, 100), QPoint(40, 40));
  paste();
  EXPECT_EQ(layer_region(4, frame_rect()), region);
  EXPECT_EQ(slot(2).bitmap.pixels(), layer2);
}

TEST_F(CopyFrameTest, AFrameDraggedPartlyOffTheCanvasKeepsTheEarlierCopy) {
  const QImage region = layer_region(1, frame_rect());
  copy();
  const QImage held = canvas().copy_holder().image.image().copy();
  drag(frame(), QPoint(100, 100), QPoint(-140, 0));
  ASSERT_LT(canvas().copy_frame().left, 0);
  copy();
  EXPECT_EQ(canvas().copy_holder().image.image(), held);
  drag(frame(), QPoint(100, 100), QPoint(300, 0));
  paste();
  EXPECT_EQ(layer_region(1, frame_rect()), region);
}

TEST_F(CopyFrameTest, AReleaseBringsBackAFrameLeftOutOfReachAndTheToolWorksOn) {
  const QRect area = canvas().paint_bord()->client()->rect();
  ASSERT_EQ(area, QRect(0, 0, 862, 548));
  // Dragged wholly off the right: back by the least whole-pixel shift that seats its
  // handle inside the drawing area.
  drag(frame(), QPoint(60, 70), QPoint(900, 0));
  EXPECT_EQ(canvas().copy_frame(), (Frame{606, 104, 257, 225}));
  EXPECT_EQ(canvas().copy_handle(), (Handle{853, 319}));
  expect_placed_from_the_model();

  // Partly off the left it stays; then its handle shrinks it to 20 wide, wholly off.
  drag(frame(), QPoint(60, 70), QPoint(-843, 0));
  EXPECT_EQ(canvas().copy_frame(), (Frame{-237, 104, 257, 225}));
  drag(handle(), QPoint(4, 4), QPoint(-300, 0));
  EXPECT_EQ(canvas().copy_frame(), (Frame{-10, 104, 20, 225}));
  EXPECT_EQ(canvas().copy_handle(), (Handle{0, 319}));
  expect_placed_from_the_model();
  EXPECT_TRUE(area.contains(handle()->geometry()));

  // What shows of it takes the pointer: dragged in below its buttons, it copies again.
  QWidget* client = canvas().paint_bord()->client();
  const QPoint below_buttons(14, 64);  // in the widget, inside its border
  ASSERT_EQ(client->childAt(frame()->pos() + below_buttons), frame());
  drag(frame(), below_buttons - QPoint(2, 2), QPoint(200, 0));
  EXPECT_EQ(canvas().copy_frame(), (Frame{190, 104, 20, 225}));
  const QImage region = layer_region(1, frame_rect());
  copy();
  paste();
  EXPECT_TRUE(canvas().copy_holder().holds_copy);
  EXPECT_EQ(layer_region(1, frame_rect()), region);
}

TEST_F(CopyFrameTest, PasteBeforeAnyCopyChangesNoLayer) {
  const QImage before = slot(1).bitmap.pixels().copy();
  const std::uint64_t generation = slot(1).bitmap.generation();
  paste();
  EXPECT_EQ(slot(1).bitmap.pixels(), before);
  EXPECT_EQ(slot(1).bitmap.generation(), generation);
}

TEST_F(CopyFrameTest, ThePreviewShowsTheHeldPictureAndIsRedrawnOnlyWhenItChanges) {
  slot(1).bitmap.box_fill(QPointF(0, 0), QPointF(859, 545), 0x000000FF);
  ws.compose();
  EXPECT_EQ(frame()->previews_drawn(), 0u);
  move(frame(), QPoint(50, 50), Qt::NoButton);  // nothing held: nothing to show
  EXPECT_EQ(frame()->previews_drawn(), 0u);
  copy();
  EXPECT_EQ(frame()->previews_drawn(), 1u);
  QImage red(frame()->drawing_area(), QImage::Format_RGB32);
  red.fill(resolve(0x000000FF));
  EXPECT_EQ(frame()->bitmap().pixels(), red);
  // Hovering and dragging keep the picture and the size: nothing is redrawn.
  for (int i = 0; i < 5; ++i) move(frame(), QPoint(50 + i, 50), Qt::NoButton);
  drag(frame(), QPoint(50, 50), QPoint(20, 10));
  EXPECT_EQ(frame()->previews_drawn(), 1u);
  // A resize redraws it to the new size; a paste holds the same picture.
  press(handle(), QPoint(4, 4));
  move(handle(), QPoint(4 - 100, 4 - 50));
  release(handle(), QPoint(4, 4));
  EXPECT_EQ(frame()->previews_drawn(), 2u);
  red = QImage(frame()->drawing_area(), QImage::Format_RGB32);
  red.fill(resolve(0x000000FF));
  EXPECT_EQ(frame()->bitmap().pixels(), red);
  paste();
  move(frame(), QPoint(30, 30), Qt::NoButton);
  EXPECT_EQ(frame()->previews_drawn(), 2u);
}

TEST_F(CopyFrameTest, MovingTheFrameChangesNoLayerAndRedrawsNoCanvas) {
  copy();
  CanvasView* view = canvas().paint_bord();
  view->repaint_pending();
  const std::uint64_t canvas_generation = ws.stack().canvas.generation();
  const std::uint64_t layer_generation = slot(1).bitmap.generation();
  drag(frame(), QPoint(50, 50), QPoint(90, 70));
  drag(handle(), QPoint(4, 4), QPoint(30, 30));
  EXPECT_EQ(ws.stack().canvas.generation(), canvas_generation);
  EXPECT_EQ(slot(1).bitmap.generation(), layer_generation);
  EXPECT_TRUE(view->pending_region().isEmpty());
}

}  // namespace
}  // namespace zorvek
