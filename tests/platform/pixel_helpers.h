#pragma once
// Small pixel helpers shared by the surface tests.
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSet>

#include "platform/colour.h"
#include "platform/surface.h"

namespace zorvek::testing {

inline Colour at(const Surface& s, int x, int y) { return from_qrgb(s.image().pixel(x, y)); }

// Pixels that differ from `background`.
inline QSet<QPair<int, int>> ink(const QImage& image, QRgb background) {
  QSet<QPair<int, int>> out;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) != background) out.insert({x, y});
  return out;
}

inline QRect ink_bounds(const QImage& image, QRgb background) {
  QRect r;
  for (const auto& p : ink(image, background)) r |= QRect(p.first, p.second, 1, 1);
  return r;
}

}  // namespace zorvek::testing
