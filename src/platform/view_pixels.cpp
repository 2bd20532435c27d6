/*
 * Fills a rectangle of a 32-bit image with scaled canvas pixels and can lay a grid over it. Zooms
 * of 1 and above go to render_nearest, the others to render_box. Both first work out which canvas
 * pixels each view column and row needs, then combine the two tables row by row; the tables are
 * thread_local so their memory serves the next call. Canvas rows are read as QRgb, so the canvas
 * must have 32-bit pixels.
 */
#include "platform/view_pixels.h"

#include <algorithm>
#include <cstring>

namespace zorvek {

namespace {

// The canvas pixels one view pixel covers along an axis, and their weights (in units of
// 1/num canvas pixel, so they are whole and sum to den inside the picture).
struct Span {
  int first = 0;
  int count = 0;
  int weights_at = 0;
};

void box_spans(int v0, int v1, int scroll, int size, ZoomLevel z, std::vector<Span>& spans,
               std::vector<std::uint32_t>& weights) {
  spans.clear();
  weights.clear();
  for (int v = v0; v < v1; ++v) {
    const std::int64_t c = std::int64_t(v) + scroll;
    // At 2/3 view pixel 0 spans 0 to 3 in units of half a canvas pixel: canvas pixels 0 and 1 with
    // weights 2 and 1, which sum to den.
    const std::int64_t lo = c * z.den, hi = lo + z.den;
    const std::int64_t first = std::max<std::int64_t>(0, lo / z.num);
    // hi is past the end, hence hi - 1. Canvas pixels beyond the edge drop out, which leaves the
    // weights there with a smaller sum.
    const std::int64_t last = std::min<std::int64_t>(size - 1, (hi - 1) / z.num);
    Span s{int(first), int(std::max<std::int64_t>(0, last - first + 1)), int(weights.size())};
    for (std::int64_t p = first; p <= last; ++p)
      weights.push_back(std::uint32_t(std::min(hi, (p + 1) * z.num) - std::max(lo, p * z.num)));
    spans.push_back(s);
  }
}

// The canvas pixel each view pixel v0..v1-1 shows, at 1 and above.
void nearest_map(int v0, int v1, int scroll, int size, ZoomLevel z, std::vector<int>& map) {
  map.resize(std::size_t(v1 - v0));
  for (int v = v0; v < v1; ++v) {
    const std::int64_t c = (std::int64_t(v) + scroll) * z.den / z.num;
    // A view pixel past the picture repeats its edge pixel, so the canvas reads stay in bounds.
    map[std::size_t(v - v0)] = int(std::clamp<std::int64_t>(c, 0, size - 1));
  }
}

void render_nearest(const QImage& canvas, const ViewMapping& m, const QRect& view, QImage& out,
                    QPoint at) {
  thread_local std::vector<int> cols, rows;
  const ZoomLevel z = m.zoom();
  nearest_map(view.left(), view.left() + view.width(), m.scroll().x(), canvas.width(), z, cols);
  nearest_map(view.top(), view.top() + view.height(), m.scroll().y(), canvas.height(), z, rows);
  const int w = view.width();
  for (int y = 0; y < view.height(); ++y) {
    QRgb* dst = reinterpret_cast<QRgb*>(out.scanLine(at.y() + y)) + at.x();
    // At 16/1 fifteen of sixteen rows equal the one above, which this call has already written.
    if (y > 0 && rows[std::size_t(y)] == rows[std::size_t(y - 1)]) {
      std::memcpy(dst, reinterpret_cast<const QRgb*>(out.constScanLine(at.y() + y - 1)) + at.x(),
                  std::size_t(w) * sizeof(QRgb));
      continue;
    }
    const QRgb* src = reinterpret_cast<const QRgb*>(canvas.constScanLine(rows[std::size_t(y)]));
    for (int x = 0; x < w; ++x) dst[x] = src[cols[std::size_t(x)]];
  }
}

void render_box(const QImage& canvas, const ViewMapping& m, const QRect& view, QImage& out,
                QPoint at) {
  thread_local std::vector<Span> col_spans, row_spans;
  thread_local std::vector<std::uint32_t> col_weights, row_weights, acc;
  const ZoomLevel z = m.zoom();
  box_spans(view.left(), view.left() + view.width(), m.scroll().x(), canvas.width(), z, col_spans,
            col_weights);
  box_spans(view.top(), view.top() + view.height(), m.scroll().y(), canvas.height(), z, row_spans,
            row_weights);
  const int w = view.width();
  acc.resize(std::size_t(w) * 4);
  for (int y = 0; y < view.height(); ++y) {
    std::fill(acc.begin(), acc.end(), 0u);
    const Span& rs = row_spans[std::size_t(y)];
    for (int j = 0; j < rs.count; ++j) {
      const std::uint32_t wy = row_weights[std::size_t(rs.weights_at + j)];
      const QRgb* src = reinterpret_cast<const QRgb*>(canvas.constScanLine(rs.first + j));
      std::uint32_t* a = acc.data();
      for (int x = 0; x < w; ++x, a += 4) {
        const Span& cs = col_spans[std::size_t(x)];
        const std::uint32_t* wx = col_weights.data() + cs.weights_at;
        const QRgb* p = src + cs.first;
        std::uint32_t r = 0, g = 0, b = 0, t = 0;
        for (int i = 0; i < cs.count; ++i) {
          const std::uint32_t wi = wx[i];
          r += wi * qRed(p[i]);
          g += wi * qGreen(p[i]);
          b += wi * qBlue(p[i]);
          t += wi;
        }
        a[0] += wy * r;
        a[1] += wy * g;
        a[2] += wy * b;
        // The weight is summed along with the colours, so that a view pixel at the picture's edge
        // is divided by its own smaller total.
        a[3] += wy * t;
      }
    }
    QRgb* dst = reinterpret_cast<QRgb*>(out.scanLine(at.y() + y)) + at.x();
    const std::uint32_t* a = acc.data();
    for (int x = 0; x < w; ++x, a += 4) {
      // Half the total is added to round to nearest; the 1 avoids dividing by zero where nothing
      // was covered, which comes out black. At 1/16 the total is 256 and a colour sum at most
      // 65280, well within 32 bits.
      const std::uint32_t t = std::max(1u, a[3]), h = t / 2;
      dst[x] = qRgb(int((a[0] + h) / t), int((a[1] + h) / t), int((a[2] + h) / t));
    }
  }
}

}  // namespace

void render_view_pixels(const QImage& canvas, const ViewMapping& m, const QRect& view,
                        QImage& out, QPoint at) {
  if (view.isEmpty() || canvas.isNull()) return;
  if (m.zoom().num >= m.zoom().den)
    render_nearest(canvas, m, view, out, at);
  else
    render_box(canvas, m, view, out, at);
}

void draw_pixel_grid(const ViewMapping& m, const QRect& view, QImage& out, QPoint at) {
  if (view.isEmpty()) return;
  // A view pixel starts a canvas pixel when the pixel before it shows another one.
  auto starts = [&](int v, bool horizontal) {
    const QPoint a = horizontal ? QPoint(v, 0) : QPoint(0, v);
    const QPoint b = horizontal ? QPoint(v - 1, 0) : QPoint(0, v - 1);
    // to_canvas rounds down, so at scroll 0 view pixel -1 maps to -1 and the picture's first
    // column counts as a start.
    const QPoint ca = m.to_canvas(a), cb = m.to_canvas(b);
    return horizontal ? ca.x() != cb.x() : ca.y() != cb.y();
  };
  std::vector<char> col(std::size_t(view.width()));
  for (int x = 0; x < view.width(); ++x) col[std::size_t(x)] = starts(view.left() + x, true);
  // Each channel c becomes c / 2 + 64: 255 gives 191 and 0 gives 64, so the lines show on white
  // and on black. The mask drops the bit shifted in from the next channel.
  auto darken = [](QRgb& p) { p = 0xFF000000u | (((p >> 1) & 0x7F7F7Fu) + 0x404040u); };
  for (int y = 0; y < view.height(); ++y) {
    QRgb* dst = reinterpret_cast<QRgb*>(out.scanLine(at.y() + y)) + at.x();
    if (starts(view.top() + y, false)) {
      // The whole row is darkened once; adding the columns here would change the crossings twice.
      for (int x = 0; x < view.width(); ++x) darken(dst[x]);
    } else {
      for (int x = 0; x < view.width(); ++x)
        if (col[std::size_t(x)]) darken(dst[x]);
    }
  }
}

}  // namespace zorvek
