/*
 * Builds the mirrored results from result 0 and lays results out as tiles in a preview surface.
 * Each mirror is driven by a map from destination to source position, computed once per call and
 * used for all columns or rows. Layouts are plain data: save_layout() and grid_layout() describe
 * the tiles, and compose_preview() sizes the surface and copies them.
 */
#include "effects/reflections.h"

#include <QRectF>
#include <cstring>

#include "platform/blit.h"

namespace zorvek {

namespace {

// Where the strip copies of the mirror (strips 10 wide, destination i - 5 from source
// n - i, for i = 0 .. n, a later strip over an earlier one) leave each of the `area`
// destination positions: its source position, or -1 where nothing is copied.
std::vector<int> mirror_map(int n, int area) {
  std::vector<int> map(std::size_t(std::max(area, 0)), -1);
  for (int d = 0; d < area; ++d) {
    // The last strip to reach d wins: i = d + 5, until i stops at n. With n = 505, d = 0 gives i =
    // 5 and s = 500, d = 500 gives s = 0, and d = 501 keeps i = 505 and gives s = 1.
    const int i = std::min(d + 5, n);
    if (d < i - 5) continue;  // no strip reaches d
    const int s = n + 5 + d - 2 * i;
    if (s >= 0 && s < area) map[std::size_t(d)] = s;
  }
  return map;
}

// The two surfaces must differ: in place, columns already overwritten would be read back as
// source. Columns mapped to -1 keep their old pixels.
void mirror_columns(const Surface& from, Surface& to) {
  const QImage& in = from.image();
  QImage& out = to.image_for_write();
  const int w = std::min(in.width(), out.width());
  const int h = std::min(in.height(), out.height());
  const std::vector<int> map = mirror_map(kResultWidth, w);
  for (int y = 0; y < h; ++y) {
    const auto* src = reinterpret_cast<const QRgb*>(in.constScanLine(y));
    auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < w; ++x)
      if (map[std::size_t(x)] >= 0) dst[x] = src[map[std::size_t(x)]];
  }
}

// Copies whole rows at four bytes a pixel, so both images have to be 32-bit.
void mirror_rows(const Surface& from, Surface& to) {
  const QImage& in = from.image();
  QImage& out = to.image_for_write();
  const int w = std::min(in.width(), out.width());
  const int h = std::min(in.height(), out.height());
  const std::vector<int> map = mirror_map(kResultHeight, h);
  for (int y = 0; y < h; ++y)
    if (map[std::size_t(y)] >= 0)
      std::memcpy(out.scanLine(y), in.constScanLine(map[std::size_t(y)]), std::size_t(w) * 4);
}

}  // namespace

Results make_results() {
  const QSize area(kResultWidth - 2, kResultHeight - 2);
  Results r{Surface(area, BorderKind::flat, kWindowBackground),
            Surface(area, BorderKind::flat, kWindowBackground),
            Surface(area, BorderKind::flat, kWindowBackground),
            Surface(area, BorderKind::flat, kWindowBackground)};
  for (Surface& s : r) {
    s.pen.fore_colour = kWindowText;
    s.cls();
  }
  return r;
}

void build_reflections(Results& r) {
  mirror_columns(r[0], r[1]);
  mirror_rows(r[0], r[2]);
  // Reads result 2, so it must come after the line that builds it.
  mirror_columns(r[2], r[3]);
}

void paint_source(Surface& p1, const QImage& source, const Frame& frame) {
  if (source.isNull()) return;
  p1.paint_picture(source, frame.left, frame.top, frame.width, frame.height, 0, 0,
                   source.width() + 2, source.height() + 2);
}

PreviewLayout save_layout(SaveVariant v) {
  constexpr int W = kResultWidth, H = kResultHeight;
  // These are outer sizes, two more than the drawing area: wide is 1007 outside and 1005 inside.
  const QSize one(W - 3, H - 3), wide(2 * W - 3, H - 3), tall(W - 3, 2 * H - 3);
  const Tile first0{0, 0, 0, W - 2, H - 2};
  switch (v) {
    case SaveVariant::all: return grid_layout({0, 1, 2, 3});
    case SaveVariant::r0: return {one, {first0}};
    case SaveVariant::r1: return {one, {{1, 0, 0, W, H}}};
    case SaveVariant::r2: return {one, {{2, 0, 0, W, H}}};
    case SaveVariant::r3: return {one, {{3, 0, 0, W, H}}};
    // The second tile starts at column 502 and overwrites the last column of the first, so tile
    // order matters. Its width of 505 is clipped to the 503 columns a result has, which ends at
    // 502 + 503 = 1005.
    case SaveVariant::r01: return {wide, {first0, {1, W - 3, 0, W, H}}};
    case SaveVariant::r02: return {tall, {first0, {2, 0, H - 3, W, H}}};
    case SaveVariant::r13: return {tall, {{1, 0, 0, W, H}, {3, 0, H - 3, W, H}}};
    case SaveVariant::r23: return {wide, {{2, 0, 0, W, H}, {3, W - 3, 0, W, H}}};
  }
  return {};
}

PreviewLayout grid_layout(const std::array<int, 4>& s) {
  constexpr int W = kResultWidth, H = kResultHeight;
  return {QSize(2 * W - 3, 2 * H - 3),
          {{s[0], 0, 0, W - 2, H - 2},
           {s[1], W - 3, 0, W, H},
           {s[2], 0, H - 3, W, H},
           {s[3], W - 3, H - 3, W, H}}};
}

bool compose_preview(Surface& preview, const Results& r, const PreviewLayout& layout) {
  if (!preview.set_outer_size(layout.outer)) return false;
  for (const Tile& t : layout.tiles) {
    // A tile with a result number outside 0 to 3 is skipped without making the call fail.
    if (t.result < 0 || t.result >= int(r.size())) continue;
    bit_blt(preview, t.x, t.y, t.w, t.h, r[std::size_t(t.result)], 0, 0);
  }
  return true;
}

}  // namespace zorvek
