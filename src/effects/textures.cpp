#include "effects/textures.h"

#include <cmath>
#include <limits>
#include <vector>

#include "platform/numbers.h"

namespace zorvek {

namespace {

// Runs below this count loop plainly: building the pass map costs about one pass and
// each squaring about as much again.
constexpr std::int64_t kPlainPasses = 8;
constexpr std::uint32_t kIndexMask = 0x00FFFFFFu;

using IndexMap = std::vector<std::uint32_t>;

std::size_t result_pixels(const Results& r) {
  std::size_t n = 0;
  for (const Surface& s : r) n += std::size_t(s.image().width()) * std::size_t(s.image().height());
  return n;
}

// Every pixel of the four results names its own place: result by result, row by row.
void write_indices(Results& r) {
  std::uint32_t i = 0;
  for (Surface& s : r) {
    QImage& img = s.image_for_write();
    for (int y = 0; y < img.height(); ++y) {
      auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
      for (int x = 0; x < img.width(); ++x) row[x] = 0xFF000000u | i++;
    }
  }
}

// The pass map: after one pass, pixel i of the results is pixel map[i] from before.
// Empty when a pass would take a pixel from anywhere but the results (then it is no pure
// index map over them and the passes run one by one).
IndexMap pass_map(const Results& r, const Frame& frame, TextureKind k) {
  const std::size_t n = result_pixels(r);
  if (n == 0 || n > kIndexMask) return {};
  Results probe = r;
  write_indices(probe);
  QImage source;
  Surface preview(QSize(), BorderKind::flat, kWindowBackground);
  texture_pass(probe, source, preview, frame, k);
  IndexMap map;
  map.reserve(n);
  for (const Surface& s : probe) {
    const QImage& img = s.image();
    for (int y = 0; y < img.height(); ++y) {
      const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
      for (int x = 0; x < img.width(); ++x) {
        const std::uint32_t v = row[x] & kIndexMask;
        if (v >= n) return {};
        map.push_back(v);
      }
    }
  }
  return map;
}

// (a after b)[i] = b[a[i]]: first b's passes, then a's.
IndexMap then(const IndexMap& b, const IndexMap& a) {
  IndexMap out(a.size());
  for (std::size_t i = 0; i < a.size(); ++i) out[i] = b[a[i]];
  return out;
}

void apply_map(Results& r, const IndexMap& map) {
  std::vector<QRgb> before;
  before.reserve(map.size());
  for (const Surface& s : r) {
    const QImage& img = s.image();
    for (int y = 0; y < img.height(); ++y) {
      const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
      before.insert(before.end(), row, row + img.width());
    }
  }
  std::size_t i = 0;
  for (Surface& s : r) {
    QImage& img = s.image_for_write();
    for (int y = 0; y < img.height(); ++y) {
      auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
      for (int x = 0; x < img.width(); ++x) row[x] = before[map[i++]];
    }
  }
}

int bit_length(std::uint64_t v) {
  int n = 0;
  while (v) {
    ++n;
    v >>= 1;
  }
  return n;
}

}  // namespace

TextureGrids texture_grids(TextureKind k) {
  switch (k) {
    case TextureKind::all: return {{0, 1, 2, 3}, {0, 1, 2, 3}};
    case TextureKind::r0: return {{0, 0, 0, 0}, {0, 0, 0, 0}};
    case TextureKind::r1: return {{1, 1, 1, 1}, {0, 0, 0, 0}};
    case TextureKind::r2: return {{2, 2, 2, 2}, {0, 0, 0, 0}};
    case TextureKind::r3: return {{3, 3, 3, 3}, {0, 0, 0, 0}};
  }
  return {};
}

std::int64_t texture_pass_count(const QString& text) {
  const double v = std::floor(leading_number(text));
  if (!(v >= 1)) return 0;
  // 2^63 and beyond (infinity included) do not fit.
  if (v >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
  return std::int64_t(v);
}

void texture_pass(Results& r, QImage& source, Surface& preview, const Frame& frame,
                  TextureKind k) {
  const TextureGrids g = texture_grids(k);
  compose_preview(preview, r, grid_layout(g.first));
  // What the scratch transfer hands back: the preview's image as it is.
  source = preview.image().copy();
  paint_source(r[0], source, frame);
  build_reflections(r);
  compose_preview(preview, r, grid_layout(g.second));
}

bool run_texture_passes(Results& r, QImage& source, Surface& preview, const Frame& frame,
                        TextureKind k, std::int64_t count, const TextureProgress& progress) {
  if (count <= 0) return true;
  if (count <= kPlainPasses) {
    Results work = r;
    QImage src = source;
    Surface prev = preview;
    for (std::int64_t i = 0; i < count; ++i) {
      if (progress && !progress(int(i), int(count))) return false;
      texture_pass(work, src, prev, frame, k);
    }
    r = std::move(work);
    source = std::move(src);
    preview = std::move(prev);
    return true;
  }
  const IndexMap step = pass_map(r, frame, k);
  if (step.empty()) {
    // Not a pure move of result pixels: one by one, as far as the user lets it run.
    Results work = r;
    QImage src = source;
    Surface prev = preview;
    const int total = int(std::min<std::int64_t>(count, std::numeric_limits<int>::max()));
    for (std::int64_t i = 0; i < count; ++i) {
      if (progress && !progress(int(std::min<std::int64_t>(i, total)), total)) return false;
      texture_pass(work, src, prev, frame, k);
    }
    r = std::move(work);
    source = std::move(src);
    preview = std::move(prev);
    return true;
  }
  // count - 1 passes through the map, the last one plainly, so that the source and the
  // preview come out of it as well.
  const std::uint64_t e = std::uint64_t(count - 1);
  const int bits = bit_length(e);
  IndexMap power = step;  // step^(2^b)
  IndexMap acc;           // empty: identity
  for (int b = 0; b < bits; ++b) {
    if (progress && !progress(b, bits)) return false;
    if ((e >> b) & 1u) acc = acc.empty() ? power : then(acc, power);
    if (b + 1 < bits) power = then(power, power);
  }
  Results work = r;
  if (!acc.empty()) apply_map(work, acc);
  texture_pass(work, source, preview, frame, k);
  r = std::move(work);
  return true;
}

}  // namespace zorvek
