// The layers panel's per-layer settings reach the layer stack and the canvas.
#include <QTest>
#include <gtest/gtest.h>

#include "layers/layers_panel.h"
#include "support/scripted_dialogs.h"
#include "shell/canvas_window.h"
#include "shell/workspace.h"

namespace zorvek {
namespace {

constexpr QRgb kWhite = 0xFFFFFFFFu;
// QRgb keeps red in the high colour byte, while the Colour values passed to box_fill() and the
// dialogs keep it in the lowest: 0xFFFF0000 here and 0x000000FF there are the same red.
constexpr QRgb kRed = 0xFFFF0000u;

class LayersPanelTest : public ::testing::Test {
 protected:
  // The workspace must be started before panel() or canvas_pixel() is used.
  void SetUp() override { ws.start(); }
  LayersPanel& panel() { return *ws.layers().get(); }
  QRgb canvas_pixel(int x, int y) { return ws.stack().canvas.image().pixel(x, y); }
  // Changes the layer's bitmap only; the canvas shows it after the next compose. QRect's bottom
  // right corner is inclusive, so QRect(100, 100, 20, 20) passes (119, 119).
  void paint_red(int k, QRect r) {
    ws.stack().slot(k).bitmap.box_fill(r.topLeft(), r.bottomRight(), 0x000000FF);
  }
  Workspace ws;
  testing::ScriptedDialogs dialogs;
};

TEST_F(LayersPanelTest, PreviewShowsALayerDrawnWhileHidden) {
  paint_red(2, QRect(100, 100, 20, 20));
  ws.compose();
  EXPECT_EQ(canvas_pixel(105, 105), kWhite);
  // No compose() call follows: ticking the box has to redraw the canvas by itself, and so does
  // clearing it.
  panel().preview(2)->setChecked(true);
  EXPECT_EQ(ws.stack().slot(2).preview, 1);
  EXPECT_EQ(canvas_pixel(105, 105), kRed);
  panel().preview(2)->setChecked(false);
  EXPECT_EQ(canvas_pixel(105, 105), kWhite);
}

TEST_F(LayersPanelTest, TransparentLayerLetsTheLayerBelowShow) {
  // Layer 1's preview is not touched in this test, which relies on that layer being shown from the
  // start.
  paint_red(1, QRect(0, 0, 860, 546));
  panel().preview(2)->setChecked(true);
  EXPECT_EQ(canvas_pixel(300, 300), kWhite);  // blank slot 2 covers slot 1
  panel().transparent(2)->setChecked(true);   // key: system colour 9, white
  EXPECT_EQ(ws.stack().slot(2).transparent, 1);
  EXPECT_EQ(canvas_pixel(300, 300), kRed);
}

TEST_F(LayersPanelTest, MovingTheOpacitySwitchesOffTransparent) {
  panel().transparent(3)->setChecked(true);
  panel().opacity(3)->setValue(128);
  EXPECT_EQ(ws.stack().slot(3).opacity, 128);
  EXPECT_FALSE(panel().transparent(3)->isChecked());
  EXPECT_EQ(ws.stack().slot(3).transparent, 0);
}

TEST_F(LayersPanelTest, KeyColourDialogBlackMeansNoChoice) {
  const Colour before = ws.stack().slot(2).key;
  // An answer of 0 stands for both black and no choice, so the key and the button's face must stay
  // as they were.
  dialogs.answer_colour(0);
  panel().key_button(2)->click();
  EXPECT_EQ(ws.stack().slot(2).key, before);
  EXPECT_EQ(panel().key_button(2)->face_colour(), before);

  dialogs.answer_colour(0x000000FF);
  panel().key_button(2)->click();
  EXPECT_EQ(ws.stack().slot(2).key, 0x000000FFu);
  EXPECT_EQ(panel().key_button(2)->face_colour(), 0x000000FFu);
}

TEST_F(LayersPanelTest, Timer2FollowsTransparentAndShowsTheOpacity) {
  panel().tick2();
  // isVisibleTo() tells whether the button would show if the panel did; isVisible() would be false
  // for as long as the panel's window is not shown.
  EXPECT_FALSE(panel().key_button(4)->isVisibleTo(&panel()));
  panel().transparent(4)->setChecked(true);
  panel().tick2();
  EXPECT_TRUE(panel().key_button(4)->isVisibleTo(&panel()));
  // Moving the slider also clears Transparent, so the next tick has to hide the key button again.
  panel().opacity(4)->setValue(77);
  panel().tick2();
  EXPECT_FALSE(panel().key_button(4)->isVisibleTo(&panel()));
  EXPECT_EQ(panel().opacity(4)->toolTip(), QStringLiteral("77"));
}

TEST_F(LayersPanelTest, ThumbnailsCopyOnlyChangedBitmaps) {
  // The first tick brings the thumbnails up to date, so the generations recorded next are settled
  // ones and a second tick with nothing painted must leave them alone.
  panel().tick1();
  std::array<std::uint64_t, 5> before{};
  for (int k = 1; k <= 5; ++k) before[std::size_t(k - 1)] = panel().thumbnail_surface(k).generation();
  panel().tick1();
  for (int k = 1; k <= 5; ++k)
    EXPECT_EQ(panel().thumbnail_surface(k).generation(), before[std::size_t(k - 1)]);

  paint_red(3, QRect(0, 0, 860, 546));
  panel().tick1();
  for (int k = 1; k <= 5; ++k)
    EXPECT_EQ(panel().thumbnail_surface(k).generation() != before[std::size_t(k - 1)], k == 3);
  const QImage& thumb = panel().thumbnail_surface(3).image();
  EXPECT_EQ(thumb.size(), QSize(45, 37));
  // Opposite corners are both red only if the painted layer was scaled to fill the thumbnail.
  EXPECT_EQ(thumb.pixel(0, 0), kRed);
  EXPECT_EQ(thumb.pixel(44, 36), kRed);
}

TEST_F(LayersPanelTest, IdleTimersSleepAndWake) {
  ws.activity().sleep_now();
  EXPECT_FALSE(panel().timer1()->running());
  EXPECT_FALSE(panel().timer2()->running());
  EXPECT_FALSE(ws.canvas().get()->timer1()->running());
  ws.activity().wake();
  EXPECT_TRUE(panel().timer1()->running());
  EXPECT_TRUE(ws.canvas().get()->timer1()->running());
}

}  // namespace
}  // namespace zorvek
