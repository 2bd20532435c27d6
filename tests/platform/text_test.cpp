/*
 * Renders short strings and judges them by the pixels they leave, mostly by comparing one
 * rendering with another, so that few checks depend on the exact shapes of a font. Each rendering
 * starts on a fresh white page, which makes whole images comparable with ==. The last tests follow
 * the path route: while a path is open, text is recorded instead of painted, and stroking later
 * draws its outline and uses the path up.
 */
#include <QFontMetrics>
#include <gtest/gtest.h>

#include "pixel_helpers.h"
#include "platform/surface.h"

namespace zorvek {
namespace {

using testing::at;
using testing::ink;
using testing::ink_bounds;

constexpr Colour kBack = 0x00FFFFFFu;
constexpr QRgb kWhite = 0xFFFFFFFFu;
// All three channels differ, so mixing up red and blue would give another colour and fail the
// comparisons.
constexpr Colour kInk = 0x00336699u;

Surface page(int w = 120, int h = 60) {
  Surface s(QSize(w, h), BorderKind::none, kBack);
  s.pen.fore_colour = kInk;
  s.pen.font.size_points = 12;
  return s;
}

// The format selects the alignment: 0 is left, 1 is centred and 2 is right.
QImage text_image(const QString& text, const QRect& rect, int format = 0) {
  Surface s = page();
  draw_text(s, text, rect, format);
  return s.image();
}

TEST(Text, PixelSizeIsPointsAt96DpiHalfEven) {
  const struct {
    double points;
    // Pixels are points * 96 / 72. So 8.25 gives 11, while 1.125 gives 1.5 and 1.875 gives 2.5,
    // and both round to the even 2. Zero and negative sizes end at 1, the smallest size returned.
    int pixels;
  } cases[] = {{8.25, 11}, {10, 13}, {12, 16}, {7.5, 10}, {1.125, 2}, {1.875, 2}, {0, 1}, {-4, 1}};
  for (const auto& c : cases) {
    FontSpec f;
    f.size_points = c.points;
    EXPECT_EQ(f.pixel_size(), c.pixels) << c.points;
  }
  FontSpec f;
  EXPECT_EQ(drawing_font(f).pixelSize(), 11);
  // The style strategy is a set of flags, so only the one bit is compared.
  EXPECT_EQ(drawing_font(f).styleStrategy() & QFont::NoAntialias, QFont::NoAntialias);
}

TEST(Text, GlyphsAreAliasedInTheForeColourOverAnUntouchedBackground) {
  Surface s = page();
  s.box_fill(QPointF(0, 0), QPointF(59, 59), 0x0000FF00);  // left half green
  draw_text(s, QStringLiteral("Hello gWy"), QRect(2, 2, 110, 40), 0);
  int ink_pixels = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 120; ++x) {
      const Colour c = at(s, x, y);
      EXPECT_EQ(qAlpha(s.image().pixel(x, y)), 255);
      // A pixel must be exactly the ink or exactly what was there before. Smoothed glyph edges
      // would give mixed colours and fail in the other branch.
      if (c == kInk) {
        ++ink_pixels;
      } else {
        EXPECT_EQ(c, x < 60 ? 0x0000FF00u : kBack) << x << "," << y;
      }
    }
  EXPECT_GT(ink_pixels, 40);
}

TEST(Text, AlignsEachLineInsideTheRectangle) {
  const QRect rect(10, 5, 100, 40);
  const QRect left = ink_bounds(text_image(QStringLiteral("Ab"), rect, 0), kWhite);
  const QRect centre = ink_bounds(text_image(QStringLiteral("Ab"), rect, 1), kWhite);
  const QRect right = ink_bounds(text_image(QStringLiteral("Ab"), rect, 2), kWhite);
  // Glyphs may start or end slightly off their advance box, hence the small tolerances. The last
  // column of the rectangle is 10 + 100 - 1 = 109.
  EXPECT_LE(std::abs(left.left() - 10), 1);
  EXPECT_LE(std::abs(right.right() - 109), 2);
  // Compares the sums of left and right edges, which is twice the centre, so no half pixel is lost
  // in a division.
  EXPECT_LE(std::abs((centre.left() + centre.right()) - (10 + 109)), 3);
  EXPECT_EQ(left.width(), centre.width());
  EXPECT_EQ(left.top(), right.top());
  EXPECT_GE(left.top(), 5);
  EXPECT_LT(left.top(), 5 + 16);
}

TEST(Text, LinesBreakAtCrLfCrAndLfOnly) {
  const QRect rect(0, 0, 120, 60);
  const QImage crlf = text_image(QStringLiteral("AB\r\nCD"), rect);
  EXPECT_EQ(crlf, text_image(QStringLiteral("AB\rCD"), rect));
  EXPECT_EQ(crlf, text_image(QStringLiteral("AB\nCD"), rect));
  const QRect first = ink_bounds(text_image(QStringLiteral("AB"), rect), kWhite);
  const QRect both = ink_bounds(crlf, kWhite);
  EXPECT_GT(both.bottom(), first.bottom() + 10);
  // The second line is the first one's pitch lower: "AB" and "CD" have the same cap height.
  const QImage second = text_image(QStringLiteral("\nAB"), rect);
  const QFontMetrics fm(drawing_font(page().pen.font));
  // The empty first line moves the same glyphs down by exactly one font height, so the whole
  // bounds can be compared.
  EXPECT_EQ(ink_bounds(second, kWhite), first.translated(0, fm.height()));
  // Two line breaks in a row leave an empty line.
  EXPECT_EQ(ink_bounds(text_image(QStringLiteral("\r\n\r\nAB"), rect), kWhite),
            first.translated(0, 2 * fm.height()));
}

TEST(Text, NoWordWrapNoTabExpansionAndClippedToTheRectangle) {
  const QRect narrow(10, 0, 30, 60);
  const QRect b = ink_bounds(text_image(QStringLiteral("Wide words here"), narrow), kWhite);
  EXPECT_GE(b.left(), 10);
  EXPECT_LE(b.right(), 39);
  EXPECT_LT(b.bottom(), 20);  // one line only
  // A tab is as wide as one blank, not a jump to a tab stop.
  EXPECT_EQ(text_image(QStringLiteral("a\tb"), QRect(0, 0, 120, 60)),
            text_image(QStringLiteral("a b"), QRect(0, 0, 120, 60)));
  // The rectangle is lower than the 16 pixel font and must cut the glyphs after row 8.
  const QRect clipped = ink_bounds(text_image(QStringLiteral("Mg"), QRect(0, 0, 120, 9)), kWhite);
  EXPECT_LE(clipped.bottom(), 8);
  EXPECT_TRUE(ink(text_image(QStringLiteral("Mg"), QRect(50, 0, -20, 30)), kWhite).isEmpty());
  EXPECT_TRUE(ink(text_image(QString(), QRect(0, 0, 120, 60)), kWhite).isEmpty());
}

TEST(Text, AmpersandUnderlinesTheNextCharacter) {
  const QRect rect(0, 0, 120, 60);
  const QImage plain = text_image(QStringLiteral("ab"), rect);
  const QImage marked = text_image(QStringLiteral("a&b"), rect);
  const auto p = ink(plain, kWhite);
  const auto m = ink(marked, kWhite);
  // The mark may only add pixels. If the ampersand took up any room, the b would move and the
  // plain text would no longer be contained.
  EXPECT_TRUE(m.contains(p));
  const QRect a_only = ink_bounds(text_image(QStringLiteral("a"), rect), kWhite);
  const QRect glyphs = ink_bounds(plain, kWhite);
  QRect extra;
  // Taking the plain glyphs away leaves just the underline.
  for (const auto& px : m - p) extra |= QRect(px.first, px.second, 1, 1);
  // Stops here if there is no underline, since the position checks below would mean nothing on an
  // empty rectangle.
  ASSERT_FALSE(extra.isNull());
  EXPECT_GT(extra.top(), glyphs.top() + 5);  // a bar under the letters
  EXPECT_LE(extra.height(), 2);
  EXPECT_GT(extra.left(), a_only.right() - 2);  // under the b only

  // "&&" is one ampersand and a lone trailing "&" draws nothing.
  const QImage amp = text_image(QStringLiteral("x&&y"), rect);
  EXPECT_GT(ink_bounds(amp, kWhite).width(), ink_bounds(text_image(QStringLiteral("xy"), rect), kWhite).width() + 4);
  EXPECT_EQ(text_image(QStringLiteral("x&"), rect), text_image(QStringLiteral("x"), rect));
  // An ampersand at the end of a line is dropped too, and it must not swallow the line break after
  // it.
  EXPECT_EQ(text_image(QStringLiteral("x&\r\ny"), rect), text_image(QStringLiteral("x\r\ny"), rect));
}

TEST(Text, FontStyleChangesTheGlyphs) {
  Surface plain = page(), bold = page();
  bold.pen.font.bold = true;
  draw_text(plain, QStringLiteral("Bold"), QRect(0, 0, 120, 60), 0);
  draw_text(bold, QStringLiteral("Bold"), QRect(0, 0, 120, 60), 0);
  EXPECT_GT(ink(bold.image(), kWhite).size(), ink(plain.image(), kWhite).size());
}

TEST(Text, OutlinesAreRecordedWhilePathIsOpenThenStroked) {
  Surface s = page();
  s.pen.font.size_points = 24;
  // The order matters: text drawn between begin_path and end_path is recorded and paints nothing,
  // and the finished path stays on the surface until stroke_path draws and clears it.
  begin_path(s);
  EXPECT_TRUE(s.path_open());
  draw_text(s, QStringLiteral("O"), QRect(10, 5, 100, 50), 0);
  end_path(s);
  EXPECT_FALSE(s.path_open());
  EXPECT_TRUE(ink(s.image(), kWhite).isEmpty());
  EXPECT_FALSE(s.recording_path().isEmpty());

  Surface solid = page();
  solid.pen.font.size_points = 24;
  draw_text(solid, QStringLiteral("O"), QRect(10, 5, 100, 50), 0);
  const QRect glyph = ink_bounds(solid.image(), kWhite);

  s.pen.draw_width = 1;
  stroke_path(s);
  EXPECT_TRUE(s.recording_path().isEmpty());
  const QRect outline = ink_bounds(s.image(), kWhite);
  // The outline runs along the edge of the solid glyph, so their bounds may differ by a pixel of
  // rounding.
  EXPECT_LE(std::abs(outline.left() - glyph.left()), 1);
  EXPECT_LE(std::abs(outline.right() - glyph.right()), 1);
  EXPECT_LE(std::abs(outline.top() - glyph.top()), 1);
  // Hollow: the middle of the O stays blank.
  EXPECT_EQ(at(s, glyph.center().x(), glyph.center().y()), kBack);
  for (const auto& p : ink(s.image(), kWhite)) EXPECT_EQ(at(s, p.first, p.second), kInk);

  // The path is gone: stroking again draws nothing new.
  const QImage once = s.image();
  stroke_path(s);
  EXPECT_EQ(s.image(), once);
}

TEST(Text, StrokeUsesPenWidthAndIsClippedToTheTextRectangle) {
  Surface thin = page(), thick = page();
  for (Surface* s : {&thin, &thick}) {
    s->pen.font.size_points = 24;
    begin_path(*s);
    draw_text(*s, QStringLiteral("I"), QRect(10, 5, 100, 50), 0);
    end_path(*s);
  }
  // Set after both paths are recorded, so the difference shows that the pen width is taken when
  // stroking, not when drawing the text.
  thick.pen.draw_width = 5;
  stroke_path(thin);
  stroke_path(thick);
  EXPECT_GT(ink(thick.image(), kWhite).size(), 2 * ink(thin.image(), kWhite).size());

  Surface clipped = page();
  clipped.pen.font.size_points = 24;
  // A pen of 9 reaches about four pixels to either side of the outline, so it can pass the left
  // edge of the text. stroke_path gets no rectangle, so the limit has to come from the one given
  // to draw_text.
  clipped.pen.draw_width = 9;
  begin_path(clipped);
  draw_text(clipped, QStringLiteral("I"), QRect(10, 5, 100, 50), 0);
  end_path(clipped);
  stroke_path(clipped);
  const QRect b = ink_bounds(clipped.image(), kWhite);
  EXPECT_GE(b.left(), 10);
  EXPECT_GE(b.top(), 5);
}

}  // namespace
}  // namespace zorvek
