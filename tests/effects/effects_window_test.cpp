// The effects window and the preview window through their real controls: opening from
// the palette, the source picture from a file and from the target layer, the frame
// dragged by pointer, the save buttons into the preview, saving and applying the preview,
// texture counts, and the window's life.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "effects/effects_window.h"
#include "layers/layers_panel.h"
#include "layers/picture_commands.h"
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

// Runs a started workspace through button clicks and synthetic mouse events, then reads back
// frames, surfaces and window states. SetUp ticks the palette once, which loads the effects window
// hidden, so its buttons can be used before it is ever opened. Choosing a tool is followed by
// another tick before its effect is checked. Dialog answers are queued ahead of the click that
// asks for them. Closed windows are destroyed by deferred deletion, which the tests flush before
// checking whether a window is loaded. Colours are compared without their alpha byte.
QRgb at(const Surface& s, int x, int y) { return s.image().pixel(x, y) & 0xFFFFFFu; }

class EffectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ws.start();
    palette().tick();
  }
  ToolPalette& palette() { return *ws.tools().get(); }
  // Looked up at each call, because closing the window destroys it and a later tick loads another;
  // a reference held across a close would dangle.
  EffectsWindow& fx() { return *ws.effects().get(); }
  void open_effects() {
    palette().tool(Tool::effects)->click();
    palette().tick();
  }
  // Delivers the event straight to the widget and returns once it is handled, so no real pointer
  // is needed. As in Qt's own events, button is the one that changed, NoButton for a move, and
  // held is the state after the event.
  void send(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButton button,
            Qt::MouseButtons held) {
    const QPointF local = p;
    QMouseEvent e(type, local, w->mapToGlobal(local), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
  }
  // The distance moved is to - from: (10, 10) to (30, 25) shifts the frame by 20 and 15. The
  // release no longer lists the left button as held.
  void drag(QWidget* w, QPoint from, QPoint to) {
    send(w, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    send(w, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    send(w, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
  }
  // Left half red, right half blue, 40 x 20.
  QString halves_file() {
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(0xFF0000FFu);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x) img.setPixel(x, y, 0xFFFF0000u);
    const QString path = dir.filePath(QStringLiteral("halves.bmp"));
    save_picture(img, path);
    return path;
  }
  void open_file(const QString& path) {
    // Queued first, since the click runs the dialog and needs the answer waiting.
    dialogs.answer_file(path);
    fx().command(1)->click();
  }

  // Members are destroyed in reverse order, so the scripted answers and the temporary folder exist
  // before the workspace is built and outlast it.
  testing::ScriptedDialogs dialogs;
  QTemporaryDir dir;
  Workspace ws;
};

TEST_F(EffectsTest, OpensMaximizedFromThePaletteAndHidesWithAnotherTool) {
  ASSERT_TRUE(ws.effects().loaded());  // the first tick loads it, hidden
  EXPECT_FALSE(ws.effects().visible());
  EXPECT_EQ(fx().caption(), QStringLiteral("  picture effect and reflex"));
  EXPECT_EQ(fx().left(), 7);
  EXPECT_EQ(fx().top(), palette().outer_height() / 2);
  open_effects();
  ASSERT_TRUE(ws.effects().visible());
  EXPECT_TRUE(fx().sub_window()->isMaximized());
  // Other windows activated meanwhile are not maximized with it.
  ws.main_window().area()->setActiveSubWindow(ws.layers().get()->sub_window());
  EXPECT_FALSE(ws.layers().get()->sub_window()->isMaximized());
  palette().tool(Tool::joined_lines)->click();
  palette().tick();
  EXPECT_FALSE(ws.effects().visible());
}

TEST_F(EffectsTest, ControlsCarryTheirCaptions) {
  const std::pair<int, const char*> captions[] = {
      {1, "open picture"}, {6, "open layer picture"}, {11, "refresh"}, {2, "save all"},
      {17, "save 0"},      {8, "save 1 +3"},          {13, "textur 0"}, {16, "texttur 3"}};
  for (const auto& [n, text] : captions) EXPECT_EQ(fx().command(n)->text(), QString::fromLatin1(text));
  EXPECT_EQ(fx().text1()->text(), QStringLiteral("1"));
  EXPECT_EQ(fx().label1()->text(), QStringLiteral("   move"));
  EXPECT_EQ(fx().result_box(0)->objectName(), QStringLiteral("p1"));
  // Index and name part ways here: result 2, the upside-down copy, is p4.
  EXPECT_EQ(fx().result_box(2)->objectName(), QStringLiteral("p4"));
  EXPECT_EQ(fx().frame(), (Frame{8, 8, 489, 313}));
}

TEST_F(EffectsTest, OpenPictureFillsTheFrameAndTheMirrorsFollow) {
  open_file(halves_file());
  const Results& r = fx().results();
  // The 42 source columns span 489, so red ends near column 8 + 489 * 20 / 42 = 240; column 20
  // lies left of that and 400 right of it.
  EXPECT_EQ(at(r[0], 20, 100), 0xFF0000u);   // red left in the frame
  EXPECT_EQ(at(r[0], 400, 100), 0x0000FFu);  // blue right
  EXPECT_EQ(at(r[0], 2, 2), at(make_results()[0], 2, 2));  // outside the frame untouched
  // The picture and its holder's border (42 columns) fill the frame, so the picture
  // itself ends at column 473.
  EXPECT_EQ(at(r[1], 40, 100), 0x0000FFu);
  // Column x of this mirror comes from column 500 - x of result 0: 400 reads column 100, which is
  // red, and 40 above reads 460, still short of the picture's end.
  EXPECT_EQ(at(r[1], 400, 100), 0xFF0000u);
  // Flipped both ways: column 500 - 40 = 460 and row 321 - 300 = 21 of result 0, inside the frame,
  // whose top is 8.
  EXPECT_EQ(at(r[3], 40, 300), 0x0000FFu);

  // A cancelled dialog empties the source and repaints nothing; a later drag only
  // rebuilds the mirrors.
  const QImage p1 = r[0].image();
  dialogs.cancel();
  fx().command(1)->click();
  EXPECT_TRUE(fx().source().isNull());
  EXPECT_EQ(r[0].image(), p1);
  drag(fx().label1(), QPoint(5, 5), QPoint(25, 5));
  EXPECT_EQ(r[0].image(), p1);
}

TEST_F(EffectsTest, FrameAndHandleFollowThePointer) {
  open_file(halves_file());
  drag(fx().label1(), QPoint(10, 10), QPoint(30, 25));
  EXPECT_EQ(fx().frame(), (Frame{28, 23, 489, 313}));
  // The handle's corner is the frame's far corner less 10 each way, here (507, 326).
  EXPECT_EQ(fx().handle(), (Handle{28 + 489 - 10, 23 + 313 - 10}));
  EXPECT_EQ(fx().label1()->geometry(), QRect(29, 24, 489, 313));
  // Cleared and repainted: the old frame's corner is blank again.
  EXPECT_EQ(at(fx().results()[0], 10, 10), at(make_results()[0], 10, 10));
  EXPECT_EQ(at(fx().results()[0], 30, 30), 0xFF0000u);
  // A right-button drag changes nothing.
  const QPoint before(fx().frame().left, fx().frame().top);
  send(fx().label1(), QEvent::MouseMove, QPoint(50, 50), Qt::NoButton, Qt::RightButton);
  EXPECT_EQ(QPoint(fx().frame().left, fx().frame().top), before);
  // The handle's grab is fixed at a third of a pixel; the frame never gets below 20.
  send(fx().label2(), QEvent::MouseMove, QPoint(-600, -600), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(fx().frame().width, 20);
  EXPECT_EQ(fx().frame().height, 20);
}

// Dragged to the far end of the int range, the frame's label stays where its whole-pixel
// place says, saturated, instead of wrapping round to the other side.
TEST_F(EffectsTest, AFrameDraggedPastTheIntRangeSaturates) {
  QWidget* label = fx().label1();
  send(label, QEvent::MouseButtonPress, QPoint(10, 10), Qt::LeftButton, Qt::LeftButton);
  // Positions are local to the label, which moves along, so each move adds about 2e9 to the left
  // edge. Two moves end just short of 4e9; the third passes it, far above the int maximum of
  // 2147483647.
  for (int i = 0; i < 3; ++i)
    send(label, QEvent::MouseMove, QPoint(2'000'000'000, 10), Qt::NoButton, Qt::LeftButton);
  send(label, QEvent::MouseButtonRelease, QPoint(2'000'000'000, 10), Qt::LeftButton,
       Qt::NoButton);
  EXPECT_GT(fx().frame().left, 4e9f);
  EXPECT_GT(label->geometry().left(), 1'000'000'000);
  // The pointer's row equals the grabbed row, so the top stays at 8, and the label sits one pixel
  // below that.
  EXPECT_EQ(label->geometry().top(), 9);
  EXPECT_GT(fx().label2()->geometry().left(), 1'000'000'000);
}

TEST_F(EffectsTest, RefreshCoversAllOfResultZero) {
  fx().command(11)->click();
  // The frame takes the whole outer size of result 0, border included, and the handle follows at
  // 505 - 10 and 326 - 10.
  EXPECT_EQ(fx().frame(), (Frame{0, 0, 505, 326}));
  EXPECT_EQ(fx().handle(), (Handle{495, 316}));
  EXPECT_EQ(fx().label2()->size(), QSize(10, 10));
}

TEST_F(EffectsTest, OpenLayerPictureTakesTheTargetBitmap) {
  // The target index counts from 0 and the picture slots used here from 1, so index 1 is slot 2.
  ws.set_target_index(1);
  Surface& bitmap = ws.stack().slot(2).bitmap;
  // box_fill takes red in the low byte while at() gives it in the high one; green is in the
  // middle, so the same value serves for both.
  bitmap.box_fill(QPointF(0, 0), QPointF(bitmap.scale_width(), bitmap.scale_height()), 0x0000FF00u);
  fx().command(6)->click();
  EXPECT_EQ(fx().source().size(), bitmap.area());
  EXPECT_EQ(at(fx().results()[0], 100, 100), 0x00FF00u);
  EXPECT_TRUE(QFileInfo::exists(scratch_picture_path()));
}

TEST_F(EffectsTest, SaveButtonsComposeIntoThePreview) {
  open_file(halves_file());
  // Button number and the area it composes. Joined results measure 502 + 503 columns or 323 + 324
  // rows; a side with a single result is cut to 500 or 321.
  const std::pair<int, QSize> sizes[] = {{2, {1005, 647}}, {17, {500, 321}}, {7, {1005, 321}},
                                         {9, {500, 647}},  {8, {500, 647}},  {10, {1005, 321}}};
  for (const auto& [n, area] : sizes) {
    fx().command(n)->click();
    ASSERT_TRUE(ws.preview().visible());
    PreviewWindow& p = *ws.preview().get();
    EXPECT_EQ(p.preview().area(), area) << n;
    // The holder is two pixels larger than the picture each way, for its border.
    EXPECT_EQ(p.picture1()->geometry(), QRect(QPoint(10, 10), area + QSize(2, 2))) << n;
  }
  // The loop ended on another layout, so all four results are composed again; result 1 then starts
  // at column 502.
  fx().command(2)->click();
  PreviewWindow& p = *ws.preview().get();
  EXPECT_EQ(at(p.preview(), 502, 100), at(fx().results()[1], 0, 100));
  // The picture lies under the row of buttons; a click there still reaches them.
  for (QWidget* w : {static_cast<QWidget*>(p.command1()), static_cast<QWidget*>(p.command2()),
                     static_cast<QWidget*>(p.layer_c())})
    EXPECT_EQ(p.childAt(w->geometry().center()), w) << w->objectName().toStdString();
}

TEST_F(EffectsTest, ApplyToLayerUsesThePreviewsOwnLayerChoice) {
  open_effects();
  ws.set_target_index(1);
  open_file(halves_file());
  fx().command(17)->click();
  PreviewWindow& p = *ws.preview().get();
  EXPECT_EQ(p.caption(), QStringLiteral("  previev:"));
  EXPECT_EQ(p.layer_c()->currentIndex(), 1);  // seeded from the target layer
  // Choice 3 is slot 4, while the target stays at index 1, slot 2, whose pixels must not change.
  p.layer_c()->setCurrentIndex(3);
  const QImage layer2 = ws.stack().slot(2).bitmap.pixels();
  p.command2()->click();
  run_deferred_deletes();
  EXPECT_FALSE(ws.preview().loaded());
  EXPECT_EQ(ws.target_index(), 1);
  EXPECT_EQ(ws.stack().slot(2).bitmap.pixels(), layer2);
  const Surface& layer4 = ws.stack().slot(4).bitmap;
  const int w = layer4.scale_width(), h = layer4.scale_height();
  // The 500-column preview is stretched over the layer, so a tenth of the width shows column 50,
  // red, and eight tenths column 400, blue.
  EXPECT_EQ(at(layer4, w / 10, h / 2), 0xFF0000u);
  EXPECT_EQ(at(layer4, w * 8 / 10, h / 2), 0x0000FFu);
  EXPECT_EQ(at(layer4, 0, 0), at(make_results()[0], 0, 0));  // outside the frame
  const Surface& thumb = ws.layers().get()->thumbnail_surface(4);
  EXPECT_EQ(at(thumb, thumb.scale_width() / 10, thumb.scale_height() / 2), 0xFF0000u);
  EXPECT_FALSE(fx().sub_window()->isMaximized());
  EXPECT_TRUE(ws.effects().visible());
}

TEST_F(EffectsTest, ApplyWhileHiddenSetsNormalWithoutShowing) {
  // click() works on a hidden button, so the preview can be made and applied without opening the
  // effects window.
  fx().command(17)->click();
  ws.preview().get()->command2()->click();
  run_deferred_deletes();
  EXPECT_FALSE(ws.effects().visible());
  // On a screen large enough for the normal bounds (a smaller one would fit them to it).
  ws.main_window().showNormal();
  ws.main_window().resize(1920, 1080);
  QCoreApplication::processEvents();
  open_effects();
  ASSERT_TRUE(ws.effects().visible());
  EXPECT_FALSE(fx().sub_window()->isMaximized());
  EXPECT_EQ(fx().left(), 7);
  EXPECT_EQ(fx().outer_width(), 944);
}

TEST_F(EffectsTest, SavePictureKeepsThePreviewOpenAndWarnsOnAFailedWrite) {
  fx().command(2)->click();
  PreviewWindow& p = *ws.preview().get();
  // The name has no extension; the picture is read back as out.bmp, so saving adds it.
  dialogs.answer_file(dir.filePath(QStringLiteral("out")), 2);
  p.command1()->click();
  EXPECT_EQ(load_picture(dir.filePath(QStringLiteral("out.bmp"))).size(), QSize(1005, 647));
  EXPECT_TRUE(ws.preview().visible());
  EXPECT_TRUE(dialogs.messages().isEmpty());
  // The folder does not exist, so the write fails and must give exactly one message.
  dialogs.answer_file(dir.filePath(QStringLiteral("no/such/x")), 2);
  p.command1()->click();
  EXPECT_EQ(dialogs.messages().size(), 1);
  p.command3()->click();  // cancel
  run_deferred_deletes();
  EXPECT_FALSE(ws.preview().loaded());
}

TEST_F(EffectsTest, SavePictureAsksBeforeReplacingTheFileItWrites) {
  const QString out = dir.filePath(QStringLiteral("out.bmp"));
  {
    // The inner block closes the file, so its bytes are on disk before the window looks at it.
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("kept");
  }
  fx().command(17)->click();  // "save 0"
  PreviewWindow& p = *ws.preview().get();
  dialogs.answer_file(dir.filePath(QStringLiteral("out")), 2);
  // Refusing the question brings the file dialog back, so a cancel is queued behind the no to end
  // the save.
  dialogs.answer_no();
  dialogs.cancel();
  p.command1()->click();
  EXPECT_EQ(dialogs.questions(), QStringList({overwrite_question(out)}));
  QFile kept(out);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), QByteArray("kept"));

  dialogs.answer_file(dir.filePath(QStringLiteral("out")), 2);
  dialogs.answer_yes();
  p.command1()->click();
  EXPECT_EQ(load_picture(out).size(), QSize(500, 321));
  // Nothing left over means each queued answer was asked for, including the cancel after the no.
  EXPECT_EQ(dialogs.pending(), 0);
  EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(EffectsTest, TextureCounts) {
  fx().command(11)->click();
  open_file(halves_file());
  fx().text1()->setText(QStringLiteral("abc"));
  fx().command(13)->click();
  EXPECT_FALSE(ws.preview().loaded());  // no pass, nothing shown
  fx().text1()->setText(QStringLiteral("1000000"));
  fx().command(15)->click();
  ASSERT_TRUE(ws.preview().visible());
  EXPECT_EQ(ws.preview().get()->preview().area(), QSize(1005, 647));
  // The passes replace the 40 x 20 source with the composed grid, whose size does not grow with
  // the count.
  EXPECT_EQ(fx().source().size(), QSize(1005, 647));
}

TEST_F(EffectsTest, ClosingSelectsThePencilAndTheNextTickLoadsItAfresh) {
  open_effects();
  // Moves the frame off its starting place, so finding {8, 8, 489, 313} at the end shows a new
  // window rather than the old one.
  fx().command(11)->click();
  fx().sub_window()->close();
  run_deferred_deletes();
  EXPECT_TRUE(palette().tool(Tool::pencil)->isChecked());
  EXPECT_FALSE(ws.effects().loaded());
  palette().tick();
  ASSERT_TRUE(ws.effects().loaded());
  EXPECT_FALSE(ws.effects().visible());
  EXPECT_EQ(fx().frame(), (Frame{8, 8, 489, 313}));
}

}  // namespace
}  // namespace zorvek
