/*
 * Checks how doubles become whole pixels. Two table tests pass four doubles to pixel_rect(): the
 * first expects exact rectangles, the second expects an empty one. The last test pins the rule for
 * a single value in pixel_coord(): ties go to the even neighbour, NaN becomes 0 and far values
 * stop at kPixelCoordLimit.
 */
#include "platform/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zorvek {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNan = std::nan("");

TEST(Geometry, PixelRectRoundsHalfEvenAndSaturates) {
  const struct {
    double left, top, width, height;
    QRect rect;
  } cases[] = {
      {10.5, 11.5, 20.5, 21.5, QRect(10, 12, 20, 22)},
      {-0.5, -1.5, 3, 4, QRect(0, -2, 3, 4)},
      {0, 0, 864, 550, QRect(0, 0, 864, 550)},
      // Far out: the edges saturate instead of wrapping, and right/bottom stay in range.
      {2e9, 2e9, 2e9, 2e9, QRect(kPixelCoordLimit, kPixelCoordLimit, 0, 0)},
      {-2e9, 0, 4e9, 1, QRect(-kPixelCoordLimit, 0, kPixelCoordLimit, 1)},  // so is the width
      {1e300, -1e300, 5, 5, QRect(kPixelCoordLimit, -kPixelCoordLimit, 0, 5)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.left << ", " << c.top << ", " << c.width << ", "
                                    << c.height);
    const QRect r = pixel_rect(c.left, c.top, c.width, c.height);
    EXPECT_EQ(r, c.rect);
    // The sum is taken in 64 bits so that it can't overflow itself. In the 2e9 row left already
    // sits at the limit, so the width has to drop to 0.
    EXPECT_LE(std::int64_t(r.left()) + r.width(), kPixelCoordLimit);
    EXPECT_LE(std::int64_t(r.top()) + r.height(), kPixelCoordLimit);
  }
}

TEST(Geometry, PixelRectIsEmptyForNonFiniteOrNonPositiveSizes) {
  const struct {
    double left, top, width, height;
  } cases[] = {
      {kNan, 0, 10, 10},  {0, kNan, 10, 10},  {0, 0, kNan, 10}, {0, 0, 10, kNan},
      {kInf, 0, 10, 10},  {-kInf, 0, 10, 10}, {0, 0, kInf, 10}, {0, 0, 10, -kInf},
      {5, 5, -10, 10},    {5, 5, 10, -1},     {5, 5, 0, 10},    {5, 5, 0.5, 10},
      {5, 5, -1e300, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.left << ", " << c.top << ", " << c.width << ", "
                                    << c.height);
    // A width of 0.5 is a tie that rounds to 0, so it counts as empty although it is positive.
    EXPECT_TRUE(pixel_rect(c.left, c.top, c.width, c.height).isEmpty());
  }
}

TEST(Geometry, PixelCoordRoundsSaturatesAndMapsNanToZero) {
  EXPECT_EQ(pixel_coord(10.5), 10);
  EXPECT_EQ(pixel_coord(11.5), 12);
  EXPECT_EQ(pixel_coord(-2.5), -2);
  EXPECT_EQ(pixel_coord(kNan), 0);
  EXPECT_EQ(pixel_coord(kInf), kPixelCoordLimit);
  // An infinite value saturates here, yet -kInf as left must give an empty rectangle, so
  // pixel_rect() can't rely on this clamp alone.
  EXPECT_EQ(pixel_coord(-kInf), -kPixelCoordLimit);
  EXPECT_EQ(pixel_coord(2e9), kPixelCoordLimit);
}

}  // namespace
}  // namespace zorvek
