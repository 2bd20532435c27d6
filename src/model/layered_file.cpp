/*
 * Writes a layer stack as an OpenRaster zip and reads such files back. Writing composes a copy of
 * the stack, lists the parts as entries, encodes their PNGs on several threads, builds the zip in
 * memory and only then replaces the file on disk. Reading checks the entry names and the layer
 * list first, then decodes the pictures. A list that carries this program's settings complete is
 * restored slot by slot; any other is fitted into the five slots and the background. The result is
 * a LayeredPicture apart from the stack, which changes only when put_layered_picture moves it in.
 */
#include "model/layered_file.h"

#include <zip.h>

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>
#include <QStringList>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "model/compositor.h"
#include "platform/numbers.h"
#include "platform/picture_decode.h"
#include "platform/picture_file.h"
#include "platform/picture_wait.h"

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace zorvek {

namespace {

// The writer puts the exact settings under this namespace and own_list looks them up by it, so a
// file written under a different value is read as another program's.
const QString kNs = QString::fromLatin1(kLayeredNamespace);

constexpr char kPngSignature[] = "\x89PNG\r\n\x1A\n";
// What a PNG may hold beside its pixels, and take a pixel at most: the picture reader's
// bounds of a file (platform/picture_decode.cpp). No layer picture unpacks to more.
constexpr qint64 kPngHeaderBytes = qint64(32) << 20;
constexpr qint64 kPngBytesPerPixel = 16;
// Unpacked in parts of this size, the user's cancel looked at between them.
constexpr qint64 kChunkBytes = qint64(1) << 20;
constexpr qint64 kSmallEntryBytes = 4096;  // mimetype
// The canvas's drawing area: its outer size less a flat border's 2.
constexpr int kMinCanvasArea = kMinCanvasSide - 2;
constexpr int kMaxCanvasArea = kMaxCanvasSide - 2;
// Qt's PNG quality 80 is zlib's fastest level: a 4K layer takes from two thirds (strokes)
// to a seventh (grainy pictures) of the default level's time, for a file up to a third
// larger.
constexpr int kPngQuality = 80;

// ---- text of numbers and colours ----

QString colour_text(Colour c) { return QStringLiteral("0x%1").arg(c, 8, 16, QLatin1Char('0')); }

// Takes the form colour_text writes: 0x and eight hexadecimal digits, ten characters in all, as in
// 0x00ffffff. Text of another length gives no colour, and own_list then gives up its whole reading
// rather than go on with a made-up one.
std::optional<Colour> parse_colour(QStringView text) {
  if (text.size() != 10 || !text.startsWith(QLatin1String("0x"))) return std::nullopt;
  bool ok = false;
  const uint v = text.mid(2).toUInt(&ok, 16);
  if (!ok) return std::nullopt;
  return Colour(v);
}

// The shortest text that reads back as the same float (nan and inf included).
QString float_text(float v) {
  // to_chars pays no heed to the locale, and the shortest form of a float is far below 64
  // characters, so the result's error code needs no look.
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return QString::fromLatin1(buf, int(r.ptr - buf));
}

std::optional<float> parse_float(QStringView text) {
  const QByteArray b = text.toLatin1();
  float v = 0;
  // The second test in the next line wants the number to reach the end of the text: "1.5px" parses
  // as 1.5 but stops early and is refused, and so is an empty string. Like to_chars, from_chars
  // ignores the locale, so a comma never becomes the decimal point.
  const auto r = std::from_chars(b.constData(), b.constData() + b.size(), v);
  if (r.ec != std::errc() || r.ptr != b.constData() + b.size()) return std::nullopt;
  return v;
}

std::optional<int> parse_int(QStringView text, int lo, int hi) {
  bool ok = false;
  const qlonglong v = text.toLongLong(&ok);
  // The range is tested on the 64-bit value before it is narrowed, so 4294967297 is refused
  // instead of turning into 1.
  if (!ok || v < lo || v > hi) return std::nullopt;
  return int(v);
}

// A number of the layer list that should be an integer; some writers write "12.0".
std::optional<qint64> parse_whole(QStringView text) {
  // Read as an integer first, so that plain integers do not pass through a double. "12.0" fails
  // here and comes out of the second reading as 12; "1e3" gives 1000 the same way.
  bool ok = false;
  const qlonglong v = text.trimmed().toLongLong(&ok);
  if (ok) return qint64(v);
  const double d = text.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(d)) return std::nullopt;
  return qint64(round_half_even(std::clamp(d, -1e15, 1e15)));
}

// A frame may hold nan or an infinity, which have no integer to round to. The x and y meant for
// other programs are then 0, while float_text still writes the value itself for this program.
int whole_or_zero(float v) { return std::isfinite(v) ? round_to_int(double(v)) : 0; }

// Brings a picture to one of two 32-bit formats, chosen by whether it has an alpha channel. One
// already in that format is returned as it is and shares its pixels. A conversion that fails gives
// a null image, which encode_pictures counts as a failure.
QImage program_format(const QImage& image) {
  const QImage::Format f = image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
  return image.format() == f ? image : image.convertToFormat(f);
}

// ---- writing ----

QByteArray png_bytes(const QImage& image) {
  // An empty array is how failure is told, here and in the callers that test for it, so no reason
  // is passed on.
  QByteArray out;
  QBuffer buffer(&out);
  if (!buffer.open(QIODevice::WriteOnly)) return QByteArray();
  QImageWriter writer(&buffer, "png");
  writer.setQuality(kPngQuality);
  if (!writer.write(image)) return QByteArray();
  return out;
}

// A keyed slot's bitmap as other programs should see it: its key colour transparent. The
// colour stays under the transparent pixels, so that the bitmap comes back whole.
QImage keyed_pixels(const QImage& bitmap, Colour key) {
  // The format must be the one that is not premultiplied: a premultiplied pixel with alpha 0
  // cannot keep its colour, and opaque_bitmap needs that colour to bring the bitmap back.
  QImage out(bitmap.size(), QImage::Format_ARGB32);
  if (out.isNull()) return out;
  const quint32 k = resolve(key) & 0x00FFFFFFu;
  for (int y = 0; y < bitmap.height(); ++y) {
    const auto* in = reinterpret_cast<const quint32*>(bitmap.constScanLine(y));
    auto* o = reinterpret_cast<quint32*>(out.scanLine(y));
    for (int x = 0; x < bitmap.width(); ++x) {
      const quint32 rgb = in[x] & 0x00FFFFFFu;
      // With the key 0x112233, a pixel 0xFF112233 becomes 0x00112233 and any other gets the top
      // byte 0xFF. On reading, opaque_bitmap sets the top byte again and has 0xFF112233 back.
      o[x] = rgb == k ? rgb : rgb | 0xFF000000u;
    }
  }
  return out;
}

// One part of the zip. Either `data` is filled beforehand and `image` left empty, or `image` makes
// the picture that encode_pictures turns into `data`. The names are the paths the layer list
// refers to, so both must be changed together.
struct Entry {
  QString name;
  std::function<QImage()> image;  // run on a worker thread; the PNG goes in `data`
  QByteArray data;
  bool stored = true;
};

// Encodes the entries' pictures as PNGs, several at once: each runs apart from the
// others on images nobody writes while the file is written.
bool encode_pictures(std::vector<Entry>& entries) {
  std::vector<Entry*> work;
  for (Entry& e : entries)
    if (e.image) work.push_back(&e);
  // The threads share one counter, and each takes the next index from it until the list runs out.
  // No two get the same entry, so they can write into its `data` without a lock. `work` holds
  // pointers into `entries`, which must not grow while this runs.
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  auto run = [&] {
    for (std::size_t i; (i = next++) < work.size();) {
      try {
        const QImage image = work[i]->image();
        work[i]->data = image.isNull() ? QByteArray() : png_bytes(image);
      } catch (const std::bad_alloc&) {
        work[i]->data.clear();
      }
      // A null image, a failed encoding and a shortage of memory all end as empty data, so this
      // one test finds them. The other entries are still encoded; the failure shows in the return
      // value.
      if (work[i]->data.isEmpty()) failed = true;
    }
  };
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  // The calling thread works too, hence the one less: with 16 cores there are 7 helpers and 8
  // encoders, with one core no helper at all. There are never more helpers than pictures.
  const std::size_t helpers = std::min<std::size_t>(std::min(cores, 8u) - 1, work.size());
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < helpers; ++i) {
    try {
      threads.emplace_back(run);
    } catch (const std::system_error&) {
      break;  // fewer threads, the same work
    }
  }
  // Done on the calling thread as well, so every picture is encoded even when no helper could be
  // started.
  run();
  // The joins must come before `failed` and the entries' data are read: until then a helper may
  // still be writing them.
  for (std::thread& t : threads) t.join();
  return !failed;
}

// Makes stack.xml. Every layer is described twice: with the plain attributes other programs
// understand, rounded or simplified where they must be, and with attributes under kNs that hold
// the slot's exact values. own_list reads the second kind and refuses the list when one it needs
// is absent, so a change to a name here needs the same change there.
QByteArray layer_list(const LayerStack& stack, int target_index, bool has_background,
                      const std::array<bool, LayerStack::kSlots>& has_source) {
  QByteArray out;
  QXmlStreamWriter xml(&out);
  xml.setAutoFormatting(true);
  xml.writeStartDocument();
  // Written before the root element is started, so that the declaration lands on the root and
  // covers every kNs attribute below it.
  xml.writeNamespace(kNs, QStringLiteral("zorvek"));
  xml.writeStartElement(QStringLiteral("image"));
  const QSize area = stack.canvas.area();
  xml.writeAttribute(QStringLiteral("version"), QStringLiteral("0.0.5"));
  xml.writeAttribute(QStringLiteral("w"), QString::number(area.width()));
  xml.writeAttribute(QStringLiteral("h"), QString::number(area.height()));
  xml.writeAttribute(kNs, QStringLiteral("version"), QStringLiteral("1"));
  xml.writeAttribute(kNs, QStringLiteral("canvas-colour"), colour_text(stack.canvas.back_colour()));
  // Stored counting from 1, with 0 for no target: index 2 is written as 3 and own_list takes the 1
  // off again. An index out of range is written as 0 and comes back as -1.
  const int target = target_index >= 0 && target_index < LayerStack::kSlots ? target_index + 1 : 0;
  xml.writeAttribute(kNs, QStringLiteral("target"), QString::number(target));
  xml.writeStartElement(QStringLiteral("stack"));
  // The first layer is the top one.
  for (int k = LayerStack::kSlots; k >= 1; --k) {
    const LayerSlot& slot = stack.slot(k);
    xml.writeStartElement(QStringLiteral("layer"));
    xml.writeAttribute(QStringLiteral("name"), QStringLiteral("layer %1").arg(k));
    xml.writeAttribute(QStringLiteral("src"), QStringLiteral("data/layer%1.png").arg(k));
    // Rounded for other programs. The frame's width and height have no plain attribute, so a
    // bitmap shown stretched is described in full only by the kNs values below.
    xml.writeAttribute(QStringLiteral("x"), QString::number(whole_or_zero(slot.frame.left)));
    xml.writeAttribute(QStringLiteral("y"), QString::number(whole_or_zero(slot.frame.top)));
    // A keyed slot shows whole where it is not keyed; its key is transparent in the PNG.
    const double opacity = slot.transparent != 0 ? 1.0 : std::clamp(slot.opacity, 0, 255) / 255.0;
    // The plain attribute runs from 0 to 1, so a slot's 255 is written as 1 and 51 as 0.2. The
    // slot's own number follows under kNs, since a keyed slot is given 1 here whatever its
    // opacity.
    xml.writeAttribute(QStringLiteral("opacity"), number_text(opacity));
    xml.writeAttribute(QStringLiteral("visibility"),
                       slot.preview == 1 ? QStringLiteral("visible") : QStringLiteral("hidden"));
    xml.writeAttribute(QStringLiteral("composite-op"), QStringLiteral("svg:src-over"));
    if (target == k) xml.writeAttribute(QStringLiteral("selected"), QStringLiteral("true"));
    xml.writeAttribute(kNs, QStringLiteral("slot"), QString::number(k));
    xml.writeAttribute(kNs, QStringLiteral("left"), float_text(slot.frame.left));
    xml.writeAttribute(kNs, QStringLiteral("top"), float_text(slot.frame.top));
    xml.writeAttribute(kNs, QStringLiteral("width"), float_text(slot.frame.width));
    xml.writeAttribute(kNs, QStringLiteral("height"), float_text(slot.frame.height));
    xml.writeAttribute(kNs, QStringLiteral("handle-left"), float_text(slot.handle.left));
    xml.writeAttribute(kNs, QStringLiteral("handle-top"), float_text(slot.handle.top));
    xml.writeAttribute(kNs, QStringLiteral("preview"), QString::number(slot.preview));
    xml.writeAttribute(kNs, QStringLiteral("transparent"), QString::number(slot.transparent));
    xml.writeAttribute(kNs, QStringLiteral("key"), colour_text(slot.key));
    xml.writeAttribute(kNs, QStringLiteral("opacity"), QString::number(slot.opacity));
    xml.writeAttribute(kNs, QStringLiteral("back-colour"), colour_text(slot.bitmap.back_colour()));
    if (has_source[std::size_t(k - 1)])
      xml.writeAttribute(kNs, QStringLiteral("source"), QStringLiteral("data/source%1.png").arg(k));
    xml.writeEndElement();
  }
  // The bottom layer holds the background as the canvas shows it, for programs that know nothing
  // of this one. The role attribute tells own_list that it is no slot, and `picture` names the
  // background picture itself, which is the one restored.
  xml.writeStartElement(QStringLiteral("layer"));
  xml.writeAttribute(QStringLiteral("name"), QStringLiteral("background"));
  xml.writeAttribute(QStringLiteral("src"), QStringLiteral("data/background.png"));
  xml.writeAttribute(QStringLiteral("x"), QStringLiteral("0"));
  xml.writeAttribute(QStringLiteral("y"), QStringLiteral("0"));
  xml.writeAttribute(QStringLiteral("opacity"), QStringLiteral("1"));
  xml.writeAttribute(QStringLiteral("visibility"), QStringLiteral("visible"));
  xml.writeAttribute(QStringLiteral("composite-op"), QStringLiteral("svg:src-over"));
  xml.writeAttribute(kNs, QStringLiteral("role"), QStringLiteral("background"));
  if (has_background)
    xml.writeAttribute(kNs, QStringLiteral("picture"), QStringLiteral("data/background-picture.png"));
  xml.writeEndElement();
  xml.writeEndElement();  // stack
  xml.writeEndElement();  // image
  xml.writeEndDocument();
  return out;
}

QString zip_reason(zip_error_t* error) { return QString::fromLocal8Bit(zip_error_strerror(error)); }

// The zip of `entries`, in their order, built in memory.
bool build_zip(std::vector<Entry>& entries, QByteArray& out, QString* reason) {
  // The archive is written into a libzip memory source rather than a file, so a failure here
  // leaves nothing on disk. The source is counted by reference: opening the zip hands over the
  // first reference, and the extra one taken below keeps the bytes alive once zip_close has let go
  // of its own.
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* archive = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (!archive) {
    if (reason) *reason = zip_reason(&error);
    zip_error_fini(&error);
    return false;
  }
  zip_t* zip = zip_open_from_source(archive, ZIP_TRUNCATE, &error);
  if (!zip) {
    if (reason) *reason = zip_reason(&error);
    // The zip takes over the source only when the open succeeds, so here it still has to be freed.
    zip_source_free(archive);
    zip_error_fini(&error);
    return false;
  }
  zip_error_fini(&error);
  zip_source_keep(archive);  // read back after the archive is closed
  bool ok = true;
  for (Entry& e : entries) {
    // The last argument 0 means that libzip neither copies nor frees these bytes. It reads them in
    // zip_close, so the entries must stay unchanged until then.
    zip_source_t* data = zip_source_buffer(zip, e.data.constData(), zip_uint64_t(e.data.size()), 0);
    const zip_int64_t index =
        data ? zip_file_add(zip, e.name.toUtf8().constData(), data, ZIP_FL_ENC_UTF_8) : -1;
    if (index < 0) {
      // A source belongs to the archive once zip_file_add succeeds; when the add fails it is still
      // the caller's to free.
      if (data) zip_source_free(data);
      ok = false;
      break;
    }
    if (zip_set_file_compression(zip, zip_uint64_t(index), e.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0) != 0) {
      ok = false;
      break;
    }
  }
  // The compressing and writing happen in this call. On success it also frees `zip`; on failure
  // `zip` stays valid, so that its error text can be read before it is discarded.
  if (ok && zip_close(zip) != 0) ok = false;
  if (!ok) {
    if (reason) *reason = QString::fromLocal8Bit(zip_strerror(zip));
    zip_discard(zip);
    zip_source_free(archive);
    return false;
  }
  if (zip_source_open(archive) != 0) {
    if (reason) *reason = zip_reason(zip_source_error(archive));
    zip_source_free(archive);
    return false;
  }
  zip_stat_t st;
  zip_stat_init(&st);
  // The size only saves growing the array again and again. When it is not known, the loop below
  // still reads up to the end.
  if (zip_source_stat(archive, &st) == 0 && (st.valid & ZIP_STAT_SIZE)) out.reserve(qsizetype(st.size));
  char buffer[1 << 16];
  for (;;) {
    const zip_int64_t n = zip_source_read(archive, buffer, sizeof buffer);
    if (n < 0) {
      ok = false;
      if (reason) *reason = zip_reason(zip_source_error(archive));
      break;
    }
    if (n == 0) break;
    out.append(buffer, qsizetype(n));
  }
  zip_source_close(archive);
  zip_source_free(archive);
  return ok;
}

bool write_whole(QSaveFile& file, const QByteArray& data) {
  qint64 done = 0;
  while (done < data.size()) {
    // A write may take fewer bytes than it was given, so the rest is offered again. A result of 0
    // counts as failure too, otherwise the loop could go round for ever.
    const qint64 n = file.write(data.constData() + done, data.size() - done);
    if (n <= 0) return false;
    done += n;
  }
  return true;
}

}  // namespace

bool write_layered_file(const LayerStack& stack, int target_index, const QString& path,
                        QString* reason) {
  if (reason) reason->clear();
  const QSize area = stack.canvas.area();
  // Nothing to write: the answer is false with the reason left empty.
  if (area.isEmpty()) return false;
  std::vector<Entry> entries;
  QImage merged, backdrop, thumbnail;
  std::array<bool, LayerStack::kSlots> has_source{};
  try {
    // The canvas as composed, and the background as the canvas shows it under no layer:
    // composed on a copy, so nothing of the picture is written to.
    LayerStack shown = stack;
    compose_canvas(shown);
    merged = shown.canvas.image();
    // With no slot drawn by the compositor, the second composition gives the bare background.
    // `merged` was taken before it, and it keeps the first result because a QImage is copied when
    // a shared one is written to.
    for (LayerSlot& slot : shown.layer_slots) slot.preview = 0;
    compose_canvas(shown);
    backdrop = shown.canvas.image();
    if (merged.isNull() || backdrop.isNull()) return false;
    thumbnail = merged.width() > kThumbnailSide || merged.height() > kThumbnailSide
                    ? merged.scaled(kThumbnailSide, kThumbnailSide, Qt::KeepAspectRatio,
                                    Qt::SmoothTransformation)
                    : merged;

    // OpenRaster wants this entry first and uncompressed, so that the type can be told from the
    // file's first bytes. build_zip keeps the order of the entries.
    entries.push_back({QStringLiteral("mimetype"), {}, QByteArray(kLayeredMimeType), true});
    // Its text is filled in further down through entries[1], once it is known which slots have a
    // source. This entry must therefore stay the second one. It is the only one deflated, since
    // PNGs are compressed already.
    entries.push_back({QStringLiteral("stack.xml"), {}, {}, false});
    // A layer never drawn on has no image: its picture is made here, one at a time, and
    // encoded once for every such layer that comes out alike.
    struct PlainPicture {
      // What decides the PNG of a plain bitmap: two layers that agree in these four fields come
      // out byte for byte alike and can share one encoding.
      QSize area;
      QRgb pixel = 0;
      bool keyed = false;
      QRgb key = 0;
      QByteArray png;
    };
    std::vector<PlainPicture> plain_pictures;
    const auto plain_png = [&plain_pictures](const Surface& bitmap, bool keyed, Colour key) {
      // For a slot that is not keyed, 0 stands in for the key, so that two such layers with
      // different unused keys still match.
      const QRgb k = keyed ? resolve(key) & 0x00FFFFFFu : 0;
      for (const PlainPicture& p : plain_pictures)
        if (p.area == bitmap.area() && p.pixel == bitmap.plain_pixel() && p.keyed == keyed && p.key == k)
          return p.png;
      const QImage pixels = bitmap.pixels();
      QByteArray png;
      if (!pixels.isNull()) png = png_bytes(keyed ? keyed_pixels(pixels, key) : pixels);
      if (!png.isEmpty()) plain_pictures.push_back({bitmap.area(), bitmap.plain_pixel(), keyed, k, png});
      return png;
    };
    for (int k = LayerStack::kSlots; k >= 1; --k) {
      const LayerSlot& slot = stack.slot(k);
      const QString name = QStringLiteral("data/layer%1.png").arg(k);
      const Colour key = slot.key;
      const bool keyed = slot.transparent != 0;
      if (slot.bitmap.plain()) {
        const QByteArray png = plain_png(slot.bitmap, keyed, key);
        if (png.isEmpty()) throw std::bad_alloc();  // said as any other shortage
        // The data is there already and `image` stays empty, so encode_pictures passes this entry
        // over.
        entries.push_back({name, {}, png, true});
        continue;
      }
      // Held by value: the QImage shares its pixels with the slot, and the function keeps its own
      // reference for the worker thread that calls it.
      const QImage bitmap = slot.bitmap.image();
      entries.push_back({name, [bitmap, key, keyed] { return keyed ? keyed_pixels(bitmap, key) : bitmap; },
                         {}, true});
    }
    entries.push_back({QStringLiteral("data/background.png"), [backdrop] { return backdrop; }, {}, true});
    if (!stack.background.isNull()) {
      const QImage background = stack.background;
      entries.push_back({QStringLiteral("data/background-picture.png"),
                         [background] { return program_format(background); }, {}, true});
    }
    for (int k = 1; k <= LayerStack::kSlots; ++k) {
      const QImage source = stack.slot(k).source;
      if (source.isNull()) continue;
      // has_source must be settled before layer_list runs, or the list would not name the source
      // entries added here and a reader would never look for them.
      has_source[std::size_t(k - 1)] = true;
      entries.push_back({QStringLiteral("data/source%1.png").arg(k),
                         [source] { return program_format(source); }, {}, true});
    }
    entries.push_back({QStringLiteral("mergedimage.png"), [merged] { return merged; }, {}, true});
    entries.push_back({QStringLiteral("Thumbnails/thumbnail.png"), [thumbnail] { return thumbnail; }, {}, true});
    entries[1].data = layer_list(stack, target_index, !stack.background.isNull(), has_source);
    if (!encode_pictures(entries)) {
      if (reason) *reason = QStringLiteral("There is not enough memory to write the layers.");
      return false;
    }
  } catch (const std::bad_alloc&) {
    if (reason) *reason = QStringLiteral("There is not enough memory to write the layers.");
    return false;
  }

  QByteArray archive;
  if (!build_zip(entries, archive, reason)) return false;
  // The finished archive holds its own copy of everything, so the PNGs and the images captured by
  // the entries can go before the disk is written.
  entries.clear();

  // QSaveFile writes beside the target and puts the new file in its place only at commit. On every
  // return before that, a file already at `path` keeps its contents.
  QSaveFile file(path);
  // Unbuffered, so that every write reaches the file at once and its failure is seen.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
    if (reason) *reason = file.errorString();
    return false;
  }
  if (!write_whole(file, archive)) {
    if (reason) *reason = file.errorString();
    file.cancelWriting();
    return false;
  }
  if (file.commit()) return true;
  if (reason) *reason = file.errorString();
  return false;
}

// ---- reading ----

namespace {

// The whole read seen by the PictureWait as one read of the layered file: its time runs
// from the start, and a cancel stops every part of it.
class ReadWait final : public PictureWait {
 public:
  // Puts itself in the place of the wait set before and remembers that one, so that pictures
  // decoded during the read ask this object. Both happen in the constructor, and the destructor
  // puts the outer wait back, so such objects must end in the reverse order of their making.
  explicit ReadWait(QString path) : outer_(picture_wait()), path_(std::move(path)) {
    clock_.start();
    set_picture_wait(this);
  }
  ~ReadWait() override {
    set_picture_wait(outer_);
    // Told once, when the whole file is done; the calls that come after single pictures stop at
    // the empty finished() below.
    if (outer_) outer_->finished();
  }
  ReadWait(const ReadWait&) = delete;
  ReadWait& operator=(const ReadWait&) = delete;

  bool keep_waiting(const QString&, qint64) override { return poll(); }
  void finished() override {}  // one picture of the file; the read goes on

  bool poll() {
    // A cancel sticks: once the outer wait has said no, it is not asked again and every later poll
    // answers false. With no outer wait nothing can cancel.
    if (!cancelled_ && outer_ && !outer_->keep_waiting(path_, clock_.elapsed())) cancelled_ = true;
    return !cancelled_;
  }
  bool cancelled() const { return cancelled_; }

 private:
  PictureWait* outer_;
  QString path_;
  QElapsedTimer clock_;
  bool cancelled_ = false;
};

// An entry name that stays inside the file's folder: relative, no "..", no backslash or
// drive letter that another system would take as a way out.
bool inside_folder(const QByteArray& name) {
  if (name.isEmpty() || name.startsWith('/') || name.contains('\\')) return false;
  if (name.size() >= 2 && name[1] == ':') return false;
  // Only a whole part equal to ".." is refused: "data/../a.png" fails, while "data/a..b.png"
  // passes.
  for (const QByteArray& part : name.split('/'))
    if (part == "..") return false;
  return true;
}

// One layer of the file, its place and look with those of the stacks it is in.
struct FileLayer {
  QString src;
  qint64 x = 0, y = 0;
  double opacity = 1;
  bool visible = true;
  bool selected = false;
  // Kept whole so that own_list can look up the kNs values later; the fields above hold the plain
  // ones, already combined with the enclosing stacks.
  QXmlStreamAttributes attributes;
};

struct LayerList {
  qint64 w = 0, h = 0;
  QXmlStreamAttributes image;
  std::vector<FileLayer> layers;  // the bottom one first
};

// The offset, opacity and visibility built up from the stacks around a layer. The defaults are
// those of the outermost level, which changes nothing.
struct Place {
  qint64 x = 0, y = 0;
  double opacity = 1;
  bool visible = true;
};

Place within(const Place& outer, const QXmlStreamAttributes& a) {
  Place p = outer;
  constexpr qint64 kFar = qint64(1) << 40;  // no sum of offsets overflows
  if (const auto x = parse_whole(a.value(QLatin1String("x")))) p.x = std::clamp(p.x + *x, -kFar, kFar);
  if (const auto y = parse_whole(a.value(QLatin1String("y")))) p.y = std::clamp(p.y + *y, -kFar, kFar);
  bool ok = false;
  const double o = a.value(QLatin1String("opacity")).toDouble(&ok);
  // Opacities multiply on the way down: a layer of 0.5 in a stack of 0.5 ends at 0.25. A missing
  // or unreadable value leaves the outer one as it is.
  if (ok && std::isfinite(o)) p.opacity *= std::clamp(o, 0.0, 1.0);
  // Hiding is only ever added: a visible layer inside a hidden stack stays hidden, as `p` started
  // from the outer place.
  if (a.value(QLatin1String("visibility")) == QLatin1String("hidden")) p.visible = false;
  return p;
}

LayeredError parse_list(const QByteArray& text, const LayeredReadLimits& limits, LayerList& out) {
  // Walks the list once and flattens nested stacks into a single row of layers, each with its
  // final place and look. The root must be an `image` element without a namespace. Its size is
  // checked first, so an unusable picture is turned down before its layers are looked at.
  QXmlStreamReader xml(text);
  while (!xml.atEnd() && !xml.isStartElement()) xml.readNext();
  if (xml.hasError() || !xml.isStartElement() || xml.name() != QLatin1String("image") ||
      !xml.namespaceUri().isEmpty())
    return LayeredError::broken_list;
  out.image = xml.attributes();
  const auto w = parse_whole(out.image.value(QLatin1String("w")));
  const auto h = parse_whole(out.image.value(QLatin1String("h")));
  if (!w || !h || *w < 1 || *h < 1) return LayeredError::broken_list;
  if (*w > kMaxPictureSide || *h > kMaxPictureSide) return LayeredError::too_large;
  out.w = *w;
  out.h = *h;
  // The places of the stacks now open, innermost last. The first is the neutral one and is never
  // popped, so back() always has something to give.
  std::vector<Place> stacks{Place{}};
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isEndElement()) {
      if (xml.name() == QLatin1String("stack") && stacks.size() > 1) stacks.pop_back();
      continue;
    }
    if (!xml.isStartElement()) continue;
    // Elements of a foreign namespace are skipped with all they contain. Their end tags are
    // consumed with them, so the `stack` ends seen above belong to stacks pushed below.
    if (!xml.namespaceUri().isEmpty()) {
      xml.skipCurrentElement();
      continue;
    }
    if (xml.name() == QLatin1String("stack")) {
      // The vector holds one more than the stacks open. With a depth limit of 3, a fourth stack
      // inside three others finds size 4 and is refused.
      if (int(stacks.size()) > limits.depth) return LayeredError::too_many_parts;
      stacks.push_back(within(stacks.back(), xml.attributes()));
    } else if (xml.name() == QLatin1String("layer")) {
      const QXmlStreamAttributes a = xml.attributes();
      const QString src = a.value(QLatin1String("src")).toString();
      if (!src.isEmpty()) {  // a layer with no picture shows nothing
        if (int(out.layers.size()) >= limits.layers) return LayeredError::too_many_parts;
        const Place p = within(stacks.back(), a);
        out.layers.push_back({src, p.x, p.y, p.opacity, p.visible,
                              a.value(QLatin1String("selected")) == QLatin1String("true"), a});
      }
      xml.skipCurrentElement();
    } else {
      xml.skipCurrentElement();
    }
  }
  // A syntax error, or a text that breaks off, ends the loop just as the proper end does, so what
  // was gathered counts only after this test.
  if (xml.hasError()) return LayeredError::broken_list;
  // The file names the top layer first. Turned round, index 0 is the bottom, which both readings
  // below rely on.
  std::reverse(out.layers.begin(), out.layers.end());
  return LayeredError::none;
}

// This program's reading of the list, when the list is one of its own.
struct OwnSlot {
  QString src, source;
  LayeredPicture::Layer settings;
};
struct OwnList {
  Colour canvas_colour = 0;
  int target_index = -1;
  QString background;  // entry of the background picture, empty when none
  std::array<OwnSlot, LayerStack::kSlots> slot_lists;
};

// Decides whether the file can be restored exactly. It takes the kNs values and the entry names,
// and needs the right version, a canvas size this program allows and each of the five slots once
// with all its settings. Anything less gives nullopt, which is no error: run() then reads the file
// as another program's.
std::optional<OwnList> own_list(const LayerList& list) {
  const QXmlStreamAttributes& image = list.image;
  if (image.value(kNs, QLatin1String("version")) != QLatin1String("1")) return std::nullopt;
  if (list.w < kMinCanvasArea || list.h < kMinCanvasArea || list.w > kMaxCanvasArea ||
      list.h > kMaxCanvasArea)
    return std::nullopt;
  OwnList own;
  const auto colour = parse_colour(image.value(kNs, QLatin1String("canvas-colour")));
  const auto target = parse_int(image.value(kNs, QLatin1String("target")), 0, LayerStack::kSlots);
  if (!colour || !target) return std::nullopt;
  own.canvas_colour = *colour;
  // The writer's 0 for no target becomes -1.
  own.target_index = *target - 1;
  std::array<bool, LayerStack::kSlots> seen{};
  bool background_seen = false;
  for (std::size_t i = 0; i < list.layers.size(); ++i) {
    const QXmlStreamAttributes& a = list.layers[i].attributes;
    if (a.value(kNs, QLatin1String("role")) == QLatin1String("background")) {
      // The background was written as the last layer, so it must be index 0 of the reversed list.
      // Elsewhere, the layers have been rearranged and the slots' own settings no longer describe
      // the picture.
      if (i != 0 || background_seen) return std::nullopt;
      background_seen = true;
      own.background = a.value(kNs, QLatin1String("picture")).toString();
      continue;
    }
    const auto k = parse_int(a.value(kNs, QLatin1String("slot")), 1, LayerStack::kSlots);
    // A layer without a slot number was added by another program, and a number seen twice is a
    // duplicated layer. Either way the five slots cannot hold the list as it stands.
    if (!k || seen[std::size_t(*k - 1)]) return std::nullopt;
    seen[std::size_t(*k - 1)] = true;
    OwnSlot& s = own.slot_lists[std::size_t(*k - 1)];
    s.src = list.layers[i].src;
    s.source = a.value(kNs, QLatin1String("source")).toString();
    const auto left = parse_float(a.value(kNs, QLatin1String("left")));
    const auto top = parse_float(a.value(kNs, QLatin1String("top")));
    const auto width = parse_float(a.value(kNs, QLatin1String("width")));
    const auto height = parse_float(a.value(kNs, QLatin1String("height")));
    const auto handle_left = parse_float(a.value(kNs, QLatin1String("handle-left")));
    const auto handle_top = parse_float(a.value(kNs, QLatin1String("handle-top")));
    const auto preview = parse_int(a.value(kNs, QLatin1String("preview")),
                                   std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    const auto transparent = parse_int(a.value(kNs, QLatin1String("transparent")),
                                       std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    const auto key = parse_colour(a.value(kNs, QLatin1String("key")));
    const auto opacity = parse_int(a.value(kNs, QLatin1String("opacity")), 0, 255);
    const auto back = parse_colour(a.value(kNs, QLatin1String("back-colour")));
    if (!left || !top || !width || !height || !handle_left || !handle_top || !preview ||
        !transparent || !key || !opacity || !back)
      return std::nullopt;
    s.settings.frame = Frame{*left, *top, *width, *height};
    s.settings.handle = Handle{*handle_left, *handle_top};
    s.settings.preview = *preview;
    s.settings.transparent = *transparent;
    s.settings.key = *key;
    s.settings.opacity = *opacity;
    s.settings.back_colour = *back;
  }
  // A slot that is absent was deleted elsewhere, and it too sends the file to the general reading.
  for (bool s : seen)
    if (!s) return std::nullopt;
  return own;
}

// An opaque bitmap from a decoded layer picture: the colour of every pixel, whatever its
// alpha (a keyed slot's key colour was written transparent).
QImage opaque_bitmap(const QImage& picture) {
  QImage out(picture.size(), QImage::Format_RGB32);
  if (out.isNull()) return out;
  for (int y = 0; y < picture.height(); ++y) {
    const auto* in = reinterpret_cast<const quint32*>(picture.constScanLine(y));
    auto* o = reinterpret_cast<quint32*>(out.scanLine(y));
    // Sets the top byte and leaves the colour alone, which undoes keyed_pixels. The pictures must
    // have 32-bit pixels, since the rows are read as whole words.
    for (int x = 0; x < picture.width(); ++x) o[x] = in[x] | 0xFF000000u;
  }
  return out;
}

QImage filled(QSize size, Colour colour) {
  QImage image(size, QImage::Format_RGB32);
  // A null image comes back when memory is short, so callers test the result before they use it.
  if (!image.isNull()) image.fill(resolve(colour));
  return image;
}

// The colours a layer uses, one bit each.
class ColourSet {
 public:
  // 2^18 words of 64 bits give one bit for each of the 2^24 colours, 2 MiB in all.
  ColourSet() : bits_(std::size_t(1) << 18, 0) {}
  // The upper 18 bits of the colour pick the word and the lower 6 the bit: 0xFF00FF goes to word
  // 261123, bit 63. The top byte of `rgb` must be 0, or the index would run past the end.
  void add(quint32 rgb) { bits_[rgb >> 6] |= std::uint64_t(1) << (rgb & 63); }
  bool has(quint32 rgb) const { return (bits_[rgb >> 6] >> (rgb & 63)) & 1; }
  // A colour not in the set, magenta first; none when every colour is.
  std::optional<quint32> unused() const {
    for (quint32 c : {0xFF00FFu, 0x00FF00u, 0x00FFFFu, 0xFFFF00u, 0x0000FFu})
      if (!has(c)) return c;
    for (std::size_t i = 0; i < bits_.size(); ++i)
      if (bits_[i] != ~std::uint64_t(0))
        for (int b = 0; b < 64; ++b)
          if (!((bits_[i] >> b) & 1)) return quint32(i * 64 + std::size_t(b));
    return std::nullopt;
  }

 private:
  std::vector<std::uint64_t> bits_;
};

// The slot a layer of another program's file becomes: the layer drawn at its offset onto a
// bitmap of `size`, partial alpha flattened over white; where the layer is fully
// transparent, or does not reach, the key colour, one the layer does not use, shows
// through. False when the bitmap cannot be had.
bool convert_layer(const QImage& picture, qint64 x, qint64 y, QSize size, LayeredPicture::Layer& slot) {
  // Works in two passes. The first copies the layer's visible pixels and notes their colours, the
  // second fills the rest with the key. The key cannot be chosen before the first pass is over,
  // because it has to be a colour that pass did not meet.
  QImage bitmap(size, QImage::Format_RGB32);
  if (bitmap.isNull()) return false;
  // A top byte of 0 marks a pixel the layer leaves transparent (fill would set it).
  std::memset(bitmap.bits(), 0, std::size_t(bitmap.sizeInBytes()));
  ColourSet used;
  qint64 opaque = 0;
  // Cuts the layer to the bitmap. At x = -10, a picture 100 wide covers the columns 0 to 89, and
  // column 0 reads its pixel 10. A layer wholly outside gives an empty range, and the bitmap ends
  // up all key colour.
  const qint64 x0 = std::max<qint64>(0, x), x1 = std::min<qint64>(size.width(), x + picture.width());
  const qint64 y0 = std::max<qint64>(0, y), y1 = std::min<qint64>(size.height(), y + picture.height());
  const bool alpha = picture.hasAlphaChannel();
  for (qint64 by = y0; by < y1; ++by) {
    const auto* in = reinterpret_cast<const quint32*>(picture.constScanLine(int(by - y)));
    auto* out = reinterpret_cast<quint32*>(bitmap.scanLine(int(by)));
    for (qint64 bx = x0; bx < x1; ++bx) {
      const quint32 p = in[bx - x];
      const quint32 a = alpha ? p >> 24 : 255;
      if (a == 0) continue;
      quint32 rgb = p & 0x00FFFFFFu;
      if (a < 255) {
        // Mixes one channel with white, the 127 rounding to nearest: black at alpha 128 gives (0 +
        // 255 * 127 + 127) / 255 = 127. The result has no alpha of its own, since a slot's bitmap
        // is opaque.
        const auto over_white = [a](quint32 c) { return (c * a + 255 * (255 - a) + 127) / 255; };
        rgb = over_white(rgb >> 16) << 16 | over_white((rgb >> 8) & 0xFF) << 8 | over_white(rgb & 0xFF);
      }
      out[bx] = rgb | 0xFF000000u;
      used.add(rgb);
      ++opaque;
    }
  }
  // Keyed only when some pixel stayed empty. A layer that covers the whole bitmap gets no key, and
  // none of its colours can turn see-through.
  slot.transparent = opaque < qint64(size.width()) * size.height() ? 1 : 0;
  if (slot.transparent) {
    quint32 key = 0xFF00FFu;
    const std::optional<quint32> free = used.unused();
    if (free) key = *free;
    for (int by = 0; by < size.height(); ++by) {
      auto* row = reinterpret_cast<quint32*>(bitmap.scanLine(by));
      for (int bx = 0; bx < size.width(); ++bx) {
        if ((row[bx] >> 24) == 0)
          row[bx] = key | 0xFF000000u;
        else if (!free && (row[bx] & 0x00FFFFFFu) == key)
          row[bx] ^= 0x00010000u;  // every colour used: the key's own pixels move by one
      }
    }
    slot.key = from_qrgb(key | 0xFF000000u);
  }
  slot.bitmap = std::move(bitmap);
  return true;
}

// A layer picture unpacked, not yet decoded.
struct Unpacked {
  QString name;
  std::unique_ptr<PictureBytes> bytes;
  QSize size;  // as its header says
};

// Layer pictures decoded at once, each in a reader process of its own.
int decodes_at_once() { return int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u)); }

// Carries one read from the open archive to a LayeredRead. The path, limits and wait are held by
// reference and must outlive it. The steps return false after noting an error through fail(), so a
// caller only has to pass the false on to run().
class Reader {
 public:
  Reader(zip_t* zip, const QString& path, const LayeredReadLimits& limits, ReadWait& wait)
      : zip_(zip), path_(path), limits_(limits), wait_(wait) {}

  LayeredRead run();

 private:
  bool fail(LayeredError e, const QString& part = QString()) {
    // The first error stands: a later one is often a result of it, and the message should name the
    // part where the trouble began. The false returned lets a step end with `return fail(...)`.
    if (error_ == LayeredError::none) {
      error_ = e;
      part_ = part;
    }
    return false;
  }
  bool fits(qint64 bytes) const {
    // A test supplied with the limits takes the place of the question about free memory.
    return limits_.fits ? limits_.fits(bytes) : fits_available_memory(bytes);
  }
  // Entry `name` whole into `out`, when it unpacks to at most `cap` bytes.
  bool read_entry(const QString& name, qint64 cap, QByteArray& out, LayeredError missing);
  // The PNG entry `name` unpacked into memory, bounded by what its header says.
  bool unpack(const QString& name, Unpacked& out);
  // The unpacked pictures decoded, several at once; each must be the size its header said.
  bool decode(std::vector<Unpacked>& pictures, std::vector<QImage>& out);
  // The PNG entries `names` unpacked and decoded.
  bool read_pictures(const QStringList& names, std::vector<QImage>& out);
  // `taken` tells two kinds of success apart: true with `taken` unset means that nothing went
  // wrong but the pictures do not fit the slots, and the general reading should be tried.
  bool read_own(const LayerList& list, const OwnList& own, LayeredPicture& out, bool& taken);
  bool read_other(const LayerList& list, LayeredPicture& out);

  zip_t* zip_;
  const QString& path_;
  const LayeredReadLimits& limits_;
  ReadWait& wait_;
  LayeredError error_ = LayeredError::none;
  QString part_;
};

// Reads from `file` into `data` until `n` bytes or the entry's end; -1 on a broken entry.
qint64 read_some(zip_file_t* file, char* data, qint64 n) {
  qint64 done = 0;
  while (done < n) {
    // zip_fread may give less than it was asked for, so it is called until the count is reached. A
    // result below `n` therefore means that the entry has ended.
    const zip_int64_t r = zip_fread(file, data + done, zip_uint64_t(n - done));
    if (r < 0) return -1;
    if (r == 0) break;
    done += r;
  }
  return done;
}

struct ZipFile {
  zip_file_t* file = nullptr;
  ~ZipFile() {
    if (file) zip_fclose(file);
  }
};

// For the small entries wanted as a whole. `missing` is the error for an entry that is absent; for
// the layer list, one that is there but cannot be read is reported as broken instead.
bool Reader::read_entry(const QString& name, qint64 cap, QByteArray& out, LayeredError missing) {
  const zip_int64_t index = zip_name_locate(zip_, name.toUtf8().constData(), 0);
  if (index < 0) return fail(missing, name);
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(zip_, zip_uint64_t(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
    return fail(LayeredError::broken_list, name);
  // Tested before anything is allocated, so the size named in the archive cannot ask for more than
  // `cap`.
  if (st.size > zip_uint64_t(cap)) return fail(LayeredError::unpacks_too_much, name);
  ZipFile f{zip_fopen_index(zip_, zip_uint64_t(index), 0)};
  if (!f.file) return fail(missing == LayeredError::missing_list ? LayeredError::broken_list : missing, name);
  // One byte more than the stated size is asked for. Getting it shows that the entry unpacks to
  // more than the archive says; getting fewer than the size shows that it is cut short.
  out.resize(qsizetype(st.size) + 1);
  const qint64 n = read_some(f.file, out.data(), qint64(st.size) + 1);
  if (n < 0 || n != qint64(st.size)) {
    return fail(n > qint64(st.size) ? LayeredError::unpacks_too_much
                                    : (missing == LayeredError::missing_list ? LayeredError::broken_list : missing),
                name);
  }
  out.resize(qsizetype(n));
  return true;
}

bool Reader::unpack(const QString& name, Unpacked& out) {
  if (!inside_folder(name.toUtf8())) return fail(LayeredError::outside_folder, name);
  const zip_int64_t index = zip_name_locate(zip_, name.toUtf8().constData(), 0);
  if (index < 0) return fail(LayeredError::broken_picture, name);
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(zip_, zip_uint64_t(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
    return fail(LayeredError::broken_picture, name);
  ZipFile f{zip_fopen_index(zip_, zip_uint64_t(index), 0)};
  if (!f.file) return fail(LayeredError::broken_picture, name);
  // The signature and the header chunk say what the PNG may unpack to.
  char head[33];
  // The signature takes 8 bytes and the header chunk 25: length, type, 13 bytes of data and a
  // checksum. Its type therefore stands at 12, the width at 16 and the height at 20, both
  // big-endian.
  if (read_some(f.file, head, sizeof head) != qint64(sizeof head) ||
      std::memcmp(head, kPngSignature, 8) != 0 || std::memcmp(head + 12, "IHDR", 4) != 0)
    return fail(LayeredError::broken_picture, name);
  const qint64 w = qFromBigEndian<quint32>(head + 16), h = qFromBigEndian<quint32>(head + 20);
  if (w < 1 || h < 1) return fail(LayeredError::broken_picture, name);
  if (w > kMaxPictureSide || h > kMaxPictureSide) return fail(LayeredError::too_large, name);
  const qint64 size = qint64(st.size);
  // For 1000 x 1000 pixels the bound is 33554432 + 16000000 = 49554432 bytes. It rests on the
  // header's size, already held to kMaxPictureSide, and so is known before the rest is unpacked.
  if (size < qint64(sizeof head) || size > kPngHeaderBytes + w * h * kPngBytesPerPixel)
    return fail(LayeredError::unpacks_too_much, name);
  // The unpacked file and the picture it holds.
  if (!fits(size + w * h * 4)) return fail(LayeredError::no_memory, name);
  auto bytes = std::make_unique<PictureBytes>();
  if (!bytes->append(head, sizeof head)) return fail(LayeredError::no_memory, name);
  // No larger than the entry plus the one extra byte, so a small picture does not cost a whole
  // megabyte of buffer.
  std::vector<char> chunk(std::size_t(std::min(kChunkBytes, size + 1)));
  for (;;) {
    // The limit leaves room for one byte beyond the stated size, which the test below turns into
    // an error. As long as no more than `size` bytes are held, at least one is asked for, so a 0
    // can only mean the end of the entry.
    const qint64 n = read_some(f.file, chunk.data(), std::min<qint64>(qint64(chunk.size()), size + 1 - bytes->size()));
    if (n < 0) return fail(LayeredError::broken_picture, name);
    if (n == 0) break;
    if (bytes->size() + n > size) return fail(LayeredError::unpacks_too_much, name);
    if (!bytes->append(chunk.data(), n)) return fail(LayeredError::no_memory, name);
    if (!wait_.poll()) return fail(LayeredError::cancelled);
  }
  // The entry ended before its stated size.
  if (bytes->size() != size) return fail(LayeredError::broken_picture, name);
  out = Unpacked{name, std::move(bytes), QSize(int(w), int(h))};
  return true;
}

bool Reader::decode(std::vector<Unpacked>& pictures, std::vector<QImage>& out) {
  // What the files and their pictures hold together while they are decoded.
  qint64 bytes = 0;
  std::vector<PictureBytes*> files;
  for (const Unpacked& u : pictures) {
    // Counts each file together with its picture at 4 bytes a pixel. unpack asked about every
    // picture alone; here they are all needed at the same time.
    bytes += u.bytes->size() + qint64(u.size.width()) * u.size.height() * 4;
    files.push_back(u.bytes.get());
  }
  if (!fits(bytes)) return fail(LayeredError::no_memory);
  if (limits_.decode_here) {
    out.clear();
    for (PictureBytes* f : files) out.push_back(f->decode_here());
  } else {
    out = PictureBytes::load_all(files, path_, decodes_at_once());
  }
  // A cancel during the decoding is looked at first, because it may leave null images that would
  // otherwise be reported as broken pictures.
  if (wait_.cancelled()) return fail(LayeredError::cancelled);
  // Relies on one result for each file, in the files' order. A size other than the header's is
  // refused, since the memory asked for was worked out from the header.
  for (std::size_t i = 0; i < pictures.size(); ++i)
    if (out[i].isNull() || out[i].size() != pictures[i].size)
      return fail(LayeredError::broken_picture, pictures[i].name);
  pictures.clear();  // the files go once their pictures are had
  return true;
}

bool Reader::read_pictures(const QStringList& names, std::vector<QImage>& out) {
  std::vector<Unpacked> unpacked(std::size_t(names.size()));
  // Everything is unpacked before anything is decoded, so a bad name or header ends the read
  // before the costly part. An empty list of names is fine and gives no pictures.
  for (qsizetype i = 0; i < names.size(); ++i)
    if (!unpack(names[i], unpacked[std::size_t(i)])) return false;
  return decode(unpacked, out);
}

bool Reader::read_own(const LayerList& list, const OwnList& own, LayeredPicture& out, bool& taken) {
  taken = false;
  const QSize area(int(list.w), int(list.h));
  const QSize bitmap_size = area - QSize(2, 2);
  // The finished canvas and five bitmaps: at 800 x 600 that is 1920000 + 5 * 1908816 = 11464080
  // bytes. Each bitmap is 2 pixels smaller than the canvas area each way.
  qint64 bytes = qint64(area.width()) * area.height() * 4 +
                 LayerStack::kSlots * qint64(bitmap_size.width()) * bitmap_size.height() * 4;
  if (!fits(bytes)) return fail(LayeredError::no_memory);
  // The five bitmaps, then the sources and the background, decoded together.
  QStringList names;
  // The order matters: the results come back by position. The bitmaps take 0 to 4, then come the
  // sources of the slots that have one, then the background. `next` below walks through them by
  // the same rule.
  for (const OwnSlot& s : own.slot_lists) names << s.src;
  for (const OwnSlot& s : own.slot_lists)
    if (!s.source.isEmpty()) names << s.source;
  if (!own.background.isEmpty()) names << own.background;
  std::vector<QImage> pictures;
  if (!read_pictures(names, pictures)) return false;

  LayeredPicture p;
  p.own = true;
  p.canvas_colour = own.canvas_colour;
  p.target_index = own.target_index;
  std::size_t next = LayerStack::kSlots;
  for (int k = 1; k <= LayerStack::kSlots; ++k) {
    const OwnSlot& s = own.slot_lists[std::size_t(k - 1)];
    LayeredPicture::Layer& layer = p.layers[std::size_t(k - 1)];
    layer = s.settings;
    QImage& picture = pictures[std::size_t(k - 1)];
    // Drawn over by another program at some other size: not the picture written here.
    if (picture.size() != bitmap_size) return true;
    layer.bitmap = opaque_bitmap(picture);
    // Let go at once, so that the decoded picture and its opaque copy exist side by side for one
    // slot at a time.
    picture = QImage();
    if (layer.bitmap.isNull()) return fail(LayeredError::no_memory);
    if (!s.source.isEmpty()) layer.source = std::move(pictures[next++]);
  }
  if (!own.background.isEmpty()) p.background = std::move(pictures[next++]);
  p.canvas = filled(area, p.canvas_colour);
  if (p.canvas.isNull()) return fail(LayeredError::no_memory);
  // `out` is written only when all has worked. A reading given up halfway leaves it untouched for
  // read_other.
  out = std::move(p);
  taken = true;
  return true;
}

bool Reader::read_other(const LayerList& list, LayeredPicture& out) {
  // Fits any list into the five slots. The canvas size is brought into the allowed range rather
  // than refused. The top five layers become slots and the shown ones below them are painted into
  // the background. An altered file of this program with its slots intact has six layers, so its
  // background picture lands there as well.
  const QSize area(int(std::clamp<qint64>(list.w, kMinCanvasArea, kMaxCanvasArea)),
                   int(std::clamp<qint64>(list.h, kMinCanvasArea, kMaxCanvasArea)));
  const QSize outer = area + QSize(2, 2);
  const QSize bitmap_size = outer - QSize(4, 4);
  const int count = int(list.layers.size());
  // Of 8 layers the lowest 3 are merged and 3 to 7 become the slots 1 to 5, slot 5 on top. With 5
  // or fewer nothing is merged and the slots fill from 1.
  const int merged = std::max(0, count - LayerStack::kSlots);
  const int kept = count - merged;
  const qint64 area_bytes = qint64(area.width()) * area.height() * 4;
  const qint64 bitmap_bytes = qint64(bitmap_size.width()) * bitmap_size.height() * 4;
  // The canvas, five bitmaps, and the background (with its copy when converted).
  if (!fits(area_bytes + LayerStack::kSlots * bitmap_bytes + (merged > 0 ? 2 * area_bytes : 0)))
    return fail(LayeredError::no_memory);

  LayeredPicture p;
  p.canvas_colour = rgb_colour(255, 255, 255);  // what partial alpha is flattened over
  // The shown layers below the top five, composed bottom up, a few decoded at a time.
  // The compositor draws the background from (1, 1), so it holds them one pixel up and
  // to the left.
  std::vector<const FileLayer*> below;
  for (int i = 0; i < merged; ++i)
    if (list.layers[std::size_t(i)].visible) below.push_back(&list.layers[std::size_t(i)]);
  QImage background;
  // Each round lets its pictures go before the next begins, so the memory needed follows the size
  // of a group and not the number of layers.
  for (std::size_t at = 0; at < below.size(); at += std::size_t(decodes_at_once())) {
    const std::size_t end = std::min(below.size(), at + std::size_t(decodes_at_once()));
    QStringList names;
    for (std::size_t i = at; i < end; ++i) names << below[i]->src;
    std::vector<QImage> pictures;
    if (!read_pictures(names, pictures)) return false;
    // Made on the first round only, so with no shown layer to merge the background stays null, as
    // in a picture that never had one.
    if (background.isNull()) {
      background = QImage(area, QImage::Format_ARGB32_Premultiplied);
      if (background.isNull()) return fail(LayeredError::no_memory);
      background.fill(Qt::transparent);
    }
    QPainter painter(&background);
    for (std::size_t i = at; i < end; ++i) {
      const FileLayer& layer = *below[i];
      painter.setOpacity(layer.opacity);
      constexpr qint64 kFar = qint64(1) << 30;
      painter.drawImage(QPoint(int(std::clamp<qint64>(layer.x - 1, -kFar, kFar)),
                               int(std::clamp<qint64>(layer.y - 1, -kFar, kFar))),
                        pictures[i - at]);
    }
  }
  // Painted in the premultiplied format, which QPainter blends in, and turned here into the plain
  // ARGB32 that program_format also uses for pictures with alpha.
  if (!background.isNull()) {
    background.convertTo(QImage::Format_ARGB32);
    if (background.isNull()) return fail(LayeredError::no_memory);
    p.background = std::move(background);
  }

  QStringList names;
  for (int k = 1; k <= kept; ++k) names << list.layers[std::size_t(merged + k - 1)].src;
  std::vector<QImage> pictures;
  if (!read_pictures(names, pictures)) return false;
  // The topmost layer kept is the target unless the file marks another. A mark on a merged layer
  // has no slot to point to and is passed over.
  int target = kept > 0 ? kept - 1 : 0;
  for (int k = 1; k <= LayerStack::kSlots; ++k) {
    LayeredPicture::Layer& slot = p.layers[std::size_t(k - 1)];
    slot.back_colour = k == 1 ? rgb_colour(255, 255, 255) : kCaptionText;
    if (k > kept) {
      // Blank and hidden, as a new picture has it.
      slot.bitmap = filled(bitmap_size, slot.back_colour);
      if (slot.bitmap.isNull()) return fail(LayeredError::no_memory);
      // At a canvas area of 800 x 600 a blank slot's frame is 802 x 602, while a filled one's
      // equals its bitmap, 798 x 598, so that it is not scaled.
      slot.frame = Frame{0, 0, float(outer.width()), float(outer.height())};
      slot.preview = 0;
    } else {
      const FileLayer& layer = list.layers[std::size_t(merged + k - 1)];
      QImage& picture = pictures[std::size_t(k - 1)];
      if (!convert_layer(picture, layer.x, layer.y, bitmap_size, slot)) return fail(LayeredError::no_memory);
      picture = QImage();
      // The bitmap shown 1:1 from the canvas's corner.
      slot.frame = Frame{0, 0, float(bitmap_size.width()), float(bitmap_size.height())};
      slot.preview = layer.visible ? 1 : 0;
      slot.opacity = round_to_int(layer.opacity * 255, 0, 255);
      if (layer.selected) target = k - 1;
    }
    // The handle sits 10 pixels in from the right and bottom edges, where a move would seat it: at
    // 788, 588 for a frame of 798 x 598.
    slot.handle = Handle{slot.frame.left + slot.frame.width - 10, slot.frame.top + slot.frame.height - 10};
  }
  p.target_index = target;
  p.canvas = filled(area, p.canvas_colour);
  if (p.canvas.isNull()) return fail(LayeredError::no_memory);
  out = std::move(p);
  return true;
}

LayeredRead Reader::run() {
  LayeredRead result;
  // Every way out goes through here, so the rules hold for all of them: a cancel outranks whatever
  // error it caused, and a result with an error carries no picture.
  const auto finish = [&]() {
    result.error = wait_.cancelled() ? LayeredError::cancelled : error_;
    result.part = part_;
    if (result.error != LayeredError::none) result.picture.reset();
    return result;
  };
  const zip_int64_t entries = zip_get_num_entries(zip_, 0);
  if (entries < 0) {
    fail(LayeredError::not_layered);
    return finish();
  }
  if (entries > limits_.entries) {
    fail(LayeredError::too_many_parts);
    return finish();
  }
  // Every name is checked, also of entries that are never read, before anything is unpacked. The
  // names are taken as the raw bytes in the archive, with no change of encoding in between. The
  // src values in the list are checked once more in unpack.
  for (zip_int64_t i = 0; i < entries; ++i) {
    const char* name = zip_get_name(zip_, zip_uint64_t(i), ZIP_FL_ENC_RAW);
    if (!name || !inside_folder(QByteArray(name))) {
      fail(LayeredError::outside_folder, QString::fromUtf8(name ? name : ""));
      return finish();
    }
  }
  // The mimetype is the format's mark; a file without one may still hold a layer list.
  if (zip_name_locate(zip_, "mimetype", 0) >= 0) {
    QByteArray mimetype;
    if (!read_entry(QStringLiteral("mimetype"), kSmallEntryBytes, mimetype, LayeredError::not_layered))
      return finish();
    if (mimetype.trimmed() != kLayeredMimeType) {
      fail(LayeredError::not_layered);
      return finish();
    }
  }
  QByteArray text;
  if (!read_entry(QStringLiteral("stack.xml"), limits_.list_bytes, text, LayeredError::missing_list))
    return finish();
  // read_entry does not poll, so a cancel is looked for here, before the list is parsed.
  if (!wait_.poll()) return finish();
  LayerList list;
  if (const LayeredError e = parse_list(text, limits_, list); e != LayeredError::none) {
    fail(e, QStringLiteral("stack.xml"));
    return finish();
  }
  text.clear();

  LayeredPicture picture;
  bool taken = false;
  try {
    if (const std::optional<OwnList> own = own_list(list)) {
      if (!read_own(list, *own, picture, taken)) return finish();
    }
    // Reached when the list is not this program's, or when read_own found bitmaps of another size
    // and left `taken` unset. The pictures are then read again, because the general reading treats
    // them differently.
    if (!taken && !read_other(list, picture)) return finish();
  } catch (const std::bad_alloc&) {
    fail(LayeredError::no_memory);
    return finish();
  }
  result.picture = std::move(picture);
  return finish();
}

// Discards rather than closes: the archive was opened for reading, so there is nothing to write
// back.
struct ZipArchive {
  zip_t* zip = nullptr;
  ~ZipArchive() {
    if (zip) zip_discard(zip);
  }
};

}  // namespace

LayeredRead read_layered_file(const QString& path, const LayeredReadLimits& limits) {
  // Declared first so that it ends last: the reader and the archive are gone by the time the outer
  // wait hears that the read has finished.
  ReadWait wait(path);
  LayeredRead result;
  const int fd = open_regular_file(path);
  if (fd < 0) {
    result.error = LayeredError::unreadable;
    return result;
  }
  int error = 0;
  // On success the archive owns the descriptor and closes it when discarded. On failure it is
  // still the caller's, which is why it is closed below.
  ZipArchive archive{zip_fdopen(fd, ZIP_RDONLY, &error)};
  if (!archive.zip) {
#ifdef Q_OS_UNIX
    ::close(fd);
#endif
    result.error = LayeredError::not_layered;
    return result;
  }
  Reader reader(archive.zip, path, limits, wait);
  return reader.run();
}

QString layered_read_message(const QString& path, const LayeredRead& read) {
  const QString file = QDir::toNativeSeparators(path);
  QString text;
  switch (read.error) {
    // A cancel is the user's own doing and is answered with no message, just as success is.
    case LayeredError::none:
    case LayeredError::cancelled:
      return QString();
    case LayeredError::unreadable:
      text = QStringLiteral("\"%1\" cannot be read.").arg(file);
      break;
    case LayeredError::not_layered:
      text = QStringLiteral("\"%1\" is not a layered picture file (OpenRaster, .ora).").arg(file);
      break;
    case LayeredError::missing_list:
      text = QStringLiteral("\"%1\" holds no list of layers (stack.xml).").arg(file);
      break;
    case LayeredError::broken_list:
      text = QStringLiteral("The list of layers (stack.xml) in \"%1\" is broken.").arg(file);
      break;
    case LayeredError::outside_folder:
      text = QStringLiteral("\"%1\" names a part outside its own folder (%2).").arg(file, read.part);
      break;
    case LayeredError::too_large:
      text = QStringLiteral("The picture in \"%1\" is larger than %2 x %2 pixels.")
                 .arg(file)
                 .arg(kMaxPictureSide);
      break;
    case LayeredError::too_many_parts:
      text = QStringLiteral("\"%1\" holds more parts or layers than can be opened.").arg(file);
      break;
    case LayeredError::no_memory:
      text = QStringLiteral("There is not enough memory to open \"%1\".").arg(file);
      break;
    case LayeredError::broken_picture:
      text = QStringLiteral("The layer picture %2 in \"%1\" is missing or broken.").arg(file, read.part);
      break;
    case LayeredError::unpacks_too_much:
      text = QStringLiteral("A part of \"%1\" (%2) unpacks to more than it can hold.").arg(file, read.part);
      break;
  }
  return text + QStringLiteral("\nThe picture has not been changed.");
}

std::int64_t layered_replaced_bytes(const LayerStack& stack) {
  // A null image counts as 0, so a layer without an image of its own, or a slot with no source,
  // adds nothing.
  const auto held = [](const QImage& image) -> std::int64_t {
    return image.isNull() ? 0 : std::int64_t(image.sizeInBytes());
  };
  std::int64_t bytes = held(stack.canvas.image()) + held(stack.background);
  for (const LayerSlot& slot : stack.layer_slots) bytes += held(slot.bitmap.image()) + held(slot.source);
  return bytes;
}

// Takes the picture by value and moves its images out, so nothing is copied and the stack shares
// no pixels with it. The history sees the change only while a step is open; for a change outside
// one it has forget().
void put_layered_picture(LayerStack& stack, LayeredPicture picture) {
  // At an equal size the old canvas image stays: its pixels are composed anew anyway, and the
  // history has no canvas image to keep.
  if (stack.canvas.area() != picture.canvas.size()) stack.canvas.replace_image(std::move(picture.canvas));
  stack.canvas.set_back_colour(picture.canvas_colour);
  // Assigned, never drawn into: the history tells the background and the sources apart by identity
  // and would miss a change inside the same image.
  stack.background = std::move(picture.background);
  for (int k = 1; k <= LayerStack::kSlots; ++k) {
    LayerSlot& slot = stack.slot(k);
    LayeredPicture::Layer& layer = picture.layers[std::size_t(k - 1)];
    // Handing in a whole new image lets an open step take the old one as it is, instead of keeping
    // it tile by tile.
    slot.bitmap.replace_image(std::move(layer.bitmap));
    slot.bitmap.set_back_colour(layer.back_colour);
    slot.source = std::move(layer.source);
    slot.frame = layer.frame;
    slot.handle = layer.handle;
    slot.preview = layer.preview;
    slot.transparent = layer.transparent;
    slot.key = layer.key;
    slot.opacity = layer.opacity;
  }
}

}  // namespace zorvek
