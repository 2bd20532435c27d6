// A new picture through the real windows: the palette's `clean` opens Form1 over a
// blanked, hidden canvas; "OK" sizes the canvas window and everything tied to the
// canvas, all or nothing, and ends the dialog.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "layers/layers_panel.h"
#include "support/frame_print.h"
#include "support/scripted_dialogs.h"
#include "text/text_box.h"
#include "tools/tool_palette.h"
#include "shell/canvas_window.h"
#include "shell/main_window.h"
#include "shell/new_picture_dialog.h"
#include "model/picture_size.h"
#include "shell/workspace.h"

namespace zorvek {
namespace {

constexpr QRgb kWhite = 0xFFFFFFFFu;
constexpr QRgb kBlack = 0xFF000000u;
constexpr QRgb kRed = 0xFFFF0000u;
const QString kCaptionTail = QStringLiteral("(click right for see tool bar )");

bool uniform(const QImage& img, QRgb colour) {
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (img.pixel(x, y) != colour) return false;
  return true;
}

class NewPictureTest : public ::testing::Test {
 protected:
  void SetUp() override { ws.start(); }

  CanvasWindow& canvas() { return *ws.canvas().get(); }
  NewPictureDialog* form1() { return ws.new_picture().peek(); }
  void clean() { QTest::mouseClick(ws.tools().get()->clean_button(), Qt::LeftButton); }
  void ok() { QTest::mouseClick(form1()->command2(), Qt::LeftButton); }
  void new_picture(const QString& width, const QString& height) {
    clean();
    form1()->text1()->setText(width);
    form1()->text2()->setText(height);
    ok();
  }

  testing::ScriptedDialogs dialogs;
  Workspace ws;
};

TEST_F(NewPictureTest, CleanBlanksTheLayersHidesTheCanvasAndOpensForm1) {
  ws.stack().slot(1).bitmap.box_fill(QPointF(10, 10), QPointF(50, 50), 0x00000000);
  ws.stack().slot(4).bitmap.pset(QPointF(3, 3), 0x000000FF);
  ws.compose();
  ASSERT_FALSE(uniform(ws.stack().canvas.image(), kWhite));

  clean();
  for (int k = 1; k <= LayerStack::kSlots; ++k)
    EXPECT_TRUE(uniform(ws.stack().slot(k).bitmap.pixels(), kWhite)) << k;
  EXPECT_TRUE(uniform(ws.stack().canvas.image(), kWhite));
  EXPECT_FALSE(ws.canvas().visible());
  ASSERT_TRUE(ws.new_picture().visible());

  NewPictureDialog& f = *form1();
  EXPECT_EQ(f.objectName(), QStringLiteral("Form1"));
  EXPECT_EQ(f.frame_kind(), FrameKind::none);
  EXPECT_EQ(QSize(f.outer_width(), f.outer_height()), QSize(447, 143));
  const QMdiArea* area = ws.main_window().area();
  EXPECT_EQ(f.left(), int(std::nearbyint(area->width() / 2.0 - 223.5)));
  EXPECT_EQ(f.top(), int(std::nearbyint(area->height() / 2.0 - 71.5)));

  // Only "OK" ends it.
  f.sub_window()->close();
  QCoreApplication::processEvents();
  EXPECT_TRUE(ws.new_picture().visible());
  EXPECT_FALSE(ws.canvas().visible());
}

TEST_F(NewPictureTest, ControlsStartWithTheirCaptionsAndTheWindowSize) {
  clean();
  struct Control {
    const char* name;
    QRect geometry;
    QString text;
  };
  const Control controls[] = {
      {"Label3", QRect(8, 8, 41, 25), QStringLiteral("name :")},
      {"Text3", QRect(48, 8, 193, 25), QStringLiteral("new project")},
      {"Label1", QRect(8, 48, 33, 25), QStringLiteral("width :")},
      {"Text1", QRect(48, 40, 105, 25), QStringLiteral("872")},
      {"Label2", QRect(8, 80, 41, 25), QStringLiteral("height :")},
      {"Text2", QRect(48, 72, 105, 25), QStringLiteral("590")},
      {"Command1", QRect(160, 40, 81, 25), QStringLiteral("back color")},
      {"Shape1", QRect(256, 8, 177, 129), QString()},
      {"Command2", QRect(8, 104, 57, 33), QStringLiteral("OK")},
  };
  for (const Control& c : controls) {
    SCOPED_TRACE(c.name);
    auto* w = form1()->findChild<QWidget*>(QString::fromLatin1(c.name));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->geometry(), c.geometry);
    QString text;
    if (auto* l = qobject_cast<QLabel*>(w)) text = l->text();
    if (auto* t = qobject_cast<QLineEdit*>(w)) text = t->text();
    if (auto* b = qobject_cast<QPushButton*>(w)) text = b->text();
    EXPECT_EQ(text, c.text);
  }
  EXPECT_EQ(form1()->shape1()->colour(), kWindowBackground);
  EXPECT_EQ(form1()->color1().color, 0u);
}

TEST_F(NewPictureTest, SizeBoxesAreNeverEmptyOrZero) {
  clean();
  const struct {
    const char* text;
    const char* shown;
  } cases[] = {
      {"abc", "100"}, {"", "100"},      {"0", "100"},       {" -0.0x", "100"},
      {".", "100"},   {"-300", "-300"}, {" 12px", " 12px"}, {"0.5", "0.5"},
  };
  for (QLineEdit* box : {form1()->text1(), form1()->text2()}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(box->objectName().toStdString() + " " + c.text);
      box->setText(QString::fromLatin1(c.text));
      EXPECT_EQ(box->text(), QString::fromLatin1(c.shown));
    }
    // As typed: a letter over the whole text, then deleting the last character.
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("a"));
    EXPECT_EQ(box->text(), QStringLiteral("100"));
    box->setText(QStringLiteral("7"));
    box->end(false);
    QTest::keyClick(box, Qt::Key_Backspace);
    EXPECT_EQ(box->text(), QStringLiteral("100"));
  }
}

TEST_F(NewPictureTest, TheHundredABoxBecomesIsSelectedSoTypingReplacesIt) {
  clean();
  for (QLineEdit* box : {form1()->text1(), form1()->text2()}) {
    SCOPED_TRACE(box->objectName().toStdString());
    // Letters typed over the whole text: each one turns it into "100" and the next
    // replaces that "100" again.
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("abc"));
    EXPECT_EQ(box->text(), QStringLiteral("100"));
    EXPECT_EQ(box->selectedText(), QStringLiteral("100"));
    // Emptied by deleting its characters one by one, then a size typed.
    box->setText(QStringLiteral("872"));
    box->end(false);
    for (int i = 0; i < 3; ++i) QTest::keyClick(box, Qt::Key_Backspace);
    EXPECT_EQ(box->text(), QStringLiteral("100"));
    EXPECT_EQ(box->selectedText(), QStringLiteral("100"));
    QTest::keyClicks(box, QStringLiteral("500"));
    EXPECT_EQ(box->text(), QStringLiteral("500"));
    // Emptied at once (the whole text selected and deleted), then a size typed.
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, QStringLiteral("250"));
    EXPECT_EQ(box->text(), QStringLiteral("250"));
    // A number is left as typed, and so is what follows it.
    QTest::keyClicks(box, QStringLiteral("x1"));
    EXPECT_EQ(box->text(), QStringLiteral("250x1"));
    EXPECT_TRUE(box->selectedText().isEmpty());
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("500"));
  }
  ok();
  EXPECT_EQ(QSize(canvas().outer_width(), canvas().outer_height()), QSize(500, 500));
}

struct SizeCase {
  const char* width;
  const char* height;
  QSize window;  // outer size applied
  // Where layer frames 2 and 5 are afterwards: their corners unless the new canvas left
  // them out of reach.
  QPointF corner2{30.5, 40};
  QPointF corner5{-12, 7};
};

class NewPictureSizeTest : public NewPictureTest,
                           public ::testing::WithParamInterface<SizeCase> {};

TEST_P(NewPictureSizeTest, OkSizesTheWindowCanvasBitmapsAndFrames) {
  const SizeCase& c = GetParam();
  // Frames keep their top left corner, fractions and all, while they reach into the
  // canvas.
  ws.stack().slot(2).frame = Frame{30.5f, 40, 100, 80};
  ws.stack().slot(5).frame = Frame{-12, 7, 3000, 9};
  canvas().place_frames();

  clean();
  form1()->text1()->setText(QString::fromLatin1(c.width));
  form1()->text2()->setText(QString::fromLatin1(c.height));
  ok();

  const QSize w = c.window;
  const QSize cv(w.width() - 8, w.height() - 40);
  CanvasWindow& win = canvas();
  EXPECT_TRUE(ws.canvas().visible());
  // A window of the picture's size when that fits beside and below the panels, shown
  // 1:1; otherwise no larger than that room, the picture fitted into it.
  const QSize room = win.room();
  const bool whole = w.width() <= room.width() && w.height() <= room.height();
  const QSize shown = whole ? w : w.boundedTo(room);
  EXPECT_EQ(QRect(win.left(), win.top(), win.outer_width(), win.outer_height()),
            QRect(QPoint(0, 87), shown));
  EXPECT_EQ(whole, win.paint_bord()->zoom() == (ZoomLevel{1, 1}));
  EXPECT_EQ(win.picture_window_size(), w);
  EXPECT_EQ(win.caption(), QStringLiteral("    new project     ") + kCaptionTail +
                               QStringLiteral("%1x%2").arg(w.width()).arg(w.height()));
  EXPECT_EQ(win.sub_window()->windowTitle(), win.caption());
  EXPECT_EQ(ws.stack().canvas.outer_size(), cv);
  const QSize view = shown - QSize(8, 40);
  EXPECT_EQ(win.paint_bord()->size(), view);
  EXPECT_EQ(win.x_y()->y(), view.height());
  EXPECT_EQ(win.layer_c()->y(), view.height());
  EXPECT_EQ(win.resize_box()->y(), view.height() - 4);
  const QPointF corners[] = {{0, 0}, c.corner2, {0, 0}, {0, 0}, c.corner5};
  for (int k = 1; k <= LayerStack::kSlots; ++k) {
    SCOPED_TRACE(k);
    const LayerSlot& s = ws.stack().slot(k);
    EXPECT_EQ(s.bitmap.outer_size(), cv);
    const QPointF p = corners[k - 1];
    EXPECT_EQ(s.frame, (Frame{float(p.x()), float(p.y()), float(cv.width()), float(cv.height())}));
  }
  EXPECT_FALSE(ws.new_picture().loaded());
  EXPECT_TRUE(dialogs.messages().isEmpty());
}

const SizeCase kSizeCases[] = {
    {"500", "400", QSize(500, 400)},
    {"-300", "400", QSize(300, 400)},       // absolute value: a 292-pixel canvas
    {"abc", "-abc", QSize(100, 100)},       // texts become "100"
    {" 500.5", "400.5", QSize(500, 400)},   // halves to even
    // The smallest canvas, 5 x 5 (3 x 3 inside its border), leaves both out of reach:
    // they come back over it, their handles against its right and bottom edges.
    {"2", "2", QSize(13, 45), {-1.5, -1}, {-1, -1}},
    // The widest canvas, 16384 x 20: frame 2 is below it and comes back.
    {"99999", "60", QSize(16392, 60), {-1.5, -1}},
    // Larger than the room on both sides: the window fills the room.
    {"4008", "3040", QSize(4008, 3040)},
};
INSTANTIATE_TEST_SUITE_P(Sizes, NewPictureSizeTest, ::testing::ValuesIn(kSizeCases));

TEST_F(NewPictureTest, ASmallerCanvasBringsBackTheFramesItLeavesOutOfReach) {
  LayerStack& stack = ws.stack();
  stack.slot(3).frame = Frame{500, 300, 200, 100};
  stack.slot(4).frame = Frame{60.5f, 20, 50, 50};
  canvas().place_frames();
  const Handle handle1 = stack.slot(1).handle;

  new_picture(QStringLiteral("100"), QStringLiteral("100"));
  // A 92 x 60 canvas, 90 x 58 inside its border; every frame is 92 x 60. Frame 3 is out
  // of reach and comes back by the least whole-pixel shift that seats its handle (9 x 9,
  // 10 in from the corner) inside; frames 1 and 4 still reach in and keep their corners
  // and their handles, as every new picture leaves them.
  ASSERT_EQ(stack.canvas.area(), QSize(90, 58));
  EXPECT_EQ(stack.slot(3).frame, (Frame{-1, -1, 92, 60}));
  EXPECT_EQ(stack.slot(3).handle, (Handle{81, 49}));
  EXPECT_EQ(canvas().frame_label(3)->geometry(), QRect(-1, -1, 92, 60));
  EXPECT_EQ(canvas().handle_label(3)->pos(), QPoint(81, 49));
  EXPECT_EQ(stack.slot(4).frame, (Frame{60.5f, 20, 92, 60}));
  EXPECT_EQ(stack.slot(1).frame, (Frame{0, 0, 92, 60}));
  EXPECT_EQ(stack.slot(1).handle, handle1);
  // The copy frame (128, 104; 257 x 225) and the text box (136, 8; 169 x 63) too.
  EXPECT_EQ(canvas().copy_frame(), (Frame{-166, -166, 257, 225}));
  EXPECT_EQ(canvas().copy_handle(), (Handle{81, 49}));
  EXPECT_EQ(canvas().copy_overlay()->geometry(), QRect(-166, -166, 257, 225));
  EXPECT_EQ(canvas().text_box(), (Frame{-78, -4, 169, 63}));
  EXPECT_EQ(canvas().text_handle(), (Handle{81, 49}));
  EXPECT_EQ(canvas().label1()->geometry(), QRect(-78, -4, 169, 63));

  // Layer 3 shows on the canvas where its frame now is.
  ws.layers().get()->preview(3)->setChecked(true);
  stack.slot(3).bitmap.box_fill(QPointF(0, 0), QPointF(200, 200), 0x000000FF);
  ws.compose();
  EXPECT_EQ(stack.canvas.image().pixel(45, 30), kRed);

  // The copy tool works on: its frame takes the pointer where it shows.
  ws.tools().get()->tool(Tool::copy)->click();
  ws.tools().get()->tick();
  QWidget* client = canvas().paint_bord()->client();
  ASSERT_EQ(client->childAt(QPoint(40, 30)), canvas().copy_overlay());
  ASSERT_EQ(client->childAt(QPoint(85, 53)), canvas().copy_resize());
}

// The text box and the copy frame are the tools', not the picture's: an undo or a redo
// that gives back a smaller canvas brings them back where they can be reached too.
TEST_F(NewPictureTest, AnUndoToASmallerCanvasBringsBackTheTextBoxAndTheCopyFrame) {
  new_picture(QStringLiteral("100"), QStringLiteral("100"));
  new_picture(QStringLiteral("800"), QStringLiteral("800"));
  ASSERT_GT(ws.stack().canvas.area().width(), 600);
  ToolState& state = ws.tool_state();
  state.set_copy_frame(Frame{600, 650, 30, 40}, Handle{620, 680});
  state.set_text_box(Frame{640, 600, 40, 30}, Handle{670, 620});
  const QRect small(QPoint(0, 0), QSize(90, 58));
  for (QAction* step : {ws.undo_action(), ws.redo_action(), ws.undo_action()}) {
    step->trigger();
    const QRect area(QPoint(0, 0), ws.stack().canvas.area());
    for (const Frame& f : {canvas().copy_frame(), canvas().text_box()})
      EXPECT_TRUE(QRectF(double(f.left), double(f.top), double(f.width), double(f.height))
                      .intersects(QRectF(area)))
          << step->objectName().toStdString() << " to " << area.width() << "x" << area.height();
  }
  EXPECT_EQ(ws.stack().canvas.area(), small.size());
}

TEST_F(NewPictureTest, AFourThousandDigitWidthGivesTheWidestCanvas) {
  new_picture(QString(4000, QLatin1Char('9')), QStringLiteral("50"));
  EXPECT_EQ(ws.stack().canvas.outer_size(), QSize(16384, 10));
  EXPECT_TRUE(canvas().caption().endsWith(kCaptionTail + QStringLiteral("16392x50")));
}

TEST_F(NewPictureTest, CancelledColourDialogChangesNothing) {
  clean();
  dialogs.cancel();
  QTest::mouseClick(form1()->command1(), Qt::LeftButton);
  ASSERT_EQ(dialogs.requests().size(), 1);
  EXPECT_EQ(dialogs.requests()[0].kind, DialogKind::colour);
  EXPECT_EQ(form1()->shape1()->colour(), kWindowBackground);
  ok();
  EXPECT_EQ(ws.stack().canvas.back_colour(), kWindowBackground);
  EXPECT_TRUE(uniform(ws.stack().canvas.image(), kWhite));
}

TEST_F(NewPictureTest, AcceptedBlackMakesTheCanvasBlack) {
  clean();
  dialogs.answer_colour(0x00000000);
  QTest::mouseClick(form1()->command1(), Qt::LeftButton);
  EXPECT_EQ(form1()->shape1()->colour(), 0u);
  form1()->text1()->setText(QStringLiteral("500"));
  form1()->text2()->setText(QStringLiteral("400"));
  ok();
  EXPECT_EQ(ws.stack().canvas.back_colour(), 0u);
  EXPECT_EQ(ws.stack().canvas.area(), QSize(490, 358));
  EXPECT_TRUE(uniform(ws.stack().canvas.image(), kBlack));
  // The widget shows the new canvas (with the brush outline over it).
  canvas().tick();
  const QImage shown =
      canvas().paint_bord()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(shown.copy(1, 1, 490, 358), canvas().paint_bord()->shown_image());
}

TEST_F(NewPictureTest, FirstComposeAfterOkDrawsTheBackgroundAgain) {
  ws.layers().get()->preview(1)->setChecked(false);
  QImage red(40, 30, QImage::Format_RGB32);
  red.fill(kRed);
  ws.stack().background = red;
  ws.compose();
  ASSERT_EQ(ws.stack().canvas.image().pixel(100, 100), kRed);

  new_picture(QStringLiteral("500"), QStringLiteral("400"));
  // "OK" leaves the canvas blank until the next compose.
  EXPECT_TRUE(uniform(ws.stack().canvas.image(), kWhite));
  ws.compose();
  EXPECT_TRUE(uniform(ws.stack().canvas.image().copy(2, 2, 400, 300), kRed));
}

TEST_F(NewPictureTest, NextUseBuildsTheDialogAfresh) {
  clean();
  dialogs.answer_colour(0x0000FF00);
  QTest::mouseClick(form1()->command1(), Qt::LeftButton);
  form1()->text3()->setText(QStringLiteral("sketch"));
  form1()->text1()->setText(QStringLiteral("640"));
  form1()->text2()->setText(QStringLiteral("480"));
  QPointer<NewPictureDialog> first = form1();
  ok();
  EXPECT_EQ(canvas().caption(), QStringLiteral("    sketch     ") + kCaptionTail +
                                    QStringLiteral("640x480"));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull());

  clean();
  ASSERT_NE(form1(), nullptr);
  EXPECT_EQ(form1()->text3()->text(), QStringLiteral("new project"));
  EXPECT_EQ(form1()->text1()->text(), QStringLiteral("640"));
  EXPECT_EQ(form1()->text2()->text(), QStringLiteral("480"));
  EXPECT_EQ(form1()->shape1()->colour(), kWindowBackground);
  EXPECT_EQ(form1()->color1().color, 0u);
}

TEST_F(NewPictureTest, RefusedSizeLeavesEverythingAsItWas) {
  clean();
  LayerStack& stack = ws.stack();
  stack.slot(2).bitmap.pset(QPointF(5, 5), 0x000000FF);
  std::vector<QImage> before;
  before.push_back(stack.canvas.image());
  for (const LayerSlot& s : stack.layer_slots) before.push_back(s.bitmap.pixels());
  const std::vector<qint64> keys = [&] {
    std::vector<qint64> k;
    k.push_back(stack.canvas.image().cacheKey());
    for (const LayerSlot& s : stack.layer_slots) k.push_back(s.bitmap.image().cacheKey());
    return k;
  }();
  const QString caption = canvas().caption();

  // The full-size request is refused before anything is allocated.
  std::vector<std::int64_t> asked;
  form1()->set_memory_check([&](std::int64_t bytes) {
    asked.push_back(bytes);
    return false;
  });
  form1()->text1()->setText(QStringLiteral("99999"));
  form1()->text2()->setText(QStringLiteral("-99999"));
  ok();

  // The canvas and layer 2, drawn on; the other layers hold no image at any size.
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], (16382LL * 16382 + 16380LL * 16380) * 4);
  ASSERT_EQ(dialogs.messages().size(), 1);
  EXPECT_EQ(dialogs.messages()[0],
            QStringLiteral("There is not enough memory for a picture of 16384 x 16384 pixels."));
  EXPECT_TRUE(ws.new_picture().visible());
  EXPECT_FALSE(ws.canvas().visible());
  EXPECT_EQ(QSize(canvas().outer_width(), canvas().outer_height()), QSize(872, 590));
  EXPECT_EQ(canvas().caption(), caption);
  EXPECT_EQ(stack.canvas.image().cacheKey(), keys[0]);
  EXPECT_EQ(stack.canvas.image(), before[0]);
  for (int k = 1; k <= LayerStack::kSlots; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(stack.slot(k).bitmap.image().cacheKey(), keys[std::size_t(k)]);
    EXPECT_EQ(stack.slot(k).bitmap.pixels(), before[std::size_t(k)]);
    EXPECT_EQ(stack.slot(k).frame, (Frame{0, 0, 864, 550}));
  }

  // A size that fits goes through, keeping what still fits of the layers.
  form1()->set_memory_check([](std::int64_t bytes) { return bytes < 40'000'000; });
  form1()->text1()->setText(QStringLiteral("3000"));
  form1()->text2()->setText(QStringLiteral("2000"));
  ok();
  EXPECT_EQ(dialogs.messages().size(), 2);
  EXPECT_TRUE(ws.new_picture().visible());
  form1()->text1()->setText(QStringLiteral("1000"));
  ok();
  EXPECT_EQ(dialogs.messages().size(), 2);
  EXPECT_FALSE(ws.new_picture().loaded());
  EXPECT_EQ(stack.canvas.outer_size(), QSize(992, 1960));
  EXPECT_EQ(stack.slot(2).bitmap.pixel(QPoint(5, 5)), 0x000000FFu);
  for (const int k : {1, 3, 4, 5}) EXPECT_TRUE(stack.slot(k).bitmap.plain()) << k;

  // The same size again allocates nothing, so nothing is refused.
  clean();
  form1()->set_memory_check([](std::int64_t) { return false; });
  form1()->text1()->setText(QStringLiteral("1000"));
  ok();
  EXPECT_EQ(dialogs.messages().size(), 2);
  EXPECT_FALSE(ws.new_picture().loaded());
}

TEST_F(NewPictureTest, AreaScrollsToEveryPartOfALargeCanvasWindow) {
  new_picture(QStringLiteral("3000"), QStringLiteral("2000"));
  QCoreApplication::processEvents();
  QMdiArea* area = ws.main_window().area();
  QScrollBar* h = area->horizontalScrollBar();
  QScrollBar* v = area->verticalScrollBar();
  ASSERT_LT(area->viewport()->width(), 3000);
  EXPECT_TRUE(h->isVisible());
  EXPECT_TRUE(v->isVisible());

  QMdiSubWindow* sub = canvas().sub_window();
  h->setValue(h->maximum());
  v->setValue(v->maximum());
  QCoreApplication::processEvents();
  EXPECT_LE(sub->geometry().right(), area->viewport()->width() - 1);
  EXPECT_LE(sub->geometry().bottom(), area->viewport()->height() - 1);
  // The window's place is in the area's contents, however far the area has scrolled.
  EXPECT_EQ(QPoint(canvas().left(), canvas().top()), QPoint(0, 87));

  // The right click still toggles between the two places.
  const QPoint far(2900, 1900);
  QTest::mouseClick(canvas().paint_bord(), Qt::RightButton, {}, far);
  QCoreApplication::processEvents();
  EXPECT_EQ(canvas().top(), 13);
  EXPECT_EQ(sub->y() + v->value(), 13);
  QTest::mouseClick(canvas().paint_bord(), Qt::RightButton, {}, far);
  QCoreApplication::processEvents();
  EXPECT_EQ(canvas().top(), 87);
  EXPECT_EQ(sub->y() + v->value(), 87);
  EXPECT_EQ(sub->x() + h->value(), 0);
}

TEST(PictureSize, WindowSizesAreClampedSoTheCanvasIsFiveTo16384) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(canvas_window_size(500, -400), QSize(500, 400));
  EXPECT_EQ(canvas_window_size(12.5, 44.5), QSize(13, 45));
  EXPECT_EQ(canvas_window_size(16392.5, 16424.5), QSize(16392, 16424));
  EXPECT_EQ(canvas_window_size(inf, -inf), QSize(16392, 16424));
  EXPECT_EQ(canvas_window_size(nan, nan), QSize(13, 45));
  EXPECT_EQ(canvas_size_in_window(QSize(13, 45)), QSize(5, 5));
}

TEST(PictureSize, AvailableMemoryIsReadFromMeminfo) {
  EXPECT_EQ(mem_available("MemTotal:  8000 kB\nMemFree:   100 kB\nMemAvailable:    2048 kB\n"),
            std::optional<std::int64_t>(2048 * 1024));
  EXPECT_EQ(mem_available("MemTotal:  8000 kB\n"), std::nullopt);
  EXPECT_EQ(mem_available("MemAvailable: lots\n"), std::nullopt);
}

}  // namespace
}  // namespace zorvek
