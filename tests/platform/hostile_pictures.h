#pragma once
// Picture files made on the spot for the loader's tests: good ones of each kind, broken
// ones, and things that are not files at all.
#include <QBuffer>
#include <QByteArray>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QString>
#include <climits>
#include <functional>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <sys/stat.h>

namespace zorvek::testing {

inline void write_file(const QString& path, const QByteArray& data) {
  QFile f(path);
  if (f.open(QIODevice::WriteOnly)) f.write(data);
}

inline QByteArray read_file(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The two palette colours of the paletted BMPs below.
constexpr QRgb kBmpPalette0 = 0xFF102030u;
constexpr QRgb kBmpPalette1 = 0xFF405060u;

// A BMP of width x height: 24 or 32 bits a pixel, every byte `fill`; or 8 bits a pixel
// with the two-colour palette above, every pixel index 1. `pixels`, when given, replaces
// the pixel data (run-length codes with `compression` 1).
inline QByteArray bmp_file(qint32 width, qint32 height, int bits = 24, char fill = 0x40,
                           quint32 compression = 0, QByteArray pixels = {}) {
  const bool paletted = bits <= 8;
  const qint64 row = (qint64(width) * bits + 31) / 32 * 4;
  if (pixels.isNull()) {
    const qint64 rows = height == INT_MIN ? 1 : qAbs(qint64(height));
    pixels = QByteArray(qsizetype(qMax<qint64>(0, row * rows)), paletted ? char(1) : fill);
  }
  const quint32 offset = 54 + (paletted ? 8 : 0);
  QByteArray data;
  QDataStream out(&data, QIODevice::WriteOnly);
  out.setByteOrder(QDataStream::LittleEndian);
  out.writeRawData("BM", 2);
  out << quint32(offset + quint32(pixels.size())) << quint16(0) << quint16(0) << offset;
  out << quint32(40) << width << height << quint16(1) << quint16(bits) << compression
      << quint32(pixels.size()) << qint32(2835) << qint32(2835) << quint32(paletted ? 2 : 0)
      << quint32(0);
  if (paletted) out << quint32(kBmpPalette0 & 0xFFFFFF) << quint32(kBmpPalette1 & 0xFFFFFF);
  data.append(pixels);
  return data;
}

// The same file with its pixel data offset moved to `offset`.
inline QByteArray with_pixel_offset(QByteArray bmp, quint32 offset) {
  for (int i = 0; i < 4; ++i) bmp[10 + i] = char((offset >> (8 * i)) & 0xFF);
  return bmp;
}

// The GIF palette: 0 black, 1 red, 2 green, 3 blue (the other entries black).
constexpr QRgb kGifColours[4] = {0xFF000000u, 0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};

// A GIF of width x height with `frames` frames: frame 0 all red, the others green. Each
// frame codes `coded` pixels (all when negative) before its end code. The codes are
// 8-bit literals with a clear code every 100, so the data needs no compressor.
inline QByteArray gif_file(int width, int height, int frames = 1, int coded = -1) {
  QByteArray data("GIF89a");
  const auto u16 = [&](int v) {
    data.append(char(v & 0xFF));
    data.append(char((v >> 8) & 0xFF));
  };
  u16(width);
  u16(height);
  data.append(char(0xF6));  // global table of 128 colours
  data.append(char(0));
  data.append(char(0));
  for (int i = 0; i < 128; ++i) {
    const QRgb c = i < 4 ? kGifColours[i] : kGifColours[0];
    data.append(char(qRed(c)));
    data.append(char(qGreen(c)));
    data.append(char(qBlue(c)));
  }
  const int pixels = coded < 0 ? width * height : coded;
  for (int f = 0; f < frames; ++f) {
    data.append("\x21\xF9\x04\x04", 4);  // graphic control: keep the frame, delay 1
    u16(1);
    data.append(char(0));
    data.append(char(0));
    data.append(char(0x2C));
    u16(0);
    u16(0);
    u16(width);
    u16(height);
    data.append(char(0));
    data.append(char(7));  // code size: clear 128, end 129
    QByteArray codes;
    for (int i = 0; i < pixels; ++i) {
      if (i % 100 == 0) codes.append(char(128));
      codes.append(char(f == 0 ? 1 : 2));
    }
    codes.append(char(129));
    for (qsizetype at = 0; at < codes.size(); at += 255) {
      const QByteArray block = codes.mid(at, 255);
      data.append(char(block.size()));
      data.append(block);
    }
    data.append(char(0));
  }
  data.append(char(0x3B));
  return data;
}

// Stripes of a few colours: a picture that every format keeps recognisable.
inline QImage stripes(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.setPixel(x, y, (x / 10) % 2 ? qRgb(200, 40, 40) : qRgb(30, 90, 220));
  return image;
}

inline QByteArray encoded(const QImage& image, const char* format) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  writer.write(image);
  return buffer.data();
}

// An icon whose one entry holds a bitmap header of 30000 x 30000 over a few bytes.
inline QByteArray huge_icon() {
  QByteArray data;
  QDataStream out(&data, QIODevice::WriteOnly);
  out.setByteOrder(QDataStream::LittleEndian);
  out << quint16(0) << quint16(1) << quint16(1);                   // icon, one entry
  out << quint8(0) << quint8(0) << quint8(0) << quint8(0)          // 256 x 256
      << quint16(1) << quint16(32) << quint32(40 + 64) << quint32(22);
  out << quint32(40) << qint32(30000) << qint32(60000) << quint16(1) << quint16(32)
      << quint32(0) << quint32(0) << qint32(0) << qint32(0) << quint32(0) << quint32(0);
  data.append(QByteArray(64, '\x7F'));
  return data;
}

// A placeable Windows metafile header and a little of a body: no reader exists for it.
inline QByteArray metafile() {
  QByteArray data("\xD7\xCD\xC6\x9A", 4);
  data.append(QByteArray(18, '\0'));
  data.append(QByteArray::fromHex("010009000003"));
  data.append(QByteArray(64, '\x01'));
  return data;
}

inline QByteArray random_bytes(qsizetype n) {
  QRandomGenerator random(20240611);
  QByteArray data(n, '\0');
  for (char& c : data) c = char(random.bounded(256));
  return data;
}

// The CRC-32 of PNG and MNG chunks.
inline quint32 chunk_crc(const QByteArray& data) {
  quint32 crc = 0xFFFFFFFFu;
  for (const char c : data) {
    crc ^= quint8(c);
    for (int k = 0; k < 8; ++k) crc = crc & 1 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
  }
  return ~crc;
}

inline void put_be32(QByteArray& out, quint32 v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.append(char((v >> shift) & 0xFF));
}

// A PNG or MNG chunk: length, type, data, CRC.
inline QByteArray png_chunk(const char* type, const QByteArray& data) {
  QByteArray out;
  put_be32(out, quint32(data.size()));
  const QByteArray body = QByteArray(type, 4) + data;
  out.append(body);
  put_be32(out, chunk_crc(body));
  return out;
}

// 90 bytes of MNG: an 8 x 8 header and a LOOP that runs 0x7FFFFFFF times over nothing.
// The system's MNG reader spins on it for good.
inline QByteArray endless_mng() {
  QByteArray header;
  for (const quint32 v : {8u, 8u, 1u, 0u, 0u, 0u, 0u}) put_be32(header, v);
  QByteArray loop(1, '\0');
  put_be32(loop, 0x7FFFFFFFu);
  return QByteArray("\x8AMNG\r\n\x1A\n", 8) + png_chunk("MHDR", header) + png_chunk("LOOP", loop) +
         png_chunk("ENDL", QByteArray(1, '\0')) + png_chunk("MEND", QByteArray());
}

// A progressive JPEG of side x side, three full-size components, and `scans` scans with
// no data in them: the first a DC scan, the others the same AC band again. Each scan
// makes the decoder walk every block of the picture, and it keeps every coefficient.
inline QByteArray empty_scans_jpeg(int side, int scans) {
  const auto segment = [](int marker, const QByteArray& body) {
    QByteArray out;
    out.append(char(0xFF)).append(char(marker));
    out.append(char(((body.size() + 2) >> 8) & 0xFF)).append(char((body.size() + 2) & 0xFF));
    return out + body;
  };
  QByteArray frame = QByteArray::fromHex("08");
  for (int i = 0; i < 2; ++i) frame.append(char(side >> 8)).append(char(side & 0xFF));
  frame.append(QByteArray::fromHex("03" "011100" "021100" "031100"));
  QByteArray one_code = QByteArray::fromHex("01") + QByteArray(15, '\0') + QByteArray(1, '\0');
  const QByteArray tables = QByteArray(1, '\0') + one_code + QByteArray(1, '\x10') + one_code;
  QByteArray out = QByteArray::fromHex("FFD8");
  out += segment(0xDB, QByteArray(1, '\0') + QByteArray(64, '\x01'));
  out += segment(0xC2, frame);
  out += segment(0xC4, tables);
  out += segment(0xDA, QByteArray::fromHex("03" "0100" "0200" "0300" "000000"));
  for (int i = 1; i < scans; ++i) out += segment(0xDA, QByteArray::fromHex("01" "0100" "013F00"));
  return out + QByteArray::fromHex("FFD9");
}

// 22 bytes of icns: one 16 x 16 RGB entry with six bytes of run-length data. The system's
// icns reader hands back a picture it has mostly not written.
inline QByteArray short_icns() {
  return QByteArray("icns\0\0\0\x16is32\0\0\0\x0E", 16) + QByteArray(6, '\0');
}

// A grey PNG of side x side at one bit a pixel, all black: 33 KB that open as the
// largest picture there is when `side` is 16384.
inline QByteArray png_bomb(int side) {
  const qsizetype row = 1 + side / 8;
  const QByteArray raw(row * side, '\0');  // every row: filter 0, then zeros
  const QByteArray deflated = qCompress(raw, 9).mid(4);  // a zlib stream, less Qt's length
  QByteArray header;
  put_be32(header, quint32(side));
  put_be32(header, quint32(side));
  header.append(QByteArray::fromHex("0100000000"));  // 1 bit, grey, no interlace
  return QByteArray("\x89PNG\r\n\x1A\n", 8) + png_chunk("IHDR", header) +
         png_chunk("IDAT", deflated) + png_chunk("IEND", QByteArray());
}

// A top-down 8-bit run-length BMP of 300 x 300 whose data ends the bitmap at once: every
// pixel is left for the reader to decide.
inline QByteArray top_down_rle8_ending_at_once() {
  return bmp_file(300, -300, 8, 0, 1, QByteArray::fromHex("0001"));
}

// A file that starts as a JPEG (`head`) and is 100 GB long, almost all of it a hole.
// Empty when the file system cannot hold it.
inline QString sparse_file(const QDir& dir, const char* name, const QByteArray& head) {
  const QString path = dir.filePath(QString::fromLatin1(name));
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(head) != head.size() ||
      !f.resize(qint64(100) << 30))
    return QString();
  return path;
}
inline QByteArray jfif_head() {
  return QByteArray::fromHex("FFD8FFE000104A46494600010100000100010000");
}
// The head of a 300 x 300 baseline JPEG up to its first scan's data.
inline QByteArray jpeg_head_to_scan() {
  const QByteArray whole = encoded(stripes(300, 300), "JPEG");
  const qsizetype sos = whole.indexOf(QByteArray::fromHex("FFDA"));
  return whole.left(sos + 2 + 12);
}

// One picture of an icon file: width x height at `bits` (8 or 32) a pixel, all `colour`.
struct IconPicture {
  int width, height, bits;
  QRgb colour;
};

// An icon (type 1) or cursor (type 2) file holding the pictures in this order, each as a
// bitmap with its mask.
inline QByteArray icon_file(const std::vector<IconPicture>& pictures, int type = 1) {
  std::vector<QByteArray> bodies;
  for (const IconPicture& p : pictures) {
    QByteArray body;
    QDataStream out(&body, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << quint32(40) << qint32(p.width) << qint32(2 * p.height) << quint16(1)
        << quint16(p.bits) << quint32(0) << quint32(0) << qint32(0) << qint32(0)
        << quint32(p.bits == 8 ? 256 : 0) << quint32(0);
    const qsizetype row = (qsizetype(p.width) * p.bits + 31) / 32 * 4;
    if (p.bits == 8) {
      out << quint32(p.colour & 0xFFFFFF);
      for (int i = 1; i < 256; ++i) out << quint32(0);
      body.append(QByteArray(row * p.height, '\0'));
    } else {
      QByteArray line;
      for (int x = 0; x < p.width; ++x) {
        line.append(char(qBlue(p.colour))).append(char(qGreen(p.colour)));
        line.append(char(qRed(p.colour))).append(char(qAlpha(p.colour)));
      }
      for (int y = 0; y < p.height; ++y) body.append(line);
    }
    body.append(QByteArray((p.width + 31) / 32 * 4 * p.height, '\0'));  // mask: all shown
    bodies.push_back(body);
  }
  QByteArray data;
  QDataStream out(&data, QIODevice::WriteOnly);
  out.setByteOrder(QDataStream::LittleEndian);
  out << quint16(0) << quint16(type) << quint16(pictures.size());
  quint32 offset = quint32(6 + 16 * pictures.size());
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    const IconPicture& p = pictures[i];
    out << quint8(p.width & 0xFF) << quint8(p.height & 0xFF) << quint8(0) << quint8(0)
        << quint16(type == 1 ? 1 : 0) << quint16(type == 1 ? p.bits : 0)
        << quint32(bodies[i].size()) << offset;
    offset += quint32(bodies[i].size());
  }
  for (const QByteArray& body : bodies) data.append(body);
  return data;
}

// Files no open may take in. Each `make` creates its thing in `dir` and returns its path.
struct HostileFile {
  const char* name;
  std::function<QString(const QDir& dir)> make;
};

inline std::vector<HostileFile> hostile_files() {
  const auto file = [](const char* name, std::function<QByteArray()> content) {
    return HostileFile{name, [name, content](const QDir& dir) {
                         const QString path = dir.filePath(QString::fromLatin1(name));
                         write_file(path, content());
                         return path;
                       }};
  };
  const QByteArray full_bmp = bmp_file(300, 300);
  const QByteArray full_jpeg = encoded(stripes(300, 300), "JPEG");
  const QByteArray full_gif = gif_file(100, 100);
  return {
      file("height_int_min.bmp", [] { return bmp_file(300, INT_MIN); }),
      file("negative_width.bmp", [] { return bmp_file(-300, 300).left(2000); }),
      file("huge_header.bmp", [] { return bmp_file(20000, 20000, 24, 0, 0, QByteArray(4000, 1)); }),
      file("truncated.bmp", [=] { return full_bmp.left(full_bmp.size() / 3); }),
      file("offset_past_end.bmp", [=] { return with_pixel_offset(full_bmp, 100000000); }),
      file("truncated.jpg", [=] { return full_jpeg.left(full_jpeg.size() / 2); }),
      file("truncated.gif", [=] { return full_gif.left(full_gif.size() / 2); }),
      file("empty.bmp", [] { return QByteArray(); }),
      file("huge.ico", [] { return huge_icon(); }),
      file("random.jpg", [] { return random_bytes(4096); }),
      file("drawing.wmf", [] { return metafile(); }),
      file("endless.mng", [] { return endless_mng(); }),
      file("endless_mng.jpg", [] { return endless_mng(); }),
      file("empty_scans_3000.jpg", [] { return empty_scans_jpeg(16384, 3000); }),
      file("one_empty_scan.jpg", [] { return empty_scans_jpeg(16384, 1); }),
      file("short.icns", [] { return short_icns(); }),
      // Not made as a seed: the file is 100 GB long.
      {"sparse_jpeg", [](const QDir& dir) { return sparse_file(dir, "sparse.jpg", jfif_head()); }},
      {"directory", [](const QDir& dir) {
         dir.mkdir(QStringLiteral("folder.bmp"));
         return dir.filePath(QStringLiteral("folder.bmp"));
       }},
      {"fifo", [](const QDir& dir) {
         const QString path = dir.filePath(QStringLiteral("fifo.bmp"));
         ::mkfifo(QFile::encodeName(path).constData(), 0600);
         return path;
       }},
      {"symlink_loop", [](const QDir& dir) {
         QFile::link(dir.filePath(QStringLiteral("loop_b.bmp")),
                     dir.filePath(QStringLiteral("loop_a.bmp")));
         QFile::link(dir.filePath(QStringLiteral("loop_a.bmp")),
                     dir.filePath(QStringLiteral("loop_b.bmp")));
         return dir.filePath(QStringLiteral("loop_a.bmp"));
       }},
      {"device", [](const QDir&) { return QStringLiteral("/dev/zero"); }},
  };
}

// While it lives, every block that malloc hands out starts filled with the complement
// of `byte` (glibc), so a pixel left as the memory held shows that pattern.
class PerturbedHeap {
 public:
  explicit PerturbedHeap(int byte) {
#ifdef __GLIBC__
    mallopt(M_PERTURB, byte);
#else
    (void)byte;
#endif
  }
  ~PerturbedHeap() {
#ifdef __GLIBC__
    mallopt(M_PERTURB, 0);
#endif
  }
  PerturbedHeap(const PerturbedHeap&) = delete;
  PerturbedHeap& operator=(const PerturbedHeap&) = delete;
};

}  // namespace zorvek::testing
