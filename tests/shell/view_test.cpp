// The canvas view through the real windows: zoom by the View menu and Ctrl+wheel, what it
// shows at a zoom (blocks above 1, averages below), strokes and frame drags landing on the
// canvas pixels under the pointer at every zoom, scrolling by wheel and drags, a canvas
// window the user sizes, a large picture fitted, and the panels kept over the canvas.
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include "layers/layers_panel.h"
#include "platform/geometry.h"
#include "shell/canvas_window.h"
#include "shell/main_window.h"
#include "shell/new_picture_dialog.h"
#include "support/pointer_events.h"
#include "support/window_test.h"
#include "tools/colour_palette.h"
#include "tools/tool_palette.h"

namespace zorvek {
namespace {

constexpr QRgb kWhite = 0xFFFFFFFFu;

int index_of(ZoomLevel z) {
  for (int i = 0; i < kZoomLevelCount; ++i)
    if (kZoomLevels[std::size_t(i)] == z) return i;
  return -1;
}

QRgb pattern(int x, int y) { return qRgb((x * 7) & 255, (y * 5) & 255, (x + 3 * y) & 255); }

class ViewTest : public testing::WindowTest {
 protected:
  CanvasView* view() { return canvas().paint_bord(); }
  // Widget position of view pixel v (the view's pixels start inside the border).
  QPointF at(QPoint v) { return QPointF(v + view()->viewport_rect().topLeft()) + QPointF(0.5, 0.5); }
  // A view pixel that shows canvas pixel c (its first one).
  QPoint showing(QPoint c) { return view()->overlay_point(c); }
  void zoom(ZoomLevel z) { view()->set_zoom_index(index_of(z), QPoint()); }
  QImage shown() { return view()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
  // The canvas written directly, as a compose leaves it, and shown.
  void paint_canvas(const std::function<QRgb(int, int)>& colour) {
    QImage& img = ws.stack().canvas.image_for_write();
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, colour(x, y));
    view()->refresh();
  }
  void stroke(const std::vector<QPoint>& canvas_pixels) {
    QWidget* w = view();
    testing::press(w, at(showing(canvas_pixels.front())), Qt::LeftButton);
    for (QPoint c : canvas_pixels) testing::move(w, at(showing(c)), Qt::LeftButton);
    testing::release(w, at(showing(canvas_pixels.back())), Qt::LeftButton);
  }
  void wheel(QPointF p, int dy, Qt::KeyboardModifiers mods) {
    QWheelEvent e(p, view()->mapToGlobal(p), QPoint(), QPoint(0, dy), Qt::NoButton, mods,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(view(), &e);
  }
  void key(QEvent::Type type, int k) {
    QKeyEvent e(type, k, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(view(), &e);
  }
};

TEST_F(ViewTest, TheViewMenuStepsFitsAndShowsOneToOne) {
  EXPECT_EQ(view()->zoom(), (ZoomLevel{1, 1}));
  EXPECT_EQ(canvas().zoom_label()->text(), QStringLiteral("100%"));
  const struct {
    const char* action;
    ZoomLevel after;
  } steps[] = {{"zoom_in", {3, 2}}, {"zoom_in", {2, 1}}, {"zoom_out", {3, 2}},
               {"zoom_one", {1, 1}}, {"zoom_out", {2, 3}}, {"zoom_fit", {1, 1}}};
  for (const auto& s : steps) {
    ws.action(QLatin1String(s.action))->trigger();
    EXPECT_EQ(view()->zoom(), s.after) << s.action;
    EXPECT_EQ(canvas().zoom_label()->text(), zoom_text(s.after));
  }
  EXPECT_EQ(ws.action(QStringLiteral("zoom_in"))->shortcut(), QKeySequence(QKeySequence::ZoomIn));
  EXPECT_EQ(ws.action(QStringLiteral("zoom_fit"))->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_0));
  EXPECT_EQ(ws.action(QStringLiteral("zoom_one"))->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_1));
  // The caption stays the picture's.
  EXPECT_EQ(canvas().caption(), QStringLiteral("     backgrond      (  click right for see tool bar )"));
}

TEST_F(ViewTest, AtZoomThreeEachCanvasPixelIsAThreeByThreeSquareWhereItBelongs) {
  paint_canvas(pattern);
  zoom({3, 1});
  view()->set_scroll(QPoint(301, 152));
  ASSERT_EQ(view()->mapping().scroll(), QPoint(301, 152));
  const QImage img = shown();
  const QPoint origin = view()->viewport_rect().topLeft();
  // Canvas pixel c covers view pixels 3c - scroll .. 3c - scroll + 2.
  for (QPoint c : {QPoint(101, 51), QPoint(150, 100), QPoint(190, 140), QPoint(250, 60)}) {
    SCOPED_TRACE(::testing::Message() << c.x() << "," << c.y());
    const QPoint first = QPoint(3 * c.x(), 3 * c.y()) - QPoint(301, 152) + origin;
    for (int dy = -1; dy <= 3; ++dy)
      for (int dx = -1; dx <= 3; ++dx) {
        const QPoint shows = c + QPoint(dx < 0 ? -1 : dx > 2 ? 1 : 0, dy < 0 ? -1 : dy > 2 ? 1 : 0);
        EXPECT_EQ(img.pixel(first + QPoint(dx, dy)) & 0xFFFFFFu,
                  pattern(shows.x(), shows.y()) & 0xFFFFFFu) << dx << "," << dy;
      }
  }
}

TEST_F(ViewTest, BelowOneAOnePixelLineStaysVisible) {
  paint_canvas([](int x, int y) { return x == 101 || y == 77 ? 0xFF000000u : kWhite; });
  for (ZoomLevel z : {ZoomLevel{1, 2}, ZoomLevel{1, 4}, ZoomLevel{1, 6}, ZoomLevel{2, 3}}) {
    SCOPED_TRACE(z.den);
    zoom(z);
    const QImage img = shown();
    const QPoint o = view()->viewport_rect().topLeft();
    // The view column covering canvas column 101 is the average of what it covers: one
    // black pixel in den / num.
    const int col = view()->mapping().shown_rect(QRect(101, 0, 1, 1)).left();
    const int row = view()->mapping().shown_rect(QRect(0, 77, 1, 1)).top();
    const int far_row = view()->mapping().shown_rect(QRect(0, 300, 1, 1)).top();
    const int far_col = view()->mapping().shown_rect(QRect(400, 0, 1, 1)).left();
    EXPECT_LT(qRed(img.pixel(o + QPoint(col, far_row))), 240);
    EXPECT_LT(qRed(img.pixel(o + QPoint(far_col, row))), 240);
    EXPECT_EQ(img.pixel(o + QPoint(far_col, far_row)), kWhite);
  }
  // At 1/4 exactly a quarter of each view pixel on the line is black.
  zoom({1, 4});
  const QImage img = shown();
  const QPoint o = view()->viewport_rect().topLeft();
  EXPECT_EQ(qRed(img.pixel(o + QPoint(25, 60))), 191);
}

TEST_F(ViewTest, CtrlWheelZoomsAboutThePointerAndKeepsThePixelUnderIt) {
  paint_canvas(pattern);
  const QPoint v(400, 260);
  const QPoint under = view()->canvas_pixel(v);
  for (int i = 0; i < 4; ++i) {
    wheel(at(v), 120, Qt::ControlModifier);
    EXPECT_EQ(view()->canvas_pixel(v), under) << i;
  }
  EXPECT_EQ(view()->zoom(), (ZoomLevel{4, 1}));
  wheel(at(v), -240, Qt::ControlModifier);
  EXPECT_EQ(view()->zoom(), (ZoomLevel{2, 1}));
  EXPECT_EQ(view()->canvas_pixel(v), under);
}

TEST_F(ViewTest, TheWheelShiftWheelAndDragsScroll) {
  zoom({2, 1});
  ASSERT_TRUE(view()->horizontal_bar()->isVisible());
  ASSERT_TRUE(view()->vertical_bar()->isVisible());
  view()->set_scroll(QPoint(200, 200));
  wheel(at(QPoint(100, 100)), -120, Qt::NoModifier);
  EXPECT_EQ(view()->mapping().scroll(), QPoint(200, 260));
  wheel(at(QPoint(100, 100)), 120, Qt::ShiftModifier);
  EXPECT_EQ(view()->mapping().scroll(), QPoint(140, 260));
  EXPECT_EQ(view()->vertical_bar()->value(), 260);

  // The middle button drags the picture with the pointer; so does Space with the left
  // button, which then draws nothing.
  select(Tool::pencil);
  const QImage before = ws.stack().canvas.image();
  QWidget* w = view();
  testing::press(w, at(QPoint(300, 300)), Qt::MiddleButton);
  testing::move(w, at(QPoint(250, 260)), Qt::MiddleButton);
  testing::release(w, at(QPoint(250, 260)), Qt::MiddleButton);
  EXPECT_EQ(view()->mapping().scroll(), QPoint(190, 300));
  view()->setFocus();
  key(QEvent::KeyPress, Qt::Key_Space);
  testing::press(w, at(QPoint(300, 300)), Qt::LeftButton);
  testing::move(w, at(QPoint(320, 330)), Qt::LeftButton);
  testing::release(w, at(QPoint(320, 330)), Qt::LeftButton);
  key(QEvent::KeyRelease, Qt::Key_Space);
  EXPECT_EQ(view()->mapping().scroll(), QPoint(170, 270));
  EXPECT_EQ(ws.stack().canvas.image(), before);
  EXPECT_FALSE(ws.undo_action()->isEnabled());
}

// A stroke made at a zoom changes the canvas exactly as the same stroke over the same
// canvas pixels at 1:1.
TEST_F(ViewTest, StrokesLandOnTheCanvasPixelsUnderThePointerAtEveryZoom) {
  select(Tool::pencil);
  const std::vector<QPoint> path = {{120, 100}, {160, 124}, {200, 90}, {240, 150}};
  stroke(path);
  const QImage one_to_one = ws.stack().canvas.image();
  ws.undo();
  for (ZoomLevel z : {ZoomLevel{2, 1}, ZoomLevel{1, 2}, ZoomLevel{3, 2}}) {
    SCOPED_TRACE(z.num * 10 + z.den);
    zoom(z);
    view()->set_scroll(QPoint(z.num * 50 / z.den, z.num * 40 / z.den));
    for (QPoint c : path) ASSERT_EQ(view()->canvas_pixel(showing(c)), c);
    stroke(path);
    EXPECT_EQ(ws.stack().canvas.image(), one_to_one);
    EXPECT_EQ(canvas().x_y()->text(), QStringLiteral("X:240    Y:150"));
    ws.undo();
  }
}

TEST_F(ViewTest, AFrameDragMovesTheFrameByTheCanvasPixelsThePointerCrossed) {
  select(Tool::move);
  for (ZoomLevel z : {ZoomLevel{2, 1}, ZoomLevel{1, 2}}) {
    SCOPED_TRACE(z.num * 10 + z.den);
    zoom(z);
    view()->set_scroll(QPoint(30, 20));
    const Frame start = ws.stack().slot(1).frame;
    QWidget* label = canvas().frame_label(1);
    ASSERT_TRUE(label->isVisible());
    // Placed where its canvas pixels show.
    EXPECT_EQ(label->geometry(),
              view()->overlay_rect(pixel_rect(start.left, start.top, start.width, start.height)));
    EXPECT_EQ(canvas().handle_label(1)->size(), QSize(9, 9));
    const QPoint from = showing(QPoint(200, 180)), to = showing(QPoint(230, 150));
    testing::press(label, QPointF(from - label->pos()), Qt::LeftButton);
    testing::move(label, QPointF(showing(QPoint(210, 170)) - label->pos()), Qt::LeftButton);
    testing::move(label, QPointF(to - label->pos()), Qt::LeftButton);
    testing::release(label, QPointF(to - label->pos()), Qt::LeftButton);
    const Frame& f = ws.stack().slot(1).frame;
    EXPECT_EQ(f, (Frame{start.left + 30, start.top - 30, start.width, start.height}));
    EXPECT_EQ(label->geometry(), view()->overlay_rect(pixel_rect(f.left, f.top, f.width, f.height)));
  }
}

TEST_F(ViewTest, TheUserSizesTheCanvasWindowAndThePictureKeepsItsSize) {
  QMdiSubWindow* sub = canvas().sub_window();
  const QSize frame = sub->size() - canvas().size();
  sub->resize(QSize(500, 300) + frame);  // outer 506 x 324 by the layout's frame
  ASSERT_EQ(QSize(canvas().outer_width(), canvas().outer_height()), QSize(506, 324));
  EXPECT_EQ(view()->size(), QSize(498, 284));
  EXPECT_EQ(canvas().x_y()->y(), 284);
  EXPECT_EQ(canvas().zoom_label()->y(), 284);
  EXPECT_EQ(ws.stack().canvas.outer_size(), QSize(864, 550));
  EXPECT_TRUE(view()->horizontal_bar()->isVisible());
  // The whole picture is still reached by scrolling: its far corner is painted there.
  select(Tool::pencil);
  view()->set_scroll(view()->mapping().max_scroll());
  const QRect viewport = view()->viewport_rect();
  const QPoint corner = view()->canvas_pixel(QPoint(viewport.width() - 1, viewport.height() - 1));
  EXPECT_EQ(corner, QPoint(861, 547));
  // The new picture dialog gives the picture's size, not the window's.
  ws.tools().get()->clean_button()->click();
  NewPictureDialog* d = ws.new_picture().get();
  EXPECT_EQ(d->text1()->text(), QStringLiteral("872"));
  EXPECT_EQ(d->text2()->text(), QStringLiteral("590"));
  d->cancel_button()->click();
}

TEST_F(ViewTest, ALargePictureIsFittedScrolledAndPaintedAtItsFarCorner) {
  ws.tools().get()->clean_button()->click();
  NewPictureDialog* d = ws.new_picture().get();
  d->text1()->setText(QStringLiteral("4008"));
  d->text2()->setText(QStringLiteral("3040"));
  d->command2()->click();
  ASSERT_EQ(ws.stack().canvas.area(), QSize(3998, 2998));
  // The window fits the room the panels leave; the picture fits the window.
  const QSize room = canvas().room();
  EXPECT_EQ(QSize(canvas().outer_width(), canvas().outer_height()), room);
  const QSize content = view()->mapping().content();
  EXPECT_LE(content.width(), view()->viewport_rect().width());
  EXPECT_LE(content.height(), view()->viewport_rect().height());
  EXPECT_LT(view()->zoom().value(), 1);
  // Shown whole, nothing to scroll; at 1:1 the far corner is a scroll away.
  ws.action(QStringLiteral("zoom_one"))->trigger();
  QScrollBar* h = view()->horizontal_bar();
  QScrollBar* v = view()->vertical_bar();
  ASSERT_TRUE(h->isVisible() && v->isVisible());
  h->setValue(h->maximum());
  v->setValue(v->maximum());
  const QPoint last = QPoint(view()->viewport_rect().width() - 1, view()->viewport_rect().height() - 1);
  EXPECT_EQ(view()->canvas_pixel(last), QPoint(3997, 2997));
  select(Tool::pencil);
  palette().size_combo()->setEditText(QStringLiteral("5"));
  ticks();
  testing::press(view(), at(last - QPoint(2, 2)), Qt::LeftButton);
  testing::release(view(), at(last - QPoint(2, 2)), Qt::LeftButton);
  // The pointer's canvas pixel is the target layer's point: the frame covers the canvas.
  const QImage& layer = ws.stack().slot(1).bitmap.image();
  EXPECT_NE(layer.pixel(3995, 2995), kWhite);
  EXPECT_EQ(layer.pixel(3990, 2995), kWhite);
  EXPECT_EQ(ws.stack().canvas.image().pixel(3900, 2900), kWhite);
}

TEST_F(ViewTest, ThePanelsStayOverTheCanvasWindow) {
  QMdiArea* area = ws.main_window().area();
  auto order_of = [&](Form* f) {
    return area->subWindowList(QMdiArea::StackingOrder).indexOf(f->sub_window());
  };
  auto check = [&](bool palette_above) {
    const qsizetype c = order_of(&canvas());
    EXPECT_GT(order_of(ws.layers().get()), c);
    EXPECT_GT(order_of(ws.colours().get()), c);
    EXPECT_EQ(order_of(ws.tools().get()) > c, palette_above);
  };
  // A click on the canvas, a stroke on it, a press on its caption: each raises the
  // canvas window, and the panels go back over it.
  select(Tool::pencil);
  ws.layers().get()->show_in_front();
  testing::press(view(), at(QPoint(50, 50)), Qt::LeftButton);
  testing::move(view(), at(QPoint(80, 60)), Qt::LeftButton);
  testing::release(view(), at(QPoint(80, 60)), Qt::LeftButton);
  check(true);
  canvas().sub_window()->raise();
  check(true);
  area->setActiveSubWindow(canvas().sub_window());
  check(true);
  // The right click puts the window up over the tool palette, and down under it again.
  testing::press(view(), at(QPoint(50, 50)), Qt::RightButton);
  ASSERT_EQ(canvas().top(), 13);
  check(false);
  testing::press(view(), at(QPoint(50, 50)), Qt::RightButton);
  ASSERT_EQ(canvas().top(), 87);
  check(true);
}

TEST_F(ViewTest, ThePixelGridShowsFromEightUp) {
  paint_canvas([](int, int) { return kWhite; });
  ws.action(QStringLiteral("pixel_grid"))->trigger();
  EXPECT_TRUE(view()->grid());
  const QPoint o = view()->viewport_rect().topLeft();
  zoom({6, 1});
  EXPECT_EQ(shown().pixel(o + QPoint(60, 60)), kWhite);
  zoom({8, 1});
  view()->set_scroll(QPoint());
  const QImage img = shown();
  EXPECT_NE(img.pixel(o + QPoint(80, 83)), kWhite);  // a canvas pixel's first column
  EXPECT_NE(img.pixel(o + QPoint(83, 80)), kWhite);  // its first row
  EXPECT_EQ(img.pixel(o + QPoint(83, 83)), kWhite);  // inside
  ws.action(QStringLiteral("pixel_grid"))->trigger();
  EXPECT_EQ(shown().pixel(o + QPoint(80, 83)), kWhite);
}

}  // namespace
}  // namespace zorvek
