#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QSet>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>

#include "hostile_pictures.h"
#include "platform/picture_decode.h"
#include "platform/picture_file.h"
#include "support/scripted_picture_wait.h"

namespace zorvek {
namespace {

QImage sample() {
  // The colour changes with both x and y, so a flipped, shifted or transposed result can't compare
  // equal. Five pixels of 3 bytes make 15, which also exercises the padding of 24-bit BMP rows to
  // a multiple of 4.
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
  // ASSERT_TRUE returns from the function it stands in, so the helper must return void. A failure
  // ends this helper and marks the test as failed, but doesn't stop the calling test.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(data);
}

class PictureFile : public ::testing::Test {
 protected:
  QString path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }
  // Each test gets a new fixture and so an empty directory, which is removed with it; file names
  // can repeat between tests.
  QTemporaryDir dir_;
};

TEST_F(PictureFile, SavesBmpAndLoadsItBack) {
  const QString p = path("x.gif");
  ASSERT_TRUE(save_picture(sample(), p));
  // The name says GIF, but saving writes BMP whatever the suffix.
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
  // PNG content under a .bmp name, so the alpha survives only if the loader goes by the content.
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
  // Rows are padded to a multiple of 4 bytes: a width of 1 gives (3 + 3) / 4 * 4 = 4, a width of 5
  // gives 16.
  const quint32 row = quint32((width * 3 + 3) / 4 * 4);
  const quint32 size = with_pixels ? row * quint32(height) : 0;
  QByteArray data;
  QDataStream out(&data, QIODevice::WriteOnly);
  out.setByteOrder(QDataStream::LittleEndian);
  out.writeRawData("BM", 2);
  // The pixel data starts at 54, after 14 bytes of file header and 40 of info header.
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
  // The limit is inclusive and applies to each side separately: kMaxPictureSide still loads and
  // one more doesn't.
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
    // The signal is ignored before the limit drops and restored after the limit is lifted, so at
    // no point can a write past the limit end the process.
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
  // A null image has nothing to encode, and the attempt must not truncate the file that is already
  // there.
  EXPECT_FALSE(save_picture(QImage(), existing));
  EXPECT_EQ(read_all(existing), QByteArray("old content"));

  // Writes that really fail: half-way, and on the very last byte.
  QImage big(64, 64, QImage::Format_RGB32);
  big.fill(qRgb(1, 2, 3));
  QBuffer encoded;
  // Encoding once into memory gives the exact file size, so the second limit below is one byte
  // short of a complete file.
  ASSERT_TRUE(big.save(&encoded, "BMP"));
  for (const qint64 limit_bytes : {qint64(1024), encoded.size() - 1}) {
    SCOPED_TRACE(limit_bytes);
    // Both start at the value that fails the checks below, so the test can't pass unless the block
    // really sets them.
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
    // The listing must show keep.bmp and nothing else, so a partly written temporary file left
    // beside it would be noticed.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{QStringLiteral("keep.bmp")});
  }

  ASSERT_TRUE(save_picture(sample(), existing));  // a good save replaces it
  EXPECT_EQ(load_picture(existing), sample());
}

using testing::bmp_file;
using testing::encoded;
using testing::gif_file;

QSet<QRgb> colours_of(const QImage& image) {
  QSet<QRgb> out;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) out.insert(image.pixel(x, y));
  return out;
}

// Loads `path` twice, each time with the reader's fresh memory holding a different
// pattern.
std::pair<QImage, QImage> load_twice(const QString& path) {
  QImage first, second;
  {
    testing::PerturbedReader heap(0x55);
    first = load_picture(path);
  }
  {
    testing::PerturbedReader heap(0x33);
    second = load_picture(path);
  }
  return {first, second};
}

TEST_F(PictureFile, RefusesFilesThatEndBeforeTheirPicture) {
  const QByteArray bmp24 = bmp_file(300, 300);
  const QByteArray bmp32 = bmp_file(300, 300, 32);
  const QByteArray bmp8 = bmp_file(300, 300, 8);
  const QByteArray jpeg = encoded(testing::stripes(300, 300), "JPEG");
  QByteArray progressive;
  {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // The writer is used directly because encoded() has no way to ask for a progressive JPEG.
    QImageWriter writer(&buffer, "JPEG");
    writer.setProgressiveScanWrite(true);
    ASSERT_TRUE(writer.write(testing::stripes(300, 300)));
    progressive = buffer.data();
  }
  const QByteArray gif = gif_file(100, 100);
  // The uncut files must load first; otherwise a null result below could come from the format and
  // not from the cut.
  for (const QByteArray& whole : {bmp24, bmp32, bmp8, jpeg, progressive, gif}) {
    write_all(path("whole"), whole);
    EXPECT_FALSE(load_picture(path("whole")).isNull());
  }
  // The 24-bit BMP has 54 + 300 * 900 = 270054 bytes, so moving its offset to 60 makes the data
  // end 6 bytes past the file. Cutting 2 bytes removes the end marker of the JPEG, and from the
  // GIF its trailer and the empty block that closes the image data. The GIF's colour table runs
  // from byte 13 to 397, so 100 bytes end inside it.
  const struct {
    const char* name;
    QByteArray data;
  } cases[] = {
      {"bmp, a third", bmp24.left(bmp24.size() / 3)},
      {"bmp, last byte missing", bmp24.left(bmp24.size() - 1)},
      {"bmp, pixel data offset past the end", testing::with_pixel_offset(bmp24, 100000000)},
      {"bmp, offset moved so the data runs past the end", testing::with_pixel_offset(bmp24, 60)},
      {"32-bit bmp, half", bmp32.left(bmp32.size() / 2)},
      {"8-bit bmp, a fifth", bmp8.left(bmp8.size() / 5)},
      {"jpeg, half", jpeg.left(jpeg.size() / 2)},
      {"jpeg, end marker missing", jpeg.left(jpeg.size() - 2)},
      {"jpeg, headers only", jpeg.left(400)},
      {"progressive jpeg, half", progressive.left(progressive.size() / 2)},
      {"gif, half", gif.left(gif.size() / 2)},
      {"gif, image data unterminated", gif.left(gif.size() - 2)},
      {"gif, colour table cut", gif.left(100)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_all(path("cut"), c.data);
    // Two loads over different heap contents show that the refusal doesn't depend on what the
    // memory held.
    const auto [first, second] = load_twice(path("cut"));
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(second.isNull());
  }
}

TEST_F(PictureFile, PixelsACompleteFileLeavesOutTakeOneColour) {
  // Run-length BMPs may stop early (end of bitmap) or skip pixels (delta): the pixels they
  // leave out are the first palette colour, never what the memory held.
  const QByteArray run = QByteArray::fromHex("0a01");  // ten pixels of index 1
  const struct {
    const char* name;
    QByteArray data;
    QSet<QRgb> colours;
  } cases[] = {
      {"rle8, end of bitmap after a run",
       bmp_file(300, 300, 8, 0, 1, run + QByteArray::fromHex("0001")),
       {testing::kBmpPalette0, testing::kBmpPalette1}},
      {"rle8, a skip between runs",
       bmp_file(300, 300, 8, 0, 1, run + QByteArray::fromHex("00023232") + run +
                                       QByteArray::fromHex("0001")),
       {testing::kBmpPalette0, testing::kBmpPalette1}},
      {"gif, fewer pixels coded than the frame holds", gif_file(100, 100, 1, 50),
       {testing::kGifColours[1], testing::kGifColours[0]}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_all(path("partial"), c.data);
    const auto [first, second] = load_twice(path("partial"));
    ASSERT_FALSE(first.isNull());
    // Equal results under two heap patterns show that no pixel was left as the memory held it. The
    // colour sets then pin which colour fills the gaps.
    EXPECT_EQ(first, second);
    const QSet<QRgb> seen = colours_of(first);
    EXPECT_EQ(seen, c.colours);
  }
}

TEST_F(PictureFile, ReadsOnlyRegularFiles) {
  for (const char* name : {"directory", "fifo", "symlink_loop", "device"}) {
    SCOPED_TRACE(name);
    for (const auto& h : testing::hostile_files()) {
      // Things are created by make(), not by hostile_files() itself, so entries passed over here
      // leave nothing on disk.
      if (QLatin1String(h.name) != QLatin1String(name)) continue;
      // A plain blocking open of the fifo would wait for a writer that never comes, and reading
      // /dev/zero has no end, so a loader without this refusal could hang here.
      EXPECT_TRUE(load_picture(h.make(QDir(dir_.path()))).isNull());
    }
  }
  // A link to a picture is read: what counts is the file it leads to.
  write_all(path("real.bmp"), bmp_file(3, 2));
  ASSERT_TRUE(QFile::link(path("real.bmp"), path("link.bmp")));
  EXPECT_EQ(load_picture(path("link.bmp")).size(), QSize(3, 2));
}

TEST_F(PictureFile, HostileFilesGiveNothing) {
  for (const auto& h : testing::hostile_files()) {
    SCOPED_TRACE(h.name);
    // A new directory for each entry keeps one entry's files from affecting the next and removes
    // them after each pass.
    QTemporaryDir dir;
    EXPECT_TRUE(load_picture(h.make(QDir(dir.path()))).isNull());
  }
}

// An icon file of 206 bytes whose table of contents leads Qt's icns reader to ask for
// 8 GiB at once.
QByteArray greedy_icns() {
  return QByteArray::fromBase64(
      "aWNucwAAAM5UT0MgAAAAEGljcDQAAAABCGNwNAAAALaJUE5HDQoaCgAAAA1JSERSAAAAEAAAABAI"
      "BgAAAB/z/2EAAAAJcEhZcwAADsQAAA7EAZUrDhsAAABgSURBVDiNY2RgYPjPzyDwUYBB4AM5mIWB"
      "X4CBgeEDAwODAlk0C4OAAJRzgYGBQQCKiedDDfgAlSCdRnIBzPQJSGxkG7HLI7lAAc0G4viDMgxI"
      "w1jCAJ3GLz8ow2DEpQMAtZlpvGkIC+8AAAAASUVORK5CYII=");
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The __has_feature call sits in an #if of its own because a preprocessor that lacks it can't
// parse the call, even after a defined() test in the same condition.
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// The bytes of address space this process maps.
rlim_t mapped_bytes() {
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly)) return 0;
  // The first field of statm is the total mapped size in pages. Anything that can't be read or
  // parsed comes out as 0, which the test treats as a failed setup.
  return rlim_t(statm.readAll().split(' ').value(0).toULongLong()) * rlim_t(sysconf(_SC_PAGESIZE));
}

TEST_F(PictureFile, AReaderThatRunsOutOfMemoryGivesNothing) {
  if (kAddressSanitizer)
    GTEST_SKIP() << "the address sanitizer does not run under a limit on address space";
  write_all(path("greedy.icns"), greedy_icns());
  // In a child process whose address space has room for what it maps and 1 GiB more,
  // so the reader's request fails.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    // A process that maps 300 MiB gets a limit of about 1.3 GiB: enough for ordinary work, far too
    // little for the reader's 8 GiB.
    limit.rlim_cur = mapped_bytes() + (rlim_t(1) << 30);
    if (mapped_bytes() == 0 || setrlimit(RLIMIT_AS, &limit) != 0) _exit(3);
    // _exit() skips exit handlers and stops the child from running the remaining tests. Code 0
    // means a null image, 2 an image, and 3 that the limit could not be set.
    _exit(load_picture(path("greedy.icns")).isNull() ? 0 : 2);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // The exit code has a meaning only for a child that exited by itself, so this is checked before
  // it is read.
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(PictureFile, AnAnimationGivesItsFirstFrame) {
  write_all(path("many.gif"), gif_file(40, 30, 200));
  const QImage image = load_picture(path("many.gif"));
  ASSERT_EQ(image.size(), QSize(40, 30));
  // Frame 0 is all red and the other 199 are green, so a later or blended frame would add or
  // change a colour.
  EXPECT_EQ(colours_of(image), QSet<QRgb>{testing::kGifColours[1]});
}

TEST_F(PictureFile, TheAllocationLimitIsSetOnceAtStartUp) {
  EXPECT_EQ(QImageReader::allocationLimit(), kPictureAllocationLimitMb);
  // Decoding does not set it again: under a lower limit a larger picture stays out. (The
  // reader process sets the program's limit at its own start.)
  write_all(path("four_mb.bmp"), bmp_file(1024, 1024, 32));
  QFile file(path("four_mb.bmp"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QImageReader::setAllocationLimit(1);
  const QImage refused = decode_picture(file, DecodeBudget{});
  const int limit_after = QImageReader::allocationLimit();
  set_picture_allocation_limit();
  EXPECT_TRUE(refused.isNull());
  EXPECT_EQ(limit_after, 1);
  EXPECT_EQ(decode_picture(file, DecodeBudget{}).size(), QSize(1024, 1024));
  EXPECT_EQ(load_picture(path("four_mb.bmp")).size(), QSize(1024, 1024));
}

TEST_F(PictureFile, KeepsThePictureAsStoredWhateverItsOrientationTag) {
  QImage image(4, 2, QImage::Format_RGB32);
  image.fill(qRgb(9, 99, 199));
  QImageWriter writer(path("turned.tif"), "TIFF");
  writer.setTransformation(QImageIOHandler::TransformationRotate90);
  ASSERT_TRUE(writer.write(image));
  // A control reader with automatic turning must see 2 x 4. Without it, a writer that dropped the
  // tag would let the final check pass for the wrong reason.
  QImageReader turning(path("turned.tif"));
  turning.setAutoTransform(true);
  ASSERT_EQ(turning.read().size(), QSize(2, 4));  // the tag is there
  EXPECT_EQ(load_picture(path("turned.tif")).size(), QSize(4, 2));
}

// Hostile pictures made apart from the fuzz corpus: each froze the program, took
// gigabytes or showed memory that was never the file's.

// The resident memory of this process.
qint64 resident_bytes() {
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly)) return 0;
  return statm.readAll().split(' ').value(1).toLongLong() * sysconf(_SC_PAGESIZE);
}

// Whether decode_picture refuses the file in `path` without taking more than 256 MiB
// beyond what this process holds: in a forked process that may take 20 s of CPU, so a
// decoder that spins ends the child, not the test.
bool refused_in_a_process_of_its_own(const QString& path) {
  const qint64 base = resident_bytes();
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    const rlimit cpu{20, 20};
    setrlimit(RLIMIT_CPU, &cpu);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) _exit(3);
    _exit(decode_picture(file, DecodeBudget{}).isNull() ? 0 : 1);
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) return false;
  EXPECT_LT(qint64(usage.ru_maxrss) * 1024, base + (qint64(256) << 20));
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(PictureFile, PicturesThatFreezeOrFloodTheDecodersAreRefusedByContent) {
  EXPECT_EQ(testing::endless_mng().size(), 90);
  EXPECT_EQ(testing::short_icns().size(), 22);
  const struct {
    const char* name;
    QByteArray data;
  } cases[] = {
      // The system's MNG reader spins on its LOOP for good, whatever the name.
      {"endless.mng", testing::endless_mng()},
      {"endless_mng.jpg", testing::endless_mng()},
      // 16384 x 16384, progressive: 3000 scans walk the whole picture 3000 times; one
      // scan still needs 1.5 GiB of coefficients beside the 1 GiB picture.
      {"3000 empty scans.jpg", testing::empty_scans_jpeg(16384, 3000)},
      {"one empty scan.jpg", testing::empty_scans_jpeg(16384, 1)},
      // The same, with a second frame header of 8 x 8 after the scans: the decoder sets
      // up for the first.
      {"a second, smaller frame header",
       testing::empty_scans_jpeg(16384, 2).chopped(2) +
           QByteArray::fromHex("FFC2" "0011" "08" "0008" "0008" "03" "011100" "021100" "031100"
                               "FFD9")},
      // The same with stray bytes after the start-of-image marker, which the decoder skips.
      {"stray bytes after the start",
       testing::empty_scans_jpeg(16384, 1).insert(2, "\x00\x01\x01", 3)},
      // The icns reader leaves most of its picture unwritten.
      {"short.icns", testing::short_icns()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_all(path("hostile"), c.data);
    EXPECT_TRUE(load_picture(path("hostile")).isNull());
    // Refused by the decode itself, before it takes memory, not by the reader's limits.
    EXPECT_TRUE(refused_in_a_process_of_its_own(path("hostile")));
  }
}

TEST_F(PictureFile, AMultiScanJpegIsTakenWhileItsWorkAndMemoryStayBounded) {
  // Scans times pixels: up to 2^34 (64 scans of the largest picture).
  write_all(path("many_scans.jpg"), testing::empty_scans_jpeg(512, 100));
  const QImage image = load_picture(path("many_scans.jpg"));
  EXPECT_EQ(image.size(), QSize(512, 512));
  write_all(path("too_many_scans.jpg"), testing::empty_scans_jpeg(1024, (1 << 14) + 1));
  EXPECT_TRUE(load_picture(path("too_many_scans.jpg")).isNull());

  // 2048 x 2048: 16 MiB of picture and 24 MiB of coefficients (three full components).
  write_all(path("one_scan.jpg"), testing::empty_scans_jpeg(2048, 1));
  const qint64 need = (qint64(16) << 20) + (qint64(24) << 20);
  {
    testing::ReadLimits limits({.decode_bytes = need - 1});
    EXPECT_TRUE(load_picture(path("one_scan.jpg")).isNull());
  }
  testing::ReadLimits limits({.decode_bytes = need});
  EXPECT_EQ(load_picture(path("one_scan.jpg")).size(), QSize(2048, 2048));
}

// A file read through this keeps how far into it anything was read.
class CountingFile : public QIODevice {
 public:
  explicit CountingFile(const QString& path) : file_(path) {
    file_.open(QIODevice::ReadOnly);
    open(QIODevice::ReadOnly);
  }
  bool isSequential() const override { return false; }
  qint64 size() const override { return file_.size(); }
  qint64 furthest_read() const { return furthest_; }

 protected:
  qint64 readData(char* data, qint64 max) override {
    if (file_.pos() != pos() && !file_.seek(pos())) return -1;
    const qint64 n = file_.read(data, max);
    if (n > 0) furthest_ = std::max(furthest_, pos() + n);
    return n;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  QFile file_;
  qint64 furthest_ = 0;
};

TEST_F(PictureFile, AHugeFileIsReadNoFurtherThanItsPictureCanNeed) {
  constexpr qint64 kHeaders = qint64(32) << 20;
  const struct {
    const char* name;
    QByteArray head;
    qint64 most_read;
  } cases[] = {
      // Nothing says the size: only what headers may take is read.
      {"a JFIF header, then nothing", testing::jfif_head(), kHeaders},
      // 300 x 300: headers and 16 bytes a pixel.
      {"a whole header up to the first scan, then nothing", testing::jpeg_head_to_scan(),
       kHeaders + 300 * 300 * 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const QString sparse = testing::sparse_file(QDir(dir.path()), "sparse.jpg", c.head);
    if (sparse.isEmpty()) GTEST_SKIP() << "this file system cannot hold a 100 GB file";
    EXPECT_TRUE(load_picture(sparse).isNull());
    CountingFile file(sparse);
    EXPECT_TRUE(decode_picture(file, DecodeBudget{}).isNull());
    EXPECT_LE(file.furthest_read(), c.most_read);
  }
}

TEST_F(PictureFile, ATiffWhoseDirectoryComesAfterItsPixelsLoads) {
  // The TIFF writer puts the directory after the pixels: 3400 x 3400 x 3 bytes, past
  // the 32 MiB that other formats' headers get.
  const QImage picture = testing::stripes(3400, 3400);
  ASSERT_TRUE(picture.save(path("late_directory.tif"), "TIFF"));
  QFile file(path("late_directory.tif"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  ASSERT_GT(qFromLittleEndian<quint32>(file.read(8).constData() + 4), quint32(32) << 20);
  EXPECT_EQ(load_picture(path("late_directory.tif")), picture);
}

TEST_F(PictureFile, APictureIsRefusedWhenTheMemoryItNeedsIsNotFree) {
  // 33 KB that open as the largest picture there is.
  const QByteArray bomb = testing::png_bomb(16384);
  EXPECT_LT(bomb.size(), 34 * 1024);
  write_all(path("bomb.png"), bomb);
  {
    // The reader's 1-bit picture and its 1 GiB copy, and the program's 1 GiB.
    testing::ReadLimits limits({.available_bytes = qint64(2) << 30});
    EXPECT_TRUE(load_picture(path("bomb.png")).isNull());
  }
  // 2048 x 2048: 512 KiB at one bit a pixel, 16 MiB converted, 16 MiB for the program.
  write_all(path("small_bomb.png"), testing::png_bomb(2048));
  const qint64 need = (qint64(512) << 10) + (qint64(32) << 20);
  {
    testing::ReadLimits limits({.available_bytes = need - 1});
    EXPECT_TRUE(load_picture(path("small_bomb.png")).isNull());
  }
  testing::ReadLimits limits({.available_bytes = need});
  const QImage image = load_picture(path("small_bomb.png"));
  ASSERT_EQ(image.size(), QSize(2048, 2048));
  EXPECT_EQ(colours_of(image), QSet<QRgb>{0xFF000000u});
}

TEST_F(PictureFile, NoPixelComesFromAnywhereButTheFile) {
  const struct {
    const char* name;
    QByteArray data;
    QSet<QRgb> colours;  // empty: refused
  } cases[] = {
      {"22-byte icns", testing::short_icns(), {}},
      {"top-down rle8 that ends at once", testing::top_down_rle8_ending_at_once(),
       {testing::kBmpPalette0}},
      {"bottom-up rle8 that ends at once",
       bmp_file(300, 300, 8, 0, 1, QByteArray::fromHex("0001")), {testing::kBmpPalette0}},
      {"top-down rle8, one run, then the end",
       bmp_file(300, -300, 8, 0, 1, QByteArray::fromHex("0a010001")),
       {testing::kBmpPalette0, testing::kBmpPalette1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_all(path("partial"), c.data);
    const auto [first, second] = load_twice(path("partial"));
    EXPECT_EQ(first, second);
    EXPECT_EQ(colours_of(first), c.colours);
  }
}

// Every input the fuzz targets keep: each loads or is refused, alike under two fills
// of the reader's fresh memory.
TEST_F(PictureFile, EveryKeptFuzzInputGivesTheSameUnderTwoHeapFills) {
  if (kAddressSanitizer)
    GTEST_SKIP() << "the address sanitizer's heap takes no fill; the fuzz replay covers these";
  // As on a machine with 512 MiB free, whatever this one has: the largest pictures are
  // refused before they are decoded.
  testing::ReadLimits limits({.available_bytes = qint64(512) << 20});
  int files = 0;
  for (const char* folder : {"fuzz/corpus/load", "fuzz/crashes/load"}) {
    const QDir dir(QStringLiteral(ZORVEK_SOURCE_DIR "/") + QLatin1String(folder));
    for (const QString& name : dir.entryList(QDir::Files)) {
      SCOPED_TRACE(name.toStdString());
      const auto [first, second] = load_twice(dir.filePath(name));
      EXPECT_EQ(first, second);
      ++files;
    }
  }
  EXPECT_GT(files, 50);
}

TEST_F(PictureFile, AnIconFileOpensAtItsLargestPicture) {
  using testing::IconPicture;
  constexpr QRgb red = 0xFFFF0000u, green = 0xFF00FF00u, blue = 0xFF0000FFu, grey = 0xFF808080u;
  const struct {
    const char* name;
    std::vector<IconPicture> pictures;
    int type;
    QSize size;
    QRgb colour;
  } cases[] = {
      {"the most pixels, then the deepest",
       {{16, 16, 32, red}, {48, 48, 8, green}, {48, 48, 32, blue}, {32, 32, 32, grey}}, 1,
       {48, 48}, blue},
      {"the first of two alike", {{48, 48, 32, blue}, {48, 48, 32, red}}, 1, {48, 48}, blue},
      {"more pixels beat more bits", {{48, 48, 8, green}, {64, 16, 32, red}}, 1, {48, 48}, green},
      {"the largest last", {{16, 16, 32, red}, {24, 24, 32, grey}, {256, 256, 32, blue}}, 1,
       {256, 256}, blue},
      {"a cursor file", {{16, 16, 32, red}, {32, 32, 32, blue}}, 2, {32, 32}, blue},
      {"one picture", {{20, 10, 32, grey}}, 1, {20, 10}, grey},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_all(path("icons.ico"), testing::icon_file(c.pictures, c.type));
    const QImage image = load_picture(path("icons.ico"));
    ASSERT_EQ(image.size(), c.size);
    EXPECT_EQ(colours_of(image), QSet<QRgb>{c.colour});
  }
}

// The reader process, through the stand-in reader: the program takes its answer only
// when the whole of it is in the stream's form, and bounds what it may do.

TEST_F(PictureFile, TheReadersAnswerIsTakenOnlyWhenWhole) {
  write_all(path("any.bmp"), bmp_file(3, 2));
  const struct {
    const char* mode;
    bool taken;
  } cases[] = {
      {"good", true},       {"short", false},   {"long", false},  {"bad_magic", false},
      {"too_wide", false},  {"indexed", false}, {"fails", false}, {"crash", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    testing::FakeReader reader(c.mode);
    const QImage image = load_picture(path("any.bmp"));
    EXPECT_EQ(!image.isNull(), c.taken);
    if (c.taken) {
      ASSERT_EQ(image.size(), QSize(3, 2));
      EXPECT_EQ(image.format(), QImage::Format_RGB32);
      EXPECT_EQ(image.pixel(0, 0), 0xFF102030u);
      EXPECT_EQ(image.pixel(2, 1), 0xFF000000u);
    }
  }
}

TEST_F(PictureFile, TheReaderReadsTheFileTheProgramOpened) {
  write_all(path("named.bmp"), QByteArray("\x41\x42\x43\xFF rest", 9));
  testing::FakeReader reader("file");
  const QImage image = load_picture(path("named.bmp"));
  ASSERT_EQ(image.size(), QSize(1, 1));
  EXPECT_EQ(image.pixel(0, 0), 0xFF434241u);
  // What is no regular file never reaches the reader.
  EXPECT_TRUE(load_picture(dir_.path()).isNull());
}

TEST_F(PictureFile, TheReaderRunsUnderLimitsOfTimeMemoryAndCoreFiles) {
  write_all(path("any.bmp"), bmp_file(3, 2));
  testing::FakeReader reader("limits");
  testing::ReadLimits limits({.time_ms = 7000, .decode_bytes = qint64(100) << 20});
  const QImage image = load_picture(path("any.bmp"));
  ASSERT_EQ(image.size(), QSize(3, 1));
  // Its program (256 MiB) and the decode; none under the address sanitizer, which
  // reserves more than any such limit.
  const auto value = [&](int x) { return image.pixel(x, 0) & 0xFFFFFFu; };
  EXPECT_EQ(value(0), kAddressSanitizer ? 0u : 256u + 100u);
  EXPECT_EQ(value(1), 7u + 2u);
  EXPECT_EQ(value(2), 0u);
}

// The processes this one has started and not yet reaped.
QList<qint64> children() {
  QFile list(QStringLiteral("/proc/self/task/%1/children").arg(::getpid()));
  QList<qint64> out;
  if (!list.open(QIODevice::ReadOnly)) return out;
  for (const QByteArray& pid : list.readAll().split(' '))
    if (!pid.trimmed().isEmpty()) out.append(pid.trimmed().toLongLong());
  return out;
}

bool gone(qint64 pid) { return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH; }

TEST_F(PictureFile, AReaderThatDoesNotAnswerIsKilledWhenItsTimeRunsOut) {
  write_all(path("any.bmp"), bmp_file(3, 2));
  testing::FakeReader reader("hang");
  testing::ReadLimits limits({.time_ms = 100});
  testing::ScriptedPictureWait wait;
  QList<qint64> seen;
  wait.on_question = [&] { seen = children(); };
  EXPECT_TRUE(load_picture(path("any.bmp")).isNull());
  EXPECT_GE(wait.asked, 1);
  EXPECT_EQ(wait.finishes, 1);
  ASSERT_EQ(seen.size(), 1);
  EXPECT_TRUE(gone(seen[0]));
}

TEST_F(PictureFile, ACancelStopsTheReadAndItsProcess) {
  write_all(path("any.bmp"), bmp_file(3, 2));
  {
    testing::FakeReader reader("hang");
    testing::ScriptedPictureWait wait(3);
    QList<qint64> seen;
    wait.on_question = [&] { seen = children(); };
    EXPECT_TRUE(load_picture(path("any.bmp")).isNull());
    EXPECT_EQ(wait.asked, 3);
    EXPECT_EQ(wait.finishes, 1);
    EXPECT_EQ(wait.paths, QStringList(3, path("any.bmp")));
    ASSERT_EQ(seen.size(), 1);
    EXPECT_TRUE(gone(seen[0]));
  }
  // The first question comes before the reader is waited on: a cancel there stops even
  // a read that would be quick.
  testing::ScriptedPictureWait wait(1);
  EXPECT_TRUE(load_picture(path("any.bmp")).isNull());
  EXPECT_EQ(wait.asked, 1);
  EXPECT_EQ(wait.finishes, 1);
}

TEST_F(PictureFile, AReaderThatTakesTooMuchMemoryGivesNothing) {
  write_all(path("any.bmp"), bmp_file(3, 2));
  testing::FakeReader reader("hog");
  testing::ReadLimits limits({.decode_bytes = qint64(1) << 20});
  EXPECT_TRUE(load_picture(path("any.bmp")).isNull());
  EXPECT_TRUE(children().isEmpty());
}

TEST_F(PictureFile, WithoutAReaderNothingOpens) {
  write_all(path("any.bmp"), bmp_file(3, 2));
  const QString reader = picture_reader();
  set_picture_reader(path("no_such_reader"));
  const QImage image = load_picture(path("any.bmp"));
  set_picture_reader(reader);
  EXPECT_TRUE(image.isNull());
  EXPECT_EQ(load_picture(path("any.bmp")).size(), QSize(3, 2));
}

}  // namespace
}  // namespace zorvek
