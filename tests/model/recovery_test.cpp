// The recovery record: the tracker follows every write into the bitmaps, the writer keeps
// the record on its own thread, and reading it gives back the picture of the last whole
// write bit for bit, however the record was cut short or whatever a hostile one holds.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cmath>
#include <csignal>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "model/compositor.h"
#include "model/recovery.h"
#include "support/recovery_records.h"
#include "support/same_image.h"

namespace zorvek {
namespace {

using testing::RecordBuilder;

QImage noise(QSize size, QImage::Format format, unsigned seed) {
  QImage image(size, format);
  std::mt19937 rng(seed);
  for (int y = 0; y < size.height(); ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
    for (int x = 0; x < size.width(); ++x)
      row[x] = format == QImage::Format_RGB32 ? (rng() | 0xFF000000u) : std::uint32_t(rng());
  }
  return image;
}

using testing::same_image;

::testing::AssertionResult holds(const std::optional<RecoveredPicture>& p, const LayerStack& s) {
  if (!p) return ::testing::AssertionFailure() << "the record gives back no picture";
  if (!p->settings.same_picture(recovery_settings_of(s, p->settings.target)))
    return ::testing::AssertionFailure() << "other settings";
  if (!same_image(p->background, s.background)) return ::testing::AssertionFailure() << "background";
  for (int k = 1; k <= LayerStack::kSlots; ++k) {
    const std::size_t i = std::size_t(k - 1);
    if (!same_image(p->bitmaps[i], s.slot(k).bitmap.pixels()))
      return ::testing::AssertionFailure() << "bitmap " << k;
    if (!same_image(p->sources[i], s.slot(k).source))
      return ::testing::AssertionFailure() << "source " << k;
    if (!same_image(p->pictures[i], s.slot(k).bitmap.picture()))
      return ::testing::AssertionFailure() << "bitmap picture " << k;
  }
  return ::testing::AssertionSuccess();
}

// A picture with something in every part of it: bitmaps of sizes that end in part tiles,
// a background with alpha, a source, a bitmap's picture, fractional and far frames, every
// setting.
void make_picture(LayerStack& s) {
  ASSERT_TRUE(s.canvas.set_outer_size(QSize(202, 132)));
  s.canvas.set_back_colour(0x00336699);
  for (int k = 1; k <= LayerStack::kSlots; ++k) {
    LayerSlot& slot = s.slot(k);
    ASSERT_TRUE(slot.bitmap.set_outer_size(QSize(134 + 7 * k, 74 + 5 * k)));
    slot.bitmap.set_back_colour(Colour(0x00102030u * unsigned(k)));
    slot.bitmap.cls();
    slot.bitmap.pen.draw_width = 5;
    slot.bitmap.line(QPointF(3, 4), QPointF(120, 60 + k), Colour(0x0000FF00u >> k));
    slot.bitmap.box_fill(QPointF(10 * k, 8), QPointF(10 * k + 30, 40), Colour(0x00FF0000u | unsigned(k)));
    slot.frame = {1.25f * float(k), -3.5f, 150.75f, 99.125f};
    slot.handle = {slot.frame.left + slot.frame.width - 9, slot.frame.top + 40.5f};
    slot.preview = k % 2;
    slot.transparent = k == 3 ? 1 : 0;
    slot.key = Colour(0x00010203u * unsigned(k));
    slot.opacity = 40 * k;
  }
  s.slot(5).frame.top = 3.0e9f;  // a frame dragged and stretched far off the canvas
  s.slot(5).frame.width = 2.5e9f;
  s.background = noise(QSize(150, 90), QImage::Format_ARGB32, 1);
  s.slot(2).source = noise(QSize(40, 30), QImage::Format_RGB32, 2);
  s.slot(3).bitmap.set_picture(noise(QSize(33, 17), QImage::Format_ARGB32, 3));
}

// A record of `stack` in a folder of its own.
struct Keeping {
  explicit Keeping(LayerStack& s)
      : folder(dir.filePath(QStringLiteral("recovery"))), lock(*folder.create_lock()),
        tracker(s), writer(folder.fd(), lock.id()) {
    tracker.mark_all();  // the first write holds the picture as it is
  }

  // Hands everything that changed to the writer, `max_tiles` a batch, and waits for it;
  // the number of batches.
  int write(int max_tiles = 256, int target = 0) {
    int batches = 0;
    while (std::optional<RecoveryBatch> b = tracker.collect(max_tiles, target)) {
      ++batches;
      EXPECT_LE(int(b->tiles.size()), max_tiles);
      const bool last = b->commit;
      writer.submit(std::move(*b));
      if (last) break;
    }
    writer.flush();
    return batches;
  }
  QString path() const { return folder.record_path(lock.id()); }
  std::optional<RecoveredPicture> read() const { return read_record_file(path()); }
  std::int64_t file_size() const { return QFileInfo(path()).size(); }

  QTemporaryDir dir;
  RecoveryFolder folder;
  RecordLock lock;
  RecoveryTracker tracker;
  RecoveryWriter writer;
};

TEST(Recovery, ARecordGivesThePictureBackBitForBit) {
  LayerStack s;
  make_picture(s);
  Keeping keep(s);
  EXPECT_FALSE(QFileInfo::exists(keep.path()));  // nothing written before the first write
  keep.write(256, 3);
  EXPECT_FALSE(keep.writer.failed());
  std::optional<RecoveredPicture> p = keep.read();
  ASSERT_TRUE(holds(p, s));
  EXPECT_EQ(p->settings.target, 3);
  EXPECT_GT(p->time_ms, 0);

  // Restored into another stack it composes the same canvas.
  LayerStack other;
  ASSERT_TRUE(restore_recovered(other, std::move(*p)));
  compose_canvas(s);
  compose_canvas(other);
  EXPECT_TRUE(same_image(s.canvas.image(), other.canvas.image()));
  EXPECT_EQ(other.canvas.back_colour(), s.canvas.back_colour());
  EXPECT_TRUE(holds(keep.read(), other));
}

TEST(Recovery, LaterWritesCarryWhatChangedAndTheRecordFollows) {
  LayerStack s;
  make_picture(s);
  Keeping keep(s);
  keep.write();
  // Each kind of change in turn, each written and read back.
  const std::vector<std::function<void()>> changes = {
      [&] { s.slot(4).bitmap.pset(QPointF(70, 20), 0x00ABCDEF); },
      [&] { s.slot(2).opacity = 7; },
      [&] { s.slot(5).frame.left += 0.375f; },
      [&] { s.background = noise(QSize(61, 77), QImage::Format_RGB32, 9); },
      [&] { s.background = QImage(); },
      [&] { s.slot(1).source = noise(QSize(5, 300), QImage::Format_ARGB32, 10); },
      [&] { s.slot(3).bitmap.clear_picture(); },
      [&] { s.slot(1).bitmap.cls_replacing(); },
      [&] { ASSERT_TRUE(s.slot(2).bitmap.set_outer_size(QSize(70, 300))); },
      [&] { s.canvas.set_back_colour(0x80000005); },
      [&] { ASSERT_TRUE(s.canvas.set_outer_size(QSize(99, 401))); },
      // An image in a format the record does not hold as it is goes as its 32-bit pixels.
      [&] { s.slot(5).source = noise(QSize(9, 9), QImage::Format_RGB32, 4).convertToFormat(QImage::Format_RGB16); },
  };
  int step = 0;
  for (const auto& change : changes) {
    SCOPED_TRACE(step++);
    const int commits = keep.writer.stats().commits;
    change();
    keep.write();
    EXPECT_EQ(keep.writer.stats().commits, commits + 1);
    std::optional<RecoveredPicture> p = keep.read();
    if (step == int(changes.size())) {
      ASSERT_TRUE(p);
      EXPECT_TRUE(same_image(p->sources[4], s.slot(5).source.convertToFormat(QImage::Format_RGB32)));
      s.slot(5).source = p->sources[4];
    }
    EXPECT_TRUE(holds(p, s));
  }
}

TEST(Recovery, NothingIsWrittenWhileNothingChanged) {
  LayerStack s;
  make_picture(s);
  {
    // Nothing changed since the tracker began: no record at all.
    RecoveryTracker fresh(s);
    EXPECT_FALSE(fresh.has_changes());
    EXPECT_FALSE(fresh.collect(256, 2));
    s.slot(1).key = 0x00FEFEFE;
    EXPECT_TRUE(fresh.has_changes());
    s.slot(1).key = 0x00010203;
    EXPECT_FALSE(fresh.has_changes());
  }
  Keeping keep(s);
  int noted = 0;
  keep.tracker.set_on_change([&] { ++noted; });
  keep.write();
  const std::int64_t size = keep.file_size();
  EXPECT_FALSE(keep.tracker.collect(256, 0));
  // Neither a change of the target alone, nor a setting changed and changed back, nor a
  // picture set to the one it was, nor a write that writes no pixel.
  EXPECT_FALSE(keep.tracker.collect(256, 4));
  s.slot(2).opacity = 3;
  s.slot(2).opacity = 80;
  s.slot(1).source = s.slot(1).source;
  s.slot(1).bitmap.paint_picture(QImage(), 0, 0, 10, 10, 0, 0, 10, 10);
  EXPECT_FALSE(keep.tracker.collect(256, 0));
  EXPECT_EQ(noted, 0);
  keep.writer.flush();
  EXPECT_EQ(keep.file_size(), size);
  EXPECT_EQ(keep.writer.stats().commits, 1);
  // The first write after a collect is told once.
  s.slot(1).bitmap.pset(QPointF(3, 3), 0x00FF00FF);
  s.slot(1).bitmap.pset(QPointF(90, 50), 0x00FF00FF);
  EXPECT_EQ(noted, 1);
}

TEST(Recovery, AWriteTakesInProportionToTheChange) {
  // Bitmaps of noise, which does not compress: the first write holds them all.
  LayerStack s;
  ASSERT_TRUE(s.canvas.set_outer_size(QSize(1026, 770)));
  for (int k = 1; k <= LayerStack::kSlots; ++k) {
    ASSERT_TRUE(s.slot(k).bitmap.set_outer_size(QSize(1028, 772)));
    s.slot(k).bitmap.replace_image(noise(QSize(1024, 768), QImage::Format_RGB32, unsigned(k)));
  }
  Keeping keep(s);
  keep.write();
  const std::int64_t all = std::int64_t(5) * 1024 * 768 * 4;
  EXPECT_GE(keep.writer.stats().last_write_bytes, all);
  // A dot inside one tile: that tile, its settings and its commit.
  s.slot(2).bitmap.pen.draw_width = 3;
  s.slot(2).bitmap.pset(QPointF(100, 100), 0x000000FF);
  std::optional<RecoveryBatch> b = keep.tracker.collect(256, 0);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->tiles.size(), 1u);
  EXPECT_EQ(b->bytes(), 64 * 64 * 4);
  keep.writer.submit(std::move(*b));
  keep.writer.flush();
  EXPECT_LE(keep.writer.stats().last_write_bytes, 64 * 64 * 4 + 1024);
  EXPECT_TRUE(holds(keep.read(), s));
  // A stroke across four tiles writes four.
  s.slot(4).bitmap.line(QPointF(60, 60), QPointF(70, 70), 0x00FFFFFF);
  b = keep.tracker.collect(256, 0);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->tiles.size(), 4u);
}

TEST(Recovery, ALargeWriteGoesInBoundedBatchesAndCommitsOnlyWhenWhole) {
  LayerStack s;
  make_picture(s);
  Keeping keep(s);
  keep.write();
  const std::optional<RecoveredPicture> before = keep.read();
  ASSERT_TRUE(before);
  // Every bitmap anew: 5 x 8 tiles or so, 3 a batch.
  for (LayerSlot& slot : s.layer_slots) slot.bitmap.replace_image(noise(slot.bitmap.area(), QImage::Format_RGB32, 5));
  std::optional<RecoveryBatch> first = keep.tracker.collect(3, 0);
  ASSERT_TRUE(first);
  EXPECT_FALSE(first->commit);
  EXPECT_EQ(first->tiles.size(), 3u);
  keep.writer.submit(std::move(*first));
  keep.writer.flush();
  // Half written, the record still holds the picture of the write before.
  std::optional<RecoveredPicture> now = keep.read();
  ASSERT_TRUE(now);
  EXPECT_TRUE(same_image(now->bitmaps[0], before->bitmaps[0]));
  // A tile already sent is written again before the write ends, and the record has it.
  s.slot(1).bitmap.pset(QPointF(1, 1), 0x00123456);
  const int batches = keep.write(3);
  EXPECT_GT(batches, 5);
  EXPECT_TRUE(holds(keep.read(), s));
}

TEST(Recovery, AWriteCutShortLeavesTheRecordAsOfTheWriteBefore) {
  LayerStack s;
  make_picture(s);
  Keeping keep(s);
  keep.write();
  const std::int64_t first_end = keep.file_size();
  const QImage first_bitmap = s.slot(2).bitmap.pixels().copy();
  s.slot(2).bitmap.box_fill(QPointF(0, 0), QPointF(100, 60), 0x00FFFFFF);
  s.slot(2).opacity = 1;
  keep.write();
  const std::int64_t second_end = keep.file_size();
  ASSERT_GT(second_end, first_end + 40);
  QFile record(keep.path());
  ASSERT_TRUE(record.open(QIODevice::ReadOnly));
  const QByteArray whole = record.readAll();
  const std::int64_t cuts[] = {first_end, first_end + 1, first_end + 7, first_end + 8,
                               first_end + 20, (first_end + second_end) / 2, second_end - 24,
                               second_end - 1};
  for (std::int64_t cut : cuts) {
    SCOPED_TRACE(cut);
    const QString path = keep.dir.filePath(QStringLiteral("cut.zrec"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(whole.left(cut));
    f.close();
    std::optional<RecoveredPicture> p = read_record_file(path);
    ASSERT_TRUE(p);
    EXPECT_TRUE(same_image(p->bitmaps[1], first_bitmap));
    EXPECT_EQ(p->settings.layers[1].opacity, 80);
  }
  // A byte flipped in the last write: its checksum fails, the write before holds.
  QByteArray flipped = whole;
  flipped[int(first_end + 30)] = char(flipped[int(first_end + 30)] ^ 0x40);
  const QString path = keep.dir.filePath(QStringLiteral("flipped.zrec"));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(flipped);
  f.close();
  std::optional<RecoveredPicture> p = read_record_file(path);
  ASSERT_TRUE(p);
  EXPECT_TRUE(same_image(p->bitmaps[1], first_bitmap));
}

TEST(Recovery, HostileRecordsAreRefused) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("r.zrec"));
  RecordBuilder sound;
  sound.sound_picture().commit();
  ASSERT_TRUE(sound.write(path));
  ASSERT_TRUE(read_record_file(path)) << "the hand-made sound record reads";

  const QByteArray pixel4(4, char(0x7f));
  RecoverySettings nan = RecordBuilder::sound_settings();
  nan.layers[2].frame.width = std::numeric_limits<float>::quiet_NaN();
  RecoverySettings infinite = RecordBuilder::sound_settings();
  infinite.layers[0].handle.top = std::numeric_limits<float>::infinity();
  RecoverySettings opacity = RecordBuilder::sound_settings();
  opacity.layers[4].opacity = 256;
  RecoverySettings preview = RecordBuilder::sound_settings();
  preview.layers[1].preview = 2;
  RecoverySettings target = RecordBuilder::sound_settings();
  target.target = 5;
  RecoverySettings canvas = RecordBuilder::sound_settings();
  canvas.canvas = QSize(16385, 4);

  const struct {
    const char* what;
    std::function<void(RecordBuilder&)> make;
    bool header = true;
  } cases[] = {
      {"no header", [](RecordBuilder& b) { b.sound_picture().commit(); }, false},
      {"no commit", [](RecordBuilder& b) { b.sound_picture(); }},
      {"a commit with a wrong checksum",
       [](RecordBuilder& b) { b.sound_picture().commit(1, 12345, false); }},
      {"an unknown chunk", [](RecordBuilder& b) { b.chunk(9, "xyz").sound_picture().commit(); }},
      {"a chunk longer than the file",
       [](RecordBuilder& b) {
         b.sound_picture().commit();
         b.bytes.chop(30);
       }},
      {"a size beyond 16384",
       [](RecordBuilder& b) { b.sound_picture().plane(5, 16385, 1, QImage::Format_ARGB32).commit(); }},
      {"a negative size", [](RecordBuilder& b) { b.sound_picture().plane(6, -4, 5).commit(); }},
      {"an unknown plane", [](RecordBuilder& b) { b.sound_picture().plane(16, 2, 2).commit(); }},
      {"a bitmap with alpha",
       [](RecordBuilder& b) { b.sound_picture().plane(0, 2, 2, QImage::Format_ARGB32).commit(); }},
      {"an unknown format", [](RecordBuilder& b) { b.sound_picture().plane(5, 2, 2, 99).commit(); }},
      {"a tile before its size",
       [&](RecordBuilder& b) { b.tile(7, 0, pixel4).sound_picture().commit(); }},
      {"a tile outside its plane",
       [&](RecordBuilder& b) { b.sound_picture().plane(5, 1, 1).tile(5, 1, pixel4).commit(); }},
      {"a raw tile of the wrong length",
       [&](RecordBuilder& b) { b.sound_picture().plane(5, 2, 1).tile(5, 0, pixel4).commit(); }},
      {"compressed pixels that do not come out whole",
       [](RecordBuilder& b) {
         b.sound_picture().plane(5, 8, 8).tile(5, 0, QByteArray(40, char(0xf3)), false).commit();
       }},
      {"a NaN frame", [&](RecordBuilder& b) { b.sound_picture().settings(nan).commit(); }},
      {"an infinite handle",
       [&](RecordBuilder& b) { b.sound_picture().settings(infinite).commit(); }},
      {"an opacity of 256", [&](RecordBuilder& b) { b.sound_picture().settings(opacity).commit(); }},
      {"a preview of 2", [&](RecordBuilder& b) { b.sound_picture().settings(preview).commit(); }},
      {"a target beyond the layers",
       [&](RecordBuilder& b) { b.sound_picture().settings(target).commit(); }},
      {"a canvas beyond 16384", [&](RecordBuilder& b) { b.sound_picture().settings(canvas).commit(); }},
      {"no settings", [](RecordBuilder& b) {
         b.plane(0, 1, 1).plane(1, 1, 1).plane(2, 1, 1).plane(3, 1, 1).plane(4, 1, 1).commit();
       }},
      {"a layer missing",
       [](RecordBuilder& b) {
         b.plane(0, 0, 0, 0).plane(1, 0, 0, 0).plane(2, 0, 0, 0).plane(3, 0, 0, 0);
         b.settings(RecordBuilder::sound_settings()).commit();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RecordBuilder b(c.header);
    c.make(b);
    ASSERT_TRUE(b.write(path));
    QString why;
    EXPECT_FALSE(read_record_file(path, &why));
    EXPECT_FALSE(why.isEmpty());
  }
  // Not a regular file, or not there.
  EXPECT_FALSE(read_record_file(dir.path()));
  EXPECT_FALSE(read_record_file(dir.filePath(QStringLiteral("missing"))));
}

TEST(Recovery, MutatedRecordsAreReadOrRefusedNeverMisread) {
  // A sound record of every kind of chunk, cut into its chunks; each round mutates a few
  // (a byte, a field set to an edge value, a chunk dropped, doubled or moved) and writes
  // them again with sound checksums, so the reader's own checks are what stands.
  LayerStack s;
  make_picture(s);
  QTemporaryDir dir;
  std::vector<std::pair<std::uint32_t, QByteArray>> chunks;
  {
    Keeping keep(s);
    keep.write();
    QFile f(keep.path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray all = f.readAll();
    for (qsizetype at = recovery_format::kHeaderBytes; at + 8 <= all.size();) {
      std::uint32_t tag = 0, n = 0;
      std::memcpy(&tag, all.constData() + at, 4);
      std::memcpy(&n, all.constData() + at + 4, 4);
      if (tag != recovery_format::kCommit) chunks.emplace_back(tag, all.mid(at + 8, n));
      at += 8 + qsizetype(n);
    }
  }
  ASSERT_GT(chunks.size(), 20u);
  const QString path = dir.filePath(QStringLiteral("m.zrec"));
  std::mt19937 rng(2024);
  const std::uint32_t edges[] = {0, 1, 4, 5, 63, 64, 65, 16384, 16385, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
  constexpr std::int64_t limit = std::int64_t(64) << 20;
  int read = 0;
  for (int round = 0; round < 3000; ++round) {
    std::vector<std::pair<std::uint32_t, QByteArray>> c = chunks;
    for (int m = 0, n = 1 + int(rng() % 3); m < n; ++m) {
      auto& [tag, payload] = c[rng() % c.size()];
      switch (rng() % 6) {
        case 0:
          if (!payload.isEmpty()) payload[int(rng() % unsigned(payload.size()))] = char(rng());
          break;
        case 1:
          if (payload.size() >= 4) {
            const std::uint32_t v = edges[rng() % std::size(edges)];
            std::memcpy(payload.data() + 4 * (rng() % unsigned(payload.size() / 4)), &v, 4);
          }
          break;
        case 2:
          tag = rng() % 6;
          break;
        case 3:
          c.erase(c.begin() + std::ptrdiff_t(rng() % c.size()));
          break;
        case 4:
          c.insert(c.begin() + std::ptrdiff_t(rng() % c.size()), c[rng() % c.size()]);
          break;
        default:
          std::swap(c[rng() % c.size()], c[rng() % c.size()]);
          break;
      }
    }
    RecordBuilder b;
    for (const auto& [tag, payload] : c) b.chunk(tag, payload);
    b.commit();
    ASSERT_TRUE(b.write(path));
    const std::optional<RecoveredPicture> p =
        read_record_file(path, nullptr, [](std::int64_t bytes) { return bytes <= limit; });
    if (!p) continue;
    ++read;
    // What comes back is a picture the program can hold.
    EXPECT_LE(recovered_bytes(*p), limit);
    for (const QImage& bitmap : p->bitmaps)
      EXPECT_TRUE(bitmap.isNull() || bitmap.format() == QImage::Format_RGB32);
    EXPECT_LE(p->settings.canvas.width(), recovery_format::kMaxSide);
    EXPECT_GE(p->settings.target, 0);
    EXPECT_LT(p->settings.target, LayerStack::kSlots);
    LayerStack restored;
    ASSERT_TRUE(restore_recovered(restored, RecoveredPicture(*p)));
    compose_canvas(restored);
  }
  EXPECT_GT(read, 100) << "the mutations refuse everything: they test too little";
}

TEST(Recovery, ImagesAreHadOnlyWhenTheMemoryHoldsThemAll) {
  // Every plane declared at the largest size, one tile each: 16 GiB if all were had.
  RecordBuilder b;
  b.sound_picture();
  for (int plane = 5; plane < recovery_format::kPlanes; ++plane)
    b.plane(plane, 16384, 16384, QImage::Format_ARGB32).tile(plane, 0, QByteArray(64 * 64 * 4, char(1)));
  b.commit();
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("r.zrec"));
  ASSERT_TRUE(b.write(path));
  std::vector<std::int64_t> asked;
  const std::int64_t limit = std::int64_t(3) << 30;
  QString why;
  EXPECT_FALSE(read_record_file(path, &why, [&](std::int64_t bytes) {
    asked.push_back(bytes);
    return bytes <= limit;
  }));
  EXPECT_TRUE(why.contains(QStringLiteral("memory"))) << why.toStdString();
  // The five bitmaps, then the first big planes: each ask counts what the images had
  // before it still need, so the fourth of 1 GiB each is refused.
  ASSERT_EQ(asked.size(), 5u + 4u);
  const std::int64_t gib = std::int64_t(1) << 30, tile = 64 * 64 * 4;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(asked[std::size_t(5 + i)], (i + 1) * gib - i * tile);
}

TEST(Recovery, DeadChunksAreCopiedAwayAndTheRecordStaysSmall) {
  LayerStack s;
  ASSERT_TRUE(s.canvas.set_outer_size(QSize(258, 258)));
  for (LayerSlot& slot : s.layer_slots) ASSERT_TRUE(slot.bitmap.set_outer_size(QSize(260, 260)));
  Keeping keep(s);
  keep.write();
  // Layer 1 written over with noise again and again: 256 KiB a write, 40 MiB in all.
  for (int i = 0; i < 160; ++i) {
    QImage& image = s.slot(1).bitmap.image_for_write();
    const QImage next = noise(image.size(), QImage::Format_RGB32, unsigned(i));
    for (int y = 0; y < image.height(); ++y)
      std::memcpy(image.scanLine(y), next.constScanLine(y), std::size_t(image.width()) * 4);
    keep.write();
  }
  EXPECT_GE(keep.writer.stats().compactions, 1);
  EXPECT_LT(keep.file_size(), std::int64_t(36) << 20);
  EXPECT_EQ(keep.writer.stats().file_bytes, keep.file_size());
  EXPECT_TRUE(holds(keep.read(), s));
  // And it goes on from there.
  s.slot(3).bitmap.pset(QPointF(5, 5), 0x00FFFF00);
  keep.write();
  EXPECT_TRUE(holds(keep.read(), s));
}

TEST(Recovery, ARecordIsClaimedOnlyWhenItsProgramNoLongerRuns) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("recovery"));
  LayerStack s;
  make_picture(s);
  RecoveryFolder mine(path);
  ASSERT_TRUE(mine.is_open());
  std::optional<RecordLock> lock = mine.create_lock();
  ASSERT_TRUE(lock);
  {
    RecoveryTracker tracker(s);
    RecoveryWriter writer(mine.fd(), lock->id());
    tracker.mark_all();
    while (std::optional<RecoveryBatch> b = tracker.collect(1000, 0)) writer.submit(std::move(*b));
    writer.flush();
  }
  // Leftovers of programs that died: a lock with no record, a record with no whole write,
  // a lock that never got its name.
  RecoveryFolder other(path);
  std::optional<RecordLock> empty = other.create_lock();
  std::optional<RecordLock> unwritten = other.create_lock();
  ASSERT_TRUE(empty && unwritten);
  RecordBuilder half;
  half.sound_picture();
  ASSERT_TRUE(half.write(other.record_path(unwritten->id())));
  const QString unnamed = path + QStringLiteral("/1-ab.lock.new");
  ASSERT_TRUE(QFile(unnamed).open(QIODevice::WriteOnly));
  const QString empty_lock = path + QLatin1Char('/') + empty->id() + QStringLiteral(".lock");
  empty->release();
  unwritten->release();

  // While its lock is held, a record is nobody's to claim.
  EXPECT_TRUE(other.claim_orphans().empty());
  EXPECT_FALSE(QFileInfo::exists(empty_lock));
  EXPECT_FALSE(QFileInfo::exists(other.record_path(unwritten->id())));
  EXPECT_FALSE(QFileInfo::exists(unnamed));
  EXPECT_TRUE(QFileInfo::exists(mine.record_path(lock->id())));

  // Let go (as by a kill), it is claimed once, with the time of its write.
  lock->release();
  std::vector<OrphanRecord> orphans = other.claim_orphans();
  ASSERT_EQ(orphans.size(), 1u);
  EXPECT_EQ(orphans[0].lock.id(), lock->id());
  EXPECT_GT(orphans[0].time_ms, 0);
  EXPECT_TRUE(RecoveryFolder(path).claim_orphans().empty()) << "claimed twice";
  EXPECT_TRUE(holds(other.read(orphans[0].lock.id()), s));
  other.remove_record(orphans[0].lock.id());
  EXPECT_FALSE(QFileInfo::exists(mine.record_path(lock->id())));
  EXPECT_TRUE(QDir(path).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST(Recovery, TheFolderIsThisUsersAlone) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("cache/recovery"));
  {
    RecoveryFolder f(path);
    ASSERT_TRUE(f.is_open());
  }
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0755), 0);
  EXPECT_TRUE(RecoveryFolder(path).is_open());
  ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // A link in its place is not followed.
  const QString link = dir.filePath(QStringLiteral("link"));
  ASSERT_EQ(::symlink(QFile::encodeName(path).constData(), QFile::encodeName(link).constData()), 0);
  EXPECT_FALSE(RecoveryFolder(link).is_open());
  EXPECT_FALSE(RecoveryFolder(QString()).is_open());
}

TEST(Recovery, AFailedWriteIsReportedAndTheNextWriteIsWhole) {
  LayerStack s;
  make_picture(s);
  Keeping keep(s);
  keep.write();
  const std::optional<RecoveredPicture> before = keep.read();
  // The file may not grow much further (as on a full disk): the next write fails.
  struct rlimit old {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit tight = old;
  tight.rlim_cur = rlim_t(keep.file_size() + 100);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
  for (LayerSlot& slot : s.layer_slots) slot.bitmap.replace_image(noise(slot.bitmap.area(), QImage::Format_RGB32, 8));
  keep.write();
  const bool failed = keep.writer.failed();
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, old_handler);
  ASSERT_TRUE(failed);
  // The record as it was still gives its picture back.
  std::optional<RecoveredPicture> now = keep.read();
  ASSERT_TRUE(now && before);
  EXPECT_TRUE(same_image(now->bitmaps[0], before->bitmaps[0]));
  // Nothing is written until the writer is reset; then the whole picture goes anew.
  s.slot(2).opacity = 9;
  keep.write();
  EXPECT_TRUE(keep.writer.failed());
  keep.writer.reset();
  keep.tracker.mark_all();
  EXPECT_FALSE(keep.writer.failed());
  keep.write();
  EXPECT_FALSE(keep.writer.failed());
  EXPECT_TRUE(holds(keep.read(), s));
  EXPECT_FALSE(QFileInfo::exists(keep.path() + QStringLiteral(".new")));
}

}  // namespace
}  // namespace zorvek
