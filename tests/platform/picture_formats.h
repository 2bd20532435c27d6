#pragma once
// What a picture file is by its content: the first bytes of each format, how close a
// decoded picture is to the one saved, and the quantisation tables of a JPEG file.
#include <QByteArray>
#include <QImage>
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "platform/picture_file.h"

namespace zorvek::testing {

// Whether `data` starts as a file of `format` does.
inline bool has_magic(const QByteArray& data, PictureFormat format) {
  switch (format) {
    case PictureFormat::bmp:
      return data.startsWith("BM");
    case PictureFormat::jpeg:
      return data.startsWith("\xFF\xD8\xFF");
    case PictureFormat::gif:
      return data.startsWith("GIF87a") || data.startsWith("GIF89a");
    case PictureFormat::icon:
      return data.startsWith(QByteArray("\0\0\1\0", 4));
    case PictureFormat::tiff:
      return data.startsWith(QByteArray("II*\0", 4)) || data.startsWith(QByteArray("MM\0*", 4));
    case PictureFormat::png:
      return data.startsWith("\x89PNG\r\n\x1A\n");
  }
  return false;
}

// The same pixels, whatever the two formats (an opaque ARGB32 picture equals its RGB32).
inline bool same_pixels(const QImage& a, const QImage& b) {
  return a.size() == b.size() &&
         a.convertToFormat(QImage::Format_ARGB32) == b.convertToFormat(QImage::Format_ARGB32);
}

// The peak signal-to-noise ratio of `b` against `a` over the three colour channels, in dB;
// 0 for pictures of different sizes, a large value for equal ones.
inline double psnr(const QImage& a, const QImage& b) {
  if (a.size() != b.size() || a.isNull()) return 0;
  double sum = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      const double d[3] = {double(qRed(p) - qRed(q)), double(qGreen(p) - qGreen(q)),
                           double(qBlue(p) - qBlue(q))};
      sum += d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    }
  const double mse = sum / (3.0 * a.width() * a.height());
  return mse == 0 ? 1000 : 10 * std::log10(255.0 * 255.0 / mse);
}

// The mean of each channel's difference, in levels.
inline double mean_error(const QImage& a, const QImage& b) {
  double sum = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
             std::abs(qBlue(p) - qBlue(q));
    }
  return sum / (3.0 * a.width() * a.height());
}

// The largest difference of a channel's mean over any `side` x `side` block at least
// `margin` pixels in from the edges: what the eye sees of a picture from a little way off.
inline int block_error(const QImage& a, const QImage& b, int side, int margin = 0) {
  int worst = 0;
  for (int by = margin; by + side <= a.height() - margin; by += side)
    for (int bx = margin; bx + side <= a.width() - margin; bx += side) {
      int sum[3] = {0, 0, 0};
      for (int y = by; y < by + side; ++y)
        for (int x = bx; x < bx + side; ++x) {
          const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
          sum[0] += qRed(p) - qRed(q);
          sum[1] += qGreen(p) - qGreen(q);
          sum[2] += qBlue(p) - qBlue(q);
        }
      for (const int s : sum)
        worst = std::max(worst, int(std::lround(std::abs(s) / double(side * side))));
    }
  return worst;
}

// The quantisation tables of a JPEG file (8-bit precision), by table number, in the
// order the file stores them (zig-zag).
inline std::vector<std::vector<int>> jpeg_quantisation_tables(const QByteArray& jpeg) {
  std::vector<std::vector<int>> tables;
  int at = 2;  // after SOI
  while (at + 4 <= jpeg.size() && uchar(jpeg[at]) == 0xFF) {
    const int marker = uchar(jpeg[at + 1]);
    const int length = (uchar(jpeg[at + 2]) << 8) | uchar(jpeg[at + 3]);
    if (marker == 0xDA) break;  // start of scan
    if (marker == 0xDB) {
      int p = at + 4;
      while (p + 65 <= at + 2 + length) {
        const int id = uchar(jpeg[p]) & 0x0F;
        if ((uchar(jpeg[p]) >> 4) != 0) return {};  // 16-bit tables are not looked at
        if (int(tables.size()) <= id) tables.resize(std::size_t(id) + 1);
        tables[std::size_t(id)].clear();
        for (int k = 0; k < 64; ++k) tables[std::size_t(id)].push_back(uchar(jpeg[p + 1 + k]));
        p += 65;
      }
    }
    at += 2 + length;
  }
  return tables;
}

// The baseline tables the JPEG standard suggests (its Annex K), scaled for `quality`
// as the reference encoder scales them, in zig-zag order: table 0 for brightness, 1 for
// colour.
inline std::vector<int> standard_quantisation_table(int table, int quality) {
  static constexpr std::array<int, 64> kLuminance = {
      16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
      14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
      18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
      49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
  static constexpr std::array<int, 64> kChrominance = {
      17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
      99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
      99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};
  // Where the k-th value in zig-zag order sits in the table, row by row.
  static constexpr std::array<int, 64> kZigZag = {
      0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
      41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
      30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
  const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
  std::vector<int> out;
  for (const int k : kZigZag) {
    const int base = (table == 0 ? kLuminance : kChrominance)[std::size_t(k)];
    out.push_back(std::clamp((base * scale + 50) / 100, 1, 255));
  }
  return out;
}

}  // namespace zorvek::testing
