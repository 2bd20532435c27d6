// Mapping canvas pointer positions into a layer, and the anchor point of the line tools.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tools/stroke.h"

namespace zorvek {
namespace {

TEST(MapCanvasToLayer, Table) {
  struct Case {
    Frame frame;
    float X, Y;
    float x, y;
  };
  const QSize canvas(864, 550);
  const Case cases[] = {
      {{0, 0, 864, 550}, 300, 150, 300, 150},          // a frame of the canvas's size: identity
      {{100, 50, 432, 275}, 300, 150, 400, 200},       // sx = 2, n = 30
      {{100, 50, 432, 275}, 100, 50, 0, 0},
      {{0, 0, 864, 300}, 0, 15, 0, 28},                // n = 27.5 -> 28 (halves to even)
      {{0, 0, 864, 300}, 0, 150, 0, 280},              // vertical factor 28/15, not 550/300
      {{10.5f, 0, 864, 550}, 20.5f, 0, 10, 0},         // the frame's fractions are kept
      {{0, 0, 1728, 1100}, 100, 100, 50, 800.0f / 15},  // n = 7.5 -> 8: 8/15, not 1/2
  };
  for (const Case& c : cases) {
    const LayerPoint p = map_canvas_to_layer(c.X, c.Y, canvas, c.frame);
    EXPECT_FLOAT_EQ(p.x, c.x) << c.frame.left << "," << c.frame.top << " " << c.X << "," << c.Y;
    EXPECT_FLOAT_EQ(p.y, c.y) << c.frame.width << "x" << c.frame.height;
  }
}

TEST(MapCanvasToLayer, ZeroSizedFrameGivesNoFiniteNumbersButNoFault) {
  const LayerPoint p = map_canvas_to_layer(5, 5, QSize(864, 550), Frame{0, 0, 0, 0});
  EXPECT_FALSE(std::isfinite(p.x));
  EXPECT_FALSE(std::isfinite(p.y));
}

TEST(StrokeState, AnchorRoundsYHalfToEvenAndSaturates) {
  StrokeState s;
  EXPECT_EQ(s.anchor(), (LayerPoint{0, 0}));
  s.set_anchor({20.25f, 20.5f});
  EXPECT_FLOAT_EQ(s.anchor_x, 20.25f);
  EXPECT_EQ(s.anchor_y, 20);
  s.set_anchor({0, 21.5f});
  EXPECT_EQ(s.anchor_y, 22);
  s.set_anchor({0, 1e30f});
  EXPECT_EQ(s.anchor_y, std::numeric_limits<std::int32_t>::max());
  s.set_anchor({0, std::numeric_limits<float>::quiet_NaN()});
  EXPECT_EQ(s.anchor_y, std::numeric_limits<std::int32_t>::min());
}

}  // namespace
}  // namespace zorvek
