/*
 * Rounds floating-point coordinates and bounds them before they become ints; both callers stop NaN
 * first, since it would fail both of saturate's comparisons and reach the cast.
 */
#include "platform/geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/numbers.h"

namespace zorvek {

namespace {

std::int64_t saturate(double v) {
  const double r = round_half_even(v);
  if (r <= -double(kPixelCoordLimit)) return -kPixelCoordLimit;
  if (r >= double(kPixelCoordLimit)) return kPixelCoordLimit;
  return std::int64_t(r);
}

}  // namespace

int pixel_coord(double v) { return std::isnan(v) ? 0 : int(saturate(v)); }

QRect pixel_rect(double left, double top, double width, double height) {
  if (!std::isfinite(left) || !std::isfinite(top) || !std::isfinite(width) ||
      !std::isfinite(height))
    return QRect();
  const std::int64_t l = saturate(left), t = saturate(top);
  // The lower bound l turns a negative width into an empty one: left 10 and width -3 give 7,
  // raised to 10.
  const std::int64_t r = std::clamp<std::int64_t>(l + saturate(width), l, kPixelCoordLimit);
  const std::int64_t b = std::clamp<std::int64_t>(t + saturate(height), t, kPixelCoordLimit);
  return QRect(int(l), int(t), int(r - l), int(b - t));
}

}  // namespace zorvek
