/*
 * Combines a pen colour with existing pixels by one of sixteen bitwise operations, for a single
 * colour or for the marked pixels of an image. A Coverage is marked first, can then go through
 * StrokeMask::claim, which clears pixels that earlier claims took, and is last handed to
 * apply_coverage. The mode is clamped and turned into a template argument once per call, so the
 * pixel loop never tests it.
 */
#include "platform/draw_mode.h"

#include <algorithm>
#include <utility>

namespace zorvek {

namespace {

// The operation of mode M on the colour bits (alpha ignored).
template <int M>
inline std::uint32_t rop(std::uint32_t p, std::uint32_t d) {
  if constexpr (M == 1) return 0;                 // black
  else if constexpr (M == 2) return ~(p | d);     // not (pen or dst)
  else if constexpr (M == 3) return d & ~p;       // dst and not pen
  else if constexpr (M == 4) return ~p;           // not pen
  else if constexpr (M == 5) return p & ~d;       // pen and not dst
  else if constexpr (M == 6) return ~d;           // not dst
  else if constexpr (M == 7) return p ^ d;        // pen xor dst
  else if constexpr (M == 8) return ~(p & d);     // not (pen and dst)
  else if constexpr (M == 9) return p & d;        // pen and dst
  else if constexpr (M == 10) return ~(p ^ d);    // not (pen xor dst)
  else if constexpr (M == 11) return d;           // dst unchanged
  else if constexpr (M == 12) return d | ~p;      // dst or not pen
  else if constexpr (M == 13) return p;           // pen
  else if constexpr (M == 14) return p | ~d;      // pen or not dst
  else if constexpr (M == 15) return p | d;       // pen or dst
  else return 0x00FFFFFFu;                        // white
}

template <int M>
inline QRgb combine(QRgb pen, QRgb dst) {
  // Inverting operations disturb the top byte too, so it is masked off and set to 0xFF: mode 6
  // turns 0xFF00FF00 into 0xFFFF00FF.
  return 0xFF000000u | (rop<M>(pen, dst) & 0x00FFFFFFu);
}

template <int M>
void apply_rows(QImage& image, const Coverage& c, const QRect& a, QRgb pen, QRgb fill) {
  for (int y = a.top(); y <= a.bottom(); ++y) {
    // The mask is indexed from its own left edge, which clipping may have cut off: an area
    // starting at -5, clipped to 0, is read from its sixth byte.
    const std::uint8_t* m = c.row(y) + (a.left() - c.area().left());
    QRgb* px = reinterpret_cast<QRgb*>(image.scanLine(y)) + a.left();
    for (int i = 0, n = a.width(); i < n; ++i) {
      if (m[i] != 0) px[i] = combine<M>(m[i] == Coverage::kFill ? fill : pen, px[i]);
    }
  }
}

// The sequence counts from 0 and modes from 1, hence M + 1; a mode outside 1..16 would match
// nothing and draw nothing.
template <int... M>
void dispatch(int mode, std::integer_sequence<int, M...>, QImage& image, const Coverage& c,
              const QRect& a, QRgb pen, QRgb fill) {
  ((mode == M + 1 ? apply_rows<M + 1>(image, c, a, pen, fill) : void()), ...);
}

template <int... M>
QRgb combine_any(int mode, std::integer_sequence<int, M...>, QRgb pen, QRgb dst) {
  QRgb out = 0;
  ((mode == M + 1 ? void(out = combine<M + 1>(pen, dst)) : void()), ...);
  return out;
}

}  // namespace

QRgb apply_draw_mode(int mode, QRgb pen, QRgb dst) {
  return combine_any(clamp_draw_mode(mode), std::make_integer_sequence<int, 16>(), pen, dst);
}

Coverage::Coverage(const QRect& area) : area_(area) {
  if (area.isEmpty()) {
    // An empty area makes claim and apply_coverage return before row() computes from the null
    // bits_.
    area_ = QRect();
    return;
  }
  mask_ = QImage(area_.size(), QImage::Format_Alpha8);
  if (mask_.isNull()) {  // too large to allocate: covers nothing
    area_ = QRect();
    return;
  }
  mask_.fill(0);
  bits_ = mask_.bits();
  stride_ = mask_.bytesPerLine();
}

namespace {
// Tile index of a pixel coordinate (floor division by 64).
int tile_of(int v) { return v >= 0 ? v / 64 : -((-(v + 1)) / 64) - 1; }
}  // namespace

void StrokeMask::claim(Coverage& c) {
  if (c.empty()) return;
  const QRect& a = c.area();
  for (int y = a.top(); y <= a.bottom(); ++y) {
    std::uint8_t* row = c.row(y);
    const int ty = tile_of(y);
    // Flooring keeps this within 0..63 for negative rows as well: y = -1 lies in tile -1 at row
    // 63.
    const int bit_row = y - ty * 64;
    for (int x0 = a.left(); x0 <= a.right();) {
      const int tx = tile_of(x0);
      const int tile_left = tx * 64;
      const int x1 = std::min(a.right(), tile_left + 63);
      Tile* tile = nullptr;
      for (int x = x0; x <= x1; ++x) {
        std::uint8_t& m = row[x - a.left()];
        if (m == 0) continue;
        // The tile is looked up at the first marked pixel of the span, so unmarked spans create
        // none.
        if (!tile) tile = &tiles_.try_emplace(key(tx, ty)).first->second;
        std::uint64_t& bits = (*tile)[std::size_t(bit_row)];
        const std::uint64_t bit = std::uint64_t(1) << (x - tile_left);
        if (bits & bit)
          m = 0;
        else
          bits |= bit;
      }
      x0 = x1 + 1;
    }
  }
}

bool StrokeMask::contains(int x, int y) const {
  const int tx = tile_of(x), ty = tile_of(y);
  const auto it = tiles_.find(key(tx, ty));
  if (it == tiles_.end()) return false;
  return (it->second[std::size_t(y - ty * 64)] >> (x - tx * 64)) & 1u;
}

void apply_coverage(QImage& image, const Coverage& c, QRgb pen, QRgb fill, int mode) {
  if (c.empty()) return;
  // Clipping keeps scanLine and the column offset inside the image.
  const QRect a = c.area() & image.rect();
  if (a.isEmpty()) return;
  dispatch(clamp_draw_mode(mode), std::make_integer_sequence<int, 16>(), image, c, a, pen, fill);
}

}  // namespace zorvek
