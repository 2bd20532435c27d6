// The six text renderers: what each leaves on the layer in which colour and where,
// checked by relations that need no glyph shapes (G is what plain text draws), against
// the routines written out with the platform's text and path calls, and by the
// rectangle each copy is limited to.
#include <QSet>
#include <gtest/gtest.h>

#include "text/colour_emoji.h"
#include "text/draw_text_model.h"

namespace zorvek {
namespace {

// Colours hold red in the low byte and blue in the third. Each role has a colour of its own, so
// counting one colour's pixels isolates what one drawing step left.
constexpr Colour kWhite = 0x00FFFFFFu;
constexpr Colour kFore = 0x000000FFu;        // red
constexpr Colour kBackColour = 0x00FF0000u;  // blue
constexpr Colour kFill = 0x0000C000u;        // green
constexpr QSize kCanvas(400, 200);
const Frame kFullFrame{0, 0, 400, 200};

using Pixels = QSet<QPair<int, int>>;
using Renderer = void (*)(Surface&, const Frame&, const TextJob&);

// A fresh white surface for each drawing, so two surfaces that a test compares start out equal.
// The pen already has the job's fore colour because the plain renderers draw with the pen's colour
// and not the job's.
Surface layer() {
  Surface s(kCanvas, BorderKind::none, kWhite);
  s.pen.fore_colour = kFore;
  s.pen.font.name = QStringLiteral("DejaVu Sans");
  s.pen.font.size_points = 30;
  s.pen.draw_width = 3;
  return s;
}

// The offsets stay at the defaults of TextJob; the test of the default extrusion counts on them
// being 5 and 10.
TextJob job() {
  TextJob j;
  j.text = QStringLiteral("Tag&y\r\nWj");
  j.fore = kFore;
  j.back = kBackColour;
  j.fill_colour = kFill;
  j.box = {20, 10, 300, 150};
  j.canvas = kCanvas;
  return j;
}

// Matches the colour exactly, so a blended edge pixel would belong to no set. The set equalities
// below therefore also require that text is drawn without smoothing.
Pixels pixels(const Surface& s, Colour c) {
  Pixels out;
  for (int y = 0; y < s.image().height(); ++y)
    for (int x = 0; x < s.image().width(); ++x)
      if (from_qrgb(s.image().pixel(x, y)) == c) out.insert({x, y});
  return out;
}

// Predicts a copy from the pixels of another: shifted, then cut to the copy's rectangle, since the
// renderers clip each copy to its own.
Pixels moved(const Pixels& p, int dx, int dy, const QRect& clip) {
  Pixels out;
  for (const auto& [x, y] : p)
    if (clip.contains(x + dx, y + dy)) out.insert({x + dx, y + dy});
  return out;
}

// G: what plain text draws at the box's place.
Pixels glyphs(const TextJob& j = job()) {
  Surface s = layer();
  draw_text_2d(s, kFullFrame, j);
  return pixels(s, kFore);
}

// Only for offsets that have a rectangle, as the optional is dereferenced unchecked.
QRect copy_rect(double ox, double oy, const TextJob& j = job(), const Frame& f = kFullFrame) {
  return *text_copy_rect(j, f, ox, oy);
}

// An edge maps to (edge - frame start) * canvas size / frame size, is moved by the offset if it is
// the left or top one, and is then rounded. With the frame 5 down and 100 high, the top is (10 -
// 5) * 2 = 10 and the bottom (160 - 5) * 2 = 310. QRect's corner form includes its last pixel, so
// that bottom is written as 309.
TEST(TextCopyRect, TheBoxMapsThroughTheFrameTheOffsetMovesLeftAndTop) {
  const TextJob j = job();  // box 20, 10, 300 x 150
  const struct {
    const char* name;
    Frame frame;
    double ox, oy;
    QRect rect;  // left, top, right edge excluded, bottom edge excluded
  } cases[] = {
      {"frame of the canvas", kFullFrame, 0, 0, QRect(20, 10, 300, 150)},
      {"offset", kFullFrame, 5, 10, QRect(QPoint(25, 20), QPoint(319, 159))},
      {"frame at left 40", {40, 0, 400, 200}, 0, 0, QRect(QPoint(-20, 10), QPoint(279, 159))},
      {"frame at left -40", {-40, 0, 400, 200}, 0, 0, QRect(QPoint(60, 10), QPoint(359, 159))},
      {"half as wide", {0, 0, 200, 200}, 0, 0, QRect(QPoint(40, 10), QPoint(639, 159))},
      {"half as high, moved down", {0, 5, 400, 100}, 0, 0, QRect(QPoint(20, 10), QPoint(319, 309))},
      {"twice as wide, moved left", {-100, 0, 800, 200}, 0, 0,
       QRect(QPoint(60, 10), QPoint(209, 159))},  // (20 + 100) / 2, (320 + 100) / 2
      {"scaled edges round halves to even", {0, 0, 400, 160}, 0, 0,
       QRect(QPoint(20, 12), QPoint(319, 199))},  // 12.5 and 200: 10 and 160 times 1.25
      {"halves to even: 20.5", kFullFrame, 0.5, 1.5, QRect(QPoint(20, 12), QPoint(319, 159))},
      {"halves to even: 21.5", kFullFrame, 1.5, 2.5, QRect(QPoint(22, 12), QPoint(319, 159))},
      {"offsets are not scaled", {0, 0, 200, 200}, 3, 0, QRect(QPoint(43, 10), QPoint(639, 159))},
  };
  for (const auto& c : cases) {
    const std::optional<QRect> r = text_copy_rect(j, c.frame, c.ox, c.oy);
    ASSERT_TRUE(r) << c.name;
    EXPECT_EQ(*r, c.rect) << c.name;
  }
}

TEST(TextCopyRect, ACopyBeyondTheCoordinateRangeHasNoRectangle) {
  const TextJob j = job();
  EXPECT_FALSE(text_copy_rect(j, {0, 0, 0, 200}, 0, 0));   // frame of width 0
  EXPECT_FALSE(text_copy_rect(j, {20, 0, 0, 200}, 0, 0));  // 0 x infinity
  EXPECT_FALSE(text_copy_rect(j, kFullFrame, 99999999999.0, 0));
  EXPECT_FALSE(text_copy_rect(j, kFullFrame, 0, -99999999999.0));
  EXPECT_FALSE(text_copy_rect(j, kFullFrame, std::nan(""), 0));
  EXPECT_FALSE(text_copy_rect(j, {-2e9f, 0, 400, 200}, 0, 0));  // right edge too far
  // The left edge lands on 20 + 2^30 - 20 = 2^30, the last value accepted; one pixel more is
  // refused.
  EXPECT_TRUE(text_copy_rect(j, kFullFrame, (1 << 30) - 20, 0));
  EXPECT_FALSE(text_copy_rect(j, kFullFrame, (1 << 30) - 19, 0));
  // Every renderer draws the copies that have one and skips the others.
  TextJob far = job();
  // Even the first extruded copy, at a tenth of this offset, is out of range, so the 3D text
  // leaves nothing. The shadow's first copy ignores the offset and is the only thing drawn.
  far.dx = 99999999999.0;
  Surface s = layer();
  draw_text_3d(s, kFullFrame, far);
  draw_text_shadow_hollow(s, kFullFrame, far);
  EXPECT_TRUE(pixels(s, kFore).isEmpty());
  EXPECT_FALSE(pixels(s, kBackColour).isEmpty());  // the shadow at (0, 0)
}

TEST(TextRenderers, ShadowWithOffsetsZeroOverPlainTextMovesTheFaceOnePixel) {
  const Pixels g = glyphs();
  // Guards against a vacuous pass: with no glyph pixels, the set comparisons below would hold for
  // empty sets.
  ASSERT_GT(g.size(), 200);
  TextJob j = job();
  j.dx = j.dy = 0;
  Surface s = layer();
  draw_text_2d(s, kFullFrame, j);
  draw_text_shadow(s, kFullFrame, j);
  // The face is drawn at the offset plus one pixel, so offsets of zero still move it by (1, 1).
  const Pixels face = moved(g, 1, 1, copy_rect(1, 1));
  EXPECT_EQ(pixels(s, kFore), face);
  // The shadow first covers the plain text completely and the face then hides part of it, so what
  // stays in the back colour is the text minus the face.
  EXPECT_EQ(pixels(s, kBackColour), g - face);
  EXPECT_EQ(pixels(s, kWhite).size(), std::size_t(400 * 200) - (g | face).size());
  EXPECT_EQ(s.pen.fore_colour, kFore);
}

TEST(TextRenderers, TheExtrudedFaceIsTheTextMovedByFiveTimesTheOffset) {
  const Pixels g = glyphs();
  for (const auto& [dx, dy] : {std::pair{5.0, 10.0}, {-3.3, 0.7}, {0.1, -2.0}}) {
    TextJob j = job();
    j.dx = dx;
    j.dy = dy;
    Surface s = layer();
    draw_text_3d(s, kFullFrame, j);
    // Each copy's offset is rounded on its absolute edge: 20 + 5 dx and 10 + 5 dy.
    const QRect face_rect = copy_rect(5 * dx, 5 * dy, j);
    const Pixels face = moved(g, face_rect.left() - 20, face_rect.top() - 10, face_rect);
    EXPECT_EQ(pixels(s, kFore), face) << dx << "," << dy;
    Pixels extrusion;
    // Rebuilds the extrusion as the union of fifty copies, a tenth of the offset apart. The face
    // is drawn last, so its pixels are taken out before the comparison.
    for (int i = 1; i <= 50; ++i) {
      const QRect r = copy_rect(dx * i / 10, dy * i / 10, j);
      extrusion |= moved(g, r.left() - 20, r.top() - 10, r);
    }
    EXPECT_EQ(pixels(s, kBackColour), extrusion - face) << dx << "," << dy;
  }
}

TEST(TextRenderers, DefaultExtrusionRunsFromATenthToFiveTimesTheOffset) {
  Surface s = layer();
  draw_text_3d(s, kFullFrame, job());
  // The bounding box of the plain glyphs. A null QRect adds nothing to a union, so it serves as
  // the starting value.
  const QRect g = [] {
    QRect r;
    for (const auto& [x, y] : glyphs()) r |= QRect(x, y, 1, 1);
    return r;
  }();
  QRect back;
  for (const auto& [x, y] : pixels(s, kBackColour)) back |= QRect(x, y, 1, 1);
  // The first copy at (0.5, 1) from the origin 20, 10 rounds to (0, 1); the last at (25, 50).
  EXPECT_EQ(back.top(), g.top() + 1);
  EXPECT_EQ(back.left(), g.left());
  QRect face;
  for (const auto& [x, y] : pixels(s, kFore)) face |= QRect(x, y, 1, 1);
  EXPECT_EQ(face.topLeft(), g.topLeft() + QPoint(25, 50));
}

TEST(TextRenderers, HollowWithFillLeavesExactlyTheGlyphsInTheFillColour) {
  const Pixels g = glyphs();
  TextJob j = job();
  j.fill = true;
  // The fill goes on after the outline and covers the part of the stroke that lies inside the
  // glyphs, so the result must be the same for every pen width.
  for (int width : {1, 3, 9}) {
    Surface s = layer();
    s.pen.draw_width = width;
    draw_text_2d_hollow(s, kFullFrame, j);
    EXPECT_EQ(pixels(s, kFill), g) << width;
    EXPECT_FALSE(pixels(s, kFore).isEmpty());  // the outline around them
    EXPECT_EQ(s.pen.fore_colour, kFill);
  }
}

TEST(TextRenderers, AColourGlyphKeepsItsColoursOnTheFaceAndIsAShapeElsewhere) {
  ASSERT_TRUE(testing::colour_emoji_installed());
  static constexpr Colour kOdd = 0x00FD01FEu;  // a background no emoji paints
  // Painted over completely, so a pixel still in this colour is one that no drawing step touched.
  auto odd_layer = [] {
    Surface s = layer();
    s.box_fill(QPointF(0, 0), QPointF(399, 199), kOdd);
    return s;
  };
  TextJob j = job();
  j.text = testing::kPizza + testing::kFox;
  j.fill = true;
  // Its shape, and its face as plain text draws it, at the box's place.
  Surface shape = odd_layer(), face = odd_layer();
  // Drawn as a shape, an emoji becomes a silhouette in the pen's fore colour, which gives the set
  // of pixels it covers.
  draw_text(shape, j.text, copy_rect(0, 0, j), 0, GlyphColours::shape);
  const Pixels s = pixels(shape, kFore);
  ASSERT_GT(s.size(), 500);
  draw_text_2d(face, kFullFrame, j);
  EXPECT_TRUE(pixels(face, kFore).isEmpty());
  // The coloured face must cover as many pixels as the silhouette, and the count of distinct
  // colours below shows that it is not painted in a single one.
  EXPECT_EQ(pixels(face, kOdd).size(), std::size_t(400 * 200) - s.size());
  EXPECT_GE(testing::other_colours(face.image(), resolve(kOdd)).size(), 20);

  // Extruded: 50 copies of the shape in the back colour, the face in its own colours.
  Surface extruded = odd_layer();
  draw_text_3d(extruded, kFullFrame, j);
  const QRect face_rect = copy_rect(5 * j.dx, 5 * j.dy, j);
  const QPoint by(face_rect.left() - 20, face_rect.top() - 10);
  const Pixels moved_face = moved(s, by.x(), by.y(), face_rect);
  Pixels copies;
  for (int i = 1; i <= 50; ++i) {
    const QRect r = copy_rect(j.dx * i / 10, j.dy * i / 10, j);
    copies |= moved(s, r.left() - 20, r.top() - 10, r);
  }
  EXPECT_EQ(pixels(extruded, kBackColour), copies - moved_face);
  EXPECT_TRUE(pixels(extruded, kFore).isEmpty());
  // Looks each face pixel up at its place before the move, so the extruded face must match the
  // plain one colour for colour.
  for (const auto& [x, y] : moved_face)
    ASSERT_EQ(extruded.image().pixel(x, y), face.image().pixel(x - by.x(), y - by.y()));

  // Hollow with fill: the outline in the fore colour, the fill in the glyph's colours.
  Surface hollow = odd_layer();
  draw_text_2d_hollow(hollow, kFullFrame, j);
  EXPECT_GT(pixels(hollow, kFore).size(), 100);
  // The fill colour must not appear: a colour glyph is filled with its own colours even though the
  // job asks for a fill.
  EXPECT_TRUE(pixels(hollow, kFill).isEmpty());
  for (const auto& [x, y] : s) ASSERT_EQ(hollow.image().pixel(x, y), face.image().pixel(x, y));
}

TEST(TextRenderers, SolidTextIgnoresTheDrawModeOutlinesHonourIt) {
  Surface solid = layer(), hollow = layer();
  // In this mode a stroke inverts what lies under it and ignores the pen's colour, so on white the
  // outline comes out black and none of it in the fore colour.
  solid.pen.draw_mode = hollow.pen.draw_mode = kDrawModeNot;
  draw_text_2d(solid, kFullFrame, job());
  EXPECT_EQ(pixels(solid, kFore), glyphs());
  draw_text_2d_hollow(hollow, kFullFrame, job());
  EXPECT_TRUE(pixels(hollow, kFore).isEmpty());
  EXPECT_GT(pixels(hollow, 0x00000000u).size(), 200);  // white inverted
}

// The routines written out with the platform's own calls, one layout per copy.
namespace naive {

// Colour glyphs keep their own colours on the face only.
constexpr GlyphColours kFace = GlyphColours::own;
constexpr GlyphColours kCopy = GlyphColours::shape;

// Skips a copy without a rectangle, as the renderers do. It maps through the full frame whatever
// frame the caller passes, so the references hold for that frame only.
void text_at(Surface& s, const TextJob& j, double ox, double oy, GlyphColours colours) {
  if (const auto r = text_copy_rect(j, kFullFrame, ox, oy))
    draw_text(s, j.text, *r, j.format, colours);
}
// Text drawn between begin_path and end_path is collected as an outline instead of being painted;
// stroke_path then draws it with the pen.
void outline_at(Surface& s, const TextJob& j, double ox, double oy, Colour c) {
  begin_path(s);
  s.pen.fore_colour = c;
  text_at(s, j, ox, oy, kCopy);
  end_path(s);
  stroke_path(s);
}
void fill_at(Surface& s, const TextJob& j, double ox, double oy, GlyphColours colours) {
  // Leaves before touching the pen, so without a fill the pen keeps the outline's colour. The test
  // compares the final pen colour as well.
  if (!j.fill) return;
  s.pen.fore_colour = j.fill_colour;
  text_at(s, j, ox, oy, colours);
}
void plain(Surface& s, const Frame&, const TextJob& j) { text_at(s, j, 0, 0, kFace); }
void shadow(Surface& s, const Frame&, const TextJob& j) {
  s.pen.fore_colour = j.back;
  text_at(s, j, 0, 0, kCopy);
  s.pen.fore_colour = j.fore;
  text_at(s, j, j.dx + 1, j.dy + 1, kFace);
}
// The last step draws twice at the same place, first in the back colour and then the face over it.
void extruded(Surface& s, const Frame&, const TextJob& j) {
  for (int i = 1; i <= 50; ++i) {
    s.pen.fore_colour = j.back;
    text_at(s, j, j.dx * i / 10, j.dy * i / 10, kCopy);
    if (i == 50) {
      s.pen.fore_colour = j.fore;
      text_at(s, j, j.dx * i / 10, j.dy * i / 10, kFace);
    }
  }
}
void plain_hollow(Surface& s, const Frame&, const TextJob& j) {
  // Strokes in whatever colour the pen already has, unlike the other hollow routines, which take
  // theirs from the job.
  outline_at(s, j, 0, 0, s.pen.fore_colour);
  fill_at(s, j, 0, 0, kFace);
}
// The shadow is finished, fill included, before the face begins, so the face lies over it where
// they overlap.
void shadow_hollow(Surface& s, const Frame&, const TextJob& j) {
  outline_at(s, j, 0, 0, j.back);
  fill_at(s, j, 0, 0, kCopy);
  outline_at(s, j, j.dx + 1, j.dy + 1, j.fore);
  fill_at(s, j, j.dx + 1, j.dy + 1, kFace);
}
// Only the last copy is filled; the others stay bare outlines. Fifty strokes in the back colour
// and one in the fore colour make the 51 in the table of cases.
void extruded_hollow(Surface& s, const Frame&, const TextJob& j) {
  for (int i = 1; i <= 50; ++i) {
    outline_at(s, j, j.dx * i / 10, j.dy * i / 10, j.back);
    if (i == 50) {
      outline_at(s, j, j.dx * i / 10, j.dy * i / 10, j.fore);
      fill_at(s, j, j.dx * i / 10, j.dy * i / 10, kFace);
    }
  }
}

}  // namespace naive

struct RendererCase {
  const char* name;
  Renderer fast;
  Renderer reference;
  int strokes;  // path strokes, each of which may round an edge pixel the other way
};

TEST(TextRenderers, EachDrawsWhatItsStepsDrawWithThePlatformCalls) {
  ASSERT_TRUE(testing::colour_emoji_installed());
  const RendererCase cases[] = {
      {"2d", draw_text_2d, naive::plain, 0},
      {"shadow", draw_text_shadow, naive::shadow, 0},
      {"3d", draw_text_3d, naive::extruded, 0},
      {"2d hollow", draw_text_2d_hollow, naive::plain_hollow, 1},
      {"shadow hollow", draw_text_shadow_hollow, naive::shadow_hollow, 2},
      {"3d hollow", draw_text_3d_hollow, naive::extruded_hollow, 51},
  };
  // The plain text, and one with colour emoji (pizza, fox) among plain glyphs.
  const QString texts[] = {job().text,
                           QString::fromUtf8("T\xF0\x9F\x8D\x95&y\r\nW\xF0\x9F\xA6\x8Aj")};
  for (const QString& text : texts) {
    for (int format : {0, 1, 2}) {
      for (const RendererCase& c : cases) {
        TextJob j = job();
        j.text = text;
        j.format = format;
        j.dx = -2.5;
        j.dy = 1.3;
        j.fill = true;
        Surface fast = layer(), reference = layer();
        for (Surface* s : {&fast, &reference}) {
          // Paints the left part grey so that inverting strokes meet two backgrounds; the text
          // box, from 20 to 320, crosses the border between them.
          s->box_fill(QPointF(0, 0), QPointF(150, 199), 0x00808080u);
          s->pen.draw_mode = kDrawModeNot;
        }
        c.fast(fast, kFullFrame, j);
        c.reference(reference, kFullFrame, j);
        int differ = 0;
        for (int y = 0; y < kCanvas.height(); ++y)
          for (int x = 0; x < kCanvas.width(); ++x)
            differ += fast.image().pixel(x, y) != reference.image().pixel(x, y);
        // Two pixels are allowed per stroke: none for solid text, which must match exactly, and
        // 102 of 80000 for the extruded outlines.
        EXPECT_LE(differ, 2 * c.strokes)
            << c.name << " format " << format << " " << text.toStdString();
        EXPECT_EQ(fast.pen.fore_colour, reference.pen.fore_colour) << c.name;
      }
    }
  }
}

TEST(TextRenderers, NothingChangesOutsideTheRectanglesOfTheCopies) {
  const Renderer all[] = {draw_text_2d,        draw_text_shadow,        draw_text_3d,
                          draw_text_2d_hollow, draw_text_shadow_hollow, draw_text_3d_hollow};
  TextJob j = job();
  j.text = QStringLiteral("Wide glyphs\r\nover the edge of the box");
  j.format = 1;
  j.dx = -7;
  j.dy = 4;
  j.fill = true;
  // The box is too small for the text and the pen is wide, so both glyphs and strokes would spill
  // out if the copies were not clipped.
  j.box = {60, 30, 150, 50};
  // The union is one bounding rectangle. The extrusion moves the left edge from 60 to 60 - 35 = 25
  // while the right and bottom edges stay, giving x 25 to 209 and y 30 to 79 for all six
  // renderers.
  QRect copies;
  for (double i : {0.0, 1.0})  // the shadow's two copies
    copies |= copy_rect(i * (j.dx + 1), i * (j.dy + 1), j);
  for (int i = 1; i <= 50; ++i) copies |= copy_rect(j.dx * i / 10, j.dy * i / 10, j);
  for (Renderer r : all) {
    Surface s = layer();
    s.pen.draw_width = 15;
    s.pen.draw_mode = kDrawModeNot;
    const QImage before = s.image();
    r(s, kFullFrame, j);
    int inside = 0;
    for (int y = 0; y < kCanvas.height(); ++y)
      for (int x = 0; x < kCanvas.width(); ++x) {
        if (s.image().pixel(x, y) == before.pixel(x, y)) continue;
        ASSERT_TRUE(copies.contains(x, y)) << x << "," << y;
        ++inside;
      }
    EXPECT_GT(inside, 100);
    // The area that the surface reports as changed must keep to the same bounds, not just the
    // pixels.
    EXPECT_TRUE(copies.contains(s.take_changed()));
  }
}

TEST(TextRenderers, NothingIsDrawnWithoutTheTextToolOrText) {
  const Renderer all[] = {draw_text_2d,        draw_text_shadow,        draw_text_3d,
                          draw_text_2d_hollow, draw_text_shadow_hollow, draw_text_3d_hollow};
  TextJob off = job();
  off.text_tool = false;
  TextJob empty = job();
  empty.text.clear();
  TextJob inverted = job();  // the box's right edge left of the frame's left edge
  for (Renderer r : all) {
    for (const TextJob& j : {off, empty}) {
      Surface s = layer();
      const QImage before = s.image();
      r(s, kFullFrame, j);
      EXPECT_EQ(s.image(), before);
    }
    Surface s = layer();
    const QImage before = s.image();
    // With the frame starting at 330 the box maps to -310 up to -10, wholly left of the canvas.
    r(s, Frame{330, 0, 400, 200}, inverted);
    EXPECT_EQ(s.image(), before);
  }
}

TEST(TextRenderers, TheChoiceIsTestedIn3d2dShadowOrder) {
  struct Call {
    TextModelChoice choice;
    Renderer expected;
  };
  // One of the first three flags picks the style, and the fourth switches to its hollow variant.
  const Call calls[] = {
      {{true, false, false, false}, draw_text_3d},
      {{false, true, false, false}, draw_text_2d},
      {{false, false, true, false}, draw_text_shadow},
      {{true, false, false, true}, draw_text_3d_hollow},
      {{false, true, false, true}, draw_text_2d_hollow},
      {{false, false, true, true}, draw_text_shadow_hollow},
  };
  TextJob j = job();
  j.fill = true;
  for (const Call& c : calls) {
    Surface chosen = layer(), direct = layer();
    draw_text_model(chosen, kFullFrame, j, c.choice);
    c.expected(direct, kFullFrame, j);
    EXPECT_EQ(chosen.image(), direct.image());
  }
}

TEST(TextRenderers, ALayerShownShrunkTakesTheWholeBoxScaled) {
  // A frame half the canvas wide at the origin doubles the rectangle's left and right
  // edges: each alignment keeps its place in the doubled rectangle.
  const Frame half{0, 0, 200, 200};
  // Finds where the text lands by the bounding box of its fore-coloured pixels.
  auto bounds = [&](const TextJob& j, const Frame& f) {
    Surface s = layer();
    draw_text_2d(s, f, j);
    QRect b;
    for (const auto& [x, y] : pixels(s, kFore)) b |= QRect(x, y, 1, 1);
    return b;
  };
  const struct {
    int format;
    // The glyphs keep their size and only move: centred text goes from the middle at 100 to the
    // one at 200, and right-aligned text from the edge at 180 to 360.
    int shift;  // the box 20 … 180 becomes 40 … 360: left 20, centre 100, right 180
  } cases[] = {{0, 20}, {1, 100}, {2, 180}};
  for (const auto& c : cases) {
    TextJob j = job();
    j.box = {20, 10, 160, 60};
    j.format = c.format;
    const QRect full = bounds(j, kFullFrame);
    ASSERT_FALSE(full.isEmpty());
    EXPECT_EQ(bounds(j, half), full.translated(c.shift, 0)) << c.format;
  }
  // Shown at half the height as well, a box just tall enough for the text draws it all.
  TextJob tall = job();
  tall.text = QStringLiteral("Hello");
  tall.box = {40, 10, 200, 45};
  const QRect whole = bounds(tall, kFullFrame);
  // The text must reach below 10 + 22 = 32, half the box's height, or the check would also pass
  // with the box halved instead of doubled.
  ASSERT_GE(whole.bottom(), 10 + 45 / 2);
  // Both directions double: the left edge goes from 40 to 80 and the top from 10 to 20, so the
  // text moves by (40, 10).
  EXPECT_EQ(bounds(tall, Frame{0, 0, 200, 100}), whole.translated(40, 10));
}

}  // namespace
}  // namespace zorvek
