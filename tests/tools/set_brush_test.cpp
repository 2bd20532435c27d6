// The custom brush window through its real controls, the palette timer and pointer events
// on the canvas: the tint and its echoes, the size and lock rules, stamping, the outline,
// opening a brush picture, and the window's life from the palette's first tick to its
// closing.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "layers/layers_panel.h"
#include "platform/picture_file.h"
#include "support/scripted_dialogs.h"
#include "tools/set_brush.h"
#include "tools/tool_palette.h"
#include "shell/canvas_window.h"
#include "shell/workspace.h"
#include "support/pointer_events.h"
#include "support/window_test.h"

namespace zorvek {
namespace {

constexpr Colour kWhite = 0x00FFFFFF;
// A Colour keeps red in its lowest byte, while a QRgb keeps blue there: red is 0x000000FF here but
// 0xFFFF0000 in the pictures below.
constexpr Colour kRed = 0x000000FF;

using testing::run_deferred_deletes;

class SetBrushTest : public testing::WindowTest {
 protected:
  CanvasView* view() { return canvas().paint_bord(); }
  ShapeOverlay* brush_l() { return view()->brush_l(); }
  BrushWindow& brush() { return *ws.set_brush().get(); }
  Surface& bitmap(int k = 1) { return ws.stack().slot(k).bitmap; }
  void set_tint(int r, int g, int b) {
    brush().red()->setValue(r);
    brush().green()->setValue(g);
    brush().blue()->setValue(b);
    brush().tick1();
  }
  // Opens `picture` through "open brush", answering the dialog with a file holding it.
  void open_brush(const QImage& picture, const QString& name = QStringLiteral("brush.png")) {
    const QString path = dir.filePath(name);
    ASSERT_TRUE(picture.save(path, "PNG"));
    dialogs.answer_file(path);
    brush().command2()->click();
  }

  void send(QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons held) {
    const QPointF local = p + QPoint(1, 1);  // the canvas draws inside a 1-pixel border
    testing::send_mouse(view(), type, local, button, held);
  }
  void press(QPoint p) { send(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton); }
  void move(QPoint p, Qt::MouseButtons held) { send(QEvent::MouseMove, p, Qt::NoButton, held); }
  // The held buttons are those after the event, as Qt reports them: the left button is among them
  // on a press and gone on its release.
  void release(QPoint p) { send(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton); }
  void click(QPoint p) {
    press(p);
    release(p);
  }

  // Bounds of the bitmap's pixels that are not white.
  QRect painted() {
    QRect r;
    const QImage& img = bitmap().pixels();
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if ((img.pixel(x, y) & 0xFFFFFFu) != 0xFFFFFFu) r |= QRect(x, y, 1, 1);
    return r;
  }

  static QImage solid(QSize size, QRgb colour) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(colour);
    return img;
  }

  QTemporaryDir dir;
};

TEST_F(SetBrushTest, WindowHasItsControlsAndStartsHiddenRightOfTheCanvas) {
  ASSERT_TRUE(ws.set_brush().loaded());  // the palette's first tick loads it
  BrushWindow& w = brush();
  EXPECT_FALSE(w.form_visible());
  EXPECT_EQ(w.objectName(), "set_brush");
  EXPECT_EQ(w.size(), QSize(341, 111));
  EXPECT_EQ(QPoint(w.left(), w.top()), QPoint(880, 87));
  EXPECT_GE(w.left(), canvas().left() + canvas().outer_width());
  EXPECT_TRUE(w.caption().isEmpty());
  // The flags that follow are read through this pointer. The window can be closed but neither
  // minimized nor maximized.
  ASSERT_NE(w.sub_window(), nullptr);
  const Qt::WindowFlags flags = w.sub_window()->windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::WindowSystemMenuHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));

  const char* sliders[] = {"red", "green", "blue"};
  const int tops[] = {8, 32, 56};
  const QRgb text_colours[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
  for (int i = 0; i < 3; ++i) {
    auto* s = w.findChild<QSlider*>(sliders[i]);
    ASSERT_NE(s, nullptr) << sliders[i];
    EXPECT_EQ(s->geometry(), QRect(88, tops[i], 209, 25));
    EXPECT_EQ(s->minimum(), 0);
    EXPECT_EQ(s->maximum(), 255);
    EXPECT_EQ(s->singleStep(), 1);
    EXPECT_EQ(s->pageStep(), 5);
    EXPECT_EQ(s->value(), 0);
    auto* t = w.findChild<QLineEdit*>(QStringLiteral("Text%1").arg(i + 1));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->text(), "0");
    EXPECT_EQ(t->geometry(), QRect(296, tops[i], 41, 25));
    EXPECT_EQ(t->palette().color(QPalette::Text).rgb(), text_colours[i]);
  }
  struct Named {
    const char* name;
    QString text;
    QRect geometry;
  };
  const Named named[] = {
      {"Command2", "open brush", {8, 88, 81, 25}}, {"Label1", "width :", {96, 88, 41, 17}},
      {"Text4", "100", {128, 88, 49, 19}},          {"Check1", "lock", {192, 88, 41, 17}},
      {"Label2", "height :", {240, 88, 41, 17}},    {"Text5", "100", {280, 88, 57, 19}},
  };
  for (const Named& n : named) {
    QWidget* c = w.findChild<QWidget*>(n.name);
    ASSERT_NE(c, nullptr) << n.name;
    EXPECT_EQ(c->geometry(), n.geometry) << n.name;
    // Each cast gives null for another kind of control, so just the matching one supplies the
    // text.
    QString text;
    if (auto* b = qobject_cast<QAbstractButton*>(c)) text = b->text();
    if (auto* l = qobject_cast<QLabel*>(c)) text = l->text();
    if (auto* e = qobject_cast<QLineEdit*>(c)) text = e->text();
    EXPECT_EQ(text, n.text) << n.name;
  }
  EXPECT_FALSE(w.check1()->isChecked());

  auto* preview = w.findChild<PictureBox*>(QStringLiteral("Picture2"));
  ASSERT_EQ(preview, w.picture2());
  EXPECT_EQ(preview->geometry(), QRect(8, 8, 81, 73));
  // The 81 x 73 box loses one border pixel on each side.
  EXPECT_EQ(w.preview().area(), QSize(79, 71));
  EXPECT_EQ(w.preview().pen.draw_mode, 5);

  // The hidden holders: both hold the built-in 61 x 61 brush, each 65 x 65 outside.
  EXPECT_EQ(w.picture1().area(), QSize(61, 61));
  EXPECT_EQ(w.picture1().outer_size(), QSize(65, 65));
  EXPECT_EQ(w.picture1().pen.draw_mode, 5);
  EXPECT_EQ(w.picture1().pen.draw_width, 5);
  EXPECT_EQ(w.picture3_outer_size(), QSize(65, 65));
  EXPECT_EQ(w.picture3(), BrushWindow::built_in_brush());
  // picture() is the untinted original. The tinted result lives in the holder's image, so this
  // equality also holds after a tint.
  EXPECT_EQ(w.picture1().picture(), w.picture3());
  EXPECT_EQ(w.timer1()->interval(), 100);
  EXPECT_EQ(w.timer2()->interval(), 10);
}

TEST_F(SetBrushTest, BuiltInBrushIsASixteenColourFigureOutlinedInBlackOnWhite) {
  const QImage b = BrushWindow::built_in_brush();
  ASSERT_EQ(b.size(), QSize(61, 61));
  QSet<QRgb> colours;
  for (int y = 0; y < 61; ++y)
    for (int x = 0; x < 61; ++x) colours.insert(b.pixel(x, y));
  EXPECT_LE(colours.size(), 16);
  EXPECT_GE(colours.size(), 5);  // white, black and several colours
  EXPECT_TRUE(colours.contains(0xFF000000u));
  for (QPoint corner : {QPoint(0, 0), QPoint(60, 0), QPoint(0, 60), QPoint(60, 60)})
    EXPECT_EQ(b.pixel(corner), 0xFFFFFFFFu);
  // Outlined: every coloured pixel next to the white background is black.
  for (int y = 1; y < 60; ++y)
    for (int x = 1; x < 60; ++x) {
      const QRgb c = b.pixel(x, y);
      // White and black pixels need no check. The loops leave out the outermost rows and columns
      // so that the four neighbours below always lie inside the image.
      if (c == 0xFFFFFFFFu || c == 0xFF000000u) continue;
      for (QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)})
        EXPECT_NE(b.pixel(QPoint(x, y) + d), 0xFFFFFFFFu) << x << "," << y;
    }
}

TEST_F(SetBrushTest, PaletteTimerShowsTheWindowOncePerSelectionAndTheOutlineWhileChosen) {
  EXPECT_FALSE(brush_l()->is_visible());
  select(Tool::brush);
  EXPECT_TRUE(brush().form_visible());
  EXPECT_TRUE(palette().brush_window_opened());
  EXPECT_TRUE(brush_l()->is_visible());

  // Shown once: a window the user hid stays hidden while the tool stays chosen.
  brush().hide_form();
  ticks();
  EXPECT_FALSE(brush().form_visible());

  brush().red()->setValue(77);
  select(Tool::box);
  EXPECT_FALSE(brush().form_visible());
  EXPECT_FALSE(palette().brush_window_opened());
  EXPECT_FALSE(brush_l()->is_visible());
  select(Tool::brush);
  EXPECT_TRUE(brush().form_visible());
  EXPECT_EQ(brush().red()->value(), 77);  // hiding keeps the state
}

TEST_F(SetBrushTest, ClosingSelectsThePencilAndTheNextTickBuildsItAfreshHidden) {
  select(Tool::brush);
  BrushWindow* first = &brush();
  first->red()->setValue(200);
  first->text(4)->setText(QStringLiteral("30"));
  ASSERT_TRUE(first->sub_window()->close());
  EXPECT_TRUE(palette().selected(Tool::pencil));
  EXPECT_FALSE(ws.set_brush().loaded());
  run_deferred_deletes();

  palette().tick();
  ASSERT_TRUE(ws.set_brush().loaded());
  BrushWindow& again = brush();
  EXPECT_FALSE(again.form_visible());
  EXPECT_EQ(again.red()->value(), 0);
  EXPECT_EQ(again.text(1)->text(), "0");
  EXPECT_EQ(again.text(4)->text(), "100");
  EXPECT_EQ(brush_l()->geometry().size(), QSize(100, 100));
  EXPECT_FALSE(brush_l()->is_visible());
  EXPECT_EQ(again.tint(), 0u);
}

TEST_F(SetBrushTest, BlackTintAtStartLeavesTheLayerUnchanged) {
  select(Tool::brush);
  const QImage before = bitmap().pixels().copy();
  click(QPoint(300, 200));
  EXPECT_EQ(bitmap().pixels(), before);
}

TEST_F(SetBrushTest, RedTintStampsBlackAsTintLeavesWhiteOutAndTintsGreyPartly) {
  select(Tool::brush);
  QImage picture(3, 1, QImage::Format_RGB32);
  picture.setPixel(0, 0, 0xFF000000u);
  picture.setPixel(1, 0, 0xFFFFFFFFu);
  picture.setPixel(2, 0, 0xFFC0C0C0u);
  open_brush(picture);
  brush().text(4)->setText(QStringLiteral("3"));
  brush().text(5)->setText(QStringLiteral("1"));
  set_tint(255, 0, 0);
  // Frame of the canvas's size: the layer point is the canvas point. Left 101 - 1.5 and
  // top 50 - 0.5 round (half to even) to 100 and 50.
  click(QPoint(101, 50));
  EXPECT_EQ(bitmap().pixel(QPoint(100, 50)), kRed);
  EXPECT_EQ(bitmap().pixel(QPoint(101, 50)), kWhite);
  EXPECT_EQ(bitmap().pixel(QPoint(102, 50)), Colour(0x0000003F));
  EXPECT_EQ(painted(), QRect(100, 50, 3, 1));
}

TEST_F(SetBrushTest, StampReportsOnlyItsRectangle) {
  select(Tool::brush);
  open_brush(solid(QSize(4, 4), 0xFF000000u));
  type(brush().text(4), QStringLiteral("10"));
  type(brush().text(5), QStringLiteral("6"));
  set_tint(0, 0, 255);
  bitmap().take_changed();
  press(QPoint(100, 100));
  EXPECT_EQ(bitmap().changed(), QRect(95, 97, 10, 6));
  release(QPoint(100, 100));
}

TEST_F(SetBrushTest, SizeTextsGiveTheStampedWidthByTheLeadingNumberRoundedHalfToEven) {
  select(Tool::brush);
  open_brush(solid(QSize(4, 4), 0xFF000000u));
  set_tint(255, 0, 0);
  struct Case {
    const char* width;
    QRect painted;  // empty: nothing stamped
  };
  // Stamped at (100, 100) with height "4": rows 98..101.
  const Case cases[] = {
      {"0", QRect()},
      {"", QRect()},
      {"abc", QRect()},
      {"-50", QRect(75, 98, 50, 4)},
      {"10.5", QRect(95, 98, 10, 4)},   // left 94.75 -> 95, width 10.5 -> 10
      {"11.5", QRect(94, 98, 12, 4)},   // left 94.25 -> 94, width 11.5 -> 12
      {"7px", QRect(96, 98, 7, 4)},     // left 96.5 -> 96
      {"0.4", QRect()},
  };
  brush().text(5)->setText(QStringLiteral("4"));
  for (const Case& c : cases) {
    bitmap().cls();
    type(brush().text(4), QString::fromLatin1(c.width));
    click(QPoint(100, 100));
    EXPECT_EQ(painted(), c.painted) << c.width;
  }
}

TEST_F(SetBrushTest, SizesFarBeyondTheBitmapStillStampCentredOnThePointer) {
  select(Tool::brush);
  // Four quadrants that tint (white: each pixel becomes its inverse) to four colours,
  // none of them white or left out.
  QImage picture(2, 2, QImage::Format_RGB32);
  picture.setPixel(0, 0, 0xFF101010u);
  picture.setPixel(1, 0, 0xFF0000FFu);
  picture.setPixel(0, 1, 0xFF00FF00u);
  picture.setPixel(1, 1, 0xFFFF0000u);
  open_brush(picture);
  set_tint(255, 255, 255);
  const QPoint at(400, 300);
  const auto stamp = [&](const QString& width, const QString& height) {
    bitmap().cls();
    type(brush().text(4), width);
    type(brush().text(5), height);
    click(at);
    return bitmap().pixels().copy();
  };

  // A brush of 2000 (or 2001, 2003) pixels a side already covers the whole layer, its
  // quadrants meeting at the pointer, within the pixel that an odd side leaves to one of
  // them.
  for (const char* side : {"2000", "2001", "2003"}) {
    SCOPED_TRACE(side);
    const QImage img = stamp(QString::fromLatin1(side), QString::fromLatin1(side));
    EXPECT_EQ(painted(), QRect(QPoint(0, 0), img.size()));
    const int r = img.width() - 1, b = img.height() - 1;
    const QRgb top_left = img.pixel(0, 0), bottom_right = img.pixel(r, b);
    const QRgb top_right = img.pixel(r, 0), bottom_left = img.pixel(0, b);
    EXPECT_EQ(QSet<QRgb>({top_left, top_right, bottom_left, bottom_right}).size(), 4);
    int x = 0, y = 0;
    while (x < img.width() && img.pixel(x, 0) == top_left) ++x;
    while (y < img.height() && img.pixel(0, y) == top_left) ++y;
    EXPECT_TRUE(x == at.x() || x == at.x() - 1) << x;
    EXPECT_TRUE(y == at.y() || y == at.y() - 1) << y;
    EXPECT_EQ(img.pixel(x, y), bottom_right);
  }

  // Larger sides stamp as those do: their edges lie beyond every int, but the stamp is
  // still centred on the pointer. Each is compared with the side of the same remainder
  // modulo 4, which rounds its halves the same way; beyond 2^40 a side is taken as 2^40.
  const struct {
    const char* width;
    const char* height;
    const char* like_width;
    const char* like_height;
  } cases[] = {
      {"1073741824", "1073741824", "2000", "2000"},            // 2^30
      {"1073741825", "1073741825", "2001", "2001"},
      {"2147483648", "2147483648", "2000", "2000"},            // 2^31
      {"3000000000", "4", "2000", "4"},                        // a band across the layer
      {"4", "99999999999", "4", "2003"},                       // a band down it
      {"99999999999", "99999999999", "2003", "2003"},
      {"-99999999999", "99999999999", "2003", "2003"},
      {"1099511627776", "1099511627776", "2000", "2000"},      // 2^40
      {"1000000000000000", "1000000000000000", "2000", "2000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.width) + " x " + c.height);
    const QImage like = stamp(QString::fromLatin1(c.like_width), QString::fromLatin1(c.like_height));
    EXPECT_EQ(stamp(QString::fromLatin1(c.width), QString::fromLatin1(c.height)), like);
  }
  // A number of 400 digits is no different.
  const QString huge(400, QLatin1Char('9'));
  EXPECT_EQ(stamp(huge, huge), stamp(QStringLiteral("2000"), QStringLiteral("2000")));
}

TEST_F(SetBrushTest, DragStampsAtEveryMove) {
  select(Tool::brush);
  open_brush(solid(QSize(2, 2), 0xFF000000u));
  brush().text(4)->setText(QStringLiteral("2"));
  brush().text(5)->setText(QStringLiteral("2"));
  set_tint(0, 255, 0);
  press(QPoint(20, 20));
  move(QPoint(60, 20), Qt::LeftButton);
  move(QPoint(90, 40), Qt::NoButton);  // no button held: nothing
  release(QPoint(90, 40));
  for (QPoint p : {QPoint(19, 19), QPoint(59, 19)})
    EXPECT_EQ(bitmap().pixel(p), Colour(0x0000FF00)) << p.x();
  EXPECT_EQ(bitmap().pixel(QPoint(89, 39)), kWhite);
}

TEST_F(SetBrushTest, ColourTextsAndSlidersEchoEachOther) {
  BrushWindow& w = brush();
  // The slider follows after each key and echoes its value, which must not disturb the text while
  // it is still being typed.
  type(w.text(1), QStringLiteral("120"));
  EXPECT_EQ(w.red()->value(), 120);
  EXPECT_EQ(w.text(1)->text(), "120");

  w.red()->setValue(37);
  EXPECT_EQ(w.text(1)->text(), "37");

  struct Case {
    const char* typed;
    int slider;
    const char* shown;
  };
  const Case cases[] = {
      {"300", 255, "255"},  // held to the slider's range, and shown so
      {"-7", 0, "0"},
      {"12.5", 12, "12"},   // half to even
      {"13.5", 14, "14"},
      {"9z", 9, "9"},       // leading number; the moved slider writes its position back
  };
  for (const Case& c : cases) {
    // Starts each case from a value none of them ends on, so the slider really moves and its echo
    // is exercised.
    w.green()->setValue(100);
    // Set in one step. Typed key by key, a partial text such as "-" or "12." could be rewritten by
    // the echo before the rest arrived.
    w.text(2)->setText(QString::fromLatin1(c.typed));
    EXPECT_EQ(w.green()->value(), c.slider) << c.typed;
    EXPECT_EQ(w.text(2)->text(), QString::fromLatin1(c.shown)) << c.typed;
  }
  // Held at the top already: the out-of-range text still shows what is used.
  w.blue()->setValue(255);
  w.text(3)->setText(QStringLiteral("999"));
  EXPECT_EQ(w.text(3)->text(), "255");

  w.red()->setValue(1);
  w.green()->setValue(2);
  w.blue()->setValue(3);
  // Red is the lowest byte, then green, then blue: 1 + 512 + 196608 = 197121, or 0x00030201.
  EXPECT_EQ(w.tint(), 1u + 256u * 2 + 65536u * 3);
}

TEST_F(SetBrushTest, LockCopiesTheWidthIntoTheHeight) {
  BrushWindow& w = brush();
  type(w.text(4), QStringLiteral("40"));
  EXPECT_EQ(w.text(5)->text(), "100");  // lock off: nothing copied

  w.check1()->click();
  EXPECT_EQ(w.text(5)->text(), "40");  // turning lock on copies at once

  type(w.text(4), QStringLiteral("25"));
  EXPECT_EQ(w.text(5)->text(), "25");
  // While locked, the copy also runs from height to width. Only the moment of turning lock on has
  // a fixed direction, width into height.
  type(w.text(5), QStringLiteral("60"));
  EXPECT_EQ(w.text(4)->text(), "60");

  w.check1()->click();  // off: changes nothing
  EXPECT_EQ(w.text(4)->text(), "60");
  EXPECT_EQ(w.text(5)->text(), "60");
  type(w.text(4), QStringLiteral("8"));
  EXPECT_EQ(w.text(5)->text(), "60");
}

TEST_F(SetBrushTest, OutlineIsTheBrushSizeAtTheTargetsScale) {
  // At load, unscaled.
  EXPECT_EQ(brush_l()->geometry().size(), QSize(100, 100));
  EXPECT_EQ(brush_l()->kind(), 0);
  EXPECT_EQ(brush_l()->border_width(), 1);

  // A frame half the canvas's width: sx = 864 / 432 = 2, sy = 1.
  Frame& f = ws.stack().slot(1).frame;
  // Changing the frame announces nothing by itself; the outline catches up on the next tick2 with
  // 100 / 2 = 50.
  f.width = 432;
  brush().tick2();
  EXPECT_EQ(brush_l()->geometry().size(), QSize(50, 100));

  // The size texts run the same sizing at once.
  type(brush().text(4), QStringLiteral("-30"));
  EXPECT_EQ(brush_l()->geometry().size(), QSize(15, 100));
  type(brush().text(5), QStringLiteral("12abc"));
  EXPECT_EQ(brush_l()->geometry().size(), QSize(15, 12));
  type(brush().text(4), QStringLiteral("x"));
  EXPECT_EQ(brush_l()->geometry().size(), QSize(0, 12));

  // No target, or a frame of no width: the outline keeps its last size.
  type(brush().text(4), QStringLiteral("80"));
  // The last size with a target was 80 / 2 = 40 wide. The 90 typed next would give 45 if the old
  // scale were still used.
  ws.set_target_index(-1);
  type(brush().text(4), QStringLiteral("90"));
  EXPECT_EQ(brush_l()->geometry().size(), QSize(40, 12));
  // The target index counts from 0 while slots count from 1, so this is the layer whose frame is
  // changed next.
  ws.set_target_index(0);
  f.width = 0;
  brush().tick2();
  EXPECT_EQ(brush_l()->geometry().size(), QSize(40, 12));
}

TEST_F(SetBrushTest, OutlineFollowsThePointerAndShowsInverted) {
  select(Tool::brush);
  type(brush().text(4), QStringLiteral("41"));
  type(brush().text(5), QStringLiteral("21"));
  move(QPoint(200, 150), Qt::NoButton);
  EXPECT_EQ(brush_l()->geometry(), QRect(180, 140, 41, 21));  // halves go right and down

  const QImage shown = view()->shown_image();
  const QImage& image = ws.stack().canvas.image();
  for (QPoint p : {QPoint(180, 140), QPoint(220, 160), QPoint(200, 140)})
    EXPECT_EQ(shown.pixel(p) & 0xFFFFFFu, ~image.pixel(p) & 0xFFFFFFu) << p.x() << "," << p.y();
  EXPECT_EQ(shown.pixel(200, 150), image.pixel(200, 150));  // the inside stays clear
}

TEST_F(SetBrushTest, MovingTheOutlineRepaintsOnlyItsOldAndNewEdges) {
  select(Tool::brush);
  type(brush().text(4), QStringLiteral("41"));
  type(brush().text(5), QStringLiteral("41"));
  move(QPoint(100, 100), Qt::NoButton);
  QApplication::processEvents();  // paints what start-up left pending
  ASSERT_TRUE(view()->pending_region().isEmpty());
  move(QPoint(300, 200), Qt::NoButton);
  const QRegion pending = view()->pending_region().translated(-1, -1);  // canvas pixels
  EXPECT_TRUE(pending.contains(QPoint(80, 80)));     // old corner
  EXPECT_TRUE(pending.contains(QPoint(320, 220)));   // new corner
  EXPECT_FALSE(pending.contains(QPoint(110, 110)));  // old inside
  EXPECT_FALSE(pending.contains(QPoint(310, 210)));  // new inside
}

TEST_F(SetBrushTest, OpenBrushGivesBothHoldersTheSamePictureAndTintsItOnTheNextTick) {
  BrushWindow& w = brush();
  set_tint(0, 0, 255);
  const std::uint64_t builds = w.builds();
  QImage picture = solid(QSize(20, 10), 0xFFFFFFFFu);
  picture.setPixel(0, 0, 0xFF000000u);
  open_brush(picture, QStringLiteral("brush.jpg.png"));

  ASSERT_EQ(dialogs.requests().size(), 1);
  const DialogRequest& r = dialogs.requests().front();
  EXPECT_EQ(r.kind, DialogKind::open);
  EXPECT_EQ(r.title, "open brush");
  // First in the user's pictures folder, never the program's own or the one it was
  // started from.
  EXPECT_EQ(r.init_dir, first_dialog_folder());
  EXPECT_NE(r.init_dir, QCoreApplication::applicationDirPath());
  EXPECT_NE(r.init_dir, QDir::currentPath());
  EXPECT_EQ(r.filter,
            "All file|*.*|jpg file|*.jpg*|bmp file|*.bmp*|gif file|*.gif*|ico file|*.ico*|tif "
            "file|*.tif*|meta file|*.wmf*|png file|*.png*|");

  EXPECT_EQ(w.picture1().area(), QSize(20, 10));
  EXPECT_EQ(w.picture1().outer_size(), QSize(24, 14));
  EXPECT_EQ(w.picture3_outer_size(), QSize(24, 14));
  EXPECT_EQ(w.picture1().picture(), w.picture3());
  EXPECT_EQ(w.builds(), builds);  // the tint follows on the next tick
  w.tick1();
  EXPECT_EQ(w.builds(), builds + 1);
  EXPECT_EQ(w.picture1().pixel(QPoint(0, 0)), Colour(0x00FF0000));  // black takes the tint
  EXPECT_EQ(w.picture1().pixel(QPoint(5, 5)), Colour(0));            // white becomes black

  // The next time it starts where it ended, offering the file opened.
  dialogs.cancel();
  w.command2()->click();
  EXPECT_EQ(dialogs.requests().last().init_dir, QDir(dir.path()).absolutePath());
  EXPECT_EQ(dialogs.requests().last().file_name, dir.filePath(QStringLiteral("brush.jpg.png")));
}

TEST_F(SetBrushTest, FailedOrCancelledOpenChangesNothing) {
  BrushWindow& w = brush();
  set_tint(10, 20, 30);
  // A deep copy, so that later drawing in the holder can't change what it is compared with.
  const QImage tinted = w.picture1().image().copy();
  // The key identifies the image data itself, so even a replacement by an equal picture would be
  // noticed.
  const qint64 picture_key = w.picture3().cacheKey();
  const QImage preview = w.preview().image().copy();
  const std::uint64_t builds = w.builds();

  QFile junk(dir.filePath(QStringLiteral("junk.bmp")));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("not a picture at all");
  // Closing flushes the text to disk before the window tries to read it as a picture.
  junk.close();
  dialogs.answer_file(junk.fileName());
  w.command2()->click();
  dialogs.answer_file(dir.filePath(QStringLiteral("missing.bmp")));
  w.command2()->click();
  dialogs.cancel();
  w.command2()->click();
  // A changed picture is only tinted on a tick, so without this one a wrongly accepted file could
  // go unnoticed.
  w.tick1();

  EXPECT_EQ(w.picture1().image(), tinted);
  EXPECT_EQ(w.picture3().cacheKey(), picture_key);
  EXPECT_EQ(w.picture1().picture(), w.picture3());
  EXPECT_EQ(w.preview().image(), preview);
  EXPECT_EQ(w.builds(), builds);
}

TEST_F(SetBrushTest, TintedBrushAndPreviewAreTintAndNotPicture) {
  BrushWindow& w = brush();
  QImage picture = solid(QSize(4, 4), 0xFF000000u);
  picture.setPixel(1, 1, 0xFFFFFFFFu);
  picture.setPixel(2, 2, 0xFF808080u);
  open_brush(picture);
  set_tint(0x92, 0x34, 0xD6);
  const Colour tint = 0x00D63492;
  EXPECT_EQ(w.picture1().pixel(QPoint(0, 0)), tint);
  EXPECT_EQ(w.picture1().pixel(QPoint(1, 1)), Colour(0));
  // Clearing the top bit of each byte turns 0x00D63492 into 0x00563412.
  EXPECT_EQ(w.picture1().pixel(QPoint(2, 2)), Colour(tint & ~0x808080u));

  // The preview: the picture stretched over 81 x 73 from its holder's 8 x 8 at (1, 1);
  // the left column and top row held the tint alone and become black.
  const Surface& p = w.preview();
  for (int i = 0; i < 70; i += 7) {
    EXPECT_EQ(p.pixel(QPoint(0, i)), Colour(0));
    EXPECT_EQ(p.pixel(QPoint(i, 0)), Colour(0));
  }
  EXPECT_EQ(p.pixel(QPoint(5, 5)), tint);  // black picture pixel (0, 0)
  // Holder column 1 covers preview columns 1 + 81/8 .. : about 11..20.
  EXPECT_EQ(p.pixel(QPoint(15, 14)), Colour(0));                  // white (1, 1)
  // The 4 x 4 picture sits in an 8 x 8 holder, so a pixel covers 81 / 8 = 10.125 columns and 73 /
  // 8 = 9.125 rows. Pixel (2, 2) thus spans about columns 21 to 31 and rows 19 to 28.
  EXPECT_EQ(p.pixel(QPoint(25, 23)), Colour(tint & ~0x808080u));  // grey (2, 2)
  EXPECT_EQ(p.pixel(QPoint(60, 60)), Colour(0));  // beyond the picture: the tint, cleared
}

TEST_F(SetBrushTest, TransparentPartsOfTheBrushAreLeftOut) {
  BrushWindow& w = brush();
  QImage picture(2, 1, QImage::Format_ARGB32);
  picture.setPixel(0, 0, 0x00000000u);  // transparent
  picture.setPixel(1, 0, 0xFF000000u);
  open_brush(picture);
  set_tint(255, 255, 0);
  // Apart from its alpha this pixel is black, which would take the full tint. It has to count as
  // background instead.
  EXPECT_EQ(w.picture1().pixel(QPoint(0, 0)), Colour(0));
  EXPECT_EQ(w.picture1().pixel(QPoint(1, 0)), Colour(0x0000FFFF));
}

TEST_F(SetBrushTest, TintRefreshDoesNoWorkWhenNothingChanged) {
  BrushWindow& w = brush();
  // Settles what start-up may have left to build, so the counts below begin from a finished brush.
  w.tick1();
  const std::uint64_t builds = w.builds();
  // Writing to the image would change this key, and drawing on the surface is watched through its
  // generation, so a rebuild giving the same pixels would show too.
  const qint64 key = w.picture1().image().cacheKey();
  const std::uint64_t generation = w.picture1().generation();
  for (int i = 0; i < 5; ++i) w.tick1();
  EXPECT_EQ(w.builds(), builds);
  EXPECT_EQ(w.picture1().image().cacheKey(), key);
  EXPECT_EQ(w.picture1().generation(), generation);

  // Moving a slider and back before a tick: the tint equals the built one.
  w.red()->setValue(5);
  w.red()->setValue(0);
  w.tick1();
  EXPECT_EQ(w.builds(), builds);
  w.red()->setValue(5);
  w.tick1();
  // The second tick finds the tint already built, so the two together add one build.
  w.tick1();
  EXPECT_EQ(w.builds(), builds + 1);

  // And the timers sleep with the rest of the program.
  ws.activity().sleep_now();
  EXPECT_FALSE(w.timer1()->running());
  EXPECT_FALSE(w.timer2()->running());
}

}  // namespace
}  // namespace zorvek
