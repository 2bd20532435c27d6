// Each layer row's "open", "clean" and "new".
#include "layers/picture_commands_fixture.h"
#include "support/scripted_picture_wait.h"

namespace zorvek {
namespace {

using testing::kRedPixel;
using testing::PictureCommands;
using testing::quarters;
using testing::Snapshot;

using LayerPictures = PictureCommands;

TEST_F(LayerPictures, LayerRowsHaveOpenCleanAndNewButtons) {
  for (int k = 1; k <= LayerStack::kSlots; ++k) {
    SCOPED_TRACE(k);
    // Rows sit 80 pixels apart from y = 64, so row 3 is at 64 + 80 * 2 = 224.
    const int y = 64 + 80 * (k - 1);
    // The buttons are looked up by object name, and each column has its own offset: row 3 owns
    // Command8, Command13 and Command18.
    auto* open = panel().findChild<QPushButton*>(QStringLiteral("Command%1").arg(5 + k));
    auto* clean = panel().findChild<ColourButton*>(QStringLiteral("Command%1").arg(10 + k));
    auto* blank = panel().findChild<ColourButton*>(QStringLiteral("Command%1").arg(15 + k));
    ASSERT_TRUE(open && clean && blank);
    EXPECT_EQ(open, panel().open_button(k));
    EXPECT_EQ(open->text(), QStringLiteral("open"));
    EXPECT_EQ(open->geometry(), QRect(8, y, 41, 17));
    EXPECT_EQ(clean->text(), QStringLiteral("clean"));
    EXPECT_EQ(clean->geometry(), QRect(48, y, 41, 17));
    EXPECT_EQ(clean->face_colour(), 0x008080FFu);
    EXPECT_EQ(blank->text(), QStringLiteral("new"));
    EXPECT_EQ(blank->geometry(), QRect(88, y, 33, 17));
    EXPECT_EQ(blank->face_colour(), 0x80000009u);
  }
}

TEST_F(LayerPictures, OpeningIntoLayer3ChangesNothingElse) {
  ws.stack().background = quarters(10, 10);
  for (int k = 1; k <= LayerStack::kSlots; ++k) paint_red(k);
  open_layer(1, picture_file("one.bmp", quarters(6, 6)));
  // The background was set directly on the stack, so it is composed before the snapshot. Otherwise
  // a compose during the open could bring it onto the canvas and look like a change made by the
  // open.
  ws.compose();
  const Snapshot before = snapshot();

  const QImage picture = quarters(30, 16);
  // This is worked out before the open, because with_picture() paints on a copy of the bitmap as
  // it stands, and here that must still be the red one.
  const QImage expected = with_picture(ws.stack().slot(3).bitmap, picture);
  open_layer(3, picture_file("three.bmp", picture));
  EXPECT_EQ(dialogs.requests().last().filter, open_filter());

  Snapshot after = snapshot();
  EXPECT_EQ(after.bitmaps[2], expected);
  EXPECT_EQ(after.sources[2], picture);
  // Layer 3's bitmap and source (index 2) are checked above and then put back, so one comparison
  // covers the background, the canvas, the other layers, the sliders and the Transparent boxes.
  after.bitmaps[2] = before.bitmaps[2];
  after.sources[2] = before.sources[2];
  EXPECT_EQ(after, before);  // layer 3 is not shown, so the canvas stays as well
}

TEST_F(LayerPictures, OpenBlendsTransparentPartsOverWhatTheLayerShows) {
  paint_red(2);
  QImage picture(2, 1, QImage::Format_ARGB32);
  picture.setPixel(0, 0, qRgba(0, 0, 255, 0));    // transparent
  picture.setPixel(1, 0, qRgba(0, 0, 255, 255));  // blue
  open_layer(2, picture_file("holes.png", picture, "PNG"));
  const Surface& bitmap = ws.stack().slot(2).bitmap;
  // The picture is two pixels wide and is stretched over the whole layer, so each pixel fills one
  // half. Sampling at a quarter and at three quarters of the width keeps away from the seam
  // between them.
  const int w = bitmap.scale_width();
  EXPECT_EQ(bitmap.pixels().pixel(w / 4, 10), kRedPixel);
  EXPECT_EQ(bitmap.pixels().pixel(3 * w / 4, 10), 0xFF0000FFu);
}

TEST_F(LayerPictures, OpeningSetsTheOpacityTo255) {
  const QString path = picture_file("p.bmp", quarters(4, 4));
  const struct {
    const char* name;
    int opacity;
    bool transparent_after;
  } cases[] = {
      {"from 100: the slider's handler runs and turns Transparent off", 100, false},
      {"already 255: nothing runs, Transparent stays", 255, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The slider goes first: moving it switches Transparent off, so a box ticked earlier would
    // already be clear before the open.
    panel().opacity(4)->setValue(c.opacity);
    panel().transparent(4)->setChecked(true);
    // With the layer shown, its opacity and key affect the canvas, so the comparison with
    // composed() can tell whether the open redrew it.
    panel().preview(4)->setChecked(true);
    open_layer(4, path);
    EXPECT_EQ(panel().opacity(4)->value(), 255);
    EXPECT_EQ(ws.stack().slot(4).opacity, 255);
    EXPECT_EQ(panel().transparent(4)->isChecked(), c.transparent_after);
    EXPECT_EQ(ws.stack().canvas.image(), composed());
  }
}

TEST_F(LayerPictures, CleanAfterNewBringsBackThePicture) {
  panel().preview(2)->setChecked(true);
  const QImage picture = quarters(12, 8);
  open_layer(2, picture_file("p.bmp", picture));
  // Red hides the opened picture, so what the bitmap holds after each button comes from that
  // button and not from the open.
  paint_red(2);

  panel().new_button(2)->click();
  EXPECT_EQ(ws.stack().slot(2).bitmap.pixels(), blank(2));
  EXPECT_EQ(ws.stack().slot(2).source, picture);  // kept for a later "clean"
  EXPECT_EQ(ws.stack().canvas.image(), composed());

  paint_red(2);
  panel().clean_button(2)->click();
  // Clearing a copy taken after the click still gives the right starting point, since cls() wipes
  // whatever the copy held. The kept picture is then stretched over it.
  Surface cleared = ws.stack().slot(2).bitmap;
  cleared.cls();
  EXPECT_EQ(ws.stack().slot(2).bitmap.pixels(), with_picture(cleared, picture));
  EXPECT_EQ(ws.stack().canvas.image(), composed());
}

TEST_F(LayerPictures, CleanWithoutAPictureBlanksTheLayer) {
  for (const int k : {1, 4}) {
    SCOPED_TRACE(k);
    panel().preview(k)->setChecked(true);
    paint_red(k);
    // paint_red() writes to the bitmap alone. Composing here puts the red on the canvas, so
    // "clean" has to redraw the canvas to match composed() below.
    ws.compose();
    panel().clean_button(k)->click();
    const QRgb back = resolve(ws.stack().slot(k).bitmap.back_colour());
    EXPECT_EQ(ws.stack().slot(k).bitmap.pixels(), blank(k));
    // blank() gets its answer from cls() too, so this pixel is also compared with the layer's
    // resolved back colour, which does not depend on cls().
    EXPECT_EQ(ws.stack().slot(k).bitmap.pixels().pixel(5, 5), back);
    EXPECT_EQ(ws.stack().canvas.image(), composed());
  }
  EXPECT_EQ(resolve(ws.stack().slot(1).bitmap.back_colour()), 0xFFFFFFFFu);
}

TEST_F(LayerPictures, AnIconFileOpensAtItsLargestPicture) {
  constexpr QRgb red = 0xFFFF0000u, blue = 0xFF0000FFu, grey = 0xFF808080u;
  const QString path = file("icons.ico");
  // The largest picture stands in the middle, so taking the first or the last entry would fail.
  // Each size has its own colour, which shows which entry was read.
  testing::write_file(path, testing::icon_file({{16, 16, 32, red}, {48, 48, 32, blue},
                                                {32, 32, 32, grey}}));
  open_layer(2, path);
  const QImage& source = ws.stack().slot(2).source;
  ASSERT_EQ(source.size(), QSize(48, 48));
  EXPECT_EQ(source.pixel(0, 0), blue);
  EXPECT_EQ(source.pixel(47, 47), blue);
}

TEST_F(LayerPictures, AReadThatIsCancelledOrRunsOutOfTimeLeavesEverythingAsItWas) {
  open_background(picture_file("bg.bmp", quarters(10, 10)));
  open_layer(3, picture_file("three.bmp", quarters(6, 6)));
  panel().opacity(2)->setValue(90);
  paint_red(5);
  ws.compose();
  const Snapshot before = snapshot();
  const QString picture = picture_file("new.bmp", quarters(8, 8));

  testing::FakeReader reader("hang");  // a reader that never answers
  for (const bool background : {false, true}) {
    SCOPED_TRACE(background ? "background" : "layer");
    // A new wait for each pass starts the counts again. The cancel comes at the third time of
    // asking, and the wait must then be finished exactly once.
    testing::ScriptedPictureWait wait(3);  // the user cancels
    if (background)
      open_background(picture);
    else
      open_layer(3, picture);
    EXPECT_EQ(wait.asked, 3);
    EXPECT_EQ(wait.finishes, 1);
    EXPECT_EQ(snapshot(), before);
  }
  // No scripted wait is in force here and the reader still hangs, so the 60 ms limit is what ends
  // this read.
  testing::ReadLimits limits({.time_ms = 60});
  open_layer(4, picture);
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(dialogs.pending(), 0);
  EXPECT_TRUE(dialogs.messages().isEmpty());  // opens fail silently
}

}  // namespace
}  // namespace zorvek
