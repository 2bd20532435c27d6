// The canvas pointer handlers through real mouse events on `paint_bord`: the stroke
// tools, the read-out, the outlines, the colour pick, buttons that draw nothing, and the
// pointer seam of the layer frames.
#include <QApplication>
#include <QImageReader>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

#include "layers/layers_panel.h"
#include "platform/numbers.h"
#include "platform/picture_file.h"
#include "shell/canvas_pointer.h"
#include "tools/stamp.h"
#include "tools/tool_palette.h"
#include "shell/canvas_window.h"
#include "shell/workspace.h"
#include "support/pointer_events.h"
#include "support/window_test.h"

namespace zorvek {
namespace {

constexpr QRgb kWhite = 0xFFFFFFFFu;
constexpr QRgb kBlack = 0xFF000000u;

class CanvasPointerTest : public testing::WindowTest {
 protected:
  CanvasView* view() { return canvas().paint_bord(); }
  Surface& bitmap(int k = 1) { return ws.stack().slot(k).bitmap; }
  void set_mode(int mode) {
    palette().mode()->setCurrentIndex(mode - 1);
    ticks();
  }
  void set_size(const QString& text) {
    palette().size_combo()->setEditText(text);
    ticks();
  }

  // A mouse event at canvas pixel p (the canvas draws inside a 1-pixel border).
  void send(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButton button,
            Qt::MouseButtons held, QPoint offset = QPoint(1, 1)) {
    const QPointF local = p + offset;
    testing::send_mouse(w, type, local, button, held);
  }
  void press(QPoint p, Qt::MouseButton b = Qt::LeftButton) {
    send(view(), QEvent::MouseButtonPress, p, b, b);
  }
  void move(QPoint p, Qt::MouseButtons held = Qt::LeftButton) {
    send(view(), QEvent::MouseMove, p, Qt::NoButton, held);
  }
  void release(QPoint p, Qt::MouseButton b = Qt::LeftButton) {
    send(view(), QEvent::MouseButtonRelease, p, b, Qt::NoButton);
  }
  // What X11 delivers for a double-click: press, release, double-click, release.
  void double_click(QPoint p) {
    press(p);
    release(p);
    send(view(), QEvent::MouseButtonDblClick, p, Qt::LeftButton, Qt::LeftButton);
    release(p);
  }

  // A white surface of the bitmap's size with slot 1's pen, for expected pixels.
  Surface reference() {
    Surface s(bitmap().area(), BorderKind::sunken, 0x00FFFFFF);
    s.pen = bitmap().pen;
    return s;
  }
  static int differing(const QImage& a, const QImage& b) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
    return n;
  }
};

TEST_F(CanvasPointerTest, PencilDrawsADotThenSegmentsAndSetsTheAnchor) {
  press({10, 10});
  move({20, 10});
  move({20, 20});
  release({20, 20});
  Surface expected = reference();
  expected.begin_stroke();
  expected.line(QPointF(10, 10), QPointF(10, 10));
  expected.line_to(QPointF(20, 10));
  expected.line_to(QPointF(20, 20));
  EXPECT_EQ(differing(bitmap().pixels(), expected.image()), 0);
  EXPECT_EQ(bitmap().pixel({10, 10}), 0u);
  EXPECT_EQ(canvas().pointer()->state().anchor(), (LayerPoint{20, 20}));
  // The release showed the whole stroke on the canvas.
  EXPECT_EQ(ws.stack().canvas.image().pixel(20, 20), kBlack);
}

TEST_F(CanvasPointerTest, CanvasLagsOneEventBehindDuringADrag) {
  press({100, 100});
  EXPECT_EQ(ws.stack().canvas.image().pixel(100, 100), kWhite);  // not yet shown
  move({110, 100});
  EXPECT_EQ(ws.stack().canvas.image().pixel(100, 100), kBlack);   // the press's dot
  EXPECT_EQ(ws.stack().canvas.image().pixel(110, 100), kWhite);   // this move's segment not yet
  release({110, 100});
  EXPECT_EQ(ws.stack().canvas.image().pixel(110, 100), kBlack);
}

TEST_F(CanvasPointerTest, JoinedSegmentsStartAtTheAnchor) {
  set_size(QStringLiteral("0"));  // pen width 1: the segments are easy to follow
  select(Tool::joined_lines);
  // Right after start-up the anchor is (0, 0).
  press({30, 40});
  move({60, 40});  // moving with the button held draws nothing
  release({50, 60});
  Surface expected = reference();
  expected.line(QPointF(0, 0), QPointF(30, 40));
  EXPECT_EQ(differing(bitmap().pixels(), expected.image()), 0);

  press({80, 90});
  release({80, 90});
  expected.line(QPointF(50, 60), QPointF(80, 90));
  EXPECT_EQ(differing(bitmap().pixels(), expected.image()), 0);
}

TEST_F(CanvasPointerTest, JoinedFreehandStartsWithASegmentFromTheAnchor) {
  set_size(QStringLiteral("0"));
  select(Tool::line_then_pencil);
  press({30, 40});
  move({35, 45});
  release({35, 45});
  Surface expected = reference();
  expected.begin_stroke();
  expected.line(QPointF(0, 0), QPointF(30, 40));
  expected.line_to(QPointF(35, 45));
  EXPECT_EQ(differing(bitmap().pixels(), expected.image()), 0);
}

TEST_F(CanvasPointerTest, MapsThroughTheTargetFrame) {
  ws.stack().slot(1).frame = {100, 50, 432, 275};
  press({300, 150});
  release({300, 150});
  EXPECT_EQ(bitmap().pixel({400, 200}), 0u);
  EXPECT_EQ(bitmap().pixel({300, 150}), 0x00FFFFFFu);
  EXPECT_EQ(canvas().pointer()->state().anchor(), (LayerPoint{400, 200}));
}

TEST_F(CanvasPointerTest, ReadOutAndOutlinesFollowThePointer) {
  move({120, 45}, Qt::NoButton);
  EXPECT_EQ(canvas().x_y()->text(), QStringLiteral("X:120    Y:45"));
  move({7, 0}, Qt::NoButton);
  EXPECT_EQ(canvas().x_y()->text(), QStringLiteral("X:7    Y:0"));
  // The pencil outline (11 x 11 at pen size 10) is centred on the pointer.
  move({100, 60}, Qt::NoButton);
  EXPECT_EQ(view()->shape1()->geometry(), QRect(95, 55, 11, 11));

  // The rubber band starts at (0, 8); its end follows the pointer for the line tools,
  // its start moves to each left release.
  select(Tool::joined_lines);
  move({200, 100}, Qt::NoButton);
  EXPECT_EQ(view()->line1()->p1(), QPoint(0, 8));
  EXPECT_EQ(view()->line1()->p2(), QPoint(200, 100));
  press({200, 100});
  release({200, 100});
  EXPECT_EQ(view()->line1()->p1(), QPoint(200, 100));
  select(Tool::pencil);
  move({300, 300}, Qt::NoButton);
  EXPECT_EQ(view()->line1()->p2(), QPoint(200, 100));
}

TEST_F(CanvasPointerTest, ButtonsOtherThanTheLeftDrawNothing) {
  const QImage before = bitmap().pixels().copy();
  const LayerPoint anchor = canvas().pointer()->state().anchor();
  const int top = canvas().top();
  press({50, 50}, Qt::RightButton);
  move({60, 60}, Qt::LeftButton | Qt::RightButton);  // code 3: neither button
  release({60, 60}, Qt::RightButton);
  press({70, 70}, Qt::MiddleButton);
  release({70, 70}, Qt::MiddleButton);
  EXPECT_EQ(differing(bitmap().pixels(), before), 0);
  EXPECT_EQ(canvas().pointer()->state().anchor(), anchor);
  EXPECT_NE(canvas().top(), top);  // the right press moved the window
}

TEST_F(CanvasPointerTest, DoubleClickPressesTwice) {
  // With the invert mode each press inverts its dot once: two presses restore it.
  set_mode(6);
  double_click({40, 40});
  EXPECT_EQ(bitmap().pixel({40, 40}), 0x00FFFFFFu);
  press({80, 40});
  release({80, 40});
  EXPECT_EQ(bitmap().pixel({80, 40}), 0u);
}

TEST_F(CanvasPointerTest, InvertingStrokeChangesEachPixelOnce) {
  // A stroke of many short segments with a thick round pen overlaps itself at every
  // joint; inverted once per pixel it must equal the same stroke drawn in black.
  const QPoint path[] = {{100, 100}, {103, 101}, {106, 104}, {106, 110}, {100, 115},
                         {95, 112},  {97, 105},  {104, 103}, {130, 140}, {131, 140}};
  for (const QString& size : {QStringLiteral("10"), QStringLiteral("3"), QStringLiteral("0")}) {
    SCOPED_TRACE(size.toStdString());
    bitmap().cls();
    set_size(size);
    set_mode(6);
    press(path[0]);
    for (const QPoint& p : path) move(p);
    release(path[std::size(path) - 1]);
    Surface expected = reference();
    expected.pen.draw_mode = kDrawModeCopy;
    expected.pen.fore_colour = 0;
    expected.line(path[0], path[0]);
    for (const QPoint& p : path) expected.line_to(p);
    EXPECT_EQ(differing(bitmap().pixels(), expected.image()), 0);
  }
}

TEST_F(CanvasPointerTest, AReleaseEndsTheStrokeSoTheNextDrawingInvertsAgain) {
  // An inverting pencil stroke down from (50, 20) to (50, 120), then, after its release,
  // one more drawing that crosses it: the crossing pixels are inverted a second time
  // (white again), as two primitives invert them, not skipped as parts of the stroke.
  struct Case {
    const char* what;
    Tool tool;
    QPoint at;
    std::function<void(Surface&)> draw;  // the same drawing on the expected bitmap
    QPoint crossing;
  };
  const Case cases[] = {
      {"joined segment from the anchor", Tool::joined_lines, {10, 60},
       [](Surface& s) { s.line(QPointF(50, 120), QPointF(10, 60)); }, {50, 120}},
      {"circle stamp", Tool::circle, {50, 70},
       [](Surface& s) { s.circle(QPointF(50, 70), 10, 0); }, {50, 60}},
      {"box stamp", Tool::box, {50, 70},
       [](Surface& s) { s.box(QPointF(40, 60), QPointF(60, 80)); }, {50, 80}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bitmap().cls();
    select(Tool::pencil);
    set_mode(6);
    press({50, 20});
    move({50, 70});
    move({50, 120});
    release({50, 120});
    select(c.tool);
    press(c.at);
    release(c.at);
    Surface expected = reference();
    expected.begin_stroke();
    expected.line(QPointF(50, 20), QPointF(50, 20));
    expected.line_to(QPointF(50, 70));
    expected.line_to(QPointF(50, 120));
    expected.end_stroke();
    c.draw(expected);
    EXPECT_EQ(bitmap().pixel(c.crossing), 0x00FFFFFFu);
    EXPECT_EQ(differing(bitmap().pixels(), expected.image()), 0);
  }
}

TEST_F(CanvasPointerTest, PickPreviewsUnderThePointerAndPressTakesIt) {
  select(Tool::colour_pick);
  bitmap().pset(QPointF(30, 30), 0x0000FF00);
  move({30, 30}, Qt::NoButton);
  EXPECT_EQ(ws.picked_colour(), 0x0000FF00u);
  // Outside the bitmap (the frame's last columns map beyond it) the swatch stays.
  move({862, 30}, Qt::NoButton);
  EXPECT_EQ(ws.picked_colour(), 0x0000FF00u);
  press({862, 30});
  release({862, 30});
  EXPECT_EQ(ws.fore_colour(), 0x0000FF00u);

  // Without a target there is no preview, but a press still takes the swatch.
  ws.set_picked_colour(0x000000FF);
  ws.set_target_index(-1);
  move({30, 30}, Qt::NoButton);
  EXPECT_EQ(ws.picked_colour(), 0x000000FFu);
  press({30, 30});
  release({30, 30});
  EXPECT_EQ(ws.fore_colour(), 0x000000FFu);
}

TEST_F(CanvasPointerTest, WithoutATargetNothingIsDrawnAndTheAnchorStays) {
  ws.set_target_index(-1);
  const LayerPoint anchor = canvas().pointer()->state().anchor();
  press({10, 10});
  move({20, 20});
  release({20, 20});
  for (int k = 1; k <= LayerStack::kSlots; ++k) EXPECT_EQ(bitmap(k).pixel({10, 10}), 0x00FFFFFFu);
  EXPECT_EQ(canvas().pointer()->state().anchor(), anchor);
}

TEST_F(CanvasPointerTest, DrawsIntoTheTargetLayerOnly) {
  ws.set_target_index(2);
  press({10, 10});
  release({10, 10});
  EXPECT_EQ(bitmap(3).pixel({10, 10}), 0u);
  EXPECT_EQ(bitmap(1).pixel({10, 10}), 0x00FFFFFFu);
}

TEST_F(CanvasPointerTest, ShownFrameTakesThePointerSoNothingFallsThrough) {
  select(Tool::move);  // frame-edit mode shows the target's frame
  PointerLabel* frame = canvas().frame_label(1);
  ASSERT_TRUE(frame->isVisibleTo(view()));
  const int top = canvas().top();
  int downs = 0, moves = 0, ups = 0, doubles = 0;
  QPoint last;
  QObject::connect(frame, &PointerLabel::pointer_down, [&](int b, int x, int y) {
    ++downs;
    last = {x, y};
    EXPECT_EQ(b, 2);
  });
  QObject::connect(frame, &PointerLabel::pointer_move, [&](int, int, int) { ++moves; });
  QObject::connect(frame, &PointerLabel::pointer_up, [&](int, int, int) { ++ups; });
  QObject::connect(frame, &PointerLabel::pointer_double_click, [&](int, int, int) { ++doubles; });
  // QWidget delivery as the application does it: to the label under the pointer.
  QTest::mouseClick(frame, Qt::RightButton, {}, QPoint(30, 20));
  QTest::mouseMove(frame, QPoint(31, 21));
  QTest::mouseDClick(frame, Qt::LeftButton, {}, QPoint(31, 21));
  EXPECT_EQ(canvas().top(), top);  // the canvas's right click did not run
  EXPECT_EQ(last, QPoint(30, 20));
  EXPECT_GE(downs, 1);
  EXPECT_GE(ups, 1);
  EXPECT_GE(moves, 1);
  EXPECT_EQ(doubles, 1);
  EXPECT_EQ(canvas().x_y()->text(), QStringLiteral("............."));
}

TEST_F(CanvasPointerTest, SystemColourPenDrawsWithTheFixedTable) {
  // After "@" at start-up the fore colour is the system window colour: it draws white.
  ws.set_fore_colour(kWindowBackground);
  ticks();
  bitmap().cls();
  set_mode(13);
  bitmap().box_fill(QPointF(0, 0), QPointF(50, 50), 0);
  press({20, 20});
  release({20, 20});
  EXPECT_EQ(bitmap().pixel({20, 20}), 0x00FFFFFFu);
}

TEST_F(CanvasPointerTest, CircleDragLeavesAStampPerPressAndMove) {
  set_size(QStringLiteral("0"));
  select(Tool::circle);
  const QPoint points[] = {{50, 50}, {80, 50}, {110, 50}, {140, 50}, {170, 50}, {200, 50}};
  press(points[0]);
  for (int i = 1; i < 6; ++i) move(points[i]);
  release(points[5]);
  Surface expected = reference();
  for (const QPoint& p : points) expected.circle(p, 10, 0);
  EXPECT_EQ(differing(bitmap().pixels(), expected.image()), 0);
  EXPECT_EQ(bitmap().pixel({50, 40}), 0u);
  EXPECT_EQ(bitmap().pixel({200, 60}), 0u);
  EXPECT_EQ(bitmap().pixel({200, 50}), 0x00FFFFFFu);  // not filled
}

TEST_F(CanvasPointerTest, SprayDrawsItsDotsFromTheSource) {
  struct Scripted : UnitRandom {
    double v = 0;
    double next() override { return v += 0.01; }
  } source;
  canvas().pointer()->set_spray_random(&source);
  select(Tool::spray);
  EXPECT_EQ(bitmap().pen.draw_width, 5);  // the spray size, not size + 1
  press({0, 0});
  release({0, 0});
  canvas().pointer()->set_spray_random(nullptr);
  EXPECT_DOUBLE_EQ(source.v, 0.52);  // 26 dots, two numbers each
  EXPECT_EQ(bitmap().pixel({1, 2}), 0u);  // the first dot at (1, 2)
  EXPECT_EQ(bitmap().pixel({60, 3}), 0x00FFFFFFu);
}

TEST_F(CanvasPointerTest, FillInvertsTheWholeLayerOnEveryStamp) {
  select(Tool::fill);
  set_mode(6);
  press({10, 10});
  EXPECT_EQ(bitmap().pixel({859, 545}), 0u);
  move({20, 10});
  EXPECT_EQ(bitmap().pixel({859, 545}), 0x00FFFFFFu);
  release({20, 10});
  EXPECT_EQ(ws.stack().canvas.image().pixel(500, 300), kWhite);
}

TEST_F(CanvasPointerTest, PickStampsTakeTheTargetBitmapsColourWhileDragging) {
  select(Tool::colour_pick);
  bitmap().pset(QPointF(30, 30), 0x0000FF00);
  ws.stack().slot(2).bitmap.pset(QPointF(40, 40), 0x000000FF);  // not the target
  press({10, 10});
  move({30, 30});
  EXPECT_EQ(ws.fore_colour(), 0x0000FF00u);
  move({40, 40});
  EXPECT_EQ(ws.fore_colour(), 0x00FFFFFFu);
  move({2000, 40});  // outside the bitmap: unchanged
  EXPECT_EQ(ws.fore_colour(), 0x00FFFFFFu);
  release({2000, 40});
}

// A layer never drawn on holds no image; the first gesture that draws on it asks for one,
// and a refusal draws nothing of the whole gesture and says so once.
TEST_F(CanvasPointerTest, AFirstDrawingThatMemoryRefusesDrawsNothingAndSaysSoOnce) {
  struct Case {
    const char* name;
    Tool tool;
    std::function<void()> gesture;
  };
  const Case cases[] = {
      {"pencil stroke", Tool::pencil,
       [this] {
         press({10, 10});
         for (int x = 20; x <= 200; x += 20) move({x, 10 + x / 4});
         release({200, 60});
       }},
      {"box stamps", Tool::box,
       [this] {
         press({40, 40});
         move({80, 60});
         release({80, 60});
       }},
      {"fill", Tool::fill, [this] {
         press({5, 5});
         release({5, 5});
       }},
  };
  const QImage canvas_before = ws.stack().canvas.image().copy();
  for (int k = 1; k <= LayerStack::kSlots; ++k) ASSERT_TRUE(bitmap(k).plain()) << k;
  {
    // The layer's 860 x 546 pixels are beyond a 1 MB allocation limit.
    QImageReader::setAllocationLimit(1);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      select(c.tool);
      const int told = int(dialogs.messages().size());
      c.gesture();
      ticks();
      ASSERT_EQ(int(dialogs.messages().size()), told + 1);
      EXPECT_EQ(dialogs.messages().last(),
                Workspace::no_layer_memory_text(1, bitmap().area()));
      EXPECT_TRUE(bitmap().plain());
      EXPECT_FALSE(ws.undo_action()->isEnabled());
      EXPECT_EQ(ws.stack().canvas.image(), canvas_before);
    }
    set_picture_allocation_limit();
  }

  // With the memory there, the same stroke draws and is one step; undone, the layer shows
  // blank again.
  select(Tool::pencil);
  const int told = int(dialogs.messages().size());
  cases[0].gesture();
  ticks();
  EXPECT_EQ(int(dialogs.messages().size()), told);
  EXPECT_FALSE(bitmap().plain());
  EXPECT_NE(ws.stack().canvas.image(), canvas_before);
  EXPECT_EQ(bitmap().pixel({10, 10}), 0u);
  ws.undo_action()->trigger();
  ticks();
  EXPECT_EQ(ws.stack().canvas.image(), canvas_before);
  QImage blank(bitmap().area(), QImage::Format_RGB32);
  blank.fill(kWhite);
  EXPECT_EQ(bitmap().pixels(), blank);
}

}  // namespace
}  // namespace zorvek
