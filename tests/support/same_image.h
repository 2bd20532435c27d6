#pragma once
// Whether two pictures are the same to the byte: size, pixel format and every pixel (two
// null pictures are the same).
#include <QImage>
#include <cstddef>
#include <cstring>

namespace zorvek::testing {

inline bool same_image(const QImage& a, const QImage& b) {
  if (a.isNull() || b.isNull()) return a.isNull() == b.isNull();
  if (a.size() != b.size() || a.format() != b.format()) return false;
  const std::size_t row = std::size_t(a.width()) * std::size_t(a.depth() / 8);
  for (int y = 0; y < a.height(); ++y)
    if (std::memcmp(a.constScanLine(y), b.constScanLine(y), row) != 0) return false;
  return true;
}

}  // namespace zorvek::testing
