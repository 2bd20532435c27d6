#pragma once
// Rectangle copies between surfaces: plain, constant-alpha and colour-keyed stretches.
// Sampling is nearest neighbour with the centre rule: destination column x of a stretch
// from sw source columns into dw destination columns samples source column
// floor((x + 1/2) * sw / dw) (rows likewise). Rectangles with a negative width or height
// copy nothing.
#include <QRect>
#include <cstdint>

#include "platform/colour.h"
#include "platform/surface.h"

namespace zorvek {

// The 32-bit blend word: BlendOp 0, BlendFlags 0, SourceConstantAlpha, AlphaFormat 0
// from the low byte up; that is alpha x 65536.
constexpr std::uint32_t blend_word(int alpha) {
  return (std::uint32_t(alpha) & 0xFFu) << 16;
}
constexpr int blend_word_alpha(std::uint32_t word) { return int((word >> 16) & 0xFFu); }

// Unscaled copy of w x h from (sx, sy) of src to (x, y) of dst, clipped at both surfaces.
void bit_blt(Surface& dst, int x, int y, int w, int h, const Surface& src, int sx, int sy);

// Stretch `s` of src into `d` of dst at constant alpha: dst = (src*a + dst*(255-a) + 127)/255.
// Copies nothing (and returns false) when `s` is not wholly inside the source or either
// rectangle has no area. The destination is clipped to dst.
bool alpha_blend(Surface& dst, const QRect& d, const Surface& src, const QRect& s,
                 std::uint32_t blend_word);

// Stretch `s` of src into `d` of dst, skipping source pixels equal to the key colour
// (resolved first, so a system colour key matches its colour). Clipped to dst; source
// samples outside src are skipped.
bool transparent_blt(Surface& dst, const QRect& d, const Surface& src, const QRect& s,
                     Colour key);

// A destination rectangle whose edges need not fit in int: a picture stretched far
// beyond every surface still samples by the centre rule over its whole extent. Its
// coordinates stay within 2^61 in magnitude.
struct WideRect {
  std::int64_t left = 0;
  std::int64_t top = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;
  bool operator==(const WideRect&) const = default;
};

// transparent_blt into a destination given in 64 bits.
bool transparent_blt(Surface& dst, const WideRect& d, const Surface& src, const QRect& s,
                     Colour key);

}  // namespace zorvek
