// Start-up as the user sees it: the four windows in their places, the canvas sized to
// its window, the layer stack sized to the canvas, and a white canvas.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include "layers/layers_panel.h"
#include "tools/tool_palette.h"
#include "shell/canvas_window.h"
#include "tools/colour_palette.h"
#include "shell/main_window.h"
#include "shell/program_identity.h"
#include "shell/workspace.h"
#include "support/pointer_events.h"

namespace zorvek {
namespace {

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override { ws.start(); }
  Workspace ws;
  CanvasWindow& canvas() { return *ws.canvas().get(); }
};

// The task bar finds the program by its desktop entry and shows its icon in every size.
TEST(ProgramIdentityTest, MainWindowCarriesTheIconAndDesktopEntry) {
  const QString name = QApplication::applicationName();
  set_program_identity();
  EXPECT_EQ(QApplication::applicationName(), QStringLiteral("zorvek"));
  EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral("org.zorvek.Zorvek"));
  Workspace ws;
  ws.start();
  const QIcon icon = ws.main_window().windowIcon();
  for (int size : {16, 32, 48, 256})
    EXPECT_EQ(icon.pixmap(QSize(size, size)).size(), QSize(size, size)) << size;
  EXPECT_FALSE(icon.pixmap(QSize(32, 32)).toImage().pixelColor(16, 16).alpha() == 0);
  QApplication::setWindowIcon(QIcon());
  QApplication::setApplicationName(name);
}

TEST_F(StartupTest, WindowsStandInTheirPlaces) {
  EXPECT_EQ(ws.main_window().windowTitle(), QStringLiteral("Zorvek :"));
  EXPECT_TRUE(ws.main_window().isMaximized());

  ToolPalette& tools = *ws.tools().get();
  EXPECT_EQ(QRect(tools.left(), tools.top(), tools.outer_width(), tools.outer_height()),
            QRect(0, 0, 1018, 87));
  EXPECT_EQ(tools.size(), QSize(1018, 87));

  CanvasWindow& c = canvas();
  EXPECT_EQ(QRect(c.left(), c.top(), c.outer_width(), c.outer_height()), QRect(0, 87, 872, 590));
  EXPECT_EQ(c.size(), QSize(866, 566));
  EXPECT_EQ(c.caption(), QStringLiteral("     backgrond      (  click right for see tool bar )"));

  ColourPalette& colours = *ws.colours().get();
  LayersPanel& layers = *ws.layers().get();
  const int left = ws.main_width() - 150 - 8;
  EXPECT_EQ(QPoint(colours.left(), colours.top()), QPoint(left, 87));
  EXPECT_EQ(QSize(colours.outer_width(), colours.outer_height()), QSize(150, 128));
  EXPECT_EQ(QSize(layers.outer_width(), layers.outer_height()), QSize(150, 453));
  // On screen the panel stands right below the palette's frame as drawn: no overlap.
  EXPECT_EQ(layers.left(), left);
  EXPECT_EQ(layers.top(), colours.top() + colours.drawn_outer_size().height());
  EXPECT_GE(colours.drawn_outer_size().height(), colours.outer_height());
  EXPECT_FALSE(colours.sub_window()->frameGeometry().intersects(layers.sub_window()->frameGeometry()));
}

TEST_F(StartupTest, RightColumnFollowsTheMaximizedWidth) {
  // The maximized size may arrive after the panels were placed.
  ws.main_window().showNormal();
  ws.main_window().resize(1400, 900);
  QCoreApplication::processEvents();
  const int left = ws.main_width() - 150 - 8;
  EXPECT_EQ(ws.layers().get()->left(), left);
  EXPECT_EQ(ws.colours().get()->left(), left);
}

TEST_F(StartupTest, RightColumnStaysWhereTheUserMovedIt) {
  ws.layers().get()->sub_window()->move(300, 300);
  ws.main_window().showNormal();
  ws.main_window().resize(1300, 900);
  QCoreApplication::processEvents();
  EXPECT_EQ(QPoint(ws.layers().get()->left(), ws.layers().get()->top()), QPoint(300, 300));
}

TEST_F(StartupTest, CanvasAndStackAreSizedToTheWindow) {
  CanvasWindow& c = canvas();
  LayerStack& stack = ws.stack();
  EXPECT_EQ(stack.canvas.outer_size(), QSize(864, 550));
  EXPECT_EQ(stack.canvas.area(), QSize(862, 548));
  EXPECT_EQ(c.paint_bord()->geometry(), QRect(0, 0, 864, 550));
  // Overlays are placed in canvas pixels, inside the border.
  EXPECT_EQ(c.paint_bord()->client()->geometry(), QRect(1, 1, 862, 548));
  EXPECT_EQ(c.x_y()->y(), 550);
  EXPECT_EQ(c.layer_c()->y(), 550);
  EXPECT_EQ(c.resize_box()->y(), 546);
  for (int k = 1; k <= LayerStack::kSlots; ++k) {
    SCOPED_TRACE(k);
    const LayerSlot& s = stack.slot(k);
    EXPECT_EQ(s.bitmap.outer_size(), QSize(864, 550));
    EXPECT_EQ(s.bitmap.area(), QSize(860, 546));
    EXPECT_EQ(s.frame, (Frame{0, 0, 864, 550}));
    EXPECT_EQ(s.preview, k == 1 ? 1 : 0);
    EXPECT_EQ(s.opacity, 255);
    EXPECT_EQ(s.bitmap.pen.font.size_points, 10);
    EXPECT_EQ(c.handle_label(k)->pos(), QPoint(854, 540));
    EXPECT_EQ(c.frame_label(k)->geometry(), QRect(0, 0, 864, 550));
  }
  EXPECT_EQ(ws.target_index(), 0);
  EXPECT_EQ(c.layer_c()->currentIndex(), 0);
}

TEST_F(StartupTest, CanvasIsUniformlyWhite) {
  const QImage& img = ws.stack().canvas.image();
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      ASSERT_EQ(img.pixel(x, y), 0xFFFFFFFFu) << x << "," << y;
}

TEST_F(StartupTest, StartupWindowsIgnoreClose) {
  std::vector<Form*> forms = {ws.tools().get(), ws.canvas().get(), ws.layers().get(),
                              ws.colours().get()};
  for (Form* f : forms) {
    SCOPED_TRACE(f->objectName().toStdString());
    EXPECT_FALSE(f->sub_window()->windowFlags() & Qt::WindowCloseButtonHint);
    f->sub_window()->close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(f->form_visible());
  }
  EXPECT_TRUE(ws.canvas().loaded());
  EXPECT_TRUE(ws.layers().loaded());
}

TEST_F(StartupTest, RightClickTogglesTheCanvasWindow) {
  CanvasWindow& c = canvas();
  CanvasView* view = c.paint_bord();
  QTest::mouseClick(view, Qt::RightButton, {}, QPoint(100, 100));
  EXPECT_EQ(c.top(), 13);
  QTest::mouseClick(view, Qt::RightButton, {}, QPoint(100, 100));
  EXPECT_EQ(c.top(), 87);
  c.sub_window()->move(50, 13);  // as the user drags it
  EXPECT_EQ(c.left(), 50);
  QTest::mouseClick(view, Qt::RightButton, {}, QPoint(100, 100));
  EXPECT_EQ(c.left(), 0);
  EXPECT_EQ(c.top(), 87);
  // The left button does not move the window.
  QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(100, 100));
  EXPECT_EQ(c.top(), 87);
}

// What the window shows of the canvas's drawing area where no other window covers it, against
// the canvas with its overlays: the number of differing pixels. The window is painted first,
// as the next pass of the event loop paints it.
long long stale_canvas_pixels(Workspace& ws) {
  QCoreApplication::sendPostedEvents();
  MainWindow& main = ws.main_window();
  main.repaint(QRect(0, 0, 1, 1));  // paints everything that waits to be painted
  CanvasView* view = ws.canvas().get()->paint_bord();
  QWidget* client = view->client();
  QMdiArea* area = main.area();
  QMdiSubWindow* own = ws.canvas().get()->sub_window();
  const auto in_main = [&](QWidget* w, const QRect& r) { return r.translated(w->mapTo(&main, QPoint())); };
  QRegion visible = in_main(client, client->rect()) & in_main(area->viewport(), area->viewport()->rect());
  bool above = false;
  for (QObject* o : area->viewport()->children()) {
    QWidget* sibling = qobject_cast<QWidget*>(o);
    if (sibling == own) above = true;
    else if (sibling && above && sibling->isVisible()) visible -= in_main(area->viewport(), sibling->geometry());
  }
  for (QWidget* child : client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (child->isVisible()) visible -= in_main(client, child->geometry());
  const QImage shot = main.screen()->grabWindow(main.winId()).toImage().convertToFormat(QImage::Format_RGB32);
  const QImage want = view->shown_image();
  const QPoint origin = client->mapTo(&main, QPoint(0, 0));
  long long stale = 0;
  for (const QRect& r : visible)
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x)
        stale += (shot.pixel(x, y) & 0xFFFFFFu) != (want.pixel(QPoint(x, y) - origin) & 0xFFFFFFu);
  return visible.isEmpty() ? -1 : stale;
}

// A right double-click moves the canvas window up and back down within one pass of the
// event loop. With the area scrolled to its end, the first move shrinks the area's range,
// so the area scrolls its contents and leaves the strip it uncovered to be painted; the
// second move must not copy that unpainted strip into the canvas window.
TEST_F(StartupTest, RightDoubleClickOnAScrolledAreaLeavesTheCanvasShownWhole) {
  MainWindow& main = ws.main_window();
  main.showNormal();
  main.resize(1712, 980);
  QCoreApplication::processEvents();
  CanvasWindow& c = canvas();
  ASSERT_TRUE(c.resize_window(QSize(694, 1123), [](std::int64_t) { return true; }));
  // Taller than the area, as the user may drag it, and showing the picture 1:1.
  c.set_outer_size(694, 1123);
  c.paint_bord()->zoom_one();
  // Stripes, so that rows shifted on the screen differ from the canvas.
  for (int y = 0; y < 1100; y += 8)
    ws.stack().slot(1).bitmap.box_fill(QPointF(0, y), QPointF(700, y + 3), Colour(y * 2311 & 0xFFFFFF));
  ws.compose();
  QScrollBar* bar = main.area()->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 74);
  bar->setValue(bar->maximum());
  ASSERT_EQ(stale_canvas_pixels(ws), 0);
  testing::double_click(c.paint_bord(), QPointF(300, 500), Qt::RightButton);
  EXPECT_EQ(c.top(), 87);
  EXPECT_LT(bar->value(), bar->maximum());  // the area did scroll
  EXPECT_EQ(stale_canvas_pixels(ws), 0);
}

TEST_F(StartupTest, SelectorsMirrorEachOther) {
  CanvasWindow& c = canvas();
  LayersPanel& layers = *ws.layers().get();
  c.layer_c()->setCurrentIndex(2);
  EXPECT_EQ(layers.layer_c()->currentIndex(), 2);
  layers.layer_c()->setCurrentIndex(4);
  EXPECT_EQ(c.layer_c()->currentIndex(), 4);
  EXPECT_EQ(ws.target_index(), 4);
  // Clicking a thumbnail selects its layer in both.
  QTest::mouseClick(layers.thumbnail(4), Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(layers.layer_c()->currentIndex(), 3);
  EXPECT_EQ(c.layer_c()->currentIndex(), 3);
}

TEST_F(StartupTest, SelectorShowsOnlyTheTargetFrameInFrameEditMode) {
  CanvasWindow& c = canvas();
  c.resize_box()->setChecked(true);
  c.layer_c()->setCurrentIndex(2);  // "layuer 3"
  for (int k = 1; k <= LayerStack::kSlots; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(c.frame_label(k)->isVisibleTo(c.paint_bord()), k == 3);
    EXPECT_EQ(c.handle_label(k)->isVisibleTo(c.paint_bord()), k == 3);
  }
  c.resize_box()->setChecked(false);
  c.layer_c()->setCurrentIndex(1);
  for (int k = 1; k <= LayerStack::kSlots; ++k) EXPECT_FALSE(c.frame_label(k)->isVisibleTo(c.paint_bord()));
}

TEST_F(StartupTest, OverlaysNeverReachTheCanvasImage) {
  CanvasView* view = canvas().paint_bord();
  view->shape1()->set_geometry(QRect(10, 10, 11, 11));
  view->shape1()->set_visible(true);
  view->line1()->set_points(QPoint(40, 5), QPoint(40, 30));
  view->line1()->set_visible(true);
  const QImage shown = view->shown_image();
  EXPECT_EQ(shown.pixel(40, 10), 0xFF000000u);  // white inverted
  EXPECT_EQ(shown.pixel(10, 15), 0xFF000000u);  // the oval's left edge
  EXPECT_EQ(shown.pixel(15, 15), 0xFFFFFFFFu);  // transparent inside
  const QImage& img = ws.stack().canvas.image();
  EXPECT_EQ(img.pixel(40, 10), 0xFFFFFFFFu);
  EXPECT_EQ(img.pixel(10, 15), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace zorvek
