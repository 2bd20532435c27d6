// Side windows open where the user can reach them: inside the visible part of the main
// window's area, caption and close box included, on a small screen as on a large one,
// and in front of the windows already open.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

#include "effects/effects_window.h"
#include "layers/preview_window.h"
#include "support/window_test.h"
#include "text/text_settings.h"
#include "tools/set_brush.h"
#include "tools/tool_palette.h"
#include "shell/main_window.h"
#include "shell/new_picture_dialog.h"
#include "shell/workspace.h"

namespace zorvek {
namespace {

using testing::run_deferred_deletes;

std::string text_of(const QRect& r) {
  return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) +
         "x" + std::to_string(r.height());
}

class SideWindowsTest : public ::testing::TestWithParam<QSize> {
 protected:
  void SetUp() override {
    ws.start();
    ws.main_window().showNormal();
    ws.main_window().resize(GetParam());
    QCoreApplication::processEvents();
    palette().tick();
  }
  ToolPalette& palette() { return *ws.tools().get(); }
  QMdiArea* area() { return ws.main_window().area(); }
  void select(Tool t) {
    palette().tool(t)->click();
    palette().tick();
  }
  QWidget* top_window() { return testing::top_window(area()); }
  // Shown, whole inside the area's visible part, over every other window; a window the
  // user may close shows its close box.
  void expect_in_view(Form& f, bool closable) {
    SCOPED_TRACE(f.objectName().toStdString());
    QMdiSubWindow* sub = f.sub_window();
    ASSERT_TRUE(f.form_visible());
    const QRect view = area()->viewport()->rect();
    EXPECT_TRUE(view.contains(sub->frameGeometry()))
        << text_of(sub->frameGeometry()) << " in " << text_of(view);
    EXPECT_EQ(top_window(), &f);
    if (closable) {
      EXPECT_TRUE(sub->windowFlags() & Qt::WindowCloseButtonHint);
      EXPECT_TRUE(sub->windowFlags() & Qt::WindowSystemMenuHint);
    }
  }

  Workspace ws;
};

TEST_P(SideWindowsTest, OpenInsideTheArea) {
  select(Tool::text);
  expect_in_view(*ws.text_settings().get(), true);
  select(Tool::brush);
  EXPECT_FALSE(ws.text_settings().visible());
  expect_in_view(*ws.set_brush().get(), true);

  select(Tool::effects);
  EffectsWindow& fx = *ws.effects().get();
  expect_in_view(fx, true);
  EXPECT_TRUE(fx.sub_window()->isMaximized());
  fx.command(2)->click();  // save all: the largest preview
  expect_in_view(*ws.preview().get(), true);
  // Apply sets the effects window to its normal bounds, still in view.
  ws.preview().get()->command2()->click();
  run_deferred_deletes();
  EXPECT_FALSE(fx.sub_window()->isMaximized());
  expect_in_view(fx, true);

  QTest::mouseClick(palette().clean_button(), Qt::LeftButton);
  expect_in_view(*ws.new_picture().get(), false);
}

TEST_P(SideWindowsTest, APreviewLargerThanTheAreaIsFittedToItAndScrolls) {
  select(Tool::effects);
  ws.effects().get()->command(2)->click();
  PreviewWindow& p = *ws.preview().get();
  const QSize view = area()->viewport()->size();
  const QSize frame = p.sub_window()->size() - p.size();
  EXPECT_EQ(p.size(), QSize(std::min(PreviewWindow::kClientWidth, view.width() - frame.width()),
                            std::min(PreviewWindow::kClientHeight, view.height() - frame.height())));
  EXPECT_EQ(p.picture_view()->geometry(), p.rect());
}

INSTANTIATE_TEST_SUITE_P(Screens, SideWindowsTest,
                         ::testing::Values(QSize(1024, 768), QSize(1920, 1080), QSize(800, 600)),
                         [](const ::testing::TestParamInfo<QSize>& info) {
                           return std::to_string(info.param.width()) + "x" +
                                  std::to_string(info.param.height());
                         });

// Where the windows fit, they open where their load puts them.
TEST(SideWindowsPlaceTest, ALargeScreenKeepsThePlacesTheWindowsAreGiven) {
  Workspace ws;
  ws.start();
  ws.main_window().showNormal();
  ws.main_window().resize(1920, 1080);
  QCoreApplication::processEvents();
  ToolPalette& palette = *ws.tools().get();
  palette.tick();
  palette.tool(Tool::text)->click();
  palette.tick();
  EXPECT_EQ(QPoint(ws.text_settings().get()->left(), ws.text_settings().get()->top()),
            QPoint(TextWindow::kLeft, TextWindow::kTop));
  palette.tool(Tool::brush)->click();
  palette.tick();
  EXPECT_EQ(QPoint(ws.set_brush().get()->left(), ws.set_brush().get()->top()),
            QPoint(BrushWindow::kLeft, BrushWindow::kTop));
}

}  // namespace
}  // namespace zorvek
