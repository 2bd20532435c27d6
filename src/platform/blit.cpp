#include "platform/blit.h"

#include <QImage>
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/blit_kernels.h"

namespace zorvek {
namespace {

bool is_rgb32_like(const QImage& image) {
  switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
      return true;
    default:
      return false;
  }
}

// The source's pixels as 32-bit words. A surface blitting onto itself reads from a held
// copy of its image as it was before the blit (the write then detaches the destination).
const QImage& source_image(const Surface& dst, const Surface& src, QImage& held) {
  if (src.plain()) {
    held = src.pixels();
    return held;
  }
  if (&dst == &src || !is_rgb32_like(src.image())) {
    held = is_rgb32_like(src.image()) ? src.image()
                                      : src.image().convertToFormat(QImage::Format_RGB32);
    return held;
  }
  return src.image();
}

// A rectangle's left and width (or top and height) in 64 bits: the far edge of a QRect
// built from large int values need not fit in int.
struct Span {
  std::int64_t at = 0, length = 0;
};
Span columns_of(const QRect& r) { return {r.left(), std::int64_t(r.right()) - r.left() + 1}; }
Span rows_of(const QRect& r) { return {r.top(), std::int64_t(r.bottom()) - r.top() + 1}; }
Span columns_of(const WideRect& r) { return {r.left, r.width}; }
Span rows_of(const WideRect& r) { return {r.top, r.height}; }

WideRect wide(const QRect& r) {
  const Span c = columns_of(r), w = rows_of(r);
  return {c.at, w.at, c.length, w.length};
}

template <typename Rect>
bool has_area(const Rect& r) {
  return columns_of(r).length > 0 && rows_of(r).length > 0;
}

bool inside(const Span& s, int size) { return s.at >= 0 && s.at + s.length <= size; }

blit::Stretch make_stretch(const QImage& src, const WideRect& d, const QRect& s) {
  blit::Stretch st;
  st.src = reinterpret_cast<const std::uint32_t*>(src.constBits());
  st.src_stride = src.bytesPerLine() / 4;
  st.src_width = src.width();
  st.src_height = src.height();
  const Span dc = columns_of(d), dr = rows_of(d), sc = columns_of(s), sr = rows_of(s);
  st.dx = dc.at;
  st.dy = dr.at;
  st.dw = dc.length;
  st.dh = dr.length;
  st.sx = sc.at;
  st.sy = sr.at;
  st.sw = sc.length;
  st.sh = sr.length;
  return st;
}

blit::Stretch keyed_stretch(const QImage& src, const WideRect& d, const QRect& s, Colour key) {
  blit::Stretch st = make_stretch(src, d, s);
  st.keyed = true;
  st.key = resolve(key) & 0x00FFFFFFu;
  return st;
}

// Whether a stretch into `d` touches any writable pixel of `dst`.
bool reaches(const Surface& dst, const WideRect& d) {
  const QRect clip = dst.clip_rect();
  const Span dc = columns_of(d), dr = rows_of(d);
  return !clip.isEmpty() && dc.at < std::int64_t(clip.left()) + clip.width() &&
         dc.at + dc.length > clip.left() && dr.at < std::int64_t(clip.top()) + clip.height() &&
         dr.at + dr.length > clip.top();
}

// The pixels a stretch may write: its destination rectangle within the clip.
QRect written_rect(const blit::Stretch& st, const QRect& clip) {
  const std::int64_t l = std::max<std::int64_t>(st.dx, clip.left());
  const std::int64_t t = std::max<std::int64_t>(st.dy, clip.top());
  const std::int64_t r = std::min(st.dx + st.dw, std::int64_t(clip.left()) + clip.width());
  const std::int64_t b = std::min(st.dy + st.dh, std::int64_t(clip.top()) + clip.height());
  return l < r && t < b ? QRect(int(l), int(t), int(r - l), int(b - t)) : QRect();
}

void run_one(Surface& dst, const blit::Stretch& stretch) {
  const QRect clip = dst.clip_rect();
  blit::Job job = blit::job_for(dst.image_for_write(written_rect(stretch, clip)), clip);
  job.stretches = &stretch;
  job.stretch_count = 1;
  blit::run(job);
}

}  // namespace

namespace blit {

bool alpha_stretch(const QImage& src, const QRect& d, const QRect& s, int alpha,
                   Stretch& out) {
  if (!has_area(d) || !has_area(s) || !inside(columns_of(s), src.width()) ||
      !inside(rows_of(s), src.height()))
    return false;
  out = make_stretch(src, wide(d), s);
  out.alpha = alpha;
  return true;
}

bool key_stretch(const QImage& src, const QRect& d, const QRect& s, Colour key,
                 Stretch& out) {
  if (!has_area(d) || !has_area(s)) return false;
  out = keyed_stretch(src, wide(d), s, key);
  return true;
}

QImage picture_pixels(const QImage& image) {
  if (image.isNull()) return QImage();
  if (image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32)
    return image;
  return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                       : QImage::Format_RGB32);
}

bool picture_stretch(const QImage& picture, int x1, int y1, int w1, int h1, int x2, int y2,
                     int w2, int h2, Stretch& out) {
  if (picture.isNull() || w1 == 0 || h1 == 0 || w2 == 0 || h2 == 0) return false;
  // A negative extent runs from at + extent to at; true when it does.
  auto side = [](int at, int extent, std::int64_t& start, std::int64_t& length) {
    start = extent > 0 ? std::int64_t(at) : std::int64_t(at) + extent;
    length = extent > 0 ? std::int64_t(extent) : -std::int64_t(extent);
    return extent < 0;
  };
  out = Stretch{};
  out.src = reinterpret_cast<const std::uint32_t*>(picture.constBits());
  out.src_stride = picture.bytesPerLine() / 4;
  out.src_width = picture.width();
  out.src_height = picture.height();
  out.mirror_x = side(x1, w1, out.dx, out.dw) != side(x2, w2, out.sx, out.sw);
  out.mirror_y = side(y1, h1, out.dy, out.dh) != side(y2, h2, out.sy, out.sh);
  out.source_alpha = picture.format() == QImage::Format_ARGB32;
  return true;
}

Job job_for(QImage& dst, const QRect& writable) {
  Job job;
  job.dst = reinterpret_cast<std::uint32_t*>(dst.bits());
  job.dst_stride = dst.bytesPerLine() / 4;
  job.left = writable.left();
  job.top = writable.top();
  job.right = writable.left() + writable.width();
  job.bottom = writable.top() + writable.height();
  return job;
}

const QImage& pixels_of(const QImage& image, QImage& held) {
  if (is_rgb32_like(image)) return image;
  held = image.convertToFormat(QImage::Format_RGB32);
  return held;
}

}  // namespace blit

void bit_blt(Surface& dst, int x, int y, int w, int h, const Surface& src, int sx, int sy) {
  if (w <= 0 || h <= 0) return;
  // Destination pixel (X, Y) reads source pixel (X + ox, Y + oy). The copy, the source
  // image placed there and the clip cut the destination to [left, right) x [top, bottom);
  // in 64 bits, since offsets and far edges of int coordinates need 33.
  const std::int64_t ox = std::int64_t(sx) - x, oy = std::int64_t(sy) - y;
  const QRect clip = dst.clip_rect();
  const std::int64_t left = std::max({std::int64_t(x), -ox, std::int64_t(clip.left())});
  const std::int64_t top = std::max({std::int64_t(y), -oy, std::int64_t(clip.top())});
  const std::int64_t right = std::min({std::int64_t(x) + w, src.area().width() - ox,
                                       std::int64_t(clip.left()) + clip.width()});
  const std::int64_t bottom = std::min({std::int64_t(y) + h, src.area().height() - oy,
                                        std::int64_t(clip.top()) + clip.height()});
  if (left >= right || top >= bottom) return;
  // Inside the clip every coordinate, and its source, fits in int.
  const int l = int(left), t = int(top), rows = int(bottom - top);
  if (src.plain()) {
    const QRgb pixel = src.plain_pixel();
    QImage& out = dst.image_for_write(QRect(l, t, int(right - left), rows));
    for (int i = 0; i < rows; ++i)
      std::fill_n(reinterpret_cast<QRgb*>(out.scanLine(t + i)) + l, right - left, pixel);
    return;
  }
  QImage held;
  if (&src != &dst && !is_rgb32_like(src.image())) {
    held = src.image().convertToFormat(QImage::Format_RGB32);
  }
  QImage& out = dst.image_for_write(QRect(l, t, int(right - left), rows));
  const QImage& in = held.isNull() ? src.image() : held;
  const int from_x = int(left + ox), from_y = int(top + oy);
  const std::size_t bytes = std::size_t(right - left) * 4;
  // Rows run bottom up when a surface copies onto itself downwards, so nothing is read
  // after it was overwritten; memmove handles overlap within a row.
  const bool upwards = &src == &dst && oy < 0;
  for (int i = 0; i < rows; ++i) {
    const int k = upwards ? rows - 1 - i : i;
    uchar* to = out.scanLine(t + k) + std::size_t(l) * 4;
    const uchar* from = in.constScanLine(from_y + k) + std::size_t(from_x) * 4;
    std::memmove(to, from, bytes);
  }
}

bool alpha_blend(Surface& dst, const QRect& d, const Surface& src, const QRect& s,
                 std::uint32_t word) {
  if (!has_area(d) || !has_area(s) || !inside(columns_of(s), src.area().width()) ||
      !inside(rows_of(s), src.area().height()))
    return false;
  const int alpha = blend_word_alpha(word);
  if (!reaches(dst, wide(d)) || alpha == 0) return true;  // alpha 0 leaves every pixel as it is
  QImage held;
  blit::Stretch st;
  // A plain source is one colour: one pixel of it stretched over `d` reads the same.
  if (src.plain() && !src.plain_sample().isNull()) {
    held = src.plain_sample();
    blit::alpha_stretch(held, d, QRect(0, 0, 1, 1), alpha, st);
  } else {
    blit::alpha_stretch(source_image(dst, src, held), d, s, alpha, st);
  }
  run_one(dst, st);
  return true;
}

bool transparent_blt(Surface& dst, const QRect& d, const Surface& src, const QRect& s,
                     Colour key) {
  return transparent_blt(dst, wide(d), src, s, key);
}

bool transparent_blt(Surface& dst, const WideRect& d, const Surface& src, const QRect& s,
                     Colour key) {
  if (!has_area(d) || !has_area(s)) return false;
  if (!reaches(dst, d)) return true;
  QImage held;
  run_one(dst, keyed_stretch(source_image(dst, src, held), d, s, key));
  return true;
}

}  // namespace zorvek
