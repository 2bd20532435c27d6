// Text laid out once and stamped per copy gives exactly what the platform's text call and
// path stroke give at each rectangle, whatever the text, font, alignment, clipping, pen
// width and draw mode.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QTextLayout>

#include "platform/prepared_text.h"
#include "platform/surface.h"
#include "platform/text_rules.h"
#include "platform/pixel_helpers.h"
#include "text/colour_emoji.h"

namespace zorvek {
namespace {

constexpr Colour kBack = 0x00FFFFFFu;
constexpr Colour kInk = 0x00336699u;

struct Case {
  const char* name;
  QString text;
  double points;
  bool bold;
  bool italic;
  QRect rect;
  int format;
  int stroke_slack = 2;  // edge pixels the path stroke may round the other way
};

// Alignment, several lines, underlines, styles, sizes, a rectangle hanging off the
// surface, clipping inside the rectangle.
const Case kCases[] = {
    {"left", QStringLiteral("Text\r\n"), 20, false, false, QRect(10, 8, 169, 63), 0},
    {"centre lines", QStringLiteral("Wide line\r\nab\r\n\r\nlast"), 14, false, false,
     QRect(5, 3, 150, 110), 1},
    {"right", QStringLiteral("gjy\nMW"), 18, true, false, QRect(20, 0, 120, 90), 2},
    {"underline", QStringLiteral("a&b && c&"), 16, false, true, QRect(0, 10, 170, 40), 0},
    {"large clipped", QStringLiteral("Qg"), 60, true, true, QRect(30, 20, 90, 55), 1},
    {"off the surface", QStringLiteral("Off\r\nside"), 30, false, false, QRect(-37, -15, 120, 140),
     2},
    {"unicode", QStringLiteral("\u20ac \u03a9\u0436 \u00e9"), 22, false, false,
     QRect(4, 4, 190, 60), 0},
    // Pizza and fox: colour glyphs beside plain ones, one underlined.
    {"colour emoji", QString::fromUtf8("a\xF0\x9F\x8D\x95&b\r\n\xF0\x9F\xA6\x8A x&\xF0\x9F\x8D\x95"),
     24, false, false, QRect(4, 4, 190, 100), 1, 4},
};

Surface page(const Case& c) {
  Surface s(QSize(200, 120), BorderKind::none, kBack);
  s.pen.fore_colour = kInk;
  s.pen.font.size_points = c.points;
  s.pen.font.bold = c.bold;
  s.pen.font.italic = c.italic;
  return s;
}

class PreparedTextTest : public ::testing::TestWithParam<Case> {};

TEST_P(PreparedTextTest, DrawsWhatDrawTextDraws) {
  const Case& c = GetParam();
  Surface reference = page(c), stamped = page(c);
  draw_text(reference, c.text, c.rect, c.format);
  PreparedText text(c.text, stamped.pen.font, stamped.image());
  text.draw(stamped, c.rect, c.format, kInk);
  EXPECT_EQ(stamped.image(), reference.image());
  EXPECT_NE(reference.image(), page(c).image()) << "the case draws something";
}

TEST_P(PreparedTextTest, EveryCopyOfOneLayoutIsTheCopyDrawnAfresh) {
  const Case& c = GetParam();
  Surface reference = page(c), stamped = page(c);
  PreparedText text(c.text, stamped.pen.font, stamped.image());
  // Left and top step, right and bottom stay, as the extruded text's copies do.
  for (int i = 0; i < 6; ++i) {
    const QRect r(QPoint(c.rect.left() + 7 * i - 20, c.rect.top() + 5 * i - 10),
                  c.rect.bottomRight());
    const Colour colour = i % 2 ? kInk : 0x000000FFu;
    reference.pen.fore_colour = colour;
    draw_text(reference, c.text, r, c.format);
    text.draw(stamped, r, c.format, colour);
  }
  EXPECT_EQ(stamped.image(), reference.image());
}

// The path stroke works on the outline at its final place, the prepared text on the
// outline at the origin: the stroker's arithmetic may then round the odd edge pixel the
// other way, but never more than that.
TEST_P(PreparedTextTest, StrokesWhatThePathStrokeDraws) {
  const Case& c = GetParam();
  for (int width : {1, 2, 7, 31}) {
    for (int mode : {kDrawModeCopy, kDrawModeNot, kDrawModeBlack}) {
      Surface reference = page(c), stamped = page(c);
      // Something under the outlines, so the draw mode shows.
      for (Surface* s : {&reference, &stamped}) {
        s->box_fill(QPointF(0, 0), QPointF(99, 119), 0x0000FF00u);
        s->pen.draw_width = width;
        s->pen.draw_mode = mode;
      }
      begin_path(reference);
      draw_text(reference, c.text, c.rect, c.format);
      end_path(reference);
      stroke_path(reference);
      PreparedText text(c.text, stamped.pen.font, stamped.image());
      text.stroke(stamped, c.rect, c.format);
      int differ = 0, drawn = 0;
      for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 200; ++x) {
          differ += stamped.image().pixel(x, y) != reference.image().pixel(x, y);
          drawn += reference.image().pixel(x, y) != page(c).image().pixel(x, y);
        }
      EXPECT_LE(differ, c.stroke_slack) << "width " << width << " mode " << mode;
      EXPECT_GT(drawn, 20);
    }
  }
}

TEST_P(PreparedTextTest, EveryStrokedCopyIsTheFirstMoved) {
  const Case& c = GetParam();
  Surface first = page(c), moved = page(c);
  for (Surface* s : {&first, &moved}) s->pen.draw_width = 5;
  PreparedText text(c.text, first.pen.font, first.image());
  text.stroke(first, c.rect, c.format);
  const QPoint by(13, 9);
  // The right and bottom edges move too, so the alignment keeps each line's place.
  text.stroke(moved, c.rect.translated(by), c.format);
  const QRect inside = QRect(QPoint(0, 0), first.image().size()) &
                       QRect(QPoint(0, 0), first.image().size()).translated(by);
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x)
      ASSERT_EQ(moved.image().pixel(x, y), first.image().pixel(x - by.x(), y - by.y()))
          << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Cases, PreparedTextTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           for (char& ch : n)
                             if (ch == ' ') ch = '_';
                           return n;
                         });

TEST(PreparedText, HonoursTheSurfaceClipAndReportsOnlyWhereItWrote) {
  const Case& c = kCases[1];
  Surface reference = page(c), stamped = page(c);
  const QRect clip(30, 20, 60, 40);
  reference.set_clip(clip);
  stamped.set_clip(clip);
  draw_text(reference, c.text, c.rect, c.format);
  stamped.take_changed();
  PreparedText text(c.text, stamped.pen.font, stamped.image());
  text.draw(stamped, c.rect, c.format, kInk);
  EXPECT_EQ(stamped.image(), reference.image());
  EXPECT_TRUE(clip.contains(stamped.take_changed()));
}

TEST(PreparedText, EmptyTextOrRectangleDrawsNothing) {
  const Case& c = kCases[0];
  Surface s = page(c);
  const QImage before = s.image();
  PreparedText none(QString(), s.pen.font, s.image());
  none.draw(s, c.rect, 0, kInk);
  none.stroke(s, c.rect, 0);
  PreparedText text(c.text, s.pen.font, s.image());
  // Right edge left of the left edge, bottom above the top.
  text.draw(s, QRect(QPoint(100, 10), QPoint(50, 60)), 0, kInk);
  text.stroke(s, QRect(QPoint(10, 60), QPoint(150, 20)), 0);
  // Far away, by the largest coordinates a rectangle may have.
  text.draw(s, QRect(QPoint(-(1 << 30), 1 << 29), QPoint(1 << 30, 1 << 30)), 1, kInk);
  EXPECT_EQ(s.image(), before);
}

using testing::kFlag;
using testing::kFox;
using testing::kPizza;
using testing::other_colours;

// A background no emoji paints: their own colours include white.
constexpr Colour kOddBack = 0x00FD01FEu;

Surface emoji_page(double points, Colour back = kOddBack) {
  Surface s(QSize(200, 120), BorderKind::none, back);
  s.pen.fore_colour = kInk;
  s.pen.font.size_points = points;
  return s;
}

TEST(PreparedText, ColourGlyphsDrawInTheirOwnColoursOrAsShapes) {
  ASSERT_TRUE(testing::colour_emoji_installed());
  const QString text = kPizza + kFox + QStringLiteral("\r\n") + kFlag;
  const QRect rect(6, 4, 190, 110);
  Surface own = emoji_page(30), shape = emoji_page(30), on_green = emoji_page(30, 0x0000FF00u);
  PreparedText(text, own.pen.font, own.image()).draw(own, rect, 0, kInk);
  PreparedText(text, shape.pen.font, shape.image()).draw(shape, rect, 0, kInk, GlyphColours::shape);
  PreparedText(text, on_green.pen.font, on_green.image()).draw(on_green, rect, 0, kInk);

  const auto covered = testing::ink(shape.image(), resolve(kOddBack));
  EXPECT_GT(covered.size(), 1000);
  EXPECT_EQ(testing::ink(own.image(), resolve(kOddBack)), covered);
  EXPECT_TRUE(other_colours(shape.image(), resolve(kOddBack), {resolve(kInk)}).isEmpty());
  EXPECT_GE(other_colours(own.image(), resolve(kOddBack), {resolve(kInk)}).size(), 20);
  // Aliased: each covered pixel is the glyph's own colour, whatever lies beneath.
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 200; ++x) {
      if (covered.contains({x, y}))
        ASSERT_EQ(on_green.image().pixel(x, y), own.image().pixel(x, y)) << x << "," << y;
      else
        ASSERT_EQ(on_green.image().pixel(x, y), resolve(0x0000FF00u)) << x << "," << y;
    }

  // The platform's text call draws the same.
  Surface reference = emoji_page(30), reference_shape = emoji_page(30);
  draw_text(reference, text, rect, 0);
  draw_text(reference_shape, text, rect, 0, GlyphColours::shape);
  EXPECT_EQ(own.image(), reference.image());
  EXPECT_EQ(shape.image(), reference_shape.image());
}

// Asking a colour font for glyph outlines made its glyphs' advances shrink for every
// later layout in the process. A size no other test uses, so its font is fresh.
TEST(PreparedText, OutliningColourGlyphsLeavesTheirAdvancesAlone) {
  ASSERT_TRUE(testing::colour_emoji_installed());
  const QString text = kPizza + QStringLiteral("x") + kFox;
  Surface s = emoji_page(27.75);
  s.pen.draw_width = 3;
  auto width = [&] {
    QTextLayout layout(text, drawing_font(s.pen.font), &s.image());
    text_rules::lay_out(layout, text_rules::TextLine{text, {}});
    return layout.lineAt(0).naturalTextWidth();
  };
  const double before = width();
  EXPECT_GE(before, 2 * 0.8 * s.pen.font.pixel_size());

  PreparedText(text, s.pen.font, s.image()).stroke(s, QRect(4, 4, 190, 110), 0);
  Surface reference = emoji_page(27.75);
  reference.pen.draw_width = 3;
  begin_path(reference);
  draw_text(reference, text, QRect(4, 4, 190, 110), 0);
  end_path(reference);
  stroke_path(reference);
  EXPECT_EQ(width(), before);

  // The outlines surround the glyphs' shapes, in the pen's colour only.
  Surface solid = emoji_page(27.75);
  draw_text(solid, text, QRect(4, 4, 190, 110), 0, GlyphColours::shape);
  const QRect glyphs = testing::ink_bounds(solid.image(), resolve(kOddBack));
  const QRect outline = testing::ink_bounds(s.image(), resolve(kOddBack));
  EXPECT_LE(std::abs(outline.left() - glyphs.left()), 3);
  EXPECT_LE(std::abs(outline.right() - glyphs.right()), 3);
  EXPECT_LE(std::abs(outline.bottom() - glyphs.bottom()), 3);
  EXPECT_TRUE(other_colours(s.image(), resolve(kOddBack), {resolve(kInk)}).isEmpty());
  EXPECT_EQ(s.image(), reference.image());
}

TEST(PreparedText, LaysOutOnlyTheLinesACopyReaches) {
  QString text;
  for (int i = 0; i < 2000; ++i) text += QStringLiteral("line %1 of many\r\n").arg(i);
  Surface s = emoji_page(12), reference = emoji_page(12);
  PreparedText prepared(text, s.pen.font, s.image());
  EXPECT_EQ(prepared.line_count(), 2001);
  const QRect rect(3, 2, 190, 60);
  prepared.draw(s, rect, 1, kInk);
  draw_text(reference, text, rect, 1);
  EXPECT_EQ(s.image(), reference.image());
  const int visible = 60 / prepared.pitch() + 1;
  EXPECT_LE(prepared.lines_laid_out(), visible + 2 * PreparedText::kGlyphReachEms + 2);

  // A rectangle reaching far above the surface: only the lines near the surface.
  Surface tall = emoji_page(12), tall_reference = emoji_page(12);
  const QRect high(3, -20000, 190, 30000);
  const int before = prepared.lines_laid_out();
  prepared.stroke(tall, high, 0);
  begin_path(tall_reference);
  draw_text(tall_reference, text, high, 0);
  end_path(tall_reference);
  stroke_path(tall_reference);
  EXPECT_EQ(tall.image(), tall_reference.image());
  EXPECT_LE(prepared.lines_laid_out() - before, 120 / prepared.pitch() + 4 * PreparedText::kGlyphReachEms + 4);
}

TEST(PreparedText, ALongLineDrawsWhatItsVisiblePartDraws) {
  QString line;
  while (line.size() < 200000) line += QStringLiteral("Long line of text 0123456789 ");
  line.truncate(200000);
  const int part = 300;  // characters; far more than the surface shows
  const struct {
    int format;
    QString shown;  // what the surface shows of the line, drawn alone
  } cases[] = {{0, line.left(part)}, {2, line.right(part)}};
  for (const auto& c : cases) {
    for (int width : {0, 5}) {
      Surface s = emoji_page(14), reference = emoji_page(14);
      s.pen.draw_width = reference.pen.draw_width = std::max(width, 1);
      const QRect rect(3, 10, 190, 60);
      PreparedText prepared(line, s.pen.font, s.image());
      if (width) {
        prepared.stroke(s, rect, c.format);
        begin_path(reference);
        draw_text(reference, c.shown, rect, c.format);
        end_path(reference);
        stroke_path(reference);
      } else {
        prepared.draw(s, rect, c.format, kInk);
        draw_text(reference, c.shown, rect, c.format);
      }
      EXPECT_EQ(s.image(), reference.image()) << c.format << " " << width;
      EXPECT_FALSE(testing::ink(s.image(), resolve(kOddBack)).isEmpty());
    }
  }
}

}  // namespace
}  // namespace zorvek
