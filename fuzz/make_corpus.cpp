// Writes the seed corpora: small pictures of every type the open dialog offers (jpg, bmp,
// gif, ico, tif, and meta files, which are refused) and of the other types that
// "All file" lets through, plus hostile files; and images for the scratch transfer. Also
// the load target's regression inputs beside the corpus folder, in crashes/load. For the
// layered target: a layered file as this program writes it and files as other programs
// write them; the hostile layered files go into crashes/layered.
// Usage: zorvek_make_corpus <corpus folder>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <cstdio>

#include "model/layered_file.h"
#include "model/picture_size.h"
#include "platform/hostile_pictures.h"
#include "support/layered_files.h"

namespace {

using namespace zorvek::testing;

QDir out_dir;
int written = 0;

void put(const QString& name, const QByteArray& data) {
  if (data.isEmpty() && !name.contains(QLatin1String("empty"))) {
    std::fprintf(stderr, "no data for %s\n", qPrintable(name));
    return;
  }
  write_file(out_dir.filePath(name), data);
  ++written;
}

// A small picture with something in every row and column: a gradient, with alpha
// falling off to the right when asked.
QImage gradient(int width, int height, bool alpha) {
  QImage image(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.setPixel(x, y, qRgba(x * 255 / width, y * 255 / height, (x ^ y) * 16 & 0xFF,
                                 alpha ? 255 - x * 255 / width : 255));
  return image;
}

QByteArray write_as(const QImage& image, const char* format,
                    const std::function<void(QImageWriter&)>& options = {}) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  if (options) options(writer);
  if (!writer.write(image)) return QByteArray();
  return buffer.data();
}

void load_seeds() {
  const QImage opaque = gradient(12, 9, false);
  const QImage alpha = gradient(12, 9, true);
  const QImage grey = opaque.convertToFormat(QImage::Format_Grayscale8);
  const QImage mono = opaque.convertToFormat(QImage::Format_Mono);
  const QImage indexed = opaque.convertToFormat(QImage::Format_Indexed8);

  // jpg
  put("baseline.jpg", write_as(opaque, "jpeg"));
  put("grey.jpg", write_as(grey, "jpeg"));
  put("progressive.jpg", write_as(opaque, "jpeg", [](QImageWriter& w) { w.setProgressiveScanWrite(true); }));
  put("optimised.jpg", write_as(opaque, "jpeg", [](QImageWriter& w) { w.setOptimizedWrite(true); w.setQuality(20); }));

  // bmp: what the program writes, and the layouts other programs write
  put("rgb24.bmp", write_as(opaque, "bmp"));
  put("alpha.bmp", write_as(alpha, "bmp"));
  put("mono.bmp", write_as(mono, "bmp"));
  put("indexed.bmp", write_as(indexed, "bmp"));
  put("paletted8.bmp", bmp_file(5, 3, 8));
  put("rgb32.bmp", bmp_file(5, 3, 32, 0x30));
  put("top_down.bmp", bmp_file(5, -3, 24, 0x50));
  // 8-bit run-length: a run, an end of line, a literal run, a skip, the end of the bitmap
  put("rle8.bmp", bmp_file(6, 3, 8, 0, 1, QByteArray::fromHex("0301" "0000" "000301000100" "00020101" "0001")));
  // 4-bit run-length
  put("rle4.bmp", bmp_file(6, 3, 4, 0, 2, QByteArray::fromHex("0412" "0000" "0003102000" "0001")));
  {
    // OS/2 core header: 12 bytes, 16-bit sizes, 3-byte palette entries
    QByteArray data("BM");
    QDataStream s(&data, QIODevice::WriteOnly | QIODevice::Append);
    s.setByteOrder(QDataStream::LittleEndian);
    const QByteArray pixels(4 * 2, char(1));
    s << quint32(14 + 12 + 6 + pixels.size()) << quint32(0) << quint32(14 + 12 + 6);
    s << quint32(12) << quint16(3) << quint16(2) << quint16(1) << quint16(8);
    s.writeRawData("\x10\x20\x30\x40\x50\x60", 6);
    s.writeRawData(pixels.constData(), int(pixels.size()));
    put("os2.bmp", data);
  }
  {
    // 16 bits a pixel with bit fields (5-6-5)
    QByteArray data = bmp_file(4, 2, 16, 0x33, 3);
    QByteArray masks;
    QDataStream s(&masks, QIODevice::WriteOnly);
    s.setByteOrder(QDataStream::LittleEndian);
    s << quint32(0xF800) << quint32(0x07E0) << quint32(0x001F);
    data.insert(54, masks);
    for (int i = 0; i < 4; ++i) data[10 + i] = char(((54 + 12) >> (8 * i)) & 0xFF);
    put("bitfields565.bmp", data);
  }

  // gif
  put("still.gif", gif_file(8, 6));
  put("animated.gif", gif_file(8, 6, 3));
  put("short_data.gif", gif_file(8, 6, 1, 10));

  // ico (and its cursor twin)
  put("alpha.ico", write_as(gradient(16, 16, true), "ico"));
  put("opaque.ico", write_as(gradient(16, 16, false), "ico"));
  put("cursor.cur", write_as(gradient(16, 16, true), "cur"));

  // tif
  put("plain.tif", write_as(opaque, "tiff"));
  put("lzw.tif", write_as(opaque, "tiff", [](QImageWriter& w) { w.setCompression(1); }));
  put("alpha.tif", write_as(alpha, "tiff", [](QImageWriter& w) { w.setCompression(1); }));
  put("mono.tif", write_as(mono, "tiff"));
  {
    // The TIFF writer always writes 256 palette entries, whatever lies past the table:
    // a full table keeps the file the same from run to run.
    QImage full = indexed;
    full.setColorCount(256);
    put("indexed.tif", write_as(full, "tiff"));
  }
  put("grey.tif", write_as(grey, "tiff"));

  // meta file: no reader takes it
  put("drawing.wmf", metafile());

  // "All file": every other type a reader exists for
  put("opaque.png", write_as(opaque, "png"));
  put("alpha.png", write_as(alpha, "png"));
  put("lossless.webp", write_as(alpha, "webp", [](QImageWriter& w) { w.setQuality(100); }));
  put("lossy.webp", write_as(opaque, "webp", [](QImageWriter& w) { w.setQuality(50); }));
  put("picture.ppm", write_as(opaque, "ppm"));
  put("picture.pgm", write_as(grey, "pgm"));
  put("picture.pbm", write_as(mono, "pbm"));
  put("picture.xbm", write_as(mono, "xbm"));
  put("picture.xpm", write_as(indexed, "xpm"));
  put("picture.wbmp", write_as(mono, "wbmp"));
  put("picture.icns", write_as(gradient(16, 16, true), "icns"));
  {
    // uncompressed true-colour TGA (there is no writer for it)
    QByteArray data(18, '\0');
    data[2] = 2;
    data[12] = 3;
    data[14] = 2;
    data[16] = 24;
    data.append(QByteArray(3 * 2 * 3, '\x60'));
    put("picture.tga", data);
  }

  // Hostile files: the loader's own cases, and sizes far past the limit over a few bytes
  QTemporaryDir dir;
  for (const HostileFile& h : hostile_files()) {
    const QString name = QString::fromLatin1(h.name);
    // Files only, and none of the large ones: small versions of those follow. Those that
    // once froze or flooded the program are kept with the failures (see regressions()).
    if (!name.contains(QLatin1Char('.')) || name.startsWith(QLatin1String("random")) ||
        name == QLatin1String("truncated.bmp") || name == QLatin1String("offset_past_end.bmp") ||
        name == QLatin1String("drawing.wmf") || name.startsWith(QLatin1String("endless")) ||
        name.contains(QLatin1String("scan")) || name.endsWith(QLatin1String(".icns")))
      continue;
    put(QStringLiteral("hostile_") + name, read_file(h.make(QDir(dir.path()))));
  }
  put("hostile_random.jpg", random_bytes(512));
  const QByteArray full_bmp = bmp_file(20, 20);
  put("hostile_truncated.bmp", full_bmp.left(full_bmp.size() / 3));
  put("hostile_offset_past_end.bmp", with_pixel_offset(full_bmp, 100000000));
  put("hostile_100000x100000.bmp", bmp_file(100000, 100000, 24, 0, 0, QByteArray(64, 1)));
  put("hostile_16384x16384.bmp", bmp_file(16384, 16384, 32, 0, 0, QByteArray(64, 1)));
  put("hostile_16385x1.bmp", bmp_file(16385, 1, 24, 0, 0, QByteArray(64, 1)));
  put("hostile_65535x65535.gif", gif_file(65535, 65535, 1, 4));
  put("hostile_16385x16385.gif", gif_file(16385, 16385, 1, 4));
}

// Inputs that once froze the program, took gigabytes or showed memory that was not the
// file's, made apart from the fuzzer (which does not see inside the system's decoders):
// kept with the failures of the load target, which the tests replay.
void regressions() {
  put("endless_loop.mng", endless_mng());
  put("endless_loop_mng.jpg", endless_mng());
  put("progressive_16384_3000_empty_scans.jpg", empty_scans_jpeg(16384, 3000));
  put("progressive_16384_one_empty_scan.jpg", empty_scans_jpeg(16384, 1));
  put("png_bomb_16384.png", png_bomb(16384));
  put("icns_22_bytes.icns", short_icns());
  put("top_down_rle8_ending_at_once.bmp", top_down_rle8_ending_at_once());
}

// Transfer inputs: format index, width - 1 and height - 1 (16 bits each), layout flags,
// then colour table and pixel bytes.
void transfer_seeds() {
  QByteArray pixels;
  for (int i = 0; i < 96; ++i) pixels.append(char(i * 37 + 11));
  constexpr int kFormatCount = 35;
  for (int f = 0; f < kFormatCount; ++f) {
    const int layout = (f % 3 == 1 ? 1 : 0) | (f % 4 == 2 ? 0x04 : 0) | (f % 5 == 3 ? 0x10 : 0);
    QByteArray data;
    data.append(char(f));
    data.append(char(6)).append(char(0));   // width 7
    data.append(char(4)).append(char(0));   // height 5
    data.append(char(layout));
    data.append(pixels);
    put(QStringLiteral("format_%1").arg(f, 2, 10, QLatin1Char('0')), data);
  }
  // one row across, one column down, and the most pixels the target allows
  put(QStringLiteral("wide_row"), QByteArray::fromHex("04ff03000000") + pixels);
  put(QStringLiteral("tall_column"), QByteArray::fromHex("030000ff0301") + pixels);
  put(QStringLiteral("largest"), QByteArray::fromHex("04ff00ff0017") + pixels);
}

// Layered files: one of this program's (every kind of setting, a keyed layer, a source
// and a background) and others' (offsets and alpha, nested stacks, more than five layers,
// no mimetype, nothing in the stack).
void layered_seeds() {
  zorvek::LayerStack stack;
  if (!zorvek::resize_picture(stack, QSize(26, 22))) return;
  for (int k = 1; k <= zorvek::LayerStack::kSlots; ++k) {
    zorvek::LayerSlot& slot = stack.slot(k);
    slot.bitmap.cls();
    QImage& image = slot.bitmap.image_for_write();
    for (int i = 0; i < 6; ++i) image.setPixel((k * 5 + i * 3) % image.width(), (k + i * 2) % image.height(), qRgb(40 * k, 20 * i, 90));
    slot.frame = zorvek::Frame{float(k) - 0.5f, 1.25f, 20.f + float(k), 18.3333f};
    slot.handle = zorvek::Handle{slot.frame.left + slot.frame.width - 10, slot.frame.top + slot.frame.height - 10};
    slot.preview = k % 2;
    slot.opacity = 50 * k;
  }
  stack.slot(2).transparent = 1;
  stack.slot(3).source = gradient(5, 4, true);
  stack.background = gradient(7, 6, false);
  if (zorvek::write_layered_file(stack, 2, out_dir.filePath(QStringLiteral("own.ora")))) ++written;

  const QImage alpha = gradient(12, 9, true);
  const QImage opaque = gradient(12, 9, false);
  put(QStringLiteral("offsets_and_alpha.ora"),
      ora(stack_xml(QStringLiteral("<layer src=\"data/a.png\" x=\"-3\" y=\"5\" opacity=\"0.7\"/>"
                                   "<layer src=\"data/b.png\" x=\"20\" y=\"2\" selected=\"true\"/>"),
                    QStringLiteral("w=\"30\" h=\"20\"")),
          {{"data/a.png", png_of(alpha)}, {"data/b.png", png_of(opaque)}}));
  QString seven;
  for (int i = 7; i >= 1; --i)
    seven += i == 4 ? QStringLiteral("<stack x=\"2\" opacity=\"0.5\"><layer src=\"l%1.png\" visibility=\"hidden\"/></stack>").arg(i)
                    : QStringLiteral("<layer src=\"l%1.png\" x=\"%2\"/>").arg(i).arg(i);
  std::vector<ZipEntry> layers;
  for (int i = 1; i <= 7; ++i) layers.push_back({QStringLiteral("l%1.png").arg(i).toStdString(), png_of(i % 2 ? alpha : opaque)});
  put(QStringLiteral("seven_layers_nested.ora"), ora(stack_xml(seven, QStringLiteral("w=\"24\" h=\"16\"")), layers));
  put(QStringLiteral("no_mimetype.ora"),
      zip_bytes({{"stack.xml", stack_xml(QStringLiteral("<layer src=\"a.png\"/>"))}, {"a.png", png_of(opaque)}}));
  put(QStringLiteral("empty_stack.ora"), ora(stack_xml(QString())));
}

void layered_regressions() {
  for (const HostileLayeredFile& h : hostile_layered_files()) put(QLatin1String(h.name), h.bytes);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
    return 2;
  }
  const QDir root(QString::fromLocal8Bit(argv[1]));
  for (const char* target : {"load", "transfer", "layered"}) {
    const QString sub = QString::fromLatin1(target);
    if (!root.mkpath(sub)) return 1;
    out_dir = QDir(root.filePath(sub));
    for (const QString& old : out_dir.entryList(QDir::Files)) out_dir.remove(old);
    if (sub == QLatin1String("load"))
      load_seeds();
    else if (sub == QLatin1String("transfer"))
      transfer_seeds();
    else
      layered_seeds();
  }
  // The failures are kept as they are; only these are written again (so are the hostile
  // layered files).
  if (!root.mkpath(QStringLiteral("../crashes/load"))) return 1;
  out_dir = QDir(root.filePath(QStringLiteral("../crashes/load")));
  regressions();
  if (!root.mkpath(QStringLiteral("../crashes/layered"))) return 1;
  out_dir = QDir(root.filePath(QStringLiteral("../crashes/layered")));
  layered_regressions();
  std::printf("%d seed and regression files in %s\n", written, argv[1]);
  return 0;
}
