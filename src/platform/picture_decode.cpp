#include "platform/picture_decode.h"

#include <QFile>
#include <QHash>
#include <QImageReader>
#include <QtEndian>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/picture_file.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace zorvek {

namespace {

// What a file may hold beside its picture (EXIF, colour profiles, comments), and what a
// picture may take a pixel at most in any format read here (16-bit RGBA uncompressed is
// 8; the worst JPEG a little more). Nothing beyond is read. Before the size is known,
// only the headers are read, which come first in every format but TIFF: its directory
// may follow the pixels of the largest picture.
constexpr qint64 kHeaderBytes = qint64(32) << 20;
constexpr qint64 kFileBytesPerPixel = 16;
constexpr qint64 kMostFileBytes =
    kHeaderBytes + qint64(kMaxPictureSide) * kMaxPictureSide * kFileBytesPerPixel;

bool tiff_signature(const QByteArray& head) {
  return head.startsWith(QByteArray("II*\0", 4)) || head.startsWith(QByteArray("MM\0*", 4)) ||
         head.startsWith(QByteArray("II+\0", 4)) || head.startsWith(QByteArray("MM\0+", 4));
}
// How often a multi-scan JPEG may make the decoder walk the whole picture, counted in
// pixels: 64 scans of the largest picture, thousands of a small one.
constexpr qint64 kMaxScanPixels = qint64(1) << 34;

bool within_limit(QSize size) {
  return size.width() >= 1 && size.height() >= 1 && size.width() <= kMaxPictureSide &&
         size.height() <= kMaxPictureSide;
}

// The file as the readers see it: its first `limit` bytes, however long the file is or
// grows while it is read.
class BoundedDevice : public QIODevice {
 public:
  BoundedDevice(QIODevice& source, qint64 limit) : source_(source), limit_(limit) {
    open(QIODevice::ReadOnly);
  }
  void set_limit(qint64 limit) { limit_ = limit; }
  bool isSequential() const override { return false; }
  qint64 size() const override { return std::min(source_.size(), limit_); }

 protected:
  qint64 readData(char* data, qint64 max) override {
    const qint64 at = pos();
    const qint64 n = std::min(max, std::min(limit_, source_.size()) - at);
    if (n <= 0) return 0;
    if (source_.pos() != at && !source_.seek(at)) return -1;
    return source_.read(data, n);
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  QIODevice& source_;
  qint64 limit_;
};

// Formats refused by their first bytes, before any reader looks at them: the MNG
// reader here loops for as long as a LOOP chunk says, and the icns reader hands back
// pictures it has not written.
bool refused_by_signature(const QByteArray& head) {
  return head.startsWith("\x8AMNG\r\n\x1A\n") || head.startsWith("\x8BJNG\r\n\x1A\n") ||
         head.startsWith("icns");
}

bool refused_format(const QByteArray& format) {
  return format == "mng" || format == "jng" || format == "icns";
}

// Reads a file through a buffer, from its current position.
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
  // Skips to the next byte `b` (which is then the next one read); false at the end.
  bool skip_to(char b) {
    for (;;) {
      if (at_ == buffer_.size() && !refill()) return false;
      const void* hit = std::memchr(buffer_.constData() + at_, b, size_t(buffer_.size() - at_));
      if (hit) {
        at_ = static_cast<const char*>(hit) - buffer_.constData();
        return true;
      }
      at_ = buffer_.size();
    }
  }
  int u16_be() {
    const int hi = next(), lo = next();
    return hi < 0 || lo < 0 ? -1 : hi << 8 | lo;
  }

 private:
  static constexpr qint64 kChunk = 256 * 1024;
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
// has not; what it leaves out is filled with one colour instead (see decode_pass).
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

// What a JPEG's markers say about the work of decoding it.
struct JpegLayout {
  bool complete = true;  // the segments and scans lead to the end-of-image marker
  bool progressive = false;
  int scans = 0;
  qint64 pixels = 0;
  // The whole-picture coefficient buffer the decoder keeps when the picture comes in
  // more than one scan (a progressive picture always does).
  qint64 coefficient_bytes = 0;
};

qint64 round_up(qint64 v, qint64 m) { return m <= 0 ? v : (v + m - 1) / m * m; }

// Reads a frame header (SOFn) body of `length` bytes.
bool read_frame(ByteStream& in, int marker, int length, JpegLayout& out) {
  if (length < 8) return in.skip(length);
  if (in.next() < 0) return false;  // sample precision
  const int height = in.u16_be(), width = in.u16_be(), count = in.next();
  if (height < 0 || width < 0 || count < 0) return false;
  int remaining = length - 6;
  struct Component {
    int h, v;
  };
  Component components[256];
  int n = 0, h_max = 1, v_max = 1;
  for (int i = 0; i < count && remaining >= 3; ++i, remaining -= 3) {
    const int id = in.next(), sampling = in.next(), table = in.next();
    if (id < 0 || sampling < 0 || table < 0) return false;
    const int h = std::max(1, sampling >> 4), v = std::max(1, sampling & 15);
    components[n++] = {h, v};
    h_max = std::max(h_max, h);
    v_max = std::max(v_max, v);
  }
  if (!in.skip(remaining)) return false;
  // A file may hold more than one frame header; the decoder stops at a second one, but
  // only after it has set up for the first, so the largest counts.
  out.progressive |= marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
  out.pixels = std::max(out.pixels, qint64(width) * height);
  qint64 coefficients = 0;
  for (int i = 0; i < n; ++i) {
    const qint64 cw = (qint64(width) * components[i].h + h_max - 1) / h_max;
    const qint64 ch = (qint64(height) * components[i].v + v_max - 1) / v_max;
    const qint64 blocks_w = round_up((cw + 7) / 8, components[i].h);
    const qint64 blocks_h = round_up((ch + 7) / 8, components[i].v);
    coefficients += blocks_w * blocks_h * 64 * 2;
  }
  out.coefficient_bytes = std::max(out.coefficient_bytes, coefficients);
  return true;
}

JpegLayout jpeg_layout(QIODevice& file) {
  JpegLayout out;
  // What the JPEG reader takes: the start-of-image marker, then anything (the decoder
  // skips stray bytes before each marker, as this does).
  if (!file.peek(2).startsWith("\xFF\xD8")) return out;
  ByteStream in(file);
  in.skip(2);
  constexpr int kEoi = 0xD9, kSos = 0xDA;
  const auto standalone = [](int m) { return m == 0x01 || (m >= 0xD0 && m <= 0xD7); };
  const auto frame = [](int m) {
    return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
  };
  out.complete = false;
  for (;;) {
    int c = in.next();
    if (c != 0xFF) {  // stray bytes between segments
      if (c < 0 || !in.skip_to('\xFF')) return out;
      c = in.next();
    }
    while (c == 0xFF) c = in.next();  // fill bytes
    if (c < 0) return out;
    int marker = c;
    for (;;) {
      if (marker == kEoi) {
        out.complete = true;
        return out;
      }
      if (standalone(marker)) break;
      const int length = in.u16_be();
      if (length < 2) return out;
      if (frame(marker)) {
        if (!read_frame(in, marker, length - 2, out)) return out;
      } else if (!in.skip(length - 2)) {
        return out;
      }
      if (marker != kSos) break;
      ++out.scans;
      // Entropy-coded data runs to the next marker that is neither a stuffed 0xFF nor
      // a restart marker.
      for (;;) {
        if (!in.skip_to('\xFF')) return out;
        c = in.next();
        while (c == 0xFF) c = in.next();
        if (c < 0) return out;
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

// One picture of an icon or cursor file, as its own data describes it (the directory's
// sizes stop at 256, and a cursor's directory holds its hot spot where an icon's holds
// its depth).
struct IconEntry {
  QSize size;
  int bits = 0;
};

IconEntry icon_entry(QIODevice& file, const QByteArray& directory_entry) {
  const char* d = directory_entry.constData();
  IconEntry entry;
  entry.size = QSize(quint8(d[0]) ? quint8(d[0]) : 256, quint8(d[1]) ? quint8(d[1]) : 256);
  entry.bits = qFromLittleEndian<quint16>(d + 6);
  const quint32 offset = qFromLittleEndian<quint32>(d + 12);
  if (!file.seek(offset)) return entry;
  const QByteArray head = file.read(40);
  if (head.startsWith("\x89PNG\r\n\x1A\n") && head.size() >= 26) {
    const char* h = head.constData();
    const int channels[] = {1, 0, 3, 1, 2, 0, 4};
    const int type = quint8(h[25]);
    entry.size = QSize(int(std::min<quint32>(qFromBigEndian<quint32>(h + 16), 1u << 30)),
                       int(std::min<quint32>(qFromBigEndian<quint32>(h + 20), 1u << 30)));
    entry.bits = quint8(h[24]) * (type < 7 ? channels[type] : 0);
  } else if (head.size() >= 16 && qFromLittleEndian<quint32>(head.constData()) >= 40) {
    const char* h = head.constData();
    // The height counts the picture and its mask.
    const qint64 w = qFromLittleEndian<qint32>(h + 4), hh = qFromLittleEndian<qint32>(h + 8);
    entry.size = QSize(int(std::clamp<qint64>(w, -1, 1 << 30)),
                       int(std::clamp<qint64>(hh / 2, -1, 1 << 30)));
    entry.bits = qFromLittleEndian<quint16>(h + 14);
  }
  return entry;
}

// The index of the largest picture of an icon file: the most pixels, then the most bits
// a pixel; the first of equals. Its size in `size`.
int largest_icon(QIODevice& file, int count, QSize& size) {
  int best = 0;
  qint64 best_area = -1;
  int best_bits = -1;
  for (int i = 0; i < count; ++i) {
    if (!file.seek(6 + qint64(i) * 16)) break;
    const QByteArray directory_entry = file.read(16);
    if (directory_entry.size() < 16) break;
    const IconEntry e = icon_entry(file, directory_entry);
    const qint64 area = qint64(std::max(0, e.size.width())) * std::max(0, e.size.height());
    if (area > best_area || (area == best_area && e.bits > best_bits)) {
      best = i;
      best_area = area;
      best_bits = e.bits;
      size = e.size;
    }
  }
  return best;
}

// What is decoded, as found before decoding.
struct Plan {
  QByteArray format;
  int index = 0;
  QSize size;
  QImage::Format pixel_format = QImage::Format_Invalid;  // as announced, if it is
};

// While it lives, fresh and freed heap memory is filled with `byte` (glibc; elsewhere
// nothing happens). At its end the fill the process was started with comes back.
class HeapFill {
 public:
  explicit HeapFill(int byte) { set(byte); }
  ~HeapFill() { set(qEnvironmentVariableIntValue("MALLOC_PERTURB_")); }
  HeapFill(const HeapFill&) = delete;
  HeapFill& operator=(const HeapFill&) = delete;

 private:
  static void set([[maybe_unused]] int byte) {
#ifdef __GLIBC__
    mallopt(M_PERTURB, byte & 0xFF);
#endif
  }
};

QImage::Format program_format(const QImage& image) {
  return image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
}

// What a reader decided of a picture: its size, format and colour table, and the bits
// of its pixels (the padding at the end of each row left out).
size_t digest(const QImage& image) {
  size_t h = qHashMulti(0, int(image.format()), image.width(), image.height());
  const qint64 bits = qint64(image.width()) * image.depth();
  const qsizetype whole = qsizetype(bits / 8);
  const int rest = int(bits % 8);
  for (int y = 0; y < image.height(); ++y) {
    const uchar* line = image.constScanLine(y);
    h = qHashBits(line, size_t(whole), h);
    if (rest) {
      const int mask = image.format() == QImage::Format_MonoLSB ? (1 << rest) - 1
                                                                : (0xFF << (8 - rest)) & 0xFF;
      h = qHashMulti(h, line[whole] & mask);
    }
  }
  const QList<QRgb> table = image.colorTable();
  return qHashBits(table.constData(), size_t(table.size()) * sizeof(QRgb), h);
}

struct Pass {
  QImage picture;           // in the program's format; null when the reader failed
  size_t decided = 0;       // the digest of what the reader gave
  bool drawn_here = false;  // the reader drew into the picture made for it
};

Pass decode_pass(QIODevice& file, const Plan& plan) {
  if (!file.seek(0)) return {};
  QImageReader reader(&file, plan.format);
  reader.setAutoTransform(false);  // the picture as stored
  if (plan.index > 0 && !reader.jumpToImage(plan.index)) return {};
  // Pixels that a complete file leaves undefined (skips in run-length BMP data) get one
  // colour: readers that can reuse an image of the announced size and format draw into
  // this one instead of fresh memory.
  QImage image;
  const uchar* made_here = nullptr;
  if (plan.pixel_format != QImage::Format_Invalid) {
    image = QImage(plan.size, plan.pixel_format);
    if (image.isNull()) return {};
    if (image.depth() <= 8)
      image.fill(0u);  // the first palette entry
    else
      image.fill(Qt::black);
    made_here = image.constBits();
  }
  // A reader may ask for more memory than the system gives (Qt throws then).
  try {
    if (!reader.read(&image) || image.isNull() || !within_limit(image.size())) return {};
    Pass out;
    out.drawn_here = made_here && image.constBits() == made_here;
    if (!out.drawn_here) out.decided = digest(image);
    out.picture = image.convertToFormat(program_format(image));
    if (out.picture.isNull()) return {};
    return out;
  } catch (const std::bad_alloc&) {
    return {};
  }
}

qint64 bytes_per_line(int width, int depth) { return (qint64(width) * depth + 31) / 32 * 4; }

}  // namespace

QImage decode_picture(QIODevice& source, const DecodeBudget& budget) {
  if (!source.isOpen() || !source.isReadable() || source.isSequential() || !source.seek(0))
    return QImage();
  BoundedDevice file(source, kHeaderBytes);
  const QByteArray head = file.peek(16);
  if (refused_by_signature(head)) return QImage();
  if (tiff_signature(head)) file.set_limit(kMostFileBytes);

  Plan plan;
  {
    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead()) return QImage();
    plan.format = reader.format();
    if (plan.format.isEmpty() || refused_format(plan.format)) return QImage();
    plan.size = reader.size();
    plan.pixel_format = reader.imageFormat();
    // A top-down BMP says its height as a negative number.
    if (plan.format == "bmp" && plan.size.width() > 0 && plan.size.height() < 0 &&
        plan.size.height() != INT_MIN)
      plan.size.setHeight(-plan.size.height());
    if (plan.format == "ico" || plan.format == "cur") {
      const int count = reader.imageCount();
      if (count > 1) {
        QSize size;
        plan.index = largest_icon(file, count, size);
        if (plan.index > 0 && !reader.jumpToImage(plan.index)) return QImage();
        plan.size = reader.size();
        plan.pixel_format = reader.imageFormat();
        if (within_limit(plan.size) && size.isValid())
          plan.size = size.expandedTo(plan.size);  // the size that will be allocated
      } else if (count == 1 && file.seek(6)) {
        const IconEntry e = icon_entry(file, file.read(16).leftJustified(16, '\0'));
        if (e.size.isValid()) plan.size = plan.size.expandedTo(e.size);
      }
    }
  }
  if (!within_limit(plan.size)) return QImage();
  const qint64 pixels = qint64(plan.size.width()) * plan.size.height();
  file.set_limit(kHeaderBytes + pixels * kFileBytesPerPixel);

  if (!file.seek(0) || !bmp_complete(file)) return QImage();
  if (!file.seek(0) || !gif_complete(file)) return QImage();
  if (!file.seek(0)) return QImage();
  const JpegLayout jpeg = jpeg_layout(file);
  if (!jpeg.complete) return QImage();

  // The memory the decode holds at once: the reader's picture, the copy in the
  // program's format, and a multi-scan JPEG's coefficients. The GIF and WebP readers do
  // not say their pixel format before they decode; they give one of the program's.
  // Another reader that does not say may give anything.
  const bool known_format = plan.pixel_format != QImage::Format_Invalid;
  const bool program_like = plan.pixel_format == QImage::Format_RGB32 ||
                            plan.pixel_format == QImage::Format_ARGB32 ||
                            (!known_format && (plan.format == "gif" || plan.format == "webp"));
  const int depth =
      known_format ? QImage::toPixelFormat(plan.pixel_format).bitsPerPixel() : 32;
  qint64 need = bytes_per_line(plan.size.width(), depth) * plan.size.height();
  if (!program_like) need += pixels * 4;
  // The reader's size is the decoder's: where the frame headers found here say
  // another, the decoder may keep coefficients for every pixel, four components each.
  const bool jpeg_understood = jpeg.pixels == pixels;
  if (plan.format == "jpeg" && (jpeg.scans > 1 || jpeg.progressive || !jpeg_understood)) {
    need += jpeg_understood ? jpeg.coefficient_bytes
                            : std::max(jpeg.coefficient_bytes, pixels * 8);
    if (qint64(std::max(jpeg.scans, 1)) * std::max(jpeg.pixels, pixels) > kMaxScanPixels)
      return QImage();
  }
  if (need > budget.decode_bytes) return QImage();
  if (budget.available_bytes >= 0 &&
      need + pixels * budget.receiver_bytes_per_pixel > budget.available_bytes)
    return QImage();
  // Qt's own limit, which the picture made here for the reader is not held to.
  const qint64 qt_limit = qint64(QImageReader::allocationLimit()) << 20;
  if (qt_limit > 0 && bytes_per_line(plan.size.width(), depth) * plan.size.height() > qt_limit)
    return QImage();

  // A reader that made its own picture may have left pixels as the memory held them: a
  // second pass, with fresh memory filled otherwise, must give the same picture.
  Pass first = decode_pass(file, plan);
  if (first.picture.isNull()) return QImage();
  if (first.drawn_here) return first.picture;
  const size_t first_digest = first.decided;
  first.picture = QImage();
  Pass second;
  {
    HeapFill fill(qEnvironmentVariableIntValue("MALLOC_PERTURB_") == 0x5A ? 0xC3 : 0x5A);
    second = decode_pass(file, plan);
  }
  if (second.picture.isNull() || second.decided != first_digest) return QImage();
  return second.picture;
}

qint64 available_memory() {
  QFile meminfo(QStringLiteral("/proc/meminfo"));
  if (!meminfo.open(QIODevice::ReadOnly)) return -1;
  const QByteArray key("MemAvailable:");
  for (const QByteArray& line : meminfo.readAll().split('\n')) {
    if (!line.startsWith(key)) continue;
    bool ok = false;
    const qint64 kb = line.mid(key.size()).trimmed().split(' ').value(0).toLongLong(&ok);
    return ok ? kb * 1024 : -1;
  }
  return -1;
}

}  // namespace zorvek
