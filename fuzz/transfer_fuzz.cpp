// The scratch transfer: an image of any size, format and layout the input describes is
// handed over by transfer_picture, which must give back a picture of its own in the
// program's format, equal to the image at its full size, and leave a record of it.
//
// Input: format, width and height (bounded to 65536 pixels), layout flags, then the
// colour table of an indexed format, then the pixel bytes (repeated when they run out).
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "layers/picture_commands.h"
#include "platform/picture_decode.h"
#include "platform/picture_file.h"

namespace {

using namespace zorvek;

constexpr QImage::Format kFormats[] = {
    QImage::Format_Mono,          QImage::Format_MonoLSB,
    QImage::Format_Indexed8,      QImage::Format_RGB32,
    QImage::Format_ARGB32,        QImage::Format_ARGB32_Premultiplied,
    QImage::Format_RGB16,         QImage::Format_ARGB8565_Premultiplied,
    QImage::Format_RGB666,        QImage::Format_ARGB6666_Premultiplied,
    QImage::Format_RGB555,        QImage::Format_ARGB8555_Premultiplied,
    QImage::Format_RGB888,        QImage::Format_RGB444,
    QImage::Format_ARGB4444_Premultiplied, QImage::Format_RGBX8888,
    QImage::Format_RGBA8888,      QImage::Format_RGBA8888_Premultiplied,
    QImage::Format_BGR30,         QImage::Format_A2BGR30_Premultiplied,
    QImage::Format_RGB30,         QImage::Format_A2RGB30_Premultiplied,
    QImage::Format_Alpha8,        QImage::Format_Grayscale8,
    QImage::Format_RGBX64,        QImage::Format_RGBA64,
    QImage::Format_RGBA64_Premultiplied, QImage::Format_Grayscale16,
    QImage::Format_BGR888,        QImage::Format_RGBX16FPx4,
    QImage::Format_RGBA16FPx4,    QImage::Format_RGBA16FPx4_Premultiplied,
    QImage::Format_RGBX32FPx4,    QImage::Format_RGBA32FPx4,
    QImage::Format_RGBA32FPx4_Premultiplied,
};
constexpr int kFormatCount = int(sizeof kFormats / sizeof kFormats[0]);
constexpr int kMaxSide = 1024;
constexpr qint64 kMaxPixels = 65536;

// Reads the input from the front; past its end every byte is 0.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  int u16() { return byte() | byte() << 8; }
  std::uint32_t u32() { return std::uint32_t(u16()) | std::uint32_t(u16()) << 16; }
  // The rest of the input, repeated to fill `out` (zeros when nothing is left).
  void fill(std::uint8_t* out, std::size_t n) const {
    const std::size_t left = size_ - at_;
    if (left == 0) {
      std::memset(out, 0, n);
      return;
    }
    for (std::size_t i = 0; i < n; ++i) out[i] = data_[at_ + i % left];
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

std::vector<std::uint8_t> outside;  // pixels of an image over memory the image does not own

bool any_bits_valid(QImage::Format f) {
  switch (f) {
    case QImage::Format_Mono: case QImage::Format_MonoLSB: case QImage::Format_Indexed8:
    case QImage::Format_ARGB32: case QImage::Format_RGB16: case QImage::Format_RGB888:
    case QImage::Format_RGBA8888: case QImage::Format_Alpha8: case QImage::Format_Grayscale8:
    case QImage::Format_Grayscale16: case QImage::Format_RGBA64: case QImage::Format_BGR888:
      return true;
    default:
      return false;
  }
}

bool rows_equal(const QImage& a, const QImage& b) {
  if (a.size() != b.size() || a.format() != b.format()) return false;
  const std::size_t row = std::size_t(a.width()) * std::size_t(a.depth() / 8);
  for (int y = 0; y < a.height(); ++y)
    if (std::memcmp(a.constScanLine(y), b.constScanLine(y), row) != 0) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** argv) {
  fuzz::start_application((*argv)[0]);
  // The scratch record goes into Qt's test-mode cache under a home of our own: the
  // user's cache is never touched.
  static QTemporaryDir home;
  fuzz::check(home.isValid(), "temporary home");
  qputenv("HOME", QFile::encodeName(home.path()));
  QStandardPaths::setTestModeEnabled(true);
  fuzz::check(scratch_picture_path().startsWith(home.path() + QLatin1Char('/')),
              "scratch record under the temporary home");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  const QImage::Format format = kFormats[in.byte() % kFormatCount];
  const int width = 1 + in.u16() % kMaxSide;
  const int height = 1 + int(std::min<qint64>(in.u16() % kMaxSide, kMaxPixels / width - 1));
  const std::uint8_t layout = in.byte();
  const bool over_memory = layout & 1;    // an image over a buffer of the caller's
  const int padding = 8 * ((layout >> 1) & 7);  // extra bytes a row, in that buffer
  const qreal ratio = (layout & 0x10) ? 2.0 : 1.0;  // the device pixel ratio

  // Formats in which every bit pattern is a valid pixel are filled with the input as it
  // stands; the others (a padding channel that must be all ones, premultiplied colours
  // that may not exceed their alpha, floating point) get the input through a conversion
  // from ARGB32 or RGBA64, which makes valid pixels of it.
  QImage image;
  if (any_bits_valid(format)) {
    image = QImage(width, height, format);
    fuzz::check(!image.isNull(), "image allocated");
    if (image.depth() <= 8 && format != QImage::Format_Alpha8 &&
        format != QImage::Format_Grayscale8) {
      const int colours = format == QImage::Format_Indexed8 ? 1 + in.byte() : 2;
      QList<QRgb> table(colours);
      for (QRgb& c : table) c = in.u32();
      image.setColorTable(table);
    }
    in.fill(image.bits(), std::size_t(image.sizeInBytes()));
    if (format == QImage::Format_Indexed8 && image.colorCount() < 256)
      for (int y = 0; y < height; ++y) {  // indices past the table are not a picture
        std::uint8_t* line = image.scanLine(y);
        for (int x = 0; x < width; ++x) line[x] = std::uint8_t(line[x] % image.colorCount());
      }
  } else {
    const bool deep = QImage::toPixelFormat(format).bitsPerPixel() > 32 ||
                      QImage::toPixelFormat(format).redSize() > 8;
    QImage free(width, height, deep ? QImage::Format_RGBA64 : QImage::Format_ARGB32);
    fuzz::check(!free.isNull(), "image allocated");
    in.fill(free.bits(), std::size_t(free.sizeInBytes()));
    // A format without alpha is made from opaque pixels: Qt turns transparent ones into
    // padding bits of 0 (an RGB30 of 0x00000000), which is no valid pixel of the format.
    if (QImage::toPixelFormat(format).alphaUsage() == QPixelFormat::IgnoresAlpha)
      free.convertTo(deep ? QImage::Format_RGBX64 : QImage::Format_RGB32);
    image = free.convertToFormat(format);
    fuzz::check(!image.isNull() && image.format() == format, "image converted");
  }
  if (over_memory) {
    // The same pixels in rows of `padding` more bytes, in memory the image does not own.
    const qsizetype row = image.bytesPerLine() + padding;
    outside.assign(std::size_t(row * height), 0);
    for (int y = 0; y < height; ++y)
      std::memcpy(outside.data() + row * y, image.constScanLine(y), std::size_t(image.bytesPerLine()));
    QImage over(outside.data(), width, height, row, format);
    over.setColorTable(image.colorTable());
    image = over;
  }
  image.setDevicePixelRatio(ratio);

  const QImage::Format expected =
      image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
  const QImage held = transfer_picture(image);
  fuzz::check(!held.isNull(), "a picture is held");
  fuzz::check(held.size() == image.size(), "the held picture has the full size");
  fuzz::check(held.format() == expected, "the held picture is ARGB32 or RGB32");
  fuzz::check(held.constBits() != image.constBits(), "the held picture is a copy of its own");
  fuzz::check(rows_equal(held, image.convertToFormat(expected)),
              "the held picture equals the image");

  // The record of the transfer: the held picture as a BMP.
  // (Read back as the picture reader process would, in this process.)
  QFile record_file(scratch_picture_path());
  fuzz::check(record_file.open(QIODevice::ReadOnly), "the record opens");
  const QImage record = decode_picture(record_file, DecodeBudget{});
  fuzz::check(record.size() == held.size(), "the record has the picture's size");
  if (expected == QImage::Format_RGB32)
    fuzz::check(rows_equal(record, held), "the record of an opaque picture equals it");

  // Changing the image afterwards leaves the held picture as it was.
  const QImage before = held.copy();
  image.fill(0x5a5a5a5au);
  fuzz::check(rows_equal(held, before), "the held picture stays when the image changes");
  return 0;
}
