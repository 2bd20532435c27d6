// The layered picture file: a picture of every kind of content and setting written and
// read back field for field and composed bit for bit; the file as a zip reader sees it
// against the format; files as other programs write them (offsets, alpha, hidden layers,
// nested stacks, more than five layers); hostile files, each refused with its reason.
#include "model/layered_file.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>

#include <sys/stat.h>

#include "model/compositor.h"
#include "model/picture_size.h"
#include "platform/picture_file.h"
#include "support/scripted_picture_wait.h"
#include "support/layered_files.h"
#include "support/same_image.h"
#include "support/zip_files.h"

namespace zorvek {
namespace {

using testing::same_image;
using testing::ZipEntry;

// Every field of the picture, the first difference named.
::testing::AssertionResult same_picture(const LayerStack& a, const LayerStack& b) {
  auto fail = [](const char* what, int k = 0) {
    auto r = ::testing::AssertionFailure() << what;
    if (k) r << " of layer " << k;
    return r;
  };
  if (a.canvas.area() != b.canvas.area()) return fail("canvas size");
  if (a.canvas.back_colour() != b.canvas.back_colour()) return fail("canvas colour");
  if (!same_image(a.background, b.background)) return fail("background");
  for (int k = 1; k <= LayerStack::kSlots; ++k) {
    const LayerSlot &x = a.slot(k), &y = b.slot(k);
    if (!same_image(x.bitmap.pixels(), y.bitmap.pixels())) return fail("bitmap", k);
    if (x.bitmap.border() != y.bitmap.border()) return fail("bitmap border", k);
    if (x.bitmap.back_colour() != y.bitmap.back_colour()) return fail("back colour", k);
    if (!same_image(x.source, y.source)) return fail("source", k);
    if (std::memcmp(&x.frame, &y.frame, sizeof x.frame) != 0) return fail("frame", k);
    if (std::memcmp(&x.handle, &y.handle, sizeof x.handle) != 0) return fail("handle", k);
    if (x.preview != y.preview) return fail("preview", k);
    if (x.transparent != y.transparent) return fail("transparent", k);
    if (x.key != y.key) return fail("key", k);
    if (x.opacity != y.opacity) return fail("opacity", k);
  }
  return ::testing::AssertionSuccess();
}

void fill_rect(QImage& image, const QRect& r, QRgb c) {
  for (int y = std::max(0, r.top()); y <= std::min(image.height() - 1, r.bottom()); ++y)
    for (int x = std::max(0, r.left()); x <= std::min(image.width() - 1, r.right()); ++x)
      image.setPixel(x, y, c);
}

QImage random_picture(std::mt19937& rng, QSize size, QImage::Format format) {
  QImage image(size, format);
  image.fill(QColor::fromRgba(QRgb(rng()) | (format == QImage::Format_RGB32 ? 0xFF000000u : 0u)));
  for (int i = 0; i < 12; ++i) {
    const QRgb c = format == QImage::Format_RGB32 ? QRgb(rng()) | 0xFF000000u : QRgb(rng());
    fill_rect(image, QRect(int(rng() % unsigned(size.width())), int(rng() % unsigned(size.height())),
                           1 + int(rng() % 20), 1 + int(rng() % 20)), c);
  }
  return image;
}

// A picture with every kind of content: strokes of colour on each bitmap, a keyed layer
// whose key shows, fractional frames and handles, a hidden layer, opacities, an
// alpha-carrying and an opaque source, an alpha background and system colours.
void make_picture(LayerStack& stack, QSize canvas_outer, unsigned seed) {
  std::mt19937 rng(seed);
  ASSERT_TRUE(resize_picture(stack, canvas_outer));
  stack.canvas.set_back_colour(kAppWorkspace);
  stack.background = random_picture(rng, QSize(37, 23), QImage::Format_ARGB32);
  for (int k = 1; k <= LayerStack::kSlots; ++k) {
    LayerSlot& slot = stack.slot(k);
    slot.bitmap.set_back_colour(k == 2 ? Colour(0x00123456) : slot.bitmap.back_colour());
    slot.bitmap.cls();
    QImage& image = slot.bitmap.image_for_write();
    for (int i = 0; i < 20; ++i)
      fill_rect(image, QRect(int(rng() % unsigned(image.width())), int(rng() % unsigned(image.height())),
                             1 + int(rng() % 30), 1 + int(rng() % 9)),
                QRgb(rng()) | 0xFF000000u);
    slot.frame = Frame{float(k) * 3.3333333f - 4.f, float(k) * -1.75f + 0.1f,
                       float(image.width()) * (0.5f + 0.1f * float(k)) + 0.37f,
                       float(image.height()) * 0.77f + 1.f / 3.f};
    slot.handle = Handle{slot.frame.left + slot.frame.width - 9.f, slot.frame.top + slot.frame.height - 10.f};
    slot.preview = k == 4 ? 0 : 1;
    slot.opacity = int(rng() % 256);
  }
  stack.slot(3).transparent = 1;
  stack.slot(3).key = kCaptionText;  // the blank parts (white) show through
  stack.slot(5).transparent = 1;
  stack.slot(5).key = rgb_colour(10, 200, 30);
  fill_rect(stack.slot(5).bitmap.image_for_write(), QRect(3, 3, 15, 8), resolve(stack.slot(5).key));
  stack.slot(1).source = random_picture(rng, QSize(19, 31), QImage::Format_ARGB32);
  stack.slot(4).source = random_picture(rng, QSize(40, 12), QImage::Format_RGB32);
}

class LayeredFile : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }
  QString path(const char* name) const { return QDir(dir.path()).filePath(QLatin1String(name)); }

  // Writes `stack`, reads the file back into a stack of another size.
  LayerStack round_trip(const LayerStack& stack, int target, LayeredRead* read = nullptr) {
    EXPECT_TRUE(write_layered_file(stack, target, path("p.ora")));
    LayeredRead r = read_layered_file(path("p.ora"));
    LayerStack back;
    EXPECT_TRUE(resize_picture(back, QSize(20, 20)));
    EXPECT_EQ(r.error, LayeredError::none);
    if (r.picture) put_layered_picture(back, std::move(*r.picture));
    if (read) *read = std::move(r);
    return back;
  }

  QTemporaryDir dir;
};

TEST_F(LayeredFile, OurOwnFileGivesBackThePictureExactly) {
  // The smallest canvas too: 5 x 5, its bitmaps 1 x 1.
  for (const QSize outer : {QSize(131, 77), QSize(5, 5), QSize(300, 9)}) {
    SCOPED_TRACE(outer.width());
    LayerStack stack;
    make_picture(stack, outer, unsigned(outer.width()));
    LayeredRead read;
    LayerStack back = round_trip(stack, 2, &read);
    EXPECT_TRUE(same_picture(stack, back));
    ASSERT_TRUE(read.error == LayeredError::none);
    compose_canvas(stack);
    compose_canvas(back);
    EXPECT_TRUE(same_image(stack.canvas.image(), back.canvas.image()));
  }
}

TEST_F(LayeredFile, TheTargetAndFramesOfEveryKindComeBack) {
  const struct {
    int target;
    Frame frame;
  } cases[] = {
      {-1, {0.1f, 0.2f, 0.3f, 1e-7f}},
      {0, {-12345.678f, 9876.5f, 3.f, 4.f}},
      {4, {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
           -std::numeric_limits<float>::infinity(), -0.f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    LayerStack stack;
    make_picture(stack, QSize(40, 30), 7);
    stack.slot(2).frame = c.frame;
    write_layered_file(stack, c.target, path("t.ora"));
    LayeredRead r = read_layered_file(path("t.ora"));
    ASSERT_TRUE(r.picture);
    EXPECT_TRUE(r.picture->own);
    EXPECT_EQ(r.picture->target_index, c.target);
    EXPECT_EQ(std::memcmp(&r.picture->layers[1].frame, &c.frame, sizeof c.frame), 0);
  }
}

// The file as any zip reader sees it, against the format.
TEST_F(LayeredFile, TheFileIsAnOpenRasterZip) {
  LayerStack stack;
  make_picture(stack, QSize(402, 302), 3);
  ASSERT_TRUE(write_layered_file(stack, 2, path("f.ora")));
  const QByteArray raw = testing::read_bytes(path("f.ora"));
  // The first entry, stored: its name at byte 30 and its content right after, as the
  // format's magic number is read.
  EXPECT_EQ(raw.mid(30, 8), QByteArray("mimetype"));
  EXPECT_EQ(raw.mid(38, 16), QByteArray("image/openraster"));

  const testing::ZipRead zip = testing::read_zip(path("f.ora"));
  ASSERT_TRUE(zip.opened);
  ASSERT_GE(zip.entries.size(), 9u);
  EXPECT_EQ(zip.entries[0].name, "mimetype");
  EXPECT_EQ(zip.entries[0].method, ZIP_CM_STORE);
  EXPECT_EQ(zip.entries[0].data, QByteArray("image/openraster"));
  EXPECT_EQ(zip.entries[1].name, "stack.xml");
  for (const auto& e : zip.entries) {
    SCOPED_TRACE(e.name);
    EXPECT_TRUE(e.name.find("..") == std::string::npos && e.name[0] != '/');
  }

  // stack.xml: an image of the canvas's size holding one stack of six layers, the top
  // one first, each naming a PNG of the file.
  QXmlStreamReader xml(zip.entries[1].data);
  ASSERT_TRUE(xml.readNextStartElement());
  ASSERT_EQ(xml.name(), QLatin1String("image"));
  EXPECT_EQ(xml.attributes().value(QLatin1String("w")), QLatin1String("400"));
  EXPECT_EQ(xml.attributes().value(QLatin1String("h")), QLatin1String("300"));
  ASSERT_TRUE(xml.readNextStartElement());
  ASSERT_EQ(xml.name(), QLatin1String("stack"));
  struct Layer {
    QString src, visibility, selected;
    QString x, opacity;
  };
  std::vector<Layer> layers;
  while (xml.readNextStartElement()) {
    ASSERT_EQ(xml.name(), QLatin1String("layer"));
    const QXmlStreamAttributes a = xml.attributes();
    layers.push_back({a.value(QLatin1String("src")).toString(),
                      a.value(QLatin1String("visibility")).toString(),
                      a.value(QLatin1String("selected")).toString(),
                      a.value(QLatin1String("x")).toString(), a.value(QLatin1String("opacity")).toString()});
    xml.skipCurrentElement();
  }
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  ASSERT_EQ(layers.size(), 6u);
  for (int i = 0; i < 5; ++i) {
    const int k = 5 - i;
    SCOPED_TRACE(k);
    const LayerSlot& slot = stack.slot(k);
    const auto* png = zip.find(layers[std::size_t(i)].src.toStdString());
    ASSERT_NE(png, nullptr);
    const QImage image = testing::image_of(png->data);
    EXPECT_EQ(image.size(), slot.bitmap.area());  // the bitmap at full size
    EXPECT_EQ(layers[std::size_t(i)].visibility, slot.preview ? QLatin1String("visible") : QLatin1String("hidden"));
    EXPECT_EQ(layers[std::size_t(i)].selected, k == 3 ? QLatin1String("true") : QString());
    EXPECT_EQ(layers[std::size_t(i)].x.toInt(), qRound(slot.frame.left));
    const double opacity = layers[std::size_t(i)].opacity.toDouble();
    EXPECT_NEAR(opacity, slot.transparent ? 1.0 : slot.opacity / 255.0, 1e-9);
    // A keyed layer's key colour is transparent, its other pixels opaque.
    for (int y = 0; y < image.height(); y += 3)
      for (int x = 0; x < image.width(); x += 3) {
        const bool key = (slot.bitmap.pixels().pixel(x, y) & 0xFFFFFFu) == (resolve(slot.key) & 0xFFFFFFu);
        ASSERT_EQ(qAlpha(image.pixel(x, y)), slot.transparent && key ? 0 : 255) << x << "," << y;
      }
  }
  // The bottom layer shows the background as the canvas does.
  LayerStack backdrop = stack;
  for (LayerSlot& s : backdrop.layer_slots) s.preview = 0;
  compose_canvas(backdrop);
  EXPECT_EQ(testing::image_of(zip.find(layers[5].src.toStdString())->data).convertToFormat(QImage::Format_RGB32),
            backdrop.canvas.image());

  compose_canvas(stack);
  const auto* merged = zip.find("mergedimage.png");
  ASSERT_NE(merged, nullptr);
  EXPECT_EQ(testing::image_of(merged->data).convertToFormat(QImage::Format_RGB32), stack.canvas.image());
  const auto* thumbnail = zip.find("Thumbnails/thumbnail.png");
  ASSERT_NE(thumbnail, nullptr);
  EXPECT_EQ(testing::image_of(thumbnail->data).size(), QSize(256, 192));
}

TEST_F(LayeredFile, ASmallCanvasIsItsOwnThumbnail) {
  LayerStack stack;
  make_picture(stack, QSize(60, 50), 4);
  ASSERT_TRUE(write_layered_file(stack, 0, path("s.ora")));
  const testing::ZipRead zip = testing::read_zip(path("s.ora"));
  const auto* thumbnail = zip.find("Thumbnails/thumbnail.png");
  ASSERT_NE(thumbnail, nullptr);
  EXPECT_EQ(testing::image_of(thumbnail->data).size(), QSize(58, 48));
}

TEST_F(LayeredFile, AFailedWriteLeavesTheOldFileWhole) {
  LayerStack stack;
  make_picture(stack, QSize(30, 30), 5);
  ASSERT_TRUE(testing::write_bytes(path("old.ora"), "old content"));
  QString reason;
  EXPECT_FALSE(write_layered_file(stack, 0, path("missing/x.ora"), &reason));
  EXPECT_FALSE(reason.isEmpty());
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.ora")));
  EXPECT_FALSE(write_layered_file(stack, 0, path("folder.ora"), &reason));
  EXPECT_EQ(testing::read_bytes(path("old.ora")), QByteArray("old content"));
  EXPECT_TRUE(write_layered_file(stack, 0, path("old.ora")));
  EXPECT_NE(testing::read_bytes(path("old.ora")), QByteArray("old content"));
}

// ---- files from other programs ----

using testing::ora;
using testing::solid;
using testing::stack_xml;

TEST_F(LayeredFile, ALayerOfAnotherProgramIsDrawnAtItsOffset) {
  // 10 x 8 at (5, 3): opaque red, a fully transparent corner and a half-transparent blue
  // column; the canvas is 60 x 40, so the bitmaps are 58 x 38.
  QImage layer = solid(QSize(10, 8), qRgba(255, 0, 0, 255));
  layer.setPixel(0, 0, qRgba(1, 2, 3, 0));
  for (int y = 0; y < 8; ++y) layer.setPixel(9, y, qRgba(0, 0, 255, 128));
  const QByteArray file = ora(stack_xml(QStringLiteral("<layer src=\"data/a.png\" x=\"5\" y=\"3\" name=\"a\" future-attribute=\"7\"/>")),
                              {{"data/a.png", testing::png_of(layer)}});
  ASSERT_TRUE(testing::write_bytes(path("other.ora"), file));
  LayeredRead r = read_layered_file(path("other.ora"));
  ASSERT_EQ(r.error, LayeredError::none);
  ASSERT_TRUE(r.picture);
  const LayeredPicture& p = *r.picture;
  EXPECT_FALSE(p.own);
  EXPECT_EQ(p.canvas.size(), QSize(60, 40));
  EXPECT_TRUE(p.background.isNull());
  const LayeredPicture::Layer& slot = p.layers[0];
  ASSERT_EQ(slot.bitmap.size(), QSize(58, 38));
  EXPECT_EQ(slot.transparent, 1);
  const QRgb key = resolve(slot.key);
  EXPECT_EQ(slot.bitmap.pixel(0, 0), key);    // not covered
  EXPECT_EQ(slot.bitmap.pixel(5, 3), key);    // fully transparent
  EXPECT_EQ(slot.bitmap.pixel(6, 3), qRgb(255, 0, 0));
  EXPECT_EQ(slot.bitmap.pixel(14, 5), qRgb(127, 127, 255));  // half blue over white
  EXPECT_EQ(slot.bitmap.pixel(15, 5), key);
  EXPECT_NE(key & 0xFFFFFFu, 0xFF0000u);
  EXPECT_EQ(slot.preview, 1);
  EXPECT_EQ(slot.opacity, 255);
  // Shown 1:1 from the canvas's corner.
  EXPECT_EQ(slot.frame, (Frame{0, 0, 58, 38}));
  for (int k = 2; k <= 5; ++k) EXPECT_EQ(p.layers[std::size_t(k - 1)].preview, 0);
  EXPECT_EQ(p.target_index, 0);

  // On the canvas: the layer where it was, white around it.
  LayerStack stack;
  put_layered_picture(stack, std::move(*r.picture));
  compose_canvas(stack);
  EXPECT_EQ(stack.canvas.image().pixel(6, 3), qRgb(255, 0, 0));
  EXPECT_EQ(stack.canvas.image().pixel(5, 3), qRgb(255, 255, 255));
  EXPECT_EQ(stack.canvas.image().pixel(30, 30), qRgb(255, 255, 255));
}

TEST_F(LayeredFile, TheKeyIsAColourTheLayerDoesNotUse) {
  // A layer in the first candidate colours, magenta among them, and a transparent pixel.
  QImage layer(6, 1, QImage::Format_ARGB32);
  const QRgb colours[] = {qRgb(255, 0, 255), qRgb(0, 255, 0), qRgb(0, 255, 255), qRgb(255, 255, 0),
                          qRgb(0, 0, 255)};
  for (int x = 0; x < 5; ++x) layer.setPixel(x, 0, colours[x]);
  layer.setPixel(5, 0, qRgba(0, 0, 0, 0));
  ASSERT_TRUE(testing::write_bytes(path("k.ora"), ora(stack_xml(QStringLiteral("<layer src=\"l.png\"/>")),
                                                      {{"l.png", testing::png_of(layer)}})));
  LayeredRead r = read_layered_file(path("k.ora"));
  ASSERT_TRUE(r.picture);
  const QRgb key = resolve(r.picture->layers[0].key);
  for (QRgb c : colours) EXPECT_NE(key, c);
  EXPECT_EQ(r.picture->layers[0].bitmap.pixel(5, 0), key);
}

TEST_F(LayeredFile, MoreThanFiveLayersMergeFromTheBottomIntoTheBackground) {
  // Seven layers, the top first as the format has them: the bottom two merge, the
  // hidden one among them not drawn; a nested stack passes on its offset, opacity and
  // visibility; the selected layer becomes the target.
  QString list;
  list += QStringLiteral("<layer src=\"7.png\" name=\"top\"/>");
  list += QStringLiteral("<stack x=\"4\" y=\"2\" opacity=\"0.5\"><layer src=\"6.png\" x=\"1\" opacity=\"0.4\" selected=\"true\"/>"
                         "<layer src=\"5.png\" visibility=\"visible\"/></stack>");
  list += QStringLiteral("<stack visibility=\"hidden\"><layer src=\"4.png\"/></stack>");
  list += QStringLiteral("<layer src=\"3.png\" x=\"-2\" y=\"-2\"><annotation/></layer>");
  list += QStringLiteral("<layer src=\"2.png\" visibility=\"hidden\"/>");
  list += QStringLiteral("<layer src=\"1.png\" x=\"10\" y=\"20\"/>");
  std::vector<ZipEntry> pictures;
  for (int i = 1; i <= 7; ++i)
    pictures.push_back({QStringLiteral("%1.png").arg(i).toStdString(),
                        testing::png_of(solid(QSize(3, 3), qRgb(i * 30, 0, 0)))});
  ASSERT_TRUE(testing::write_bytes(path("seven.ora"), ora(stack_xml(list), pictures)));
  LayeredRead r = read_layered_file(path("seven.ora"));
  ASSERT_EQ(r.error, LayeredError::none);
  const LayeredPicture& p = *r.picture;
  // The background holds layer 1 at (10, 20), one pixel up and to the left.
  ASSERT_EQ(p.background.size(), QSize(60, 40));
  EXPECT_EQ(p.background.pixel(9, 19), qRgb(30, 0, 0));
  EXPECT_EQ(p.background.pixel(11, 21), qRgb(30, 0, 0));
  EXPECT_EQ(qAlpha(p.background.pixel(12, 22)), 0);
  EXPECT_EQ(qAlpha(p.background.pixel(0, 0)), 0);  // layer 2 is hidden: not drawn
  // Slots 1..5 are layers 3..7.
  EXPECT_EQ(p.layers[0].bitmap.pixel(0, 0), qRgb(90, 0, 0));  // layer 3 at (-2, -2)
  EXPECT_NE(p.layers[0].bitmap.pixel(1, 1), qRgb(90, 0, 0));
  EXPECT_EQ(p.layers[1].preview, 0);                           // inside a hidden stack
  EXPECT_EQ(p.layers[2].bitmap.pixel(4, 2), qRgb(150, 0, 0));  // layer 5 at the stack's (4, 2)
  EXPECT_EQ(p.layers[2].opacity, 128);
  EXPECT_EQ(p.layers[3].bitmap.pixel(5, 2), qRgb(180, 0, 0));  // layer 6 at (4 + 1, 2)
  EXPECT_EQ(p.layers[3].bitmap.pixel(4, 2), resolve(p.layers[3].key));
  EXPECT_EQ(p.layers[3].opacity, 51);  // 0.5 x 0.4
  EXPECT_EQ(p.layers[4].bitmap.pixel(0, 0), qRgb(210, 0, 0));
  EXPECT_EQ(p.target_index, 3);
  for (const auto& l : p.layers) EXPECT_EQ(l.transparent, 1);

  // Composed, each layer is where the file put it.
  LayerStack stack;
  put_layered_picture(stack, std::move(*r.picture));
  compose_canvas(stack);
  EXPECT_EQ(stack.canvas.image().pixel(11, 21), qRgb(30, 0, 0));
  EXPECT_EQ(stack.canvas.image().pixel(1, 1), qRgb(210, 0, 0));
}

TEST_F(LayeredFile, TheCanvasTakesTheFilesSizeWithinTheCanvasLimits) {
  const struct {
    QString attributes;
    QSize canvas;
  } cases[] = {
      {QStringLiteral("w=\"1\" h=\"2\""), QSize(3, 3)},
      {QStringLiteral("w=\"16384\" h=\"7.0\""), QSize(16382, 7)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attributes.toStdString());
    ASSERT_TRUE(testing::write_bytes(path("size.ora"), ora(stack_xml(QString(), c.attributes))));
    LayeredRead r = read_layered_file(path("size.ora"));
    ASSERT_EQ(r.error, LayeredError::none);
    EXPECT_EQ(r.picture->canvas.size(), c.canvas);
    EXPECT_EQ(r.picture->layers[0].bitmap.size(), c.canvas - QSize(2, 2));
  }
}

// A file of this program's that another program changed (a layer of another size) keeps
// nothing of ours it can no longer stand for: it opens as any other program's file.
TEST_F(LayeredFile, OurFileChangedElsewhereOpensAsAnyOther) {
  LayerStack stack;
  make_picture(stack, QSize(50, 40), 8);
  ASSERT_TRUE(write_layered_file(stack, 0, path("ours.ora")));
  std::vector<ZipEntry> entries;
  for (const auto& e : testing::read_zip(path("ours.ora")).entries) {
    QByteArray data = e.data;
    if (e.name == "data/layer3.png") data = testing::png_of(solid(QSize(20, 10), qRgb(1, 2, 3)));
    entries.push_back({e.name, data, e.method == ZIP_CM_STORE});
  }
  ASSERT_TRUE(testing::write_bytes(path("changed.ora"), testing::zip_bytes(entries)));
  const LayeredRead r = read_layered_file(path("changed.ora"));
  ASSERT_TRUE(r.picture);
  EXPECT_FALSE(r.picture->own);
  // Six layers: the bottom one, the background as shown, went into the background.
  EXPECT_FALSE(r.picture->background.isNull());
  // Layer 3 at its x, y: its frame's corner (6, -5) rounded.
  const LayeredPicture::Layer& three = r.picture->layers[2];
  EXPECT_EQ(three.bitmap.pixel(6, 0), qRgb(1, 2, 3));
  EXPECT_EQ(three.bitmap.pixel(5, 0), resolve(three.key));
  EXPECT_EQ(three.bitmap.pixel(6, 5), resolve(three.key));
  EXPECT_EQ(r.picture->layers[2].frame, (Frame{0, 0, 46, 36}));
}

// ---- hostile files ----

TEST_F(LayeredFile, HostileFilesAreRefusedWithTheirReason) {
  struct Hostile {
    std::string name;
    QByteArray file;
    LayeredError error;
    std::function<void(LayeredReadLimits&)> limits = {};
  };
  std::vector<Hostile> cases;
  for (testing::HostileLayeredFile& h : testing::hostile_layered_files())
    cases.push_back({h.name, std::move(h.bytes), h.error});
  // Bounds of a smaller reader.
  const QByteArray good = testing::png_of(solid(QSize(4, 4), qRgb(9, 9, 9)));
  const QByteArray one = stack_xml(QStringLiteral("<layer src=\"a.png\"/>"));
  cases.push_back({"stack.xml beyond its bound", ora(one + QByteArray(2 << 10, ' '), {{"a.png", good}}),
                   LayeredError::unpacks_too_much, [](LayeredReadLimits& l) { l.list_bytes = 1 << 10; }});
  cases.push_back({"too many layers", ora(stack_xml(QStringLiteral("<layer src=\"a.png\"/>").repeated(5)), {{"a.png", good}}),
                   LayeredError::too_many_parts, [](LayeredReadLimits& l) { l.layers = 4; }});
  std::vector<ZipEntry> many;
  for (int i = 0; i < 20; ++i) many.push_back({QStringLiteral("p%1").arg(i).toStdString(), "x"});
  cases.push_back({"too many entries", ora(one, many), LayeredError::too_many_parts,
                   [](LayeredReadLimits& l) { l.entries = 10; }});
  cases.push_back({"no memory for the picture", ora(one, {{"a.png", good}}), LayeredError::no_memory,
                   [](LayeredReadLimits& l) { l.fits = [](std::int64_t) { return false; }; }});
  for (const Hostile& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(testing::write_bytes(path("hostile.ora"), c.file));
    LayeredReadLimits limits;
    if (c.limits) c.limits(limits);
    const LayeredRead r = read_layered_file(path("hostile.ora"), limits);
    EXPECT_EQ(r.error, c.error) << r.part.toStdString();
    EXPECT_FALSE(r.picture);
    const QString message = layered_read_message(path("hostile.ora"), r);
    EXPECT_TRUE(message.contains(QStringLiteral("hostile.ora")));
    EXPECT_TRUE(message.contains(QStringLiteral("not been changed")));
  }
}

// The layered fuzz target's inputs: every seed opens, every kept failure is refused.
TEST_F(LayeredFile, EveryKeptFuzzInputOpensOrIsRefused) {
  const struct {
    const char* folder;
    bool opens;
  } folders[] = {{"fuzz/corpus/layered", true}, {"fuzz/crashes/layered", false}};
  for (const auto& f : folders) {
    const QDir dir(QStringLiteral(ZORVEK_SOURCE_DIR "/") + QLatin1String(f.folder));
    const QStringList names = dir.entryList(QDir::Files);
    EXPECT_GE(names.size(), 5) << f.folder;
    for (const QString& name : names) {
      SCOPED_TRACE(name.toStdString());
      const LayeredRead r = read_layered_file(dir.filePath(name));
      EXPECT_EQ(bool(r.picture), f.opens) << int(r.error);
    }
  }
}

TEST_F(LayeredFile, OnlyARegularFileIsRead) {
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.ora")));
  EXPECT_EQ(read_layered_file(path("folder.ora")).error, LayeredError::unreadable);
  EXPECT_EQ(read_layered_file(path("missing.ora")).error, LayeredError::unreadable);
  ASSERT_EQ(::mkfifo(QFile::encodeName(path("fifo.ora")).constData(), 0600), 0);
  EXPECT_EQ(read_layered_file(path("fifo.ora")).error, LayeredError::unreadable);
}

// The whole read is one wait for the user, who may stop it between its parts.
TEST_F(LayeredFile, TheUserMayStopTheRead) {
  LayerStack stack;
  make_picture(stack, QSize(64, 64), 9);
  ASSERT_TRUE(write_layered_file(stack, 0, path("w.ora")));
  {
    testing::ScriptedPictureWait wait;
    ASSERT_TRUE(read_layered_file(path("w.ora")).picture);
    EXPECT_GT(wait.asked, 0);
    EXPECT_EQ(wait.finishes, 1);
    for (const QString& p : wait.paths) EXPECT_EQ(p, path("w.ora"));
  }
  for (int at : {1, 2, 5}) {
    SCOPED_TRACE(at);
    testing::ScriptedPictureWait wait(at);
    const LayeredRead r = read_layered_file(path("w.ora"));
    EXPECT_EQ(r.error, LayeredError::cancelled);
    EXPECT_FALSE(r.picture);
    EXPECT_TRUE(layered_read_message(path("w.ora"), r).isEmpty());
    EXPECT_EQ(wait.finishes, 1);
  }
}

}  // namespace
}  // namespace zorvek
