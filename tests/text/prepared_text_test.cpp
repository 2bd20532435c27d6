// Text laid out once and stamped per copy gives exactly what the platform's text call and
// path stroke give at each rectangle, whatever the text, font, alignment, clipping, pen
// width and draw mode.
#include <gtest/gtest.h>

#include "platform/prepared_text.h"
#include "platform/surface.h"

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
      EXPECT_LE(differ, 2) << "width " << width << " mode " << mode;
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

}  // namespace
}  // namespace zorvek
