// The point stamps: circle, box, ellipse, spray, colour pick and fill.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/numbers.h"
#include "platform/pixel_helpers.h"
#include "platform/surface.h"
#include "tools/stamp.h"

namespace zorvek {
namespace {

using testing::at;
using testing::ink;
using testing::ink_bounds;

// Stamps shapes onto small in-memory surfaces and checks the resulting pixels. A test typically
// takes a blank white surface, fills in a StampInputs, calls stamp_shape at a point, then reads
// the image back as a set of inked pixels, as their bounding rectangle or as single colours. The
// rectangle from take_changed is compared too; taking it clears it, so a test that draws in
// several steps takes it between steps to keep the results apart. Pen state lives on the surface
// and survives from one stamp to the next, which is why unrelated cases start from a new surface.
constexpr Colour kWhite = 0x00FFFFFFu;
// Same white as kWhite but with the alpha byte set, because the ink helpers compare against image
// pixels, which are QRgb.
constexpr QRgb kWhiteRgb = 0xFFFFFFFFu;
// Colour keeps red in the low byte and blue in the third, the reverse of QRgb, so 0x000000FF is
// red here and would be blue as RGB.
constexpr Colour kRed = 0x000000FFu;
constexpr Colour kGreen = 0x0000FF00u;
constexpr Colour kBlue = 0x00FF0000u;

using PixelSet = QSet<QPair<int, int>>;

// The pen is one pixel wide so that an outline's bounds equal the shape's geometry; a wider pen
// would spread past the rectangles the tests expect.
Surface white_bitmap(int w = 200, int h = 200) {
  Surface s(QSize(w, h), BorderKind::none, kWhite);
  s.pen.draw_width = 1;
  s.pen.draw_mode = kDrawModeCopy;
  return s;
}

// The sizes are text, as typed in the palette, and measure from the centre: 10 reaches ten pixels
// to either side. No random source is set here, so spray tests must add one.
StampInputs inputs(Tool tool, Colour c = kRed) {
  StampInputs in;
  in.tool = tool;
  in.colour = c;
  in.radius = QStringLiteral("10");
  in.width_c = QStringLiteral("10");
  in.height_c = QStringLiteral("10");
  return in;
}

PixelSet drawn(const Surface& s) { return ink(s.image(), kWhiteRgb); }

// QRect's right() and bottom() are the last pixels inside the rectangle, hence <= in both loops.
PixelSet rect_pixels(const QRect& r) {
  PixelSet out;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) out.insert({x, y});
  return out;
}

// Takes the rectangle shrunk by one pixel per side away from the full one. For 21 by 11 pixels
// that is 231 - 19 * 9 = 60 border pixels.
PixelSet border_pixels(const QRect& r) {
  PixelSet out = rect_pixels(r);
  out.subtract(rect_pixels(r.adjusted(1, 1, -1, -1)));
  return out;
}

// Answers from a script and records how many numbers were asked for.
class ScriptedRandom : public UnitRandom {
 public:
  explicit ScriptedRandom(std::vector<double> values) : values_(std::move(values)) {}
  // at() throws once the script runs out, so a stamp that asks for too many numbers fails the test
  // instead of reading past the end.
  double next() override { return values_.at(calls_++); }
  std::size_t calls() const { return calls_; }

 private:
  std::vector<double> values_;
  std::size_t calls_ = 0;
};

TEST(StampShape, CircleIsOneUnfilledOutlineInTheForeColour) {
  Surface s = white_bitmap();
  s.pen.fore_colour = kBlue;  // the stamp's colour, not the pen's
  EXPECT_EQ(stamp_shape({50, 50}, s, inputs(Tool::circle)), std::nullopt);
  // Both corners belong to the rectangle: radius 10 around 50 gives 40 to 60, which is 21 pixels
  // across.
  const QRect circle(QPoint(40, 40), QPoint(60, 60));
  EXPECT_EQ(ink_bounds(s.image(), kWhiteRgb), circle);
  for (const QPoint p : {QPoint(40, 50), QPoint(60, 50), QPoint(50, 40), QPoint(50, 60)})
    EXPECT_EQ(at(s, p.x(), p.y()), kRed) << p.x() << "," << p.y();
  EXPECT_EQ(at(s, 50, 50), kWhite);
  // (45, 45) lies about 7.1 pixels from the centre, well inside radius 10, so it would be red if
  // the circle were filled.
  EXPECT_EQ(at(s, 45, 45), kWhite);
  EXPECT_EQ(s.take_changed(), circle);
}

TEST(StampShape, EachCallOfADragLeavesItsOwnCircle) {
  Surface s = white_bitmap();
  const StampInputs in = inputs(Tool::circle);
  for (int i = 0; i < 6; ++i) stamp_shape({15.0f + 30 * i, 50}, s, in);  // press + five moves
  // Centres are 30 apart and circles 21 wide, so neighbours don't touch: the first spans 5 to 25,
  // the second 35 to 55. A missing or moved circle therefore shows up at its own cx.
  for (int i = 0; i < 6; ++i) {
    const int cx = 15 + 30 * i;
    EXPECT_EQ(at(s, cx, 40), kRed) << cx;
    EXPECT_EQ(at(s, cx, 60), kRed) << cx;
    EXPECT_EQ(at(s, cx, 50), kWhite) << cx;
  }
  EXPECT_EQ(ink_bounds(s.image(), kWhiteRgb), QRect(QPoint(5, 40), QPoint(175, 60)));
}

TEST(StampShape, BoxIsCentredOnThePointOutlinedOrSolid) {
  struct Case {
    bool fill;
    PixelSet expected;
  };
  // Half sizes 10 and 5 around (100, 100). Unlike the ellipse, the box includes its right and
  // bottom edges, 110 and 105.
  const QRect box(QPoint(90, 95), QPoint(110, 105));
  const Case cases[] = {{false, border_pixels(box)}, {true, rect_pixels(box)}};
  for (const Case& c : cases) {
    Surface s = white_bitmap();
    StampInputs in = inputs(Tool::box);
    in.height_c = QStringLiteral("5");
    in.fill = c.fill;
    stamp_shape({100, 100}, s, in);
    EXPECT_EQ(drawn(s), c.expected) << "fill " << c.fill;
    EXPECT_EQ(at(s, 90, 95), kRed);
    EXPECT_EQ(s.take_changed(), box) << "fill " << c.fill;
  }
}

TEST(StampShape, EllipseBoxRoundsHalfToEvenAndExcludesRightAndBottom) {
  struct Case {
    LayerPoint p;
    QRect bounds;
  };
  // Each edge is rounded on its own after adding the half size, then the right and bottom ones are
  // left out. In the first case x runs from 90 up to but not including 110, so the last column is
  // 109.
  const Case cases[] = {
      {{100, 100}, QRect(QPoint(90, 95), QPoint(109, 104))},
      {{100.5f, 100.5f}, QRect(QPoint(90, 96), QPoint(109, 105))},  // 90.5 -> 90, 110.5 -> 110
      {{101.5f, 99.5f}, QRect(QPoint(92, 94), QPoint(111, 103))},   // 91.5 -> 92, 94.5 -> 94
  };
  for (const Case& c : cases) {
    Surface s = white_bitmap();
    StampInputs in = inputs(Tool::ellipse, kGreen);
    in.height_c = QStringLiteral("5");
    in.fill = true;
    stamp_shape(c.p, s, in);
    EXPECT_EQ(ink_bounds(s.image(), kWhiteRgb), c.bounds) << c.p.x << "," << c.p.y;
    EXPECT_EQ(at(s, c.bounds.center().x(), c.bounds.center().y()), kGreen);
    EXPECT_EQ(s.take_changed(), c.bounds);
  }
}

TEST(StampShape, EllipseLeavesItsColourAndFillOnTheBitmap) {
  Surface s = white_bitmap();
  StampInputs ell = inputs(Tool::ellipse, kGreen);
  ell.fill = true;
  stamp_shape({30, 30}, s, ell);
  EXPECT_EQ(s.pen.fore_colour, kGreen);
  EXPECT_EQ(s.pen.fill_colour, kGreen);
  // Style 0 is a solid fill and 1 a transparent one; the box and the circle below leave this
  // setting as they find it.
  EXPECT_EQ(s.pen.fill_style, 0);

  // An outline box and a circle now fill their insides with the ellipse's colour.
  StampInputs box = inputs(Tool::box, kRed);
  box.height_c = QStringLiteral("5");
  stamp_shape({100, 100}, s, box);
  EXPECT_EQ(at(s, 90, 95), kRed);
  EXPECT_EQ(at(s, 100, 100), kGreen);
  // The first pixel inside the box's corner, which shows that the green reaches right up to the
  // one-pixel outline.
  EXPECT_EQ(at(s, 91, 96), kGreen);
  stamp_shape({150, 150}, s, inputs(Tool::circle, kRed));
  EXPECT_EQ(at(s, 150, 140), kRed);
  EXPECT_EQ(at(s, 150, 150), kGreen);

  // An ellipse without Fill makes insides transparent again.
  ell.fill = false;
  stamp_shape({30, 30}, s, ell);
  EXPECT_EQ(s.pen.fill_style, 1);
  stamp_shape({100, 170}, s, box);
  EXPECT_EQ(at(s, 90, 165), kRed);
  EXPECT_EQ(at(s, 100, 170), kWhite);
}

TEST(StampShape, SprayDrawsTwentySixDotsFromR1ThenR2) {
  std::vector<double> values;
  PixelSet expected;
  // A dot's offset is the random number times 100, so 0.25 and 0.75 land on (25, 75). The y values
  // start at 50 so that drawing r2 before r1 would put the dots elsewhere.
  for (int i = 0; i < kSprayDots; ++i) {
    values.push_back(i / 100.0);         // r1: x
    values.push_back((50 + i) / 100.0);  // r2: y
    expected.insert({i, 50 + i});
  }
  ScriptedRandom source(values);
  Surface s = white_bitmap();
  StampInputs in = inputs(Tool::spray, kGreen);
  in.random = &source;
  stamp_shape({0, 0}, s, in);
  EXPECT_EQ(source.calls(), 2u * kSprayDots);
  EXPECT_EQ(drawn(s), expected);
  for (const auto& p : expected) EXPECT_EQ(at(s, p.first, p.second), kGreen);
  EXPECT_EQ(s.pen.fore_colour, kGreen);
  EXPECT_EQ(s.take_changed(), QRect(QPoint(0, 50), QPoint(25, 75)));
}

TEST(StampShape, SprayDotsHaveThePenWidthAndStayRightOfAndBelowThePoint) {
  SeededRandom source;
  Surface s = white_bitmap();
  s.pen.draw_width = 3;
  StampInputs in = inputs(Tool::spray);
  in.random = &source;
  stamp_shape({50, 50}, s, in);
  const QRect bounds = ink_bounds(s.image(), kWhiteRgb);
  // Dot centres within [50, 150] after rounding, plus one pixel of pen on each side.
  EXPECT_TRUE(QRect(QPoint(49, 49), QPoint(151, 151)).contains(bounds)) << bounds.x() << ","
                                                                         << bounds.y();
  // Twenty-six single-pixel dots could ink at most 26 pixels. The limit of 78 also leaves room for
  // dots that overlap.
  EXPECT_GT(drawn(s).size(), 26 * 3);  // no single-pixel dots
  EXPECT_EQ(s.take_changed(), bounds);

  // Without a random source the spray draws nothing, rather than failing.
  Surface none = white_bitmap();
  in.random = nullptr;
  stamp_shape({50, 50}, none, in);
  EXPECT_TRUE(drawn(none).isEmpty());
}

TEST(SeededRandom, GivesMultiplesOfTwoToTheMinus24InZeroToOneThatRepeatFromRunToRun) {
  SeededRandom a, b;
  // 2 to the power 24. Scaling by it is exact in a double, so the floor comparison below really
  // tests for whole multiples.
  constexpr double kScale = 16777216.0;
  // The standard engine's first output for its default seed, top 24 bits.
  EXPECT_EQ(a.next(), double(3499211612u >> 8) / kScale);
  // Drops b's first number so that both sources stand at their second output when the loop
  // compares them.
  b.next();
  for (int i = 0; i < 100000; ++i) {
    const double v = a.next();
    ASSERT_EQ(v, b.next()) << i;
    ASSERT_GE(v, 0.0);
    ASSERT_LT(v, 1.0);
    ASSERT_EQ(v * kScale, std::floor(v * kScale));
  }
}

TEST(StampShape, PickReadsThePixelAtTheRoundedPoint) {
  struct Case {
    LayerPoint p;
    std::optional<Colour> expected;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {{10, 10}, kGreen},
      {{10.4f, 9.6f}, kGreen},
      {{10.5f, 10.5f}, kGreen},    // halves to even: 10
      {{11.5f, 10}, kWhite},       // 12
      {{0, 0}, kWhite},
      {{199.4f, 199.4f}, kWhite},
      {{-1, 5}, std::nullopt},
      {{5, 199.5f}, std::nullopt},  // 200
      {{200, 0}, std::nullopt},
      {{nan, 5}, std::nullopt},
      {{inf, -inf}, std::nullopt},
  };
  Surface s = white_bitmap();
  // Equal corners fill exactly one pixel, leaving a single green target at (10, 10).
  s.box_fill(QPointF(10, 10), QPointF(10, 10), kGreen);
  s.take_changed();
  for (const Case& c : cases) {
    EXPECT_EQ(stamp_shape(c.p, s, inputs(Tool::colour_pick, kRed)), c.expected) << c.p.x << "," << c.p.y;
  }
  // Picking must only read: the red passed in as the stamp's colour may not reach the bitmap, and
  // no change may be reported.
  EXPECT_EQ(s.take_changed(), QRect());
  EXPECT_EQ(drawn(s), PixelSet({{10, 10}}));
}

TEST(StampShape, FillCoversTheWholeBitmapInTheDrawMode) {
  for (const BorderKind border : {BorderKind::none, BorderKind::sunken}) {
    Surface s(QSize(120, 80), border, kWhite);
    s.pen.draw_width = 5;
    stamp_shape({3, 3}, s, inputs(Tool::fill, kGreen));
    // The background passed to ink is the expected colour, so an empty set means that every pixel
    // has it.
    EXPECT_EQ(ink(s.image(), resolve(kGreen)), PixelSet());
    EXPECT_EQ(s.take_changed(), s.image().rect());

    s.pen.draw_mode = kDrawModeNot;  // inverts every pixel on each stamp
    stamp_shape({3, 3}, s, inputs(Tool::fill, kRed));
    // The complement of green 0x0000FF00 within 24 bits. The red passed in plays no part in this
    // mode, and a second stamp brings the green back.
    EXPECT_EQ(ink(s.image(), resolve(0x00FF00FFu)), PixelSet());
    EXPECT_EQ(s.take_changed(), s.image().rect());
    stamp_shape({3, 3}, s, inputs(Tool::fill, kRed));
    EXPECT_EQ(ink(s.image(), resolve(kGreen)), PixelSet());
  }
}

TEST(StampShape, FieldsAreReadByTheirLeadingNumber) {
  struct Case {
    const char* radius;
    QRect bounds;
  };
  const Case cases[] = {
      {"abc", QRect(50, 50, 1, 1)},  // no number: radius 0, a dot
      {"", QRect(50, 50, 1, 1)},
      {"12px", QRect(QPoint(38, 38), QPoint(62, 62))},
      {" 7", QRect(QPoint(43, 43), QPoint(57, 57))},
      {"-5", QRect(QPoint(45, 45), QPoint(55, 55))},
      {"1e999", QRect(QPoint(49, 49), QPoint(51, 51))},  // no exponent: 1
      {"2.5", QRect(QPoint(48, 48), QPoint(52, 52))},    // halves to even: 2
  };
  for (const Case& c : cases) {
    Surface s = white_bitmap();
    StampInputs in = inputs(Tool::circle);
    in.radius = QString::fromLatin1(c.radius);
    stamp_shape({50, 50}, s, in);
    EXPECT_EQ(ink_bounds(s.image(), kWhiteRgb), c.bounds) << c.radius;
    EXPECT_EQ(s.take_changed(), c.bounds) << c.radius;
  }

  // Box and ellipse without numbers collapse to the point: the box's outline is a dot,
  // the ellipse has no inside and draws nothing.
  Surface s = white_bitmap();
  StampInputs box = inputs(Tool::box);
  box.width_c = QStringLiteral("abc");
  // A number must come first: "x5" reads as 0, not 5.
  box.height_c = QStringLiteral("x5");
  stamp_shape({20, 30}, s, box);
  EXPECT_EQ(drawn(s), PixelSet({{20, 30}}));
  // Clears the box's change so that the empty rectangle expected at the end speaks for the ellipse
  // alone.
  s.take_changed();
  StampInputs ell = box;
  ell.tool = Tool::ellipse;
  ell.fill = true;
  stamp_shape({100, 100}, s, ell);
  EXPECT_EQ(drawn(s), PixelSet({{20, 30}}));
  EXPECT_EQ(s.take_changed(), QRect());
}

TEST(StampShape, HugeSizesAndPointsCostNoMoreThanTheBitmap) {
  const QString huge[] = {QStringLiteral("99999999"), QStringLiteral("99999999999999999999"),
                          QString(400, QLatin1Char('9'))};  // the last reads as infinity
  for (const QString& size : huge) {
    // Outlines fall far outside; solid shapes cover everything.
    struct Case {
      Tool tool;
      bool fill;
      bool covers;
    };
    const Case cases[] = {{Tool::circle, false, false},
                          {Tool::box, false, false},
                          {Tool::box, true, true},
                          {Tool::ellipse, false, false},
                          {Tool::ellipse, true, true}};
    for (const Case& c : cases) {
      Surface s = white_bitmap();
      StampInputs in = inputs(c.tool);
      in.radius = in.width_c = in.height_c = size;
      in.fill = c.fill;
      stamp_shape({50, 50}, s, in);
      const int n = int(drawn(s).size());
      EXPECT_EQ(n, c.covers ? 200 * 200 : 0) << int(c.tool) << " " << size.size();
    }
    Surface s = white_bitmap();
    StampInputs in = inputs(Tool::circle);
    // The sign is dropped, as for "-5" above, so this outline too lies far outside the bitmap.
    in.radius = QLatin1Char('-') + size;
    stamp_shape({50, 50}, s, in);
    EXPECT_TRUE(drawn(s).isEmpty());
  }

  // Points that are not finite (a frame of no size) draw nothing anywhere odd and never fail.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  SeededRandom source;
  for (const Tool tool : {Tool::circle, Tool::box, Tool::ellipse, Tool::spray, Tool::colour_pick}) {
    for (const LayerPoint p : {LayerPoint{nan, nan}, LayerPoint{inf, -inf}}) {
      Surface s = white_bitmap();
      StampInputs in = inputs(tool);
      // Spray without a source would draw nothing anyway and so hide how it handles the point.
      in.random = &source;
      EXPECT_EQ(stamp_shape(p, s, in), std::nullopt);
      EXPECT_TRUE(drawn(s).isEmpty()) << int(tool);
    }
  }
}

TEST(StampShape, OtherToolsAndNoToolDrawNothing) {
  SeededRandom source;
  // Starts with "no tool" and then adds every tool that isn't one of the six stamps, so a tool
  // added to the enum later is covered by itself.
  std::vector<std::optional<Tool>> others = {std::nullopt};
  for (int i = 0; i < kToolCount; ++i) {
    const Tool t = Tool(i);
    if (t != Tool::circle && t != Tool::box && t != Tool::ellipse && t != Tool::spray &&
        t != Tool::colour_pick && t != Tool::fill)
      others.push_back(t);
  }
  for (const std::optional<Tool>& tool : others) {
    Surface s = white_bitmap();
    StampInputs in = inputs(Tool::circle);
    in.tool = tool;
    in.fill = true;
    in.random = &source;
    EXPECT_EQ(stamp_shape({50, 50}, s, in), std::nullopt);
    EXPECT_TRUE(drawn(s).isEmpty());
    EXPECT_EQ(s.take_changed(), QRect());
    // Fill is on, so a run through the ellipse's code would have left style 0 here.
    EXPECT_EQ(s.pen.fill_style, 1);
  }
}

}  // namespace
}  // namespace zorvek
