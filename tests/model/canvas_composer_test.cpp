// The canvas brought up to date incrementally always equals a full compose of the same
// stack: checked after random strokes, tool, target and colour changes and changes of
// every layer setting (shown, transparent, key colour, opacity, frame), driven through
// the real handlers and controls.
#include <QApplication>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include <random>

#include "layers/layers_panel.h"
#include "tools/tool_palette.h"
#include "model/canvas_composer.h"
#include "shell/canvas_window.h"
#include "model/compositor.h"
#include "shell/workspace.h"
#include "support/pointer_events.h"
#include "support/scripted_dialogs.h"

namespace zorvek {
namespace {

TEST(CanvasRectOf, CoversEveryCanvasPixelThatSamplesAChangedBitmapPixel) {
  std::mt19937 rng(7);
  for (int round = 0; round < 2000; ++round) {
    const QSize bitmap(1 + int(rng() % 40), 1 + int(rng() % 40));
    const QRect frame(int(rng() % 21) - 10, int(rng() % 21) - 10, 1 + int(rng() % 90),
                      1 + int(rng() % 90));
    const int x0 = int(rng() % unsigned(bitmap.width())), y0 = int(rng() % unsigned(bitmap.height()));
    const QRect changed(x0, y0, 1 + int(rng() % unsigned(bitmap.width() - x0)),
                        1 + int(rng() % unsigned(bitmap.height() - y0)));
    const QRect r = CanvasComposer::canvas_rect_of(changed, bitmap, frame);
    EXPECT_TRUE(frame.contains(r) || r.isEmpty());
    for (int i = 0; i < frame.width(); ++i) {
      const int sx = int((2LL * i + 1) * bitmap.width() / (2LL * frame.width()));
      for (int j = 0; j < frame.height(); ++j) {
        const int sy = int((2LL * j + 1) * bitmap.height() / (2LL * frame.height()));
        if (changed.contains(sx, sy)) {
          ASSERT_TRUE(r.contains(frame.left() + i, frame.top() + j))
              << "bitmap " << bitmap.width() << "x" << bitmap.height() << " frame " << frame.x()
              << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        }
      }
    }
  }
}

class IncrementalCanvasTest : public ::testing::Test {
 protected:
  void SetUp() override { ws.start(); }
  void send(QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons held) {
    CanvasView* view = ws.canvas().get()->paint_bord();
    const QPointF local = p + QPoint(1, 1);
    testing::send_mouse(view, type, local, button, held);
  }
  // The canvas as the handlers left it, after bringing it up to date, against a full
  // compose of a copy of the same stack.
  void expect_up_to_date(int step) {
    ws.compose();
    LayerStack copy = ws.stack();
    compose_canvas(copy);
    const QImage& live = ws.stack().canvas.image();
    const QImage& full = copy.canvas.image();
    ASSERT_EQ(live.size(), full.size());
    for (int y = 0; y < live.height(); ++y)
      for (int x = 0; x < live.width(); ++x)
        ASSERT_EQ(live.pixel(x, y), full.pixel(x, y)) << "step " << step << " at " << x << "," << y;
  }
  testing::ScriptedDialogs dialogs;
  Workspace ws;
};

TEST_F(IncrementalCanvasTest, EqualsAFullComposeAfterEveryEvent) {
  ToolPalette& tools = *ws.tools().get();
  CanvasWindow& canvas = *ws.canvas().get();
  LayersPanel& layers = *ws.layers().get();
  // A smaller canvas keeps the per-event comparison quick.
  canvas.layout_canvas(300, 240);
  std::mt19937 rng(20261222);
  auto pick = [&](int n) { return int(rng() % unsigned(n)); };
  auto point = [&] { return QPoint(pick(320) - 10, pick(230) - 10); };
  // Halves and other fractions, which the compositor rounds half to even.
  auto fraction = [&] { return 0.25f * float(pick(4)); };
  // Layers are drawn and keyed from a few colours, so a key colour often matches what a
  // layer holds, white (the blank layer) among them.
  const Colour colours[] = {0x00FFFFFF, 0x000000FF, 0x0000FF00, 0x00FF0000, 0x00405060, 0x00010000};
  auto colour = [&] { return colours[pick(int(std::size(colours)))]; };
  const Tool stroke_tools[] = {Tool::pencil, Tool::joined_lines, Tool::line_then_pencil, Tool::colour_pick};
  bool held = false;
  for (int step = 0; step < 800; ++step) {
    switch (pick(12)) {
      case 0:
      case 1:
      case 2:
        if (!held) {
          send(QEvent::MouseButtonPress, point(), Qt::LeftButton, Qt::LeftButton);
          held = true;
        } else {
          send(QEvent::MouseButtonRelease, point(), Qt::LeftButton, Qt::NoButton);
          held = false;
        }
        break;
      case 3:
      case 4:
        send(QEvent::MouseMove, point(), Qt::NoButton, held ? Qt::LeftButton : Qt::NoButton);
        break;
      case 5:
        tools.tool(stroke_tools[pick(4)])->click();
        tools.mode()->setCurrentIndex(pick(16));
        tools.size_combo()->setEditText(QString::number(pick(25)));
        ws.set_fore_colour(colour());
        tools.tick();
        canvas.tick();
        break;
      case 6:
        ws.set_target_index(pick(6) - 1);
        break;
      case 7:
      case 8:
      case 9:
      case 10: {
        // Every setting of a slot, each through its own control where it has one.
        const int k = 1 + pick(LayerStack::kSlots);
        LayerSlot& s = ws.stack().slot(k);
        switch (pick(7)) {
          case 0:
            layers.preview(k)->click();
            break;
          case 1:
          case 2:
            layers.transparent(k)->click();
            break;
          case 3:
            layers.opacity(k)->setValue(pick(256));
            break;
          case 4:
          case 5:
            // The key colour button shows while "Transparent" is on; the colour dialog
            // answers.
            layers.tick2();
            if (layers.key_button(k)->isVisible()) {
              dialogs.answer_colour(colour());
              layers.key_button(k)->click();
            }
            break;
          default:
            s.frame = {float(pick(200) - 50) + fraction(), float(pick(150) - 40) + fraction(),
                       float(20 + pick(300)) + fraction(), float(20 + pick(250)) + fraction()};
            canvas.place_frames();
            ws.compose();
            break;
        }
        break;
      }
      case 11:
        // A write the pointer did not make, straight into a layer.
        ws.stack().slot(1 + pick(5)).bitmap.box_fill(point(), point(), colour());
        break;
    }
    if (pick(3) == 0) expect_up_to_date(step);
    if (HasFatalFailure()) return;
  }
  expect_up_to_date(-1);
}

TEST_F(IncrementalCanvasTest, AStrokeRedrawsOnlyAroundItself) {
  CanvasComposer composer;
  LayerStack& stack = ws.stack();
  composer.compose(stack);
  EXPECT_TRUE(composer.compose(stack).isEmpty());  // nothing changed
  stack.slot(1).bitmap.pen.draw_width = 11;
  stack.slot(1).bitmap.line(QPointF(100, 100), QPointF(110, 100));
  const QRect r = composer.compose(stack);
  EXPECT_TRUE(r.contains(QRect(95, 95, 20, 10)));
  EXPECT_LT(r.width() * r.height(), 40 * 30);
  // A hidden layer's drawing costs nothing; changing its flag redraws its frame.
  stack.slot(2).bitmap.line(QPointF(10, 10), QPointF(20, 20));
  EXPECT_TRUE(composer.compose(stack).isEmpty());
  stack.slot(2).preview = 1;
  stack.slot(2).frame = {10, 10, 100, 80};
  EXPECT_EQ(composer.compose(stack), QRect(10, 10, 100, 80));
  // A new back colour redraws everything.
  stack.canvas.set_back_colour(0x000000FF);
  EXPECT_EQ(composer.compose(stack), stack.canvas.image().rect());
}

}  // namespace
}  // namespace zorvek
