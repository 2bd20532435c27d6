/*
 * Reduces a picture to a small palette and hands back its pixels as palette indices, one row at a
 * time. Construction does all the palette work: it first collects the picture's distinct colours,
 * and only when these exceed kMaxColours builds a palette by histogram, median cut and k-means.
 * Pixels with alpha below 128 share one extra entry kept at the end of the palette. The rows are
 * then mapped top to bottom, through the exact colour table, a lazily filled nearest-colour table,
 * or that table with error diffusion, which carries state from row to row.
 */
#include "platform/colour_reduction.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace zorvek {

namespace {

// The colour cells of the histogram and of the nearest-colour table: 64 levels a channel.
constexpr int kLevelBits = 6;
constexpr int kLevels = 1 << kLevelBits;
constexpr int kCells = 1 << (3 * kLevelBits);
constexpr int kKMeansRounds = 3;
// Room for 257 colours in the exact palette's table, at most half full.
constexpr int kExactTableBits = 10;

// Packs the top six bits of each channel into one index, red highest: (255, 0, 4) gives levels 63,
// 0 and 1, so 63 * 4096 + 1 = 258049. Channels must lie in 0..255, or the index leaves the tables
// of kCells entries.
int cell_of(int r, int g, int b) {
  constexpr int shift = 8 - kLevelBits;
  return ((r >> shift) << (2 * kLevelBits)) | ((g >> shift) << kLevelBits) | (b >> shift);
}

bool transparent_pixel(QRgb p) { return qAlpha(p) < 128; }

// Multiplicative hash: the top kExactTableBits bits of the 32-bit product choose the slot, so the
// result is always a valid index. Collisions are left to the callers, which probe linearly and
// must wrap the same way.
std::uint32_t exact_slot(std::uint32_t colour) {
  return (colour * 0x9E3779B1u) >> (32 - kExactTableBits);
}

// The colours of one histogram cell: their mean, how many pixels have them, and the
// colour that most of them have if one does (`common`, on `common_count` pixels).
struct Bin {
  // The cell's 6-bit coordinates; splits compare these, while errors and palette colours use the
  // finer `mean`.
  std::array<std::uint8_t, 3> level;
  std::array<float, 3> mean;
  double weight;
  QRgb common;
  // An exact count, also when no colour has a majority; `common` is then just some colour met in
  // the cell, so compare this with the weight before relying on it.
  double common_count;
};

// A box of the median cut: bins [begin, end) and their moments.
struct Box {
  int begin = 0, end = 0;
  double weight = 0;
  std::array<double, 3> sum{};
  double squares = 0;  // the weighted sum of the squared means
  // Squared distance of the bins from the box's mean, without visiting them again. In one channel,
  // weights 1 and 3 at means 0 and 4 give squares 48 and sum 12, so 48 - 144 / 4 = 12. The weight
  // must not be zero, so a box needs at least one bin.
  double error() const {
    return squares - (sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]) / weight;
  }
};

Box box_over(const std::vector<Bin>& bins, int begin, int end) {
  Box box;
  box.begin = begin;
  box.end = end;
  for (int i = begin; i < end; ++i) {
    const Bin& b = bins[std::size_t(i)];
    box.weight += b.weight;
    for (int c = 0; c < 3; ++c) {
      box.sum[std::size_t(c)] += b.weight * b.mean[std::size_t(c)];
      box.squares += b.weight * b.mean[std::size_t(c)] * b.mean[std::size_t(c)];
    }
  }
  return box;
}

// Splits `box` in two where the halves' squared error is least, over the three channels;
// false when it holds one bin.
bool split_box(std::vector<Bin>& bins, const Box& box, Box& left, Box& right) {
  if (box.end - box.begin < 2) return false;
  struct Level {
    double weight = 0;
    std::array<double, 3> sum{};
    double squares = 0;
  };
  double best = std::numeric_limits<double>::infinity();
  int best_channel = -1, best_level = 0;
  for (int c = 0; c < 3; ++c) {
    std::array<Level, kLevels> levels{};
    for (int i = box.begin; i < box.end; ++i) {
      const Bin& b = bins[std::size_t(i)];
      Level& l = levels[b.level[std::size_t(c)]];
      l.weight += b.weight;
      for (std::size_t k = 0; k < 3; ++k) {
        l.sum[k] += b.weight * b.mean[k];
        l.squares += b.weight * b.mean[k] * b.mean[k];
      }
    }
    Level below;
    // Threshold t puts levels 0 to t - 1 below and the rest above; what lies above is the box's
    // total minus the running sum.
    for (int t = 1; t < kLevels; ++t) {
      const Level& l = levels[std::size_t(t - 1)];
      below.weight += l.weight;
      for (std::size_t k = 0; k < 3; ++k) below.sum[k] += l.sum[k];
      below.squares += l.squares;
      const double above_weight = box.weight - below.weight;
      // A threshold with nothing on one side is no split, and would divide by zero below.
      if (below.weight <= 0 || above_weight <= 0) continue;
      double below_sq = 0, above_sq = 0;
      for (std::size_t k = 0; k < 3; ++k) {
        below_sq += below.sum[k] * below.sum[k];
        const double a = box.sum[k] - below.sum[k];
        above_sq += a * a;
      }
      // The squares cancel out of the comparison: less error is more of these.
      const double error = -(below_sq / below.weight + above_sq / above_weight);
      if (error < best) {
        best = error;
        best_channel = c;
        best_level = t;
      }
    }
  }
  if (best_channel < 0) return false;
  // The same test as the threshold search, so both halves hold the bins that were weighed there
  // and neither is empty.
  const auto middle =
      std::partition(bins.begin() + box.begin, bins.begin() + box.end, [&](const Bin& b) {
        return b.level[std::size_t(best_channel)] < best_level;
      });
  const int split = int(middle - bins.begin());
  left = box_over(bins, box.begin, split);
  right = box_over(bins, split, box.end);
  return true;
}

// Linear search by squared distance; on a tie the lowest index wins.
int nearest_entry(const std::vector<std::array<float, 3>>& palette, float r, float g, float b) {
  int best = 0;
  float best_distance = std::numeric_limits<float>::infinity();
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const float dr = palette[i][0] - r, dg = palette[i][1] - g, db = palette[i][2] - b;
    const float d = dr * dr + dg * dg + db * db;
    if (d < best_distance) {
      best_distance = d;
      best = int(i);
    }
  }
  return best;
}

int channel(float v) { return std::clamp(int(std::lround(v)), 0, 255); }

// Rounds an error carried in 1/16 steps to whole levels, halves away from zero.
int carried(int sixteenths) {
  // Negative values are negated before the shift so that both signs round alike: 24 gives 32 >> 4
  // = 2 and -24 gives -2, while 7 gives 0.
  return sixteenths >= 0 ? (sixteenths + 8) >> 4 : -((-sixteenths + 8) >> 4);
}

}  // namespace

ColourReduction::ColourReduction(const QImage& picture, bool dither) : dither_(dither) {
  alpha_ = picture.hasAlphaChannel();
  const QImage::Format format = alpha_ ? QImage::Format_ARGB32 : QImage::Format_RGB32;
  // Both formats store a pixel as one 32-bit QRgb with straight alpha, which the scan line casts
  // below depend on.
  picture_ = picture.format() == format ? picture : picture.convertToFormat(format);
  // Also reached when the conversion fails. The palette still gets one entry, and map_next_row
  // writes nothing.
  if (picture_.isNull()) {
    palette_.push_back(qRgb(0, 0, 0));
    return;
  }
  if (!find_exact_palette()) build_palette();
  // Appended last because transparent_ was set to the palette's size before this push; any entry
  // added in between would make that index wrong.
  if (transparent_ >= 0) palette_.push_back(0);
}

// Gathers distinct opaque colours in an open-addressing table, numbered in order of first
// appearance. On false, palette_ and transparent_ are untouched and build_palette starts afresh.
bool ColourReduction::find_exact_palette() {
  exact_keys_.assign(std::size_t(1) << kExactTableBits, 0);
  exact_index_.assign(exact_keys_.size(), -1);
  bool any_transparent = false;
  std::vector<QRgb> colours;
  for (int y = 0; y < picture_.height(); ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(picture_.constScanLine(y));
    std::uint32_t last = 0;  // the key of the last colour met: runs are common
    for (int x = 0; x < picture_.width(); ++x) {
      if (alpha_ && transparent_pixel(line[x])) {
        any_transparent = true;
        continue;
      }
      const std::uint32_t key = (line[x] & 0xFFFFFFu) + 1;  // 0 marks an empty slot
      if (key == last) continue;
      last = key;
      std::uint32_t slot = exact_slot(key);
      while (exact_keys_[slot] != 0 && exact_keys_[slot] != key)
        slot = (slot + 1) & ((1u << kExactTableBits) - 1);
      if (exact_keys_[slot] != 0) continue;
      // Stopping here also bounds the table's load, so a probe always meets an empty slot and
      // ends.
      if (colours.size() == kMaxColours) return false;
      exact_keys_[slot] = key;
      exact_index_[slot] = std::int16_t(colours.size());
      colours.push_back(0xFF000000u | (key - 1));
    }
  }
  // The transparent entry takes a place too: exactly kMaxColours opaque colours fit only if no
  // pixel is transparent.
  if (colours.size() + (any_transparent ? 1 : 0) > kMaxColours) return false;
  if (colours.empty()) colours.push_back(qRgb(0, 0, 0));  // a wholly transparent picture
  palette_ = std::move(colours);
  exact_ = true;
  if (any_transparent) transparent_ = int(palette_.size());
  return true;
}

// Runs only after find_exact_palette has failed, so there is at least one opaque pixel and hence
// one bin.
void ColourReduction::build_palette() {
  exact_keys_.clear();
  exact_index_.clear();
  std::vector<std::uint32_t> count(kCells, 0);
  // 64-bit, since 255 times the pixel count passes 32 bits at about 16.8 million pixels in one
  // cell.
  std::vector<std::array<std::uint64_t, 3>> sums(kCells, {0, 0, 0});
  // Each cell's most common colour, when one colour has most of its pixels: found by a
  // majority vote, then counted.
  std::vector<QRgb> candidate(kCells, 0);
  std::vector<std::uint32_t> votes(kCells, 0);
  bool any_transparent = false;
  for (int y = 0; y < picture_.height(); ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(picture_.constScanLine(y));
    for (int x = 0; x < picture_.width(); ++x) {
      const QRgb p = line[x];
      if (alpha_ && transparent_pixel(p)) {
        any_transparent = true;
        continue;
      }
      const std::size_t cell = std::size_t(cell_of(qRed(p), qGreen(p), qBlue(p)));
      ++count[cell];
      // The top byte is forced so that pixels differing only in alpha count as one colour.
      const QRgb colour = p | 0xFF000000u;
      if (votes[cell] == 0) {
        candidate[cell] = colour;
        votes[cell] = 1;
      } else {
        // Adding uint32_t(-1) wraps round to subtract one; votes are not zero here, so the count
        // never goes below zero.
        votes[cell] += candidate[cell] == colour ? 1 : std::uint32_t(-1);
      }
      auto& s = sums[cell];
      s[0] += std::uint64_t(qRed(p));
      s[1] += std::uint64_t(qGreen(p));
      s[2] += std::uint64_t(qBlue(p));
    }
  }
  // The vote only nominates: colours A, B, C in turn leave C with one vote though it has no
  // majority. The second pass therefore counts each candidate's real pixels.
  std::fill(votes.begin(), votes.end(), 0);
  for (int y = 0; y < picture_.height(); ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(picture_.constScanLine(y));
    for (int x = 0; x < picture_.width(); ++x) {
      const QRgb p = line[x];
      if (alpha_ && transparent_pixel(p)) continue;
      const std::size_t cell = std::size_t(cell_of(qRed(p), qGreen(p), qBlue(p)));
      if (candidate[cell] == (p | 0xFF000000u)) ++votes[cell];
    }
  }
  std::vector<Bin> bins;
  for (int cell = 0; cell < kCells; ++cell) {
    const std::uint32_t n = count[std::size_t(cell)];
    if (n == 0) continue;
    const auto& s = sums[std::size_t(cell)];
    bins.push_back(Bin{{std::uint8_t(cell >> (2 * kLevelBits)),
                        std::uint8_t((cell >> kLevelBits) & (kLevels - 1)),
                        std::uint8_t(cell & (kLevels - 1))},
                       {float(double(s[0]) / n), float(double(s[1]) / n), float(double(s[2]) / n)},
                       double(n), candidate[std::size_t(cell)], double(votes[std::size_t(cell)])});
  }
  // Swapping with an empty vector releases the memory, about 9 MiB over the four tables, which
  // clear() would keep.
  std::vector<std::uint32_t>().swap(count);
  std::vector<std::array<std::uint64_t, 3>>().swap(sums);
  std::vector<QRgb>().swap(candidate);
  std::vector<std::uint32_t>().swap(votes);
  const int wanted = kMaxColours - (any_transparent ? 1 : 0);

  // Median cut: the box with the most squared error is split next.
  std::vector<Box> boxes{box_over(bins, 0, int(bins.size()))};
  std::vector<bool> whole(1, false);  // boxes that cannot be split
  // May end with fewer boxes than wanted: a cell spans 4 * 4 * 4 = 64 colours, so 300 colours can
  // lie in as few as five cells, and a single bin is not split.
  while (int(boxes.size()) < wanted) {
    int worst = -1;
    double worst_error = -1;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      if (whole[i]) continue;
      const double e = boxes[i].error();
      if (e > worst_error) {
        worst_error = e;
        worst = int(i);
      }
    }
    if (worst < 0) break;
    Box left, right;
    if (!split_box(bins, boxes[std::size_t(worst)], left, right)) {
      // Without this mark the same box could be picked again and the loop would not end.
      whole[std::size_t(worst)] = true;
      continue;
    }
    // The left half takes the old place and the right goes to the end, with `whole` growing in
    // step so that both vectors share indices.
    boxes[std::size_t(worst)] = left;
    boxes.push_back(right);
    whole.push_back(false);
  }
  std::vector<std::array<float, 3>> palette;
  for (const Box& b : boxes)
    palette.push_back({float(b.sum[0] / b.weight), float(b.sum[1] / b.weight),
                       float(b.sum[2] / b.weight)});

  // k-means over the bins: each palette colour moves to the mean of the colours nearest it.
  for (int round = 0; round < kKMeansRounds; ++round) {
    // Three weighted channel sums and the total weight. An entry that attracts no bin has weight 0
    // and keeps its colour.
    std::vector<std::array<double, 4>> moved(palette.size(), {0, 0, 0, 0});
    for (const Bin& b : bins) {
      auto& m = moved[std::size_t(nearest_entry(palette, b.mean[0], b.mean[1], b.mean[2]))];
      for (std::size_t c = 0; c < 3; ++c) m[c] += b.weight * b.mean[c];
      m[3] += b.weight;
    }
    for (std::size_t i = 0; i < palette.size(); ++i)
      if (moved[i][3] > 0)
        for (std::size_t c = 0; c < 3; ++c) palette[i][c] = float(moved[i][c] / moved[i][3]);
  }
  for (const auto& p : palette) palette_.push_back(qRgb(channel(p[0]), channel(p[1]), channel(p[2])));
  // A colour that holds most of an entry's pixels (a flat background, a filled shape)
  // becomes that entry exactly: its area then stays one clean colour, not a mix of
  // neighbours dithered together.
  std::vector<double> entry_weight(palette.size(), 0);
  // Points into `bins`, which must not be reordered or resized from here on.
  std::vector<const Bin*> strongest(palette.size(), nullptr);
  for (const Bin& b : bins) {
    const std::size_t i = std::size_t(nearest_entry(palette, b.mean[0], b.mean[1], b.mean[2]));
    entry_weight[i] += b.weight;
    if (!strongest[i] || b.common_count > strongest[i]->common_count) strongest[i] = &b;
  }
  // With 100 pixels on an entry, a colour on 60 of them replaces the mean (120 >= 100), but one on
  // 40 does not.
  for (std::size_t i = 0; i < palette.size(); ++i)
    if (strongest[i] && strongest[i]->common_count * 2 >= entry_weight[i])
      palette_[i] = strongest[i]->common;
  if (any_transparent) transparent_ = int(palette_.size());

  // -1 marks a cell not looked up yet. Cached answers are not refreshed, so the opaque entries
  // must be final before nearest() is first called.
  nearest_.assign(kCells, -1);
  // One spare pixel at each end: pixel x lives at (x + 1) * 3, so its neighbours x - 1 and x + 1
  // exist even at the edges.
  const std::size_t margin = std::size_t(picture_.width() + 2) * 3;
  error_this_.assign(margin, 0);
  error_next_.assign(margin, 0);
}

// Fills the table on demand, so a cell costs one palette search however many pixels fall in it.
// Every colour of a cell gets the same entry. Only for built palettes, as the exact path leaves
// nearest_ unfilled.
int ColourReduction::nearest(int r, int g, int b) {
  std::int16_t& known = nearest_[std::size_t(cell_of(r, g, b))];
  if (known < 0) {
    // For the middle of the cell.
    constexpr int shift = 8 - kLevelBits;
    // Half the span of a cell's values: 4 / 2 - 0.5 = 1.5, so the cell of 4..7 is judged at 5.5.
    constexpr float half = float(1 << shift) / 2 - 0.5f;
    const float cr = float((r >> shift) << shift) + half;
    const float cg = float((g >> shift) << shift) + half;
    const float cb = float((b >> shift) << shift) + half;
    // Leaves out the transparent entry at the end, whose stored colour is black and would
    // otherwise attract dark pixels.
    const int opaque = int(palette_.size()) - (transparent_ >= 0 ? 1 : 0);
    float best_distance = std::numeric_limits<float>::infinity();
    for (int i = 0; i < opaque; ++i) {
      const QRgb p = palette_[std::size_t(i)];
      const float dr = float(qRed(p)) - cr, dg = float(qGreen(p)) - cg, db = float(qBlue(p)) - cb;
      const float d = dr * dr + dg * dg + db * db;
      if (d < best_distance) {
        best_distance = d;
        known = std::int16_t(i);
      }
    }
  }
  return known;
}

// Writes one index per pixel, so `out` needs room for the picture's width. Each call moves on one
// row; after the last row, `out` is left as it was.
void ColourReduction::map_next_row(std::uint8_t* out) {
  if (picture_.isNull() || row_ >= picture_.height()) return;
  const QRgb* line = reinterpret_cast<const QRgb*>(picture_.constScanLine(row_));
  const int width = picture_.width();
  const int row = row_++;
  if (exact_) {
    // No real key is 0, so the first opaque pixel always does a lookup.
    std::uint32_t last_key = 0;
    std::uint8_t last_index = 0;
    for (int x = 0; x < width; ++x) {
      if (alpha_ && transparent_pixel(line[x])) {
        out[x] = std::uint8_t(transparent_);
        continue;
      }
      const std::uint32_t key = (line[x] & 0xFFFFFFu) + 1;
      if (key != last_key) {
        // The probe needs no test for an empty slot, because every opaque colour of the picture
        // was entered by find_exact_palette.
        std::uint32_t slot = exact_slot(key);
        while (exact_keys_[slot] != key) slot = (slot + 1) & ((1u << kExactTableBits) - 1);
        last_key = key;
        last_index = std::uint8_t(exact_index_[slot]);
      }
      out[x] = last_index;
    }
    return;
  }
  if (!dither_) {
    for (int x = 0; x < width; ++x) {
      const QRgb p = line[x];
      out[x] = alpha_ && transparent_pixel(p) ? std::uint8_t(transparent_)
                                              : std::uint8_t(nearest(qRed(p), qGreen(p), qBlue(p)));
    }
    return;
  }
  // Floyd-Steinberg, each row the other way round.
  std::swap(error_this_, error_next_);
  // After the swap this buffer holds the errors already used; the additions below need it to start
  // from zero.
  std::fill(error_next_.begin(), error_next_.end(), 0);
  const bool forward = row % 2 == 0;
  const int step = forward ? 1 : -1;
  for (int i = 0; i < width; ++i) {
    const int x = forward ? i : width - 1 - i;
    const QRgb p = line[x];
    if (alpha_ && transparent_pixel(p)) {
      out[x] = std::uint8_t(transparent_);
      continue;  // what a transparent pixel would carry is dropped
    }
    const std::size_t at = std::size_t(x + 1) * 3;
    const int v[3] = {std::clamp(qRed(p) + carried(error_this_[at]), 0, 255),
                      std::clamp(qGreen(p) + carried(error_this_[at + 1]), 0, 255),
                      std::clamp(qBlue(p) + carried(error_this_[at + 2]), 0, 255)};
    // The clamping above keeps the values inside the nearest-colour table.
    const int index = nearest(v[0], v[1], v[2]);
    out[x] = std::uint8_t(index);
    const QRgb chosen = palette_[std::size_t(index)];
    const int got[3] = {qRed(chosen), qGreen(chosen), qBlue(chosen)};
    // Ahead and behind follow the direction of travel, so the largest share goes to the pixel
    // visited next in either direction.
    const std::size_t ahead = std::size_t(x + 1 + step) * 3;
    const std::size_t behind = std::size_t(x + 1 - step) * 3;
    for (std::size_t c = 0; c < 3; ++c) {
      // The weights 7, 3, 5 and 1 add up to 16, so the sixteenths pass on the whole error. For v =
      // 100 and an entry of 90, e is 10 and the next pixel receives 70, which carried() turns into
      // 4 levels if nothing else was added. Taking e from the clamped value keeps it within 255
      // either way.
      const int e = v[c] - got[c];
      error_this_[ahead + c] += 7 * e;
      error_next_[behind + c] += 3 * e;
      error_next_[at + c] += 5 * e;
      error_next_[ahead + c] += e;
    }
  }
}

}  // namespace zorvek
