#include "platform/picture_file.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>
#include <QtEndian>
#include <algorithm>
#include <cstdlib>
#include <new>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zorvek {

namespace {

bool within_limit(QSize size) {
  return size.width() <= kMaxPictureSide && size.height() <= kMaxPictureSide;
}

// Opens `path` for reading only when it is a regular file. The type is taken from the
// opened file itself, and the open does not wait for a writer, so a FIFO (or a file
// swapped for one) is refused at once.
bool open_regular(const QString& path, QFile& file) {
#ifdef Q_OS_UNIX
  const QByteArray name = QFile::encodeName(path);
  if (name.isEmpty()) return false;
  const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return false;
  }
  return true;
#else
  if (!QFileInfo(path).isFile()) return false;
  file.setFileName(path);
  return file.open(QIODevice::ReadOnly);
#endif
}

// Reads a file byte by byte through a buffer, from its current position.
class ByteStream {
 public:
  explicit ByteStream(QIODevice& file) : file_(file) {}
  // The next byte, or -1 at the end of the file.
  int next() {
    if (at_ == buffer_.size() && !refill()) return -1;
    return quint8(buffer_[at_++]);
  }
  // Skips `n` bytes; false when the file ends first.
  bool skip(qint64 n) {
    while (n > 0) {
      if (at_ == buffer_.size() && !refill()) return false;
      const qint64 step = std::min<qint64>(n, buffer_.size() - at_);
      at_ += qsizetype(step);
      n -= step;
    }
    return true;
  }
  int u16_be() {
    const int hi = next(), lo = next();
    return hi < 0 || lo < 0 ? -1 : hi << 8 | lo;
  }

 private:
  static constexpr qint64 kChunk = 64 * 1024;
  bool refill() {
    buffer_ = file_.read(kChunk);
    at_ = 0;
    return !buffer_.isEmpty();
  }
  QIODevice& file_;
  QByteArray buffer_;
  qsizetype at_ = 0;
};

// Qt's readers do not fail on a file that ends before its picture does: they return the
// picture with the missing part uninitialized (BMP, GIF) or invented (JPEG). These checks
// follow each format's structure to the end of the first picture and say whether the
// file gets there. A file that is not of the format passes; the reader judges it.

// A BMP's uncompressed pixel data has a size known from its header. Run-length data
// has not; what it leaves out is filled with one colour instead (see load_picture).
bool bmp_complete(QIODevice& file) {
  const QByteArray head = file.peek(34);
  if (head.size() < 34 || !head.startsWith("BM")) return true;
  const char* h = head.constData();
  const quint32 offset = qFromLittleEndian<quint32>(h + 10);
  const quint32 info_size = qFromLittleEndian<quint32>(h + 14);
  qint64 width = 0, height = 0, bits = 0, compression = 0;
  if (info_size == 12) {  // OS/2 core header: 16-bit sizes
    width = qFromLittleEndian<qint16>(h + 18);
    height = qFromLittleEndian<qint16>(h + 20);
    bits = qFromLittleEndian<quint16>(h + 24);
  } else {
    width = qFromLittleEndian<qint32>(h + 18);
    height = qFromLittleEndian<qint32>(h + 22);
    bits = qFromLittleEndian<quint16>(h + 28);
    compression = qFromLittleEndian<quint32>(h + 30);
  }
  constexpr qint64 kRgb = 0, kBitFields = 3, kAlphaBitFields = 6;
  if (compression != kRgb && compression != kBitFields && compression != kAlphaBitFields)
    return true;
  // Sizes the reader refuses anyway, or that the size limit keeps out.
  if (width <= 0 || bits <= 0 || width > kMaxPictureSide || std::abs(height) > kMaxPictureSide)
    return true;
  const qint64 stride = (width * bits + 31) / 32 * 4;
  const qint64 start = std::max<qint64>(offset, 14 + qint64(info_size));
  return start + stride * std::abs(height) <= file.size();
}

// A JPEG is complete when its segments and scans lead to the end-of-image marker.
bool jpeg_complete(QIODevice& file) {
  if (!file.peek(3).startsWith("\xFF\xD8\xFF")) return true;
  ByteStream in(file);
  in.skip(2);
  constexpr int kEoi = 0xD9, kSos = 0xDA;
  const auto standalone = [](int m) { return m == 0x01 || (m >= 0xD0 && m <= 0xD7); };
  for (;;) {
    int c = in.next();
    while (c >= 0 && c != 0xFF) c = in.next();  // stray bytes between segments
    while (c == 0xFF) c = in.next();            // fill bytes
    if (c < 0) return false;
    int marker = c;
    for (;;) {
      if (marker == kEoi) return true;
      if (standalone(marker)) break;
      const int length = in.u16_be();
      if (length < 2 || !in.skip(length - 2)) return false;
      if (marker != kSos) break;
      // Entropy-coded data runs to the next marker that is neither a stuffed 0xFF nor
      // a restart marker.
      for (;;) {
        c = in.next();
        if (c < 0) return false;
        if (c != 0xFF) continue;
        while (c == 0xFF) c = in.next();
        if (c < 0) return false;
        if (c != 0x00 && !(c >= 0xD0 && c <= 0xD7)) break;
      }
      marker = c;
    }
  }
}

// A GIF is complete, as far as the program reads it, when the blocks up to the end of
// its first image are all there.
bool gif_complete(QIODevice& file) {
  const QByteArray magic = file.peek(6);
  if (magic != "GIF87a" && magic != "GIF89a") return true;
  ByteStream in(file);
  const auto colour_table = [&](int packed) {
    return (packed & 0x80) == 0 || in.skip(3 * (qint64(2) << (packed & 7)));
  };
  const auto sub_blocks = [&] {
    for (;;) {
      const int n = in.next();
      if (n < 0) return false;
      if (n == 0) return true;
      if (!in.skip(n)) return false;
    }
  };
  if (!in.skip(10)) return false;
  const int screen = in.next();
  if (screen < 0 || !in.skip(2) || !colour_table(screen)) return false;
  for (;;) {
    const int block = in.next();
    if (block < 0) return false;
    if (block == 0x21) {  // extension: label, then sub-blocks
      if (in.next() < 0 || !sub_blocks()) return false;
    } else if (block == 0x2C) {  // image: descriptor, colour table, code size, data
      if (!in.skip(8)) return false;
      const int packed = in.next();
      if (packed < 0 || !colour_table(packed) || in.next() < 0) return false;
      return sub_blocks();
    } else {
      return true;  // the trailer, or something the reader will refuse
    }
  }
}

// Runs `complete` from the start of the file and puts the file back where it was.
bool check_from_start(QIODevice& file, bool (*complete)(QIODevice&)) {
  const qint64 at = file.pos();
  if (!file.seek(0)) return false;
  const bool ok = complete(file);
  return file.seek(at) && ok;
}
}  // namespace

void set_picture_allocation_limit() { QImageReader::setAllocationLimit(kPictureAllocationLimitMb); }

QImage load_picture(const QString& path) {
  QFile file;
  if (!open_regular(path, file)) return QImage();
  for (const auto complete : {bmp_complete, jpeg_complete, gif_complete})
    if (!check_from_start(file, complete)) return QImage();

  QImageReader reader(&file);
  reader.setDecideFormatFromContent(true);
  // The picture as stored: no turning by orientation tags.
  reader.setAutoTransform(false);
  if (!reader.canRead()) return QImage();
  const QSize size = reader.size();
  if (size.isValid() && !within_limit(size)) return QImage();

  // Pixels that a complete file leaves undefined (skips in run-length BMP data) get one
  // colour: readers that can reuse an image of the announced size and format draw into
  // this one instead of fresh memory.
  QImage image;
  const QImage::Format pixel_format = reader.imageFormat();
  if (size.isValid() && !size.isEmpty() && pixel_format != QImage::Format_Invalid) {
    // Made here, so the allocation limit that the reader would apply is applied here.
    const qint64 bytes = qint64(size.width()) * size.height() *
                         ((QImage::toPixelFormat(pixel_format).bitsPerPixel() + 7) / 8);
    const qint64 limit = qint64(QImageReader::allocationLimit()) << 20;
    if (limit > 0 && bytes > limit) return QImage();
    image = QImage(size, pixel_format);
    if (image.isNull()) return QImage();
    if (image.depth() <= 8)
      image.fill(0u);  // the first palette entry
    else
      image.fill(Qt::black);
  }
  // A reader may ask for more memory than the file could fill (the icns reader takes an
  // entry's length as it stands, up to gigabytes); where the system refuses it, Qt throws.
  // That file is no picture this program can read, not the end of the program.
  try {
    if (!reader.read(&image) || image.isNull() || !within_limit(image.size())) return QImage();
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                         : QImage::Format_RGB32);
  } catch (const std::bad_alloc&) {
    return QImage();
  }
}

namespace {

// Hands every byte on to `target`. A file write that meets a full disk part way writes
// what fits and reports no error; the rest is written again here, so that the write that
// fails is one for which the target keeps the system's reason.
class WholeWrites : public QIODevice {
 public:
  explicit WholeWrites(QIODevice& target) : target_(target) {
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
  }

 protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* data, qint64 size) override {
    qint64 done = 0;
    while (done < size) {
      const qint64 n = target_.write(data + done, size - done);
      if (n <= 0) return -1;
      done += n;
    }
    return done;
  }

 private:
  QIODevice& target_;
};

}  // namespace

bool write_picture(const QImage& image, QIODevice& device, QString* reason) {
  WholeWrites whole(device);
  QImageWriter writer(&whole, "bmp");
  if (writer.write(image)) return true;
  if (reason) {
    // The device knows what the system said; the writer only that it failed.
    const auto* file = qobject_cast<const QFileDevice*>(&device);
    *reason = file && file->error() != QFileDevice::NoError ? file->errorString()
                                                            : writer.errorString();
  }
  return false;
}

bool save_picture(const QImage& image, const QString& path, QString* reason) {
  if (reason) reason->clear();
  if (image.isNull()) return false;
  QSaveFile file(path);
  // Unbuffered, so that every write reaches the file at once and its failure is seen:
  // commit() ignores a buffered tail that fails to flush, and would put a truncated file
  // in place of the old one.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
    if (reason) *reason = file.errorString();
    return false;
  }
  if (!write_picture(image, file, reason)) {
    file.cancelWriting();
    return false;
  }
  if (file.commit()) return true;
  if (reason) *reason = file.errorString();
  return false;
}

}  // namespace zorvek
