// The file-type filters, the save extension rule and the scratch picture transfer.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "layers/picture_commands.h"
#include "../platform/hostile_pictures.h"
#include "platform/picture_file.h"

namespace zorvek {
namespace {

TEST(PictureFilters, AreTheEightOpenAndSevenSaveTypes) {
  EXPECT_EQ(open_filter(),
            QStringLiteral("All file|*.*|jpg file|*.jpg*|bmp file|*.bmp*|gif file|*.gif*|"
                           "ico file|*.ico*|tif file|*.tif*|meta file|*.wmf*|png file|*.png*|"));
  EXPECT_EQ(save_filter(),
            QStringLiteral("jpg file|*.jpg*|bmp file|*.bmp*|gif file|*.gif*|ico file|*.ico*|"
                           "tif file|*.tif*|meta file|*.wmf*|png file|*.png*|"));
  const QList<FilterEntry> open = parse_filter(open_filter());
  const QList<FilterEntry> save = parse_filter(save_filter());
  // Stops the test here if entries are missing, since the loop below indexes open up to
  // kSaveTypes, which is 7.
  ASSERT_EQ(open.size(), 8);
  ASSERT_EQ(kSaveTypes, 7);
  EXPECT_EQ(save[6].description, QStringLiteral("png file"));
  EXPECT_EQ(save[6].pattern, QStringLiteral("*.png*"));
  ASSERT_EQ(save.size(), kSaveTypes);
  EXPECT_EQ(open[0].pattern, QStringLiteral("*.*"));
  // Open type k + 1 is save type k.
  for (int k = 0; k < kSaveTypes; ++k) {
    EXPECT_EQ(open[k + 1].description, save[k].description);
    EXPECT_EQ(open[k + 1].pattern, save[k].pattern);
  }
}

TEST(SaveExtension, FollowsTheChosenTypeAndIsAlwaysAppended) {
  // Types count from 1. Numbers outside 1 to 7 have no extension and fall back to the bmp format,
  // and type 6 is named .wmf but is written as bmp too.
  const struct {
    int index;
    const char* extension;
    PictureFormat format;
  } table[] = {{-1, "", PictureFormat::bmp},        {0, "", PictureFormat::bmp},
               {1, ".jpg", PictureFormat::jpeg},    {2, ".bmp", PictureFormat::bmp},
               {3, ".gif", PictureFormat::gif},     {4, ".ico", PictureFormat::icon},
               {5, ".tif", PictureFormat::tiff},    {6, ".wmf", PictureFormat::bmp},
               {7, ".png", PictureFormat::png},     {8, "", PictureFormat::bmp},
               {1000, "", PictureFormat::bmp}};
  for (const auto& row : table) {
    SCOPED_TRACE(row.index);
    EXPECT_EQ(save_extension(row.index), QLatin1String(row.extension));
    EXPECT_EQ(save_format(row.index), row.format);
    // Without an extension the target is an empty name, not the bare "x".
    const QString expected =
        *row.extension ? QStringLiteral("x") + QLatin1String(row.extension) : QString();
    EXPECT_EQ(save_target(QStringLiteral("x"), row.index), expected);
  }
  // The extension is added even when the name already ends in it.
  EXPECT_EQ(save_target(QStringLiteral("x.bmp"), 2), QStringLiteral("x.bmp.bmp"));
  EXPECT_EQ(save_target(QStringLiteral("photo.jpg"), 1), QStringLiteral("photo.jpg.jpg"));
  // An empty name stays empty and does not become ".jpg".
  EXPECT_TRUE(save_target(QString(), 1).isEmpty());
}

// The per-user cache folder in Qt's test mode, under a home of the test's own: the
// user's own cache is never touched.
class ScratchPicture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home_.isValid());
    old_home_ = qgetenv("HOME");
    // HOME and test mode are both set before scratch_picture_path() is asked, because the cache
    // folder is worked out from them. Asked earlier, it could name a folder in the real home.
    qputenv("HOME", QFile::encodeName(home_.path()));
    QStandardPaths::setTestModeEnabled(true);
    path_ = scratch_picture_path();
    folder_ = QFileInfo(path_).path();
  }
  void TearDown() override {
    QStandardPaths::setTestModeEnabled(false);
    qputenv("HOME", old_home_);
  }
  // The red and green parts give the pixel's place and stay within a byte (36 * 7 = 252, 22 * 11 =
  // 242). The blue part is the seed, so pictures with different seeds differ at every pixel.
  static QImage picture(int seed) {
    QImage image(37, 23, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(x * 7, y * 11, seed));
    return image;
  }

  // QTemporaryDir deletes its folder when the fixture is destroyed, and the scratch folder and
  // record under it go too.
  QTemporaryDir home_;
  QByteArray old_home_;
  QString path_;
  QString folder_;
};

TEST_F(ScratchPicture, TransferHandsThePictureOverAndRecordsIt) {
  // Checked before the first transfer, so the test stops without writing if the path lies outside
  // its own home.
  ASSERT_TRUE(path_.startsWith(home_.path() + QLatin1Char('/')));
  EXPECT_TRUE(path_.endsWith(QStringLiteral("/save.jpg")));
  const QImage image = picture(1);
  const QImage held = transfer_picture(image);
  EXPECT_EQ(held, image);
  EXPECT_NE(held.constBits(), image.constBits());  // its own copy, not a shared one

  struct stat st {};
  // lstat() looks at the entry itself, so a link to a folder would not pass as a folder.
  ASSERT_EQ(::lstat(QFile::encodeName(folder_).constData(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // Despite its .jpg name the record holds a bitmap, whose files begin with "BM". The format loses
  // nothing, which is why the loaded picture can be compared for equality.
  EXPECT_TRUE(testing::read_file(path_).startsWith("BM"));
  EXPECT_EQ(load_picture(path_), image);

  // Each transfer replaces the record.
  const QImage next = picture(2);
  EXPECT_EQ(transfer_picture(next), next);
  EXPECT_EQ(load_picture(path_), next);
}

TEST_F(ScratchPicture, KeepsAlphaAndTheFullSize) {
  QImage image(300, 2, QImage::Format_ARGB32);
  image.fill(qRgba(10, 20, 30, 40));
  const QImage held = transfer_picture(image);
  EXPECT_EQ(held.format(), QImage::Format_ARGB32);
  EXPECT_EQ(held, image);
  // A null picture comes back null.
  EXPECT_TRUE(transfer_picture(QImage()).isNull());
}

TEST_F(ScratchPicture, AnUnfitFolderGetsNoRecordButTheTransferWorks) {
  QTemporaryDir elsewhere;
  const struct {
    const char* name;
    std::function<bool()> make;  // false when this machine cannot make the case
  } cases[] = {
      {"a file",
       [&] {
         QDir().mkpath(QFileInfo(folder_).path());
         testing::write_file(folder_, "not a folder");
         return true;
       }},
      {"a link to a folder of ours",
       [&] {
         QDir().mkpath(QFileInfo(folder_).path());
         return QFile::link(elsewhere.path(), folder_);
       }},
      {"another user's folder",
       [&] {
         QDir().mkpath(folder_);
         ::chmod(QFile::encodeName(folder_).constData(), 0700);
         // Giving a folder to another user normally takes root. For anyone else chown() fails,
         // make returns false and the case is skipped.
         return ::chown(QFile::encodeName(folder_).constData(), 65534, 65534) == 0;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the last case left. The file or link has to go first: with a link still in
    // place, removeRecursively() would empty the folder it points to. On a real folder remove()
    // just fails and the next line deletes it.
    QFile::remove(folder_);
    QDir(folder_).removeRecursively();
    if (!c.make()) {
      // Only root can give a folder away.
      if (::geteuid() == 0) ADD_FAILURE() << "could not make the case";
      continue;
    }
    const QFileInfo before(folder_);
    const QImage image = picture(3);
    EXPECT_EQ(transfer_picture(image), image);
    // In the link case a record written through the link would turn up here.
    EXPECT_FALSE(QFileInfo::exists(elsewhere.filePath(QStringLiteral("save.jpg"))));
    if (before.isDir() && !before.isSymLink()) {
      EXPECT_FALSE(QFileInfo::exists(path_));
    } else {
      // The plain file must keep its text. The link leads to a folder, which cannot be read as a
      // file, so nothing is read from it.
      EXPECT_EQ(testing::read_file(folder_), before.isSymLink() ? QByteArray() : "not a folder");
    }
  }
}

// Gives the type and permission bits of the entry itself, without following a link. A path that
// cannot be examined gives 0, which S_ISREG and S_ISDIR both reject.
mode_t mode_of(const QString& path) {
  struct stat st {};
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode : 0;
}

// Whatever the umask, while this lives.
class Umask {
 public:
  // umask() returns the mask it replaces. The destructor puts that back, even when a failed ASSERT
  // leaves the test early.
  explicit Umask(mode_t mask) : old_(::umask(mask)) {}
  ~Umask() { ::umask(old_); }
  // A copy would restore the old mask a second time, perhaps while another mask is meant to be in
  // force.
  Umask(const Umask&) = delete;
  Umask& operator=(const Umask&) = delete;

 private:
  mode_t old_;
};

TEST_F(ScratchPicture, AFolderWithWiderRightsIsNarrowedAndTheRecordIsTheUsersAlone) {
  // With a mask of 0 the system takes no bits off, so the narrow rights must come from the code
  // under test. Under a mask of 077 a folder asked for with 0777 would end up as 0700 and prove
  // nothing.
  const Umask open_umask(0);
  for (const mode_t wide : {mode_t(0755), mode_t(0777), mode_t(0710)}) {
    SCOPED_TRACE(wide);
    QDir(folder_).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(folder_));
    ASSERT_EQ(::chmod(QFile::encodeName(folder_).constData(), wide), 0);
    // An old record that others could read.
    testing::write_file(path_, "old record");
    ASSERT_EQ(::chmod(QFile::encodeName(path_).constData(), 0644), 0);

    const QImage image = picture(4);
    EXPECT_EQ(transfer_picture(image), image);
    // The mask 07777 also takes in the set-id and sticky bits, so those must be clear as well.
    EXPECT_EQ(mode_of(folder_) & 07777, 0700u);
    EXPECT_TRUE(S_ISREG(mode_of(path_)));
    // The old record had 0644, so keeping its rights while replacing its contents would fail here.
    EXPECT_EQ(mode_of(path_) & 07777, 0600u);
    EXPECT_EQ(load_picture(path_), image);
    // Nothing else is left in the folder.
    EXPECT_EQ(QDir(folder_).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("save.jpg")});
  }
  // A new folder and record are made so from the start.
  QDir(folder_).removeRecursively();
  EXPECT_EQ(transfer_picture(picture(5)), picture(5));
  EXPECT_EQ(mode_of(folder_) & 07777, 0700u);
  EXPECT_EQ(mode_of(path_) & 07777, 0600u);
}

TEST_F(ScratchPicture, ALinkInThePlaceOfTheRecordIsReplacedNeverFollowed) {
  QTemporaryDir elsewhere;
  const QString victim = elsewhere.filePath(QStringLiteral("victim.txt"));
  const QString nowhere = elsewhere.filePath(QStringLiteral("nowhere.bmp"));
  const struct {
    const char* name;
    QString target;
  } cases[] = {
      {"a link to a file of the user's", victim},
      {"a link to nothing", nowhere},
      {"a link to a folder", elsewhere.path()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Written again for each case, so damage done in one cannot carry over into the next.
    testing::write_file(victim, "keep me");
    QFile::remove(path_);
    // The folder must exist before a link can be made in it, and it must count as fit, or the
    // transfer would keep no record at all.
    ASSERT_TRUE(scratch_folder_ready(folder_));
    ASSERT_TRUE(QFile::link(c.target, path_));

    const QImage image = picture(6);
    EXPECT_EQ(transfer_picture(image), image);
    // mode_of() does not follow links, so this holds only if a real file has taken the link's
    // place.
    EXPECT_TRUE(S_ISREG(mode_of(path_)));
    EXPECT_EQ(mode_of(path_) & 07777, 0600u);
    EXPECT_EQ(load_picture(path_), image);
    EXPECT_EQ(testing::read_file(victim), QByteArray("keep me"));
    // Writing through the dangling link would have created this file.
    EXPECT_FALSE(QFileInfo::exists(nowhere));
    // In the folder case, a record placed inside the linked folder would show up as a second name.
    EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::Files),
              QStringList{QStringLiteral("victim.txt")});
  }
  // Where a folder stands in its place, there is no record, and the transfer works.
  QFile::remove(path_);
  ASSERT_TRUE(QDir().mkpath(path_));
  EXPECT_EQ(transfer_picture(picture(7)), picture(7));
  EXPECT_TRUE(QFileInfo(path_).isDir());
  // QDir::Files leaves out the folder named save.jpg, so an empty list means that the failed
  // attempt left no partial file behind.
  EXPECT_EQ(QDir(folder_).entryList(QDir::Files | QDir::Hidden), QStringList());
}

}  // namespace
}  // namespace zorvek
