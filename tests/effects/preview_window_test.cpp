// The preview window as the effects window shows it: in front of the maximized effects
// window each time a save or texture button is pressed, scrolling over a picture larger
// than itself, and giving the effects window back when it closes, whichever way.
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

#include "effects/effects_window.h"
#include "layers/preview_window.h"
#include "platform/picture_file.h"
#include "support/scripted_dialogs.h"
#include "support/window_test.h"
#include "tools/tool_palette.h"
#include "shell/main_window.h"
#include "shell/workspace.h"

namespace zorvek {
namespace {

using testing::run_deferred_deletes;

class PreviewInFrontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ws.start();
    ws.main_window().showNormal();
    ws.main_window().resize(1024, 768);
    QCoreApplication::processEvents();
    palette().tick();
    palette().tool(Tool::effects)->click();
    palette().tick();
    ASSERT_TRUE(fx().sub_window()->isMaximized());
  }
  ToolPalette& palette() { return *ws.tools().get(); }
  EffectsWindow& fx() { return *ws.effects().get(); }
  QMdiArea* area() { return ws.main_window().area(); }
  QWidget* top_window() { return testing::top_window(area()); }
  // What a click at the centre of `w` would hit in the main window.
  QWidget* hit_at_centre_of(QWidget* w) {
    return ws.main_window().childAt(w->mapTo(&ws.main_window(), w->rect().center()));
  }
  // A picture whose halves differ, filling result 0 whole, so every result has content.
  void open_halves() {
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(0xFF0000FFu);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x) img.setPixel(x, y, 0xFFFF0000u);
    const QString path = dir.filePath(QStringLiteral("halves.bmp"));
    save_picture(img, path);
    dialogs.answer_file(path);
    fx().command(1)->click();
    fx().command(11)->click();
  }

  testing::ScriptedDialogs dialogs;
  QTemporaryDir dir;
  Workspace ws;
};

struct CloseCase {
  const char* name;
  int opener;  // the effects window's button that shows the preview
  std::function<void(PreviewWindow&)> close;
};

TEST_F(PreviewInFrontTest, ClosingGivesTheEffectsWindowBackWithNoStartUpWindowOverIt) {
  const CloseCase cases[] = {
      {"save all, cancel", 2, [](PreviewWindow& p) { p.command3()->click(); }},
      {"save all, apply", 2, [](PreviewWindow& p) { p.command2()->click(); }},
      {"save all, close box", 2, [](PreviewWindow& p) { p.sub_window()->close(); }},
      {"texture all, cancel", 12, [](PreviewWindow& p) { p.command3()->click(); }},
      {"texture all, apply", 12, [](PreviewWindow& p) { p.command2()->click(); }},
      {"texture all, close box", 12, [](PreviewWindow& p) { p.sub_window()->close(); }},
  };
  for (const CloseCase& c : cases) {
    SCOPED_TRACE(c.name);
    fx().command(c.opener)->click();
    ASSERT_TRUE(ws.preview().visible());
    ASSERT_EQ(top_window(), ws.preview().peek());
    c.close(*ws.preview().peek());
    // At once, not only when the closed window is finally destroyed.
    for (bool deleted : {false, true}) {
      SCOPED_TRACE(deleted ? "after the delete" : "before the delete");
      if (deleted) run_deferred_deletes();
      ASSERT_NE(area()->activeSubWindow(), nullptr);
      EXPECT_EQ(area()->activeSubWindow()->widget(), &fx());
      EXPECT_EQ(top_window(), &fx());
      // The row of buttons (as far as the normal bounds show it) and the caption with its
      // close box are the user's to click.
      for (int n : {1, 2, 12, 14}) EXPECT_EQ(hit_at_centre_of(fx().command(n)), fx().command(n)) << n;
      QMdiSubWindow* sub = fx().sub_window();
      EXPECT_EQ(ws.main_window().childAt(sub->mapTo(&ws.main_window(), QPoint(sub->width() - 12, 6))),
                sub);
    }
    EXPECT_FALSE(ws.preview().loaded());
    // Apply sets the effects window back to normal; maximize it again for the next case.
    fx().sub_window()->showMaximized();
  }
}

TEST_F(PreviewInFrontTest, EachSaveOrTextureButtonBringsTheOpenPreviewToTheFront) {
  for (int opener : {17, 2, 7, 13, 12}) {
    SCOPED_TRACE(opener);
    fx().command(opener)->click();
    PreviewWindow& p = *ws.preview().peek();
    EXPECT_EQ(top_window(), &p);
    EXPECT_EQ(area()->activeSubWindow(), p.sub_window());
    EXPECT_EQ(hit_at_centre_of(p.command1()), p.command1());
    // The user goes back to the maximized effects window, which covers the preview.
    area()->setActiveSubWindow(fx().sub_window());
    ASSERT_EQ(top_window(), &fx());
    ASSERT_NE(hit_at_centre_of(p.command1()), p.command1());
  }
  EXPECT_TRUE(ws.preview().visible());
}

TEST_F(PreviewInFrontTest, APictureLargerThanTheWindowScrollsIntoView) {
  open_halves();
  fx().command(2)->click();  // save all: 1005 x 647 in a 985 x 626 window
  PreviewWindow& p = *ws.preview().peek();
  const QImage picture = p.preview().image();
  ASSERT_EQ(p.preview().area(), QSize(1005, 647));
  QScrollArea* view = p.picture_view();
  EXPECT_EQ(view->geometry(), p.rect());
  // Unscrolled, the picture stands where the window puts it, under the row of buttons.
  EXPECT_EQ(p.picture1()->mapTo(&p, QPoint(0, 0)), QPoint(10, 10));
  EXPECT_EQ(hit_at_centre_of(p.command2()), p.command2());
  QScrollBar* h = view->horizontalScrollBar();
  QScrollBar* v = view->verticalScrollBar();
  QCoreApplication::processEvents();  // the view lays out its scroll bars
  ASSERT_TRUE(h->isVisible());
  ASSERT_TRUE(v->isVisible());

  // Scrolled to the end, the picture's last pixel lies in view, not under a scroll bar.
  h->setValue(h->maximum());
  v->setValue(v->maximum());
  const QPoint last = p.picture1()->mapTo(view->viewport(), p.picture1()->rect().bottomRight());
  EXPECT_TRUE(view->viewport()->rect().contains(last)) << last.x() << "," << last.y();
  EXPECT_EQ(ws.main_window().childAt(p.picture1()->mapTo(&ws.main_window(),
                                                         p.picture1()->rect().bottomRight())),
            p.picture1());

  // Saving and applying take the whole picture, wherever the view stands.
  dialogs.answer_file(dir.filePath(QStringLiteral("all")), 2);
  p.command1()->click();
  EXPECT_EQ(load_picture(dir.filePath(QStringLiteral("all.bmp"))), picture);
  p.layer_c()->setCurrentIndex(2);
  p.command2()->click();
  const Surface& layer = ws.stack().slot(3).bitmap;
  const int lw = layer.scale_width(), lh = layer.scale_height();
  const QSize ps = picture.size();
  for (const QPoint q : {QPoint(0, 0), QPoint(lw - 1, lh - 1), QPoint(lw - 1, 0), QPoint(0, lh - 1),
                         QPoint(lw * 7 / 10, lh - 1), QPoint(lw * 3 / 10, 0)}) {
    const QPoint from(q.x() * ps.width() / lw, q.y() * ps.height() / lh);
    EXPECT_EQ(layer.image().pixel(q) & 0xFFFFFFu, picture.pixel(from) & 0xFFFFFFu)
        << q.x() << "," << q.y();
  }
}

TEST_F(PreviewInFrontTest, ANewPictureShowsFromItsTopLeftAndASmallOneNeedsNoScrolling) {
  fx().command(2)->click();
  PreviewWindow& p = *ws.preview().peek();
  p.picture_view()->horizontalScrollBar()->setValue(40);
  p.picture_view()->verticalScrollBar()->setValue(30);
  fx().command(7)->click();  // save 0 + 1: 1005 x 321
  QCoreApplication::processEvents();
  EXPECT_EQ(p.picture1()->mapTo(&p, QPoint(0, 0)), QPoint(10, 10));
  EXPECT_TRUE(p.picture_view()->horizontalScrollBar()->isVisible());
  EXPECT_FALSE(p.picture_view()->verticalScrollBar()->isVisible());
  fx().command(17)->click();  // save 0: 500 x 321
  QCoreApplication::processEvents();
  EXPECT_FALSE(p.picture_view()->horizontalScrollBar()->isVisible());
  EXPECT_FALSE(p.picture_view()->verticalScrollBar()->isVisible());
  EXPECT_EQ(p.picture1()->geometry(), QRect(10, 10, 502, 323));
}

}  // namespace
}  // namespace zorvek
