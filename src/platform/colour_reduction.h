#pragma once
// A picture in at most 256 colours, for files that hold a palette. A picture that has no
// more colours keeps them exactly. Otherwise the palette is chosen for the picture by
// median cut over its colours (each box split where the two halves' squared error is
// least, the box with the most error first), refined by a few rounds of k-means; an entry
// most of whose pixels have one colour takes that colour exactly, so that flat areas stay
// clean. The pixels take the nearest palette colour with Floyd-Steinberg error diffusion,
// so that smooth gradients do not fall into bands.
#include <QImage>
#include <QRgb>
#include <cstdint>
#include <vector>

namespace zorvek {

class ColourReduction {
 public:
  static constexpr int kMaxColours = 256;

  // `picture` is read, not copied, while rows are mapped: it must outlive this and stay
  // unchanged. In a picture with alpha a pixel under half opacity becomes transparent and
  // takes a palette entry of its own; the others count as opaque.
  explicit ColourReduction(const QImage& picture, bool dither = true);

  // The palette: opaque colours, then the transparent entry when there is one; 1 to 256
  // entries.
  const std::vector<QRgb>& palette() const { return palette_; }
  // The index of the transparent entry, -1 when no pixel is transparent.
  int transparent_index() const { return transparent_; }
  // Whether the palette holds every colour of the picture, so that the mapped rows give
  // the picture back exactly.
  bool exact() const { return exact_; }

  // The palette indices of the next row (from the top, one row per call), into `out`
  // (the picture's width).
  void map_next_row(std::uint8_t* out);

 private:
  bool find_exact_palette();
  void build_palette();
  int nearest(int r, int g, int b);

  QImage picture_;
  bool dither_ = true;
  bool alpha_ = false;
  bool exact_ = false;
  int transparent_ = -1;
  int row_ = 0;
  std::vector<QRgb> palette_;
  // Exact palette: colour (24 bits) to index, open addressing.
  std::vector<std::uint32_t> exact_keys_;
  std::vector<std::int16_t> exact_index_;
  // Nearest palette entry for each cell of 64 levels a channel, -1 until asked.
  std::vector<std::int16_t> nearest_;
  // Floyd-Steinberg: error carried into this row and the next, in 1/16 steps, 3 channels
  // a pixel, one pixel of margin at each end.
  std::vector<int> error_this_, error_next_;
};

}  // namespace zorvek
