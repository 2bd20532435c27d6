/*
 * Draws on small surfaces and compares the resulting pixels with positions, counts and colours
 * worked out by hand. Many tests start from a white canvas with a red pen and collect the
 * non-white pixels as a set, so shape, bounds and count can be checked together. Picture tests
 * encode source coordinates in the colours and decode them again from the destination. Other tests
 * cover the state around the pixels: size, pen position, clip, generation number and the changed
 * rectangle, which is reset by reading it.
 */
#include <gtest/gtest.h>

#include <functional>

#include "pixel_helpers.h"
#include "platform/surface.h"

namespace zorvek {
namespace {

using testing::at;
using testing::ink;
using testing::ink_bounds;

// A Colour has red in its low byte, while a QRgb has blue there and alpha on top. White therefore
// differs only in the alpha byte between kBack and kWhite, but kRed would be 0xFFFF0000 as a QRgb.
constexpr Colour kBack = 0x00FFFFFFu;
constexpr QRgb kWhite = 0xFFFFFFFFu;
constexpr Colour kRed = 0x000000FFu;

Surface blank(int w = 20, int h = 20) {
  Surface s(QSize(w, h), BorderKind::none, kBack);
  s.pen.fore_colour = kRed;
  return s;
}

using PixelSet = QSet<QPair<int, int>>;

// White counts as undrawn, so this needs a white background and ink of another colour.
PixelSet drawn(const Surface& s) { return ink(s.image(), kWhite); }

TEST(Surface, StartsAsBackColourRgb32) {
  const Surface s(QSize(7, 5), BorderKind::sunken, kCaptionText);
  EXPECT_EQ(s.image().format(), QImage::Format_RGB32);
  EXPECT_EQ(s.area(), QSize(7, 5));
  // The outer size adds the border on both sides: a sunken one takes 2 pixels, so 7 + 4 = 11 and 5
  // + 4 = 9, and a flat one takes 1, so 3 + 2 = 5.
  EXPECT_EQ(s.outer_size(), QSize(11, 9));
  EXPECT_EQ(s.image().pixel(6, 4), kWhite);
  EXPECT_EQ(Surface(QSize(3, 3), BorderKind::flat).outer_size(), QSize(5, 5));
  // Red 03, green 02 and blue 01 swap ends on the way from Colour to QRgb, and the alpha becomes
  // FF.
  EXPECT_EQ(Surface(QSize(3, 3), BorderKind::none, 0x00010203).image().pixel(0, 0), 0xFF030201u);
  EXPECT_TRUE(Surface().image().isNull());
}

TEST(Surface, SetOuterSizeKeepsWhatFitsAndFillsNewPartsWithBackColour) {
  Surface s(QSize(4, 4), BorderKind::flat, kBack);
  // Fills the whole 4 x 4 area, so a pixel that is kept by the resize is red and a new one is
  // green. Changing the back colour alone must not repaint the red.
  s.box_fill(QPointF(0, 0), QPointF(3, 3), kRed);
  s.set_back_colour(0x0000FF00);
  const auto before = s.generation();
  s.set_outer_size(QSize(8, 5));  // area 6 x 3
  EXPECT_GT(s.generation(), before);
  EXPECT_EQ(s.area(), QSize(6, 3));
  EXPECT_EQ(s.image().format(), QImage::Format_RGB32);
  EXPECT_EQ(at(s, 3, 2), kRed);
  EXPECT_EQ(at(s, 4, 0), 0x0000FF00u);
  // The flat border needs 2 pixels, more than the outer size has, so the area stops at 0 x 0
  // instead of going negative.
  EXPECT_TRUE(s.set_outer_size(QSize(1, 1)));
  EXPECT_EQ(s.area(), QSize(0, 0));
  EXPECT_TRUE(s.set_outer_size(QSize(4, 4)));
  // The area is 2 x 2 again, but the red was lost when it shrank to nothing, so even the old
  // corner has the back colour.
  EXPECT_EQ(at(s, 0, 0), 0x0000FF00u);
  EXPECT_TRUE(s.set_outer_size(QSize(4, 4)));  // already that size
}

TEST(Surface, SizeThatCannotBeAllocatedLeavesTheSurfaceAsItWas) {
  // Wider than an image can be, so QImage refuses it without trying to allocate; a size
  // beyond memory (300000 x 300000) fails the same way, but only where the system refuses
  // the allocation, so it is not a test.
  Surface s(QSize(6, 5), BorderKind::sunken, kBack);
  s.box_fill(QPointF(1, 1), QPointF(2, 2), kRed);
  // QImage shares its data between copies, so the cache key stays equal only while neither copy
  // has been written to or replaced. A failed resize must therefore not touch the image at all.
  const QImage before = s.image();
  const auto generation = s.generation();
  EXPECT_FALSE(s.set_outer_size(QSize(100000000, 10)));
  EXPECT_EQ(s.area(), QSize(6, 5));
  EXPECT_EQ(s.generation(), generation);
  EXPECT_EQ(s.image().cacheKey(), before.cacheKey());  // the very same image
  EXPECT_EQ(s.image(), before);
}

TEST(Surface, EveryWriteBumpsTheGeneration) {
  // Each operation gets a fresh surface, so the generation must rise through that call alone. This
  // holds even for stroke_path with no path recorded.
  const std::function<void(Surface&)> ops[] = {
      [](Surface& s) { s.image_for_write(); },
      [](Surface& s) { s.cls(); },
      [](Surface& s) { s.paint_picture(QImage(2, 2, QImage::Format_RGB32), 0, 0, 2, 2, 0, 0, 2, 2); },
      [](Surface& s) { s.line(QPointF(0, 0), QPointF(3, 3)); },
      [](Surface& s) { s.line_to(QPointF(3, 3)); },
      [](Surface& s) { s.box(QPointF(0, 0), QPointF(3, 3)); },
      [](Surface& s) { s.box_fill(QPointF(0, 0), QPointF(3, 3)); },
      [](Surface& s) { s.circle(QPointF(5, 5), 2); },
      [](Surface& s) { s.pset(QPointF(1, 1)); },
      [](Surface& s) { ellipse(s, 0, 0, 5, 5); },
      [](Surface& s) { draw_text(s, QStringLiteral("a"), QRect(0, 0, 10, 10), 0); },
      [](Surface& s) { stroke_path(s); },
  };
  int i = 0;
  for (const auto& op : ops) {
    Surface s = blank();
    const auto g = s.generation();
    op(s);
    EXPECT_GT(s.generation(), g) << "op " << i++;
  }
}

TEST(Surface, EveryWriteHonoursTheClip) {
  QImage pic(20, 20, QImage::Format_RGB32);
  pic.fill(Qt::blue);
  // These operations reach far beyond the clip used below, so without it they would leave ink
  // outside. None of them paints in white, which drawn() could not see.
  const std::function<void(Surface&)> ops[] = {
      [](Surface& s) { s.box_fill(QPointF(0, 0), QPointF(19, 19)); },
      [](Surface& s) { s.set_back_colour(kRed); s.cls(); },
      [&](Surface& s) { s.paint_picture(pic, 0, 0, 20, 20, 0, 0, 20, 20); },
      [](Surface& s) { s.pen.draw_width = 9; s.line(QPointF(0, 0), QPointF(19, 19)); },
      [](Surface& s) { s.pen.fill_style = 0; s.box(QPointF(0, 0), QPointF(19, 19)); },
      [](Surface& s) { s.pen.fill_style = 0; s.circle(QPointF(10, 10), 9); },
      [](Surface& s) { s.pen.fill_style = 0; ellipse(s, 0, 0, 20, 20); },
      [](Surface& s) { s.pen.font.size_points = 20; draw_text(s, QStringLiteral("MMMM"), QRect(0, 0, 20, 20), 0); },
  };
  const QRect clip(5, 6, 7, 8);
  int i = 0;
  for (const auto& op : ops) {
    Surface s = blank();
    s.set_clip(clip);
    op(s);
    const PixelSet d = drawn(s);
    // Without this check an operation that draws nothing would pass, because the loop below would
    // have no pixel to test.
    EXPECT_FALSE(d.isEmpty()) << "op " << i;
    for (const auto& p : d) EXPECT_TRUE(clip.contains(p.first, p.second)) << "op " << i;
    ++i;
  }
  Surface s = blank();
  s.set_clip(QRect(-5, -5, 8, 8));
  // The requested clip spans -5..2 on both axes; only 0..2 lies on the surface, which leaves 3 x
  // 3.
  EXPECT_EQ(s.clip_rect(), QRect(0, 0, 3, 3));
  s.clear_clip();
  EXPECT_EQ(s.clip_rect(), QRect(0, 0, 20, 20));
}

TEST(Surface, ClsShowsPictureOverBackColour) {
  Surface s = blank(4, 4);
  s.set_back_colour(0x00FF0000);  // blue
  QImage pic(3, 1, QImage::Format_ARGB32);
  // One pixel for each case: opaque, fully transparent with a colour that must not show, and about
  // half transparent.
  pic.setPixel(0, 0, qRgba(255, 0, 0, 255));
  pic.setPixel(1, 0, qRgba(0, 255, 0, 0));
  pic.setPixel(2, 0, qRgba(255, 255, 255, 128));
  s.set_picture(pic);
  s.pset(QPointF(3, 3));
  s.cls();
  EXPECT_EQ(at(s, 0, 0), 0x000000FFu);
  EXPECT_EQ(at(s, 1, 0), 0x00FF0000u);
  // 255 * 128 / 255 over 0 and 255 over 255 with weight 127: (255*128 + 127) / 255 = 128.
  EXPECT_EQ(at(s, 2, 0), rgb_colour(128, 128, 255));
  EXPECT_EQ(at(s, 3, 3), 0x00FF0000u);
  EXPECT_TRUE(s.has_picture());
  s.clear_picture();
  s.cls();
  EXPECT_EQ(at(s, 0, 0), 0x00FF0000u);
}

// A picture whose column x has red = 10 * x + 1 and row y green = 10 * y + 1.
QImage gradient(int w, int h) {
  QImage p(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p.setPixel(x, y, qRgb(10 * x + 1, 10 * y + 1, 0));
  return p;
}
// Undoes gradient(): a red of 31 gives (31 - 1) / 10 = column 3. The gradient has no blue, so a
// blue of 255 marks the untouched white background and gives -1.
int src_col(const Surface& s, int x, int y) {
  const QRgb c = s.image().pixel(x, y);
  return qBlue(c) == 255 ? -1 : (qRed(c) - 1) / 10;
}
int src_row(const Surface& s, int x, int y) {
  const QRgb c = s.image().pixel(x, y);
  return qBlue(c) == 255 ? -1 : (qGreen(c) - 1) / 10;
}

TEST(Surface, PaintPictureSamplesWithTheCentreRule) {
  Surface s = blank();
  // 4 columns into 3: floor((x + 1/2) * 4 / 3) = 0, 2, 3. 2 rows into 5: 0, 0, 1, 1, 1.
  s.paint_picture(gradient(4, 2), 1, 2, 3, 5, 0, 0, 4, 2);
  EXPECT_EQ(src_col(s, 1, 2), 0);
  EXPECT_EQ(src_col(s, 2, 2), 2);
  EXPECT_EQ(src_col(s, 3, 2), 3);
  EXPECT_EQ(src_col(s, 4, 2), -1);
  EXPECT_EQ(src_col(s, 0, 2), -1);
  // The centre rule gives floor((y + 1/2) * 2 / 5), that is 0.2, 0.6, 1.0, 1.4 and 1.8 rounded
  // down.
  const int rows[] = {0, 0, 1, 1, 1};
  for (int y = 0; y < 5; ++y) EXPECT_EQ(src_row(s, 1, 2 + y), rows[y]) << y;
  EXPECT_EQ(src_row(s, 1, 7), -1);
  EXPECT_EQ(src_row(s, 1, 1), -1);
}

TEST(Surface, PaintPictureOfTheBackgroundDrawsOnlyRealPixels) {
  // The compositor's call: canvas outer 22 x 22 (flat border), picture 8 x 8 from (1, 1)
  // with source size 10 x 10. Column x from 1 samples floor((x - 1 + 1/2) * 10 / 22).
  Surface s(QSize(20, 20), BorderKind::flat, kBack);
  s.paint_picture(gradient(8, 8), 1, 1, 22, 22, 0, 0, 10, 10);
  for (int x = 0; x < 20; ++x) {
    // The centre rule in whole numbers, with both sides doubled to avoid the half. For x = 18 it
    // is 350 / 44 = 7, the last real column; for x = 19 it is 370 / 44 = 8, past the 8 x 8
    // picture, so the background stays.
    const int expect = x == 0 ? -1 : ((2 * (x - 1) + 1) * 10) / 44;
    EXPECT_EQ(src_col(s, x, 5), expect < 8 ? expect : -1) << x;
    EXPECT_EQ(src_row(s, 5, x), expect < 8 ? expect : -1) << x;
  }
  EXPECT_EQ(src_col(s, 18, 5), 7);
  EXPECT_EQ(src_col(s, 19, 5), -1);
}

TEST(Surface, PaintPictureRoundsHalfEvenAndMirrors) {
  Surface s = blank();
  // Halves go to the even neighbour, so 2.5 becomes 2 but 3.5 becomes 4.
  s.paint_picture(gradient(3, 1), 2.5, 3.5, 3, 1, 0, 0, 3, 1);  // at (2, 4)
  EXPECT_EQ(src_col(s, 2, 4), 0);
  EXPECT_EQ(src_col(s, 1, 4), -1);
  Surface m = blank();
  // A negative width runs left from x = 5, so column 5 itself is not covered.
  m.paint_picture(gradient(3, 1), 5, 0, -3, 1, 0, 0, 3, 1);  // columns 2..4, mirrored
  EXPECT_EQ(src_col(m, 2, 0), 2);
  EXPECT_EQ(src_col(m, 3, 0), 1);
  EXPECT_EQ(src_col(m, 4, 0), 0);
  EXPECT_EQ(src_col(m, 5, 0), -1);
  Surface both = blank();
  // The source rectangle also starts at its right end and runs left, and the two mirrorings cancel
  // out.
  both.paint_picture(gradient(3, 1), 5, 0, -3, 1, 3, 0, -3, 1);  // both negative: upright
  EXPECT_EQ(src_col(both, 2, 0), 0);
  EXPECT_EQ(src_col(both, 4, 0), 2);
  Surface none = blank();
  none.paint_picture(gradient(3, 1), 0, 0, 0, 1, 0, 0, 3, 1);
  EXPECT_TRUE(drawn(none).isEmpty());
}

TEST(Surface, PaintPictureBlendsAlphaPixels) {
  Surface s = blank(3, 1);
  // Over black the background adds nothing to the blend, so the result is the source share alone.
  s.box_fill(QPointF(0, 0), QPointF(2, 0), 0x00000000);
  QImage pic(3, 1, QImage::Format_ARGB32);
  pic.setPixel(0, 0, qRgba(200, 100, 50, 0));
  pic.setPixel(1, 0, qRgba(200, 100, 50, 255));
  pic.setPixel(2, 0, qRgba(200, 100, 51, 51));
  s.paint_picture(pic, 0, 0, 3, 1, 0, 0, 3, 1);
  EXPECT_EQ(at(s, 0, 0), 0u);
  EXPECT_EQ(at(s, 1, 0), rgb_colour(200, 100, 50));
  // For red that is (200 * 51 + 127) / 255 = 10327 / 255 = 40 after the whole-number division.
  EXPECT_EQ(at(s, 2, 0), rgb_colour(40, 20, 10));  // (c * 51 + 127) / 255
  EXPECT_EQ(qAlpha(s.image().pixel(2, 0)), 255);
}

PixelSet pixels(std::initializer_list<QPair<int, int>> list) { return PixelSet(list); }

TEST(Surface, ThinLinesIncludeBothEndsAndAreTheSameEitherWay) {
  // The count is the longer axis distance plus one: (3,15) to (6,2) moves 3 across and 13 down or
  // up, so 14 pixels. A line to its own start still draws one.
  const struct {
    QPoint a, b;
    int count;
  } cases[] = {{{2, 3}, {8, 3}, 7}, {{4, 1}, {4, 9}, 9}, {{1, 1}, {6, 6}, 6}, {{1, 2}, {11, 7}, 11},
               {{3, 15}, {6, 2}, 14}, {{5, 5}, {5, 5}, 1}};
  for (const auto& c : cases) {
    Surface f = blank(), r = blank();
    f.line(c.a, c.b);
    r.line(c.b, c.a);
    const PixelSet d = drawn(f);
    EXPECT_EQ(d.size(), c.count) << c.a.x() << "," << c.a.y();
    EXPECT_TRUE(d.contains({c.a.x(), c.a.y()}));
    EXPECT_TRUE(d.contains({c.b.x(), c.b.y()}));
    EXPECT_EQ(d, drawn(r));
  }
  Surface s = blank();
  s.line(QPointF(0, 0), QPointF(4, 2));
  // The exact height at x = 1 is 0.5 and at x = 3 is 1.5. Both ties go to the larger y, and they
  // must do so in either direction for the reversed lines above to match.
  EXPECT_EQ(drawn(s), pixels({{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}));
  EXPECT_EQ(s.pen.position, QPointF(4, 2));
}

TEST(Surface, WideLinesAreRoundCappedStrokes) {
  Surface s = blank(30, 20);
  s.pen.draw_width = 5;
  s.line(QPointF(5, 10), QPointF(20, 10));
  // Everything within 2.5 of the segment: rows 8..12 along it, round caps at the ends.
  EXPECT_EQ(ink_bounds(s.image(), kWhite), QRect(QPoint(3, 8), QPoint(22, 12)));
  EXPECT_EQ(at(s, 3, 10), kRed);
  EXPECT_EQ(at(s, 3, 9), kRed);   // distance sqrt(5) < 2.5
  EXPECT_EQ(at(s, 3, 8), kBack);  // distance sqrt(8) > 2.5
  EXPECT_EQ(at(s, 12, 8), kRed);
  EXPECT_EQ(at(s, 12, 7), kBack);
}

TEST(Surface, DotsArePenWideDiscs) {
  // An odd pen is centred on the pixel, an even one half a pixel down and right, so width 2 covers
  // 10..11 and width 4 covers 9..12. A pixel is drawn if its centre lies within half the width: at
  // width 4 the corners are sqrt(4.5) = 2.12 away, more than 2, which leaves 16 - 4 = 12.
  const struct {
    int width;
    QRect bounds;
    int count;
  } cases[] = {{1, QRect(10, 10, 1, 1), 1}, {2, QRect(10, 10, 2, 2), 4},
               {3, QRect(9, 9, 3, 3), 9},   {4, QRect(9, 9, 4, 4), 12},
               {5, QRect(8, 8, 5, 5), 21},  {11, QRect(5, 5, 11, 11), 97}};
  for (const auto& c : cases) {
    Surface s = blank();
    s.pen.draw_width = c.width;
    // The dot is drawn at the rounded point (10, 10), but the pen position keeps the fractions.
    s.pset(QPointF(10.4, 9.6));
    EXPECT_EQ(ink_bounds(s.image(), kWhite), c.bounds) << c.width;
    EXPECT_EQ(drawn(s).size(), c.count) << c.width;
    EXPECT_EQ(s.pen.position, QPointF(10.4, 9.6));
  }
  // A line from a point to itself is the same dot.
  Surface a = blank(), b = blank();
  a.pen.draw_width = b.pen.draw_width = 6;
  a.pset(QPointF(7, 8));
  b.line(QPointF(7, 8), QPointF(7, 8));
  EXPECT_EQ(drawn(a), drawn(b));
}

TEST(Surface, LineToStartsAtThePenPositionAndColourDefaultsToFore) {
  Surface s = blank();
  s.pen.position = QPointF(2, 2);
  s.line_to(QPointF(6, 2), 0x0000FF00);
  s.line_to(QPointF(6, 5));
  EXPECT_EQ(at(s, 2, 2), 0x0000FF00u);
  EXPECT_EQ(at(s, 6, 2), kRed);  // the second segment overdraws the shared end
  EXPECT_EQ(at(s, 6, 5), kRed);
  // The first segment has 5 pixels and the second 4, with (6, 2) shared: 5 + 4 - 1 = 8.
  EXPECT_EQ(drawn(s).size(), 8);
}

TEST(Surface, BoxOutlineAndFill) {
  Surface s = blank();
  s.box(QPointF(12, 9), QPointF(4, 3));  // corners in any order, both included
  EXPECT_EQ(ink_bounds(s.image(), kWhite), QRect(QPoint(4, 3), QPoint(12, 9)));
  // The box is 9 wide and 7 high: two full rows, and two columns of 5 between them so that the
  // corners count once.
  EXPECT_EQ(drawn(s).size(), 2 * 9 + 2 * 5);
  EXPECT_EQ(at(s, 8, 6), kBack);  // transparent inside
  EXPECT_EQ(s.pen.position, QPointF(4, 3));

  Surface f = blank();
  // A fill style of 0 fills the inside with the fill colour. The outline is painted over the fill,
  // so with a pen of 3 the left edge at x = 4 is red over 3..5 and the fill shows from 6.
  f.pen.fill_style = 0;
  f.pen.fill_colour = 0x0000FF00;
  f.pen.draw_width = 3;
  f.box(QPointF(4, 4), QPointF(14, 14));
  EXPECT_EQ(at(f, 9, 9), 0x0000FF00u);
  EXPECT_EQ(at(f, 6, 9), 0x0000FF00u);
  EXPECT_EQ(at(f, 5, 9), kRed);  // pen reaches one pixel inside
  EXPECT_EQ(at(f, 3, 9), kRed);  // and one outside
  EXPECT_EQ(at(f, 2, 9), kBack);
}

TEST(Surface, BoxFillIsSolidInTheGivenColour) {
  Surface s = blank();
  // Corners round half to even: 3.5 becomes 4 and 2.5 becomes 2. That gives columns 4..6 and rows
  // 2..4, which is 9 pixels.
  s.box_fill(QPointF(3.5, 2.5), QPointF(6, 4), 0x00FF0000);
  EXPECT_EQ(ink_bounds(s.image(), kWhite), QRect(QPoint(4, 2), QPoint(6, 4)));
  EXPECT_EQ(drawn(s).size(), 9);
  EXPECT_EQ(at(s, 5, 3), 0x00FF0000u);
  // A corner far outside must be cut to the surface. No colour is given, so the fore colour is
  // used.
  s.box_fill(QPointF(0, 0), QPointF(1e9, 1e9));
  EXPECT_EQ(at(s, 19, 19), kRed);
}

TEST(Surface, BoxFillReachesAsFarAsTheOutlineBoxPen) {
  // The corners 10 and 20 grow by the reach of the pen. Width 7 adds 3 on both sides, giving
  // 7..23; width 8 adds 3 before and 4 after, giving 7..24.
  const struct {
    int width;
    QRect covered;
  } cases[] = {
      {1, QRect(QPoint(10, 10), QPoint(20, 20))},
      {2, QRect(QPoint(10, 10), QPoint(21, 21))},  // even pens sit half a pixel down-right
      {7, QRect(QPoint(7, 7), QPoint(23, 23))},
      {8, QRect(QPoint(7, 7), QPoint(24, 24))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    Surface s = blank(40, 40);
    s.pen.draw_width = c.width;
    s.box_fill(QPointF(20, 20), QPointF(10, 10));
    EXPECT_EQ(ink_bounds(s.image(), kWhite), c.covered);
    EXPECT_EQ(drawn(s).size(), c.covered.width() * c.covered.height());  // solid
    Surface outline = blank(40, 40);
    outline.pen.draw_width = c.width;
    outline.box(QPointF(10, 10), QPointF(20, 20));
    EXPECT_EQ(ink_bounds(outline.image(), kWhite), c.covered);
  }
}

TEST(Surface, CircleSpansTwiceTheRadiusPlusOne) {
  Surface s = blank(30, 30);
  s.circle(QPointF(15, 14), 10);
  // The radius counts from the centre pixel, so columns run from 15 - 10 = 5 to 15 + 10 = 25,
  // which is 21 of them.
  EXPECT_EQ(ink_bounds(s.image(), kWhite), QRect(5, 4, 21, 21));
  EXPECT_EQ(at(s, 15, 14), kBack);
  EXPECT_EQ(at(s, 5, 14), kRed);
  EXPECT_EQ(at(s, 15, 24), kRed);
  EXPECT_EQ(s.pen.position, QPointF(15, 14));
  // A thin outline: no pixel with all four neighbours drawn.
  for (const auto& p : drawn(s)) {
    // The circle stays at least 4 pixels inside the image, so all four neighbours exist; at()
    // passes its coordinates on without a range check.
    const bool all = at(s, p.first - 1, p.second) == kRed && at(s, p.first + 1, p.second) == kRed &&
                     at(s, p.first, p.second - 1) == kRed && at(s, p.first, p.second + 1) == kRed;
    EXPECT_FALSE(all) << p.first << "," << p.second;
  }

  Surface dot = blank();
  dot.circle(QPointF(3, 3), 0);
  EXPECT_EQ(drawn(dot), pixels({{3, 3}}));

  Surface filled = blank(30, 30);
  filled.pen.fill_style = 0;
  filled.pen.fill_colour = 0x0000FF00;
  filled.circle(QPointF(15, 14), -10);  // the radius's size counts
  EXPECT_EQ(ink_bounds(filled.image(), kWhite), QRect(5, 4, 21, 21));
  EXPECT_EQ(at(filled, 15, 14), 0x0000FF00u);
  EXPECT_EQ(at(filled, 5, 14), kRed);
}

TEST(Surface, EllipseExcludesRightAndBottomEdges) {
  Surface s = blank();
  // The right edge 15 and bottom edge 10 are not drawn, unlike those of box(), so the last column
  // is 14 and the last row 9.
  ellipse(s, 2, 3, 15, 10);
  EXPECT_EQ(ink_bounds(s.image(), kWhite), QRect(QPoint(2, 3), QPoint(14, 9)));
  EXPECT_EQ(at(s, 2, 6), kRed);
  EXPECT_EQ(at(s, 14, 6), kRed);
  EXPECT_EQ(at(s, 8, 3), kRed);
  EXPECT_EQ(at(s, 8, 9), kRed);
  EXPECT_EQ(at(s, 8, 6), kBack);

  Surface f = blank();
  f.pen.fill_style = 0;
  f.pen.fill_colour = 0x0000FF00;
  ellipse(f, 15, 10, 2, 3);  // corners in any order
  EXPECT_EQ(ink_bounds(f.image(), kWhite), QRect(QPoint(2, 3), QPoint(14, 9)));
  EXPECT_EQ(at(f, 8, 6), 0x0000FF00u);
  EXPECT_EQ(at(f, 2, 6), kRed);

  Surface empty = blank();
  // Left and right are equal, so with the right edge excluded there is no column to draw.
  ellipse(empty, 5, 5, 5, 9);
  EXPECT_TRUE(drawn(empty).isEmpty());
}

TEST(Surface, WideEllipseOutlineIsCentredOnTheEdge) {
  Surface s = blank(30, 30);
  s.pen.draw_width = 5;
  ellipse(s, 5, 5, 26, 26);  // a circle of pixels 5..25
  EXPECT_EQ(ink_bounds(s.image(), kWhite), QRect(QPoint(3, 3), QPoint(27, 27)));
  // The edge pixel is column 5 and a pen of 5 reaches two pixels either way, so red covers 3..7
  // and stops before 8.
  EXPECT_EQ(at(s, 7, 15), kRed);
  EXPECT_EQ(at(s, 8, 15), kBack);
}

TEST(Surface, PixelReadsColourOrNothingOutside) {
  Surface s = blank(5, 4);
  s.pset(QPointF(4, 3), 0x00ABCDEF);
  EXPECT_EQ(s.pixel(QPoint(4, 3)), std::optional<Colour>(0x00ABCDEFu));
  EXPECT_EQ(s.pixel(QPoint(0, 0)), std::optional<Colour>(kBack));
  EXPECT_EQ(s.pixel(QPoint(5, 0)), std::nullopt);
  EXPECT_EQ(s.pixel(QPoint(0, -1)), std::nullopt);
  EXPECT_EQ(Surface().pixel(QPoint(0, 0)), std::nullopt);
}

TEST(Surface, FarAwayCoordinatesAreClippedNotWrapped) {
  Surface s = blank();
  // These values do not fit in a 32-bit int, so converting them before clipping would lose the
  // line.
  s.line(QPointF(-1e12, 10), QPointF(1e12, 10));
  EXPECT_EQ(ink_bounds(s.image(), kWhite), QRect(0, 10, 20, 1));
  Surface w = blank();
  w.pen.draw_width = 3;
  // Clipping has to keep the slope as well: the diagonal still passes through (10, 10) and stays
  // away from the corner (0, 19).
  w.line(QPointF(-3e9, -3e9), QPointF(3e9, 3e9));
  EXPECT_EQ(at(w, 10, 10), kRed);
  EXPECT_EQ(at(w, 0, 19), kBack);
}

}  // namespace
TEST(SurfaceChanges, WritesReportOnlyWhereTheyDraw) {
  Surface s(QSize(200, 100), BorderKind::none, 0x00FFFFFF);
  // Reading the changed rectangle also resets it. Dropping what is there now lets each check below
  // see only the write just before it, not a union with earlier ones.
  s.take_changed();
  QImage picture(10, 10, QImage::Format_RGB32);
  picture.fill(Qt::red);
  s.paint_picture(picture, 20, 30, 40, 20, 0, 0, 10, 10);
  EXPECT_EQ(s.take_changed(), QRect(20, 30, 40, 20));
  // Columns 190..229 are cut at 199, which leaves 10, and rows -5..14 are cut at 0, which leaves
  // 15.
  s.paint_picture(picture, 190, -5, 40, 20, 0, 0, 10, 10);  // clipped to the image
  EXPECT_EQ(s.take_changed(), QRect(190, 0, 10, 15));
  s.paint_picture(picture, 500, 500, 40, 20, 0, 0, 10, 10);  // misses it
  EXPECT_TRUE(s.take_changed().isEmpty());
  s.pen.draw_width = 3;
  s.line(QPointF(50, 50), QPointF(60, 50));
  // The report includes the reach of the pen: a width of 3 adds one pixel on each side, so 49..61
  // is 13 columns and 49..51 is 3 rows.
  EXPECT_EQ(s.take_changed(), QRect(49, 49, 13, 3));
  s.cls();
  EXPECT_EQ(s.take_changed(), s.image().rect());
}

}  // namespace zorvek
