// Each kind of picture file as it is written: what its content is, that the program's own
// reader takes it back, how close the picture comes back, and the palette of a GIF.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/colour_reduction.h"
#include "platform/gif_writer.h"
#include "platform/hostile_pictures.h"
#include "platform/picture_file.h"
#include "platform/picture_formats.h"

namespace zorvek {
namespace {

using testing::block_error;
using testing::has_magic;
using testing::mean_error;
using testing::psnr;
using testing::same_pixels;

// Flat areas with sharp edges and a few colours, as a drawing has.
QImage drawing(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(qRgb(255, 255, 255));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      if ((x - width / 3) * (x - width / 3) + (y - height / 2) * (y - height / 2) <
          (height / 3) * (height / 3))
        image.setPixel(x, y, qRgb(220, 30, 40));
      else if (x > width / 2 && y > height / 4 && y < 3 * height / 4)
        image.setPixel(x, y, qRgb(20, 60, 200));
      else if (y > height - 12 && x % 24 < 12)
        image.setPixel(x, y, qRgb(10, 140, 30));
    }
  return image;
}

// A smooth picture of 65,536 colours.
QImage gradient(int side = 256) {
  QImage image(side, side, QImage::Format_RGB32);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x)
      image.setPixel(x, y, qRgb(x * 255 / (side - 1), y * 255 / (side - 1),
                                (x + y) * 255 / (2 * (side - 1))));
  return image;
}

// Exactly `n` colours, each on its own pixels.
QImage colours(int n, int width = 64) {
  QImage image(width, (n + width - 1) / width, QImage::Format_RGB32);
  image.fill(qRgb(0, 0, 0));
  for (int i = 0; i < n; ++i)
    image.setPixel(i % width, i / width, qRgb(i % 16 * 16, i / 16 % 16 * 16, i / 256 * 40));
  return image;
}

QSet<QRgb> colour_set(const QImage& image) {
  QSet<QRgb> out;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) out.insert(image.pixel(x, y));
  return out;
}

QByteArray written(const QImage& image, PictureFormat format, QString* reason = nullptr) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  if (!write_picture(image, buffer, format, reason)) return QByteArray();
  return buffer.data();
}

// The picture the program's reader makes of `data`.
class ReadBack : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  QImage read(const QByteArray& data) {
    const QString path = QDir(dir_.path()).filePath(QStringLiteral("p%1").arg(++n_));
    testing::write_file(path, data);
    return load_picture(path);
  }
  QString path(const char* name) const { return QDir(dir_.path()).filePath(QLatin1String(name)); }

  QTemporaryDir dir_;
  int n_ = 0;
};

TEST_F(ReadBack, EveryFormatIsWhatItNamesAndComesBack) {
  const QImage picture = drawing(200, 150);
  const struct {
    const char* name;
    PictureFormat format;
    bool exact;
  } table[] = {
      {"bmp", PictureFormat::bmp, true},   {"jpeg", PictureFormat::jpeg, false},
      {"gif", PictureFormat::gif, true},   {"icon", PictureFormat::icon, true},
      {"tiff", PictureFormat::tiff, true}, {"png", PictureFormat::png, true},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.name);
    QString reason;
    const QByteArray data = written(picture, row.format, &reason);
    ASSERT_FALSE(data.isEmpty()) << reason.toStdString();
    for (const auto& other : table) EXPECT_EQ(has_magic(data, other.format), other.format == row.format);
    const QImage back = read(data);
    ASSERT_EQ(back.size(), picture.size());
    if (row.exact)
      EXPECT_TRUE(same_pixels(back, picture));
    else
      EXPECT_GT(psnr(picture, back), 30);  // sharp coloured edges are JPEG's worst case
  }
}

TEST_F(ReadBack, JpegIsWrittenAtQuality92) {
  const QImage picture = gradient();
  const QByteArray data = written(picture, PictureFormat::jpeg);
  const auto tables = testing::jpeg_quantisation_tables(data);
  ASSERT_EQ(tables.size(), 2u);
  EXPECT_EQ(tables[0], testing::standard_quantisation_table(0, 92));
  EXPECT_EQ(tables[1], testing::standard_quantisation_table(1, 92));
  EXPECT_NE(tables[0], testing::standard_quantisation_table(0, 75));  // Qt's own default
  const QImage back = read(data);
  EXPECT_GT(psnr(picture, back), 40);
  // A tenth of the BMP or less.
  EXPECT_LT(data.size() * 10, written(picture, PictureFormat::bmp).size());
}

TEST_F(ReadBack, TiffIsLosslessAndCompressed) {
  const QImage picture = drawing(300, 200);
  const QByteArray data = written(picture, PictureFormat::tiff);
  EXPECT_TRUE(same_pixels(read(data), picture));
  EXPECT_LT(data.size() * 4, picture.width() * picture.height() * 3);
  const QImage noise = testing::stripes(64, 64);
  EXPECT_TRUE(same_pixels(read(written(noise, PictureFormat::tiff)), noise));
}

TEST_F(ReadBack, AGifOfFewColoursIsExact) {
  for (const int n : {1, 2, 3, 200, 256}) {
    SCOPED_TRACE(n);
    const QImage picture = colours(n);
    ASSERT_EQ(colour_set(picture).size(), n);
    const QByteArray data = written(picture, PictureFormat::gif);
    EXPECT_TRUE(data.startsWith("GIF87a"));  // nothing of the later version is needed
    EXPECT_TRUE(same_pixels(read(data), picture));
  }
  const QImage picture = drawing(640, 480);
  EXPECT_TRUE(same_pixels(read(written(picture, PictureFormat::gif)), picture));
}

TEST_F(ReadBack, AGifOfManyColoursComesCloseAndShowsNoBands) {
  const QImage smooth = gradient();
  QImage photo = gradient(300);  // a gradient under fine noise, as a photo has
  QRandomGenerator random(7);
  for (int y = 0; y < photo.height(); ++y)
    for (int x = 0; x < photo.width(); ++x) {
      const QRgb p = photo.pixel(x, y);
      const int n = int(random.bounded(24)) - 12;
      photo.setPixel(x, y, qRgb(std::clamp(qRed(p) + n, 0, 255), std::clamp(qGreen(p) - n, 0, 255),
                                std::clamp(qBlue(p) + n / 2, 0, 255)));
    }
  for (const QImage* picture : {&smooth, static_cast<const QImage*>(&photo)}) {
    const QByteArray data = written(*picture, PictureFormat::gif);
    const QImage back = read(data);
    ASSERT_EQ(back.size(), picture->size());
    EXPECT_LE(colour_set(back).size(), 256);
    EXPECT_LT(mean_error(*picture, back), 5);
    EXPECT_GT(psnr(*picture, back), 32);
  }
  // From a little way off the gradient is the same: the error is spread, not banded (not
  // at the edges, where it reaches colours that no mix of the palette's gets to).
  EXPECT_LE(block_error(smooth, read(written(smooth, PictureFormat::gif)), 4, 16), 5);
}

TEST_F(ReadBack, AGifOfManyColoursKeepsAFlatAreaClean) {
  // A page of one colour with a photo on it, and a shape whose edge is drawn in a colour
  // near the page's (as smoothed edges are): the page stays one colour, with no dots of
  // its neighbours dithered in.
  constexpr QRgb kPage = qRgb(129, 125, 129);
  constexpr QRgb kEdge = qRgb(131, 127, 131);
  QImage picture(400, 300, QImage::Format_RGB32);
  picture.fill(kPage);
  const QImage photo = gradient(150);
  for (int y = 0; y < 150; ++y)
    for (int x = 0; x < 150; ++x) picture.setPixel(250 + x, 150 + y, photo.pixel(x, y));
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 200; ++x)
      if (x >= 120 || y >= 160) picture.setPixel(x, y, kEdge);
  const QImage back = read(written(picture, PictureFormat::gif));
  ASSERT_EQ(back.size(), picture.size());
  for (int y = 0; y < 150; ++y)
    for (int x = 0; x < 400; ++x) {
      if (picture.pixel(x, y) == kPage) {
        ASSERT_EQ(back.pixel(x, y), kPage) << x << "," << y;
      }
    }
  EXPECT_GT(psnr(picture, back), 32);
}

TEST_F(ReadBack, AGifKeepsTransparentPixels) {
  for (const bool many : {false, true}) {
    SCOPED_TRACE(many);
    QImage picture = (many ? gradient(64) : drawing(64, 64)).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x)
        if (x < 20) picture.setPixel(x, y, qRgba(x, 0, 0, x < 10 ? 0 : 100));  // under half
    const QByteArray data = written(picture, PictureFormat::gif);
    EXPECT_TRUE(data.startsWith("GIF89a"));
    const QImage back = read(data);
    ASSERT_EQ(back.size(), picture.size());
    ASSERT_TRUE(back.hasAlphaChannel());
    for (int y = 0; y < 64; y += 7) {
      EXPECT_EQ(qAlpha(back.pixel(5, y)), 0);
      EXPECT_EQ(qAlpha(back.pixel(15, y)), 0);
      EXPECT_EQ(qAlpha(back.pixel(40, y)), 255);
      if (!many) {
        EXPECT_EQ(back.pixel(40, y), picture.pixel(40, y) | 0xFF000000u);
      }
    }
  }
}

TEST_F(ReadBack, AnIconHoldsAPictureOfUpTo256ASideAndRefusesALargerOne) {
  const QImage largest = drawing(256, 256);
  const QByteArray data = written(largest, PictureFormat::icon);
  EXPECT_TRUE(same_pixels(read(data), largest));
  EXPECT_TRUE(same_pixels(read(written(drawing(16, 40), PictureFormat::icon)), drawing(16, 40)));

  for (const QSize size : {QSize(257, 10), QSize(10, 257), QSize(864, 550)}) {
    SCOPED_TRACE(size.width() * 1000 + size.height());
    const QImage picture = drawing(size.width(), size.height());
    const QString expected = picture_refusal(picture, PictureFormat::icon);
    EXPECT_TRUE(expected.contains(QStringLiteral("at most 256 x 256 pixels")));
    EXPECT_TRUE(expected.contains(QStringLiteral("this one is %1 x %2")
                                      .arg(size.width())
                                      .arg(size.height())));
    QString reason;
    EXPECT_TRUE(written(picture, PictureFormat::icon, &reason).isEmpty());
    EXPECT_EQ(reason, expected);

    // Nothing is made in place of a file, and one that is there stays as it was.
    QTemporaryDir place;
    const QDir folder(place.path());
    EXPECT_FALSE(save_picture(picture, folder.filePath("new.ico"), PictureFormat::icon, &reason));
    EXPECT_EQ(reason, expected);
    testing::write_file(folder.filePath("old.ico"), "an old icon");
    EXPECT_FALSE(save_picture(picture, folder.filePath("old.ico"), PictureFormat::icon));
    EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden), QStringList{"old.ico"});
    EXPECT_EQ(testing::read_file(folder.filePath("old.ico")), QByteArray("an old icon"));
  }
  // Every other format takes it.
  for (const PictureFormat f : {PictureFormat::bmp, PictureFormat::jpeg, PictureFormat::gif,
                                PictureFormat::tiff, PictureFormat::png})
    EXPECT_TRUE(picture_refusal(drawing(864, 550), f).isEmpty());
}

TEST_F(ReadBack, SavePictureWritesTheFormatItIsGiven) {
  const QImage picture = drawing(40, 30);
  for (const PictureFormat f : {PictureFormat::bmp, PictureFormat::jpeg, PictureFormat::gif,
                                PictureFormat::icon, PictureFormat::tiff, PictureFormat::png}) {
    SCOPED_TRACE(int(f));
    ASSERT_TRUE(save_picture(picture, path("a.any"), f));
    EXPECT_TRUE(has_magic(testing::read_file(path("a.any")), f));
  }
  ASSERT_TRUE(save_picture(picture, path("b.any")));  // without a format: BMP
  EXPECT_TRUE(has_magic(testing::read_file(path("b.any")), PictureFormat::bmp));
}

TEST(WriteGif, ANullPictureWritesNothing) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  EXPECT_FALSE(write_gif(QImage(), buffer));
  EXPECT_TRUE(buffer.data().isEmpty());
}

// The palette by itself.

std::vector<std::uint8_t> mapped(ColourReduction& reduction, const QImage& picture) {
  std::vector<std::uint8_t> out(std::size_t(picture.width() * picture.height()));
  for (int y = 0; y < picture.height(); ++y)
    reduction.map_next_row(out.data() + std::size_t(y * picture.width()));
  return out;
}

QImage rebuilt(const ColourReduction& reduction, const std::vector<std::uint8_t>& indices,
               QSize size) {
  QImage out(size, QImage::Format_ARGB32);
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x)
      out.setPixel(x, y, reduction.palette()[indices[std::size_t(y * size.width() + x)]]);
  return out;
}

TEST(ColourReduction, UpTo256ColoursIsExactAndMore) {
  for (const int n : {1, 255, 256, 257, 1000}) {
    SCOPED_TRACE(n);
    const QImage picture = colours(n);
    ColourReduction reduction(picture);
    EXPECT_EQ(reduction.exact(), n <= 256);
    EXPECT_LE(reduction.palette().size(), 256u);
    EXPECT_EQ(reduction.transparent_index(), -1);
    if (n <= 256) {
      EXPECT_EQ(reduction.palette().size(), std::size_t(n));
      EXPECT_TRUE(same_pixels(rebuilt(reduction, mapped(reduction, picture), picture.size()),
                              picture));
    }
  }
}

TEST(ColourReduction, TransparencyTakesAnEntryOfItsOwn) {
  ColourReduction opaque(colours(256).convertToFormat(QImage::Format_ARGB32));
  EXPECT_TRUE(opaque.exact());  // all opaque: no entry for transparency
  EXPECT_EQ(opaque.transparent_index(), -1);

  // 255 colours and a transparent pixel where the picture's rows run out.
  QImage picture = colours(255).convertToFormat(QImage::Format_ARGB32);
  const int last = picture.width() * picture.height() - 1;
  picture.setPixel(last % 64, last / 64, qRgba(0, 0, 0, 0));
  ColourReduction still(picture);
  EXPECT_TRUE(still.exact());
  EXPECT_EQ(still.transparent_index(), 255);
  EXPECT_EQ(mapped(still, picture)[std::size_t(last)], 255);

  // 256 colours and transparency (a row under them, alpha 0 and under half): one
  // entry too many.
  picture = QImage(64, 5, QImage::Format_ARGB32);
  picture.fill(qRgba(0, 0, 0, 0));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 64; ++x) picture.setPixel(x, y, colours(256).pixel(x, y));
  picture.setPixel(1, 4, qRgba(255, 255, 255, 127));
  ColourReduction reduced(picture);
  EXPECT_FALSE(reduced.exact());
  EXPECT_EQ(reduced.palette().size(), 256u);
  EXPECT_EQ(reduced.transparent_index(), 255);
  const auto indices = mapped(reduced, picture);
  for (std::size_t i = 0; i < indices.size(); ++i)
    EXPECT_EQ(indices[i] == 255, i >= 256) << i;
}

TEST(ColourReduction, ThePaletteFitsThePictureAndDitheringRemovesBands) {
  const QImage picture = gradient();
  ColourReduction plain(picture, false);
  const QImage flat = rebuilt(plain, mapped(plain, picture), picture.size());
  ColourReduction dithered(picture, true);
  const QImage spread = rebuilt(dithered, mapped(dithered, picture), picture.size());
  // 256 colours over a plane of colours leave steps of about 16 levels: an error of
  // about 4 a channel on average.
  EXPECT_LT(mean_error(picture, flat), 4);
  EXPECT_GT(psnr(picture, flat), 34);
  EXPECT_LT(mean_error(picture, spread), 5);
  // Without dithering the steps show as bands; dithered, the blocks' means stay true
  // (away from the edges, where the picture reaches colours the palette's mixes do not).
  EXPECT_GE(block_error(picture, flat, 4, 16), 10);
  EXPECT_LE(block_error(picture, spread, 4, 16), 5);
}

TEST(ColourReduction, APictureOfOneColourAndOtherFormats) {
  QImage one(5, 3, QImage::Format_RGB32);
  one.fill(qRgb(9, 8, 7));
  ColourReduction r(one);
  ASSERT_EQ(r.palette().size(), 1u);
  EXPECT_EQ(r.palette()[0], qRgb(9, 8, 7));

  // Premultiplied and indexed pictures are read as their colours.
  const QImage premultiplied = drawing(30, 20).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  ColourReduction p(premultiplied);
  EXPECT_TRUE(p.exact());
  EXPECT_TRUE(same_pixels(rebuilt(p, mapped(p, premultiplied), premultiplied.size()),
                          premultiplied));
}

}  // namespace
}  // namespace zorvek
