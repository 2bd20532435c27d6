/*
 * Checks how drawing combines the pen with the pixels already there, for draw modes 1 to 16.
 * Expected results come from a separate table of bit formulas, compared with what each primitive
 * leaves on a small surface of known colour. Further tests cover values outside the range,
 * overlapping parts of one shape, and the operations that must ignore the mode.
 */
#include <gtest/gtest.h>

#include <functional>

#include "pixel_helpers.h"
#include "platform/draw_mode.h"
#include "platform/surface.h"

namespace zorvek {
namespace {

using testing::at;

// The top bytes F0 and 3C alone contain all four pairings of a pen bit with a destination bit, so
// the sixteen modes give sixteen different results and a mix-up between two modes can't pass
// unnoticed.
constexpr Colour kPen = 0x00F0CC55u;
constexpr Colour kDst = 0x003C5AA3u;

// The binary raster operations written out from their names, independently of the code.
Colour expected(int mode, Colour p, Colour d) {
  // Complements also set the unused top byte, so the mask cuts them back to 24 bits. For kPen and
  // kDst, mode 7 gives 0x00CC96F6 and mode 5 gives 0x00C08454.
  const Colour m = 0x00FFFFFFu;
  switch (mode) {
    case 1: return 0;
    case 2: return ~(p | d) & m;
    case 3: return d & ~p & m;
    case 4: return ~p & m;
    case 5: return p & ~d & m;
    case 6: return ~d & m;
    case 7: return (p ^ d) & m;
    case 8: return ~(p & d) & m;
    case 9: return p & d;
    case 10: return ~(p ^ d) & m;
    case 11: return d;
    case 12: return (d | ~p) & m;
    case 13: return p;
    case 14: return (p | ~d) & m;
    case 15: return p | d;
    case 16: return m;
  }
  // The top byte is set, so this can't equal a result from the cases above.
  return 0xDEADBEEF;
}

// Every primitive that honours the draw mode, each covering pixel (10, 10) and leaving
// pixel (1, 1) alone on a 20 x 20 surface.
struct Primitive {
  const char* name;
  std::function<void(Surface&)> draw;
};

const Primitive kPrimitives[] = {
    {"pset", [](Surface& s) { s.pset(QPointF(10, 10)); }},
    {"thick pset", [](Surface& s) { s.pen.draw_width = 5; s.pset(QPointF(10, 10)); }},
    {"line", [](Surface& s) { s.line(QPointF(5, 10), QPointF(15, 10)); }},
    {"thick line", [](Surface& s) { s.pen.draw_width = 4; s.line(QPointF(5, 5), QPointF(15, 15)); }},
    {"box outline", [](Surface& s) { s.box(QPointF(10, 10), QPointF(16, 16)); }},
    {"box inside", [](Surface& s) {
       // The outline gets a different colour from the fill, so the centre pixel matches only if
       // the interior was painted, and with fill_colour.
       s.pen.fill_style = 0;
       s.pen.fill_colour = kPen;
       s.pen.fore_colour = 0x00123456;
       s.box(QPointF(5, 5), QPointF(15, 15));
     }},
    {"box fill", [](Surface& s) { s.box_fill(QPointF(8, 8), QPointF(12, 12)); }},
    {"circle", [](Surface& s) { s.circle(QPointF(10, 14), 4); }},
    {"ellipse", [](Surface& s) { ellipse(s, 10, 8, 17, 13); }},
    {"ellipse inside", [](Surface& s) {
       s.pen.fill_style = 0;
       s.pen.fill_colour = kPen;
       s.pen.fore_colour = 0x00123456;
       ellipse(s, 5, 5, 16, 16);
     }},
    {"stroked path", [](Surface& s) {
       // The rectangle is recorded between begin and end, and stroke_path then draws it. Its
       // corner at 10.5 is the centre of pixel (10, 10), the one being checked.
       begin_path(s);
       s.recording_path().addRect(QRectF(10.5, 10.5, 4, 4));
       end_path(s);
       stroke_path(s);
     }},
};

TEST(DrawMode, EveryModeOverKnownPixelsForEveryPrimitive) {
  for (const Primitive& prim : kPrimitives) {
    for (int mode = 1; mode <= 16; ++mode) {
      // Each mode needs a fresh surface, since the result of one would otherwise be the
      // destination of the next.
      Surface s(QSize(20, 20), BorderKind::none, kDst);
      s.pen.fore_colour = kPen;
      s.pen.draw_mode = mode;
      prim.draw(s);
      EXPECT_EQ(at(s, 10, 10), expected(mode, kPen, kDst)) << prim.name << " mode " << mode;
      // Modes that complement must leave alpha alone: inverting all 32 bits would turn the opaque
      // 255 into 0.
      EXPECT_EQ(qAlpha(s.image().pixel(10, 10)), 255) << prim.name << " mode " << mode;
      EXPECT_EQ(at(s, 1, 1), kDst) << prim.name << " mode " << mode;
    }
  }
}

// The pixel format has red and blue swapped, but a bitwise operation treats each bit position
// alike, so combining pixels and converting back must equal combining the plain colours.
TEST(DrawMode, ModesCombineBitsPerChannel) {
  // A second pen/destination pair, so that no mode matches by accident of the values.
  for (int mode = 1; mode <= 16; ++mode)
    EXPECT_EQ(from_qrgb(apply_draw_mode(mode, resolve(0x000FF0A5u), resolve(0x00FF3366u))),
              expected(mode, 0x000FF0A5u, 0x00FF3366u))
        << mode;
}

TEST(DrawMode, OutOfRangeValuesAreClampedAtUse) {
  Surface s(QSize(4, 4), BorderKind::none, kDst);
  s.pen.fore_colour = kPen;
  // 0 acts as mode 1 (black) and 99 as mode 16 (white), the nearest ends of the range.
  s.pen.draw_mode = 0;
  s.pset(QPointF(1, 1));
  EXPECT_EQ(at(s, 1, 1), 0u);  // black
  s.pen.draw_mode = 99;
  s.pset(QPointF(2, 2));
  EXPECT_EQ(at(s, 2, 2), 0x00FFFFFFu);  // white
  s.pen.draw_mode = 13;
  s.pen.draw_width = 0;
  s.pset(QPointF(0, 3));
  EXPECT_EQ(at(s, 0, 3), kPen);
  EXPECT_EQ(at(s, 1, 3), kDst);  // width 0 draws as width 1
}

// A primitive drawn inverting flips each pixel of its footprint exactly once: the
// footprint is what the same primitive covers in copy mode.
TEST(DrawMode, InvertTouchesEachPixelOnce) {
  // These shapes have parts that could overlap: thick sides meeting at corners, an outline over
  // its fill, a path crossing itself. A pixel inverted twice would return to kDst and look
  // untouched.
  const std::function<void(Surface&)> shapes[] = {
      [](Surface& s) { s.pen.draw_width = 7; s.line(QPointF(3, 3), QPointF(16, 12)); },
      [](Surface& s) { s.pen.draw_width = 5; s.box(QPointF(4, 4), QPointF(15, 15)); },
      [](Surface& s) {
        s.pen.draw_width = 4;
        s.pen.fill_style = 0;
        s.pen.fill_colour = 0x00FF0000;
        s.box(QPointF(4, 4), QPointF(15, 15));
      },
      [](Surface& s) { s.pen.draw_width = 3; s.circle(QPointF(10, 10), 6); },
      [](Surface& s) {
        s.pen.draw_width = 4;
        s.pen.fill_style = 0;
        s.pen.fill_colour = 0x0000FF00;
        ellipse(s, 2, 3, 18, 17);
      },
      [](Surface& s) {
        s.pen.draw_width = 6;
        begin_path(s);
        s.recording_path().moveTo(3, 3);
        s.recording_path().lineTo(16, 16);
        s.recording_path().lineTo(16, 4);
        s.recording_path().lineTo(3, 15);
         end_path(s);
        stroke_path(s);
      },
  };
  int index = 0;
  for (const auto& draw : shapes) {
    Surface copy(QSize(20, 20), BorderKind::none, kDst);
    copy.pen.fore_colour = kPen;
    draw(copy);
    Surface inv(QSize(20, 20), BorderKind::none, kDst);
    // No pen colour is set here because inverting depends on the destination alone.
    inv.pen.draw_mode = kDrawModeNot;
    draw(inv);
    int flipped = 0;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x) {
        // This works as a footprint test because none of the colours drawn on the copy equals
        // kDst. Inside it the inverted pixel must be 0x00C3A55C, and outside it nothing may
        // change.
        const bool in_footprint = at(copy, x, y) != kDst;
        EXPECT_EQ(at(inv, x, y), in_footprint ? (~kDst & 0x00FFFFFFu) : kDst)
            << "shape " << index << " at " << x << "," << y;
        flipped += in_footprint;
      }
    // Without this, a shape that drew nothing on either surface would pass the loop above.
    EXPECT_GT(flipped, 20) << "shape " << index;
    ++index;
  }
}

TEST(DrawMode, ClearPicturesAndTextIgnoreTheMode) {
  Surface s(QSize(20, 20), BorderKind::none, kDst);
  s.pen.draw_mode = kDrawModeNot;
  s.pen.fore_colour = kPen;
  s.box_fill(QPointF(0, 0), QPointF(19, 19));
  // Clearing also puts kDst back everywhere, which the background check after the text relies on.
  s.cls();
  EXPECT_EQ(at(s, 5, 5), kDst);

  QImage pic(2, 2, QImage::Format_RGB32);
  pic.fill(resolve(0x00112233));
  s.paint_picture(pic, 0, 0, 2, 2, 0, 0, 2, 2);
  EXPECT_EQ(at(s, 1, 1), 0x00112233u);

  draw_text(s, QStringLiteral("WWW"), QRect(0, 0, 20, 20), 0);
  int text_pixels = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      const Colour c = at(s, x, y);
      // Pixels must match the pen or the background exactly, so text with blended edges would fail
      // too. The 2 x 2 corner is exempt because the picture lies there.
      if (c == kPen) {
        ++text_pixels;
      } else if (!(x < 2 && y < 2)) {
        EXPECT_EQ(c, kDst) << x << "," << y;
      }
    }
  EXPECT_GT(text_pixels, 10);
}

}  // namespace
}  // namespace zorvek
