// What a save says when the system refuses it: a full disk, a write cut short, a folder
// that is not there.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

#include "platform/picture_file.h"

#ifdef Q_OS_UNIX
#include "platform/file_size_limit.h"
#endif

namespace zorvek {
namespace {

// Has the system refuse a picture in three ways and checks that the reason given back is
// strerror's text for the matching errno: ENOSPC from /dev/full, EFBIG under a file size limit,
// ENOENT for a missing folder. The size-limit tests first put an old file at the path, then check
// that its bytes are unchanged and that it is alone in its folder.
QString system_words(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

QImage picture() {
  QImage image(100, 100, QImage::Format_RGB32);  // about 30 KB as a BMP
  image.fill(0xFF336699u);
  return image;
}

TEST(WritePicture, AFullDiskGivesTheSystemsReason) {
  QFile full(QStringLiteral("/dev/full"));
  // Unbuffered sends each write straight to the device, so the refusal comes during the write and
  // not at a later flush.
  if (!full.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) GTEST_SKIP() << "no /dev/full";
  QString reason;
  EXPECT_FALSE(write_picture(picture(), full, &reason));
  EXPECT_EQ(reason, system_words(ENOSPC));
}

#ifdef Q_OS_UNIX
TEST(SavePicture, AWriteRefusedPartWayKeepsTheOldFileAndSaysWhy) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = QDir(dir.path()).filePath(QStringLiteral("a.bmp"));
  {
    // The inner block closes the file, so the old bytes are on disk before the save begins.
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("the old picture");
  }
  QString reason;
  // Starts as true, so the check below can pass only on a false from save_picture.
  bool saved = true;
  {
    testing::FileSizeLimit limit(4096);
    ASSERT_TRUE(limit.ok());
    saved = save_picture(picture(), path, &reason);
  }
  EXPECT_FALSE(saved);
  EXPECT_EQ(reason, system_words(EFBIG));
  QFile old(path);
  ASSERT_TRUE(old.open(QIODevice::ReadOnly));
  EXPECT_EQ(old.readAll(), QByteArray("the old picture"));
  // Nothing is left behind beside it.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"a.bmp"}));

  // The reason still holds the EFBIG text here, so the next check also shows that a good save
  // clears it.
  EXPECT_TRUE(save_picture(picture(), path, &reason));  // without the limit it is written
  EXPECT_TRUE(reason.isEmpty());
}
#endif

// Pixels no format can squeeze into a few kilobytes.
QImage noise() {
  QImage image(100, 100, QImage::Format_RGB32);
  // The fixed seed gives the same pixels on each run.
  QRandomGenerator random(3);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, random.generate() | 0xFF000000u);
  return image;
}

// At 100 x 100 the picture is within the icon's 256 a side, so the disk refuses it and not the
// format. A new format is tested here only once it is listed.
constexpr PictureFormat kFormats[] = {PictureFormat::bmp,  PictureFormat::jpeg,
                                      PictureFormat::gif,  PictureFormat::icon,
                                      PictureFormat::tiff, PictureFormat::png};

TEST(WritePicture, AFullDiskGivesTheSystemsReasonInEveryFormat) {
  for (const PictureFormat format : kFormats) {
    SCOPED_TRACE(int(format));
    QFile full(QStringLiteral("/dev/full"));
    if (!full.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) GTEST_SKIP() << "no /dev/full";
    QString reason;
    EXPECT_FALSE(write_picture(noise(), full, format, &reason));
    EXPECT_EQ(reason, system_words(ENOSPC));
  }
}

#ifdef Q_OS_UNIX
TEST(SavePicture, AWriteRefusedPartWayKeepsTheOldFileInEveryFormat) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = QDir(dir.path()).filePath(QStringLiteral("a.any"));
  for (const PictureFormat format : kFormats) {
    SCOPED_TRACE(int(format));
    {
      // WriteOnly empties the file, so each format starts from the same old content.
      QFile old(path);
      ASSERT_TRUE(old.open(QIODevice::WriteOnly));
      old.write("the old picture");
    }
    QString reason;
    bool saved = true;
    {
      testing::FileSizeLimit limit(4096);
      ASSERT_TRUE(limit.ok());
      saved = save_picture(noise(), path, format, &reason);
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(reason, system_words(EFBIG));
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("the old picture"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"a.any"}));
  }
}
#endif

TEST(SavePicture, AFolderThatIsNotThereIsSaidInTheSystemsWords) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QString reason;
  // The temporary folder exists but its subfolder "no" does not, hence ENOENT.
  EXPECT_FALSE(
      save_picture(picture(), QDir(dir.path()).filePath(QStringLiteral("no/a.bmp")), &reason));
  EXPECT_EQ(reason, system_words(ENOENT));
}

}  // namespace
}  // namespace zorvek
