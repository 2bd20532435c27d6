#pragma once
// The binary raster operations behind a surface's draw mode, and the per-primitive
// coverage mask they are applied through: each primitive first marks the pixels it
// touches, then every marked pixel is combined with its pen exactly once, so modes such
// as invert never double-apply where parts of a thick line or outline overlap.
#include <QImage>
#include <QRect>
#include <QRgb>
#include <array>
#include <cstdint>
#include <unordered_map>

namespace zorvek {

constexpr int clamp_draw_mode(int mode) { return mode < 1 ? 1 : mode > 16 ? 16 : mode; }
constexpr int clamp_draw_width(int width) {
  return width < 1 ? 1 : width > 32767 ? 32767 : width;
}

// Draw mode `mode` (clamped into 1..16) of pen over dst, on the colour bits; the result
// is always opaque (alpha byte 0xFF).
QRgb apply_draw_mode(int mode, QRgb pen, QRgb dst);

// What a primitive does at each pixel of its area: 0 nothing, 1 fill colour, 2 or more
// the pen colour.
class Coverage {
 public:
  static constexpr std::uint8_t kFill = 1;
  static constexpr std::uint8_t kPen = 2;

  // `area` in image pixels; it may be empty.
  explicit Coverage(const QRect& area);
  // The row pointers belong to this mask alone: no copies, which would share its pixels.
  Coverage(const Coverage&) = delete;
  Coverage& operator=(const Coverage&) = delete;
  Coverage(Coverage&&) = default;
  Coverage& operator=(Coverage&&) = default;

  const QRect& area() const { return area_; }
  bool empty() const { return area_.isEmpty(); }
  // Row `y` (image coordinate) of the mask, indexed by x - area().left().
  std::uint8_t* row(int y) { return bits_ + std::ptrdiff_t(y - area_.top()) * stride_; }
  const std::uint8_t* row(int y) const {
    return bits_ + std::ptrdiff_t(y - area_.top()) * stride_;
  }
  // The mask itself (Format_Alpha8, area-sized) for painting paths into: any painted
  // pixel counts as pen.
  QImage& mask() { return mask_; }

 private:
  QRect area_;
  QImage mask_;
  // The mask's rows, read once: marking runs per pixel and must not detach-check each time.
  std::uint8_t* bits_ = nullptr;
  std::ptrdiff_t stride_ = 0;
};

// The pixels one stroke has changed so far, in tiles of 64 x 64 bits made as the stroke
// reaches them, so a long stroke over a big bitmap costs memory only along its path.
class StrokeMask {
 public:
  // Clears from `c` every marked pixel this mask already holds and adds the others.
  void claim(Coverage& c);
  bool contains(int x, int y) const;

 private:
  using Tile = std::array<std::uint64_t, 64>;
  static std::uint64_t key(int tx, int ty) {
    return (std::uint64_t(std::uint32_t(tx)) << 32) | std::uint32_t(ty);
  }
  std::unordered_map<std::uint64_t, Tile> tiles_;
};

// Combines every marked pixel of `c` with `image` (Format_RGB32) in draw mode `mode`.
void apply_coverage(QImage& image, const Coverage& c, QRgb pen, QRgb fill, int mode);

}  // namespace zorvek
