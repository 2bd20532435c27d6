#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include "platform/picture_file.h"

namespace zorvek {
namespace {

QImage sample() {
  QImage img(5, 3, QImage::Format_RGB32);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) img.setPixel(x, y, qRgb(40 * x, 70 * y, 200));
  return img;
}

QByteArray read_all(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void write_all(const QString& path, const QByteArray& data) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(data);
}

class PictureFile : public ::testing::Test {
 protected:
  QString path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }
  QTemporaryDir dir_;
};

TEST_F(PictureFile, SavesBmpAndLoadsItBack) {
  const QString p = path("x.gif");
  ASSERT_TRUE(save_picture(sample(), p));
  EXPECT_TRUE(read_all(p).startsWith("BM"));
  const QImage back = load_picture(p);
  ASSERT_FALSE(back.isNull());
  EXPECT_EQ(back.format(), QImage::Format_RGB32);
  EXPECT_EQ(back, sample());
}

TEST_F(PictureFile, FormatComesFromTheContent) {
  const QString p = path("photo.jpg");
  ASSERT_TRUE(sample().save(p, "BMP"));
  EXPECT_EQ(load_picture(p), sample());
}

TEST_F(PictureFile, KeepsAlphaWhenThePictureHasIt) {
  QImage img(2, 1, QImage::Format_ARGB32);
  img.setPixel(0, 0, qRgba(10, 20, 30, 0));
  img.setPixel(1, 0, qRgba(10, 20, 30, 255));
  const QString p = path("alpha.bmp");
  ASSERT_TRUE(img.save(p, "PNG"));
  const QImage back = load_picture(p);
  EXPECT_EQ(back.format(), QImage::Format_ARGB32);
  EXPECT_EQ(qAlpha(back.pixel(0, 0)), 0);
  EXPECT_EQ(back.pixel(1, 0), qRgba(10, 20, 30, 255));
}

TEST_F(PictureFile, UnreadableFilesGiveANullImage) {
  write_all(path("garbage.bmp"), QByteArray("this is not a picture at all, just words"));
  EXPECT_TRUE(load_picture(path("garbage.bmp")).isNull());
  EXPECT_TRUE(load_picture(path("missing.bmp")).isNull());
  write_all(path("empty.bmp"), QByteArray());
  EXPECT_TRUE(load_picture(path("empty.bmp")).isNull());
}

// A 24-bit BMP of w x h black pixels; `with_pixels` false leaves only the headers.
QByteArray bmp(qint32 width, qint32 height, bool with_pixels = true) {
  const quint32 row = quint32((width * 3 + 3) / 4 * 4);
  const quint32 size = with_pixels ? row * quint32(height) : 0;
  QByteArray data;
  QDataStream out(&data, QIODevice::WriteOnly);
  out.setByteOrder(QDataStream::LittleEndian);
  out.writeRawData("BM", 2);
  out << quint32(54 + size) << quint16(0) << quint16(0) << quint32(54);             // file header
  out << quint32(40) << width << height << quint16(1) << quint16(24) << quint32(0)  // info
      << size << qint32(2835) << qint32(2835) << quint32(0) << quint32(0);
  data.append(QByteArray(qsizetype(size), '\0'));
  return data;
}

TEST_F(PictureFile, RefusesPicturesBeyondTheLimit) {
  const struct {
    qint32 w, h;
    bool loads;
  } cases[] = {{kMaxPictureSide, 1, true}, {kMaxPictureSide + 1, 1, false},
               {1, kMaxPictureSide, true}, {1, kMaxPictureSide + 1, false}};
  for (const auto& c : cases) {
    write_all(path("edge.bmp"), bmp(c.w, c.h));
    const QImage img = load_picture(path("edge.bmp"));
    EXPECT_EQ(!img.isNull(), c.loads) << c.w << " x " << c.h;
    if (c.loads) {
      EXPECT_EQ(img.size(), QSize(c.w, c.h));
    }
  }
  // A header that claims far more than the file holds is refused before any pixel is read.
  write_all(path("huge.jpg"), bmp(20000, 20000, false));
  EXPECT_TRUE(load_picture(path("huge.jpg")).isNull());
}

// Files this process writes may not grow beyond `bytes` while it lives; writes past the
// limit fail (instead of raising SIGXFSZ). Works for root as well, unlike permissions.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = old_;
    lowered.rlim_cur = bytes;  // the hard limit stays, so the old limit can come back
    ok_ = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, old_handler_);
  }
  bool ok() const { return ok_; }

 private:
  rlimit old_{};
  void (*old_handler_)(int) = nullptr;
  bool ok_ = false;
};

TEST_F(PictureFile, FailedSaveLeavesExistingFilesAlone) {
  const QString missing_dir = path("no/such/dir/x.bmp");
  EXPECT_FALSE(save_picture(sample(), missing_dir));
  EXPECT_FALSE(QFile::exists(missing_dir));

  const QString existing = path("keep.bmp");
  write_all(existing, QByteArray("old content"));
  EXPECT_FALSE(save_picture(QImage(), existing));
  EXPECT_EQ(read_all(existing), QByteArray("old content"));

  // Writes that really fail: half-way, and on the very last byte.
  QImage big(64, 64, QImage::Format_RGB32);
  big.fill(qRgb(1, 2, 3));
  QBuffer encoded;
  ASSERT_TRUE(big.save(&encoded, "BMP"));
  for (const qint64 limit_bytes : {qint64(1024), encoded.size() - 1}) {
    SCOPED_TRACE(limit_bytes);
    bool saved = true;
    bool limited = false;
    {
      FileSizeLimit limit{rlim_t(limit_bytes)};
      limited = limit.ok();
      saved = save_picture(big, existing);
    }  // nothing else runs while the limit holds, not even test output
    ASSERT_TRUE(limited);
    EXPECT_FALSE(saved);
    EXPECT_EQ(read_all(existing), QByteArray("old content"));
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{QStringLiteral("keep.bmp")});
  }

  ASSERT_TRUE(save_picture(sample(), existing));  // a good save replaces it
  EXPECT_EQ(load_picture(existing), sample());
}

}  // namespace
}  // namespace zorvek
