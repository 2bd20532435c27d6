#pragma once
// Crash recovery: a record of the picture in the program's cache folder, brought up to date
// while the program runs, so that the next start after a crash or a kill can give the
// picture back.
//
// A record is a journal: a header, then chunks, each a plane's size, one 64 x 64 tile of a
// plane's pixels (LZ4-compressed unless that does not pay) or the settings, and every write
// ends with a commit chunk holding its time and a checksum of every byte since the commit
// before. Reading replays the chunks up to the last whole commit, so a write cut short
// leaves the record as of the write before. The planes are the five layer bitmaps, the
// background, the five source pictures and the five bitmaps' pictures. A write appends what
// changed since the last one: the tiles written into the bitmaps (the tracker hears of
// every write through the bitmaps' change sink) and the images replaced. When dead chunks
// outweigh the live ones, the writer copies the live ones into a new file that takes the
// old one's place.
//
// The folder (mode 0700, the user's own) holds per record <id>.lock, locked (flock) for as
// long as the program writing <id>.zrec runs: a lock that can be taken belongs to a
// program that no longer runs. A record's first write goes to <id>.zrec.new, renamed to
// <id>.zrec once whole.
//
// Threads: the tracker lives on the interface thread and copies only the tiles that
// changed, in batches of bounded size; the writer compresses and writes them on a thread
// of its own. Images replaced as a whole (the background, the sources, the pictures) are
// handed over as shallow copies: the program never writes into them.
#include <QImage>
#include <QSize>
#include <QString>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "model/layer_stack.h"
#include "model/picture_size.h"

namespace zorvek {

namespace recovery_format {
// "ZORVKREC", then the version and 4 bytes of zeros.
inline constexpr char kMagic[8] = {'Z', 'O', 'R', 'V', 'K', 'R', 'E', 'C'};
inline constexpr std::uint32_t kVersion = 1;
inline constexpr int kHeaderBytes = 16;
// A chunk: tag and payload length (32-bit little-endian), then the payload.
inline constexpr int kChunkHeaderBytes = 8;
enum Tag : std::uint32_t { kPlaneSize = 1, kTile = 2, kSettings = 3, kCommit = 4 };
// kPlaneSize: plane (u8), 3 zero bytes, width, height (i32), QImage format (u32; 0 with a
// size of 0 x 0 for no image). Every tile of the plane written before it is dropped.
inline constexpr int kPlaneSizeBytes = 16;
// kTile: plane (u8), raw (u8: 1 when the pixels are not compressed), 2 zero bytes, tile
// index (u32, row x columns + column), then the tile's pixels, row after row, 4 bytes a
// pixel, compressed with LZ4 unless raw.
inline constexpr int kTileHeaderBytes = 8;
// kSettings: the canvas's drawing area (i32 width, height), its back colour (u32), the
// target layer (i32 0..4), then per slot the frame (4 x f32 left, top, width, height), the
// handle (2 x f32), preview, transparent (i32), key colour (u32), opacity (i32), the
// bitmap's back colour (u32).
inline constexpr int kSettingsBytes = 16 + LayerStack::kSlots * 44;
// kCommit: time (i64, ms since the epoch), sequence number (u64), checksum (u64) of every
// byte after the header or the commit before, up to this chunk's header.
inline constexpr int kCommitBytes = 24;
inline constexpr int kTileSide = 64;
// Planes: 0..4 the bitmaps of layers 1..5, 5 the background, 6..10 the sources of layers
// 1..5, 11..15 the pictures of the bitmaps of layers 1..5.
inline constexpr int kPlanes = 16;
inline constexpr int kBackgroundPlane = 5;
constexpr int bitmap_plane(int k) { return k - 1; }
constexpr int source_plane(int k) { return 5 + k; }
constexpr int picture_plane(int k) { return 10 + k; }
inline constexpr int kMaxSide = 16384;

// The running checksum of the chunks since the last commit.
std::uint64_t checksum(std::uint64_t running, const char* data, std::size_t n);
inline constexpr std::uint64_t kChecksumStart = 0x5A4F52564B524543ull;
int tile_columns(QSize size);
int tile_count(QSize size);
QRect tile_rect(QSize size, std::uint32_t index);
}  // namespace recovery_format

// What a record holds of each layer besides its pixels.
using RecoverySlot = SlotSettings;

struct RecoverySettings {
  QSize canvas;  // the canvas's drawing area
  Colour canvas_back = 0;
  int target = 0;  // the target layer's index, 0..4: kept, but a change of it alone is no change
  std::array<RecoverySlot, LayerStack::kSlots> layers{};
  // Equal but maybe for the target.
  bool same_picture(const RecoverySettings& o) const {
    return canvas == o.canvas && canvas_back == o.canvas_back && layers == o.layers;
  }
};

RecoverySettings recovery_settings_of(const LayerStack& stack, int target);
// The kSettings payload of `s` (kSettingsBytes).
void encode_recovery_settings(const RecoverySettings& s, char* out);

// The picture a record gives back.
struct RecoveredPicture {
  RecoverySettings settings;
  QImage background;
  std::array<QImage, LayerStack::kSlots> bitmaps;   // RGB32, the drawing areas
  std::array<QImage, LayerStack::kSlots> sources;
  std::array<QImage, LayerStack::kSlots> pictures;  // the bitmaps' pictures
  std::int64_t time_ms = 0;                          // of the write it is as of
};

// Bytes of the images of `p`.
std::int64_t recovered_bytes(const RecoveredPicture& p);

// Makes `stack` the picture `p` (moved from): canvas size and colour, every bitmap, source,
// picture and slot setting, the background. False, changing nothing, when the canvas of
// the new size cannot be had. Replaces the bitmaps' images whole, so an open history step
// keeps the old ones without copying them.
bool restore_recovered(LayerStack& stack, RecoveredPicture&& p);

// The last whole write of a record: where it ends and when it was made. `commits` is 0
// when there is none (nothing to give back).
struct RecordScan {
  std::int64_t end = 0;
  std::int64_t time_ms = 0;
  int commits = 0;
};
// Reads the record open as `fd` from its start.
RecordScan scan_record(int fd);
// The picture of the record open as `fd`, as of its last whole write. Empty, with the
// reason in `why`, when the record holds none or is not one this program wrote: a broken
// or unknown chunk, a size beyond 16384 a side or beyond the memory available, a tile
// outside its plane or whose pixels do not come out whole, settings out of range.
// `fits` decides whether each image may be had (the memory available unless told).
std::optional<RecoveredPicture> read_record(int fd, QString* why = nullptr,
                                            const MemoryCheck& fits = fits_available_memory);
std::optional<RecoveredPicture> read_record_file(const QString& path, QString* why = nullptr,
                                                 const MemoryCheck& fits = fits_available_memory);

// What one write hands the writer: plane sizes first, then the tiles copied, the images
// replaced, the settings, and whether the write ends here (the record then holds the
// picture as it was when the batch was collected).
struct RecoveryBatch {
  struct Plane {
    int plane = 0;
    QSize size;
    QImage::Format format = QImage::Format_RGB32;
  };
  struct Tile {
    int plane = 0;
    std::uint32_t index = 0;
    std::size_t offset = 0;  // of its pixels in `pixels`
  };
  std::vector<Plane> planes;
  std::vector<Tile> tiles;
  std::vector<char> pixels;
  std::vector<std::pair<int, QImage>> images;
  std::optional<RecoverySettings> settings;
  bool commit = false;

  bool empty() const {
    return planes.empty() && tiles.empty() && images.empty() && !settings;
  }
  // Memory the batch holds of its own.
  std::int64_t bytes() const { return std::int64_t(pixels.size()); }
};

// Follows the picture on the interface thread: which tiles of the bitmaps were written
// since they were last collected, and whether images or settings changed.
class RecoveryTracker final : private SurfaceChangeSink {
 public:
  // Attaches to the five bitmaps of `stack`, which must outlive the tracker. Nothing
  // counts as written yet: the first batch, made after the first change, holds the whole
  // picture.
  explicit RecoveryTracker(LayerStack& stack);
  ~RecoveryTracker();
  RecoveryTracker(const RecoveryTracker&) = delete;
  RecoveryTracker& operator=(const RecoveryTracker&) = delete;

  // Called at the first write into a bitmap after a collect.
  void set_on_change(std::function<void()> f) { on_change_ = std::move(f); }
  // Everything counts as not written (the record is written anew).
  void mark_all();
  // Whether the picture changed since the tracker began or the last write was collected
  // whole: a bitmap written, or another image or setting. Cheap enough for every event.
  bool has_changes() const;
  // What changed since the last collect, at most `max_tiles` tiles of the bitmaps: the
  // batch commits when nothing is left behind. Empty when nothing changed.
  std::optional<RecoveryBatch> collect(int max_tiles, int target);
  // Tiles waiting for a collect.
  std::size_t pending_tiles() const;

 private:
  struct Bitmap {
    QSize grid;                         // the size the marks are for
    std::vector<std::uint8_t> marked;   // per tile
    std::vector<std::uint32_t> queue;   // tiles marked, in order, from `head` on
    std::size_t head = 0;
    bool whole = true;                  // every tile, after a replace or a resize
    std::optional<QSize> sent;          // the size last declared in the record
  };

  void changing(const Surface& s, const QRect& rect) override;
  void replacing(const Surface& s) override;
  int slot_of(const Surface& s) const;
  void noted();
  const QImage& held_image(int plane) const;

  LayerStack& stack_;
  std::array<Bitmap, LayerStack::kSlots> bitmaps_;
  std::array<std::optional<qint64>, recovery_format::kPlanes> sent_images_{};
  std::optional<RecoverySettings> sent_settings_;
  // The picture as last known whole (at the start, then as of each write).
  RecoverySettings seen_settings_;
  std::array<qint64, recovery_format::kPlanes> seen_images_{};
  bool dirty_ = false;  // a bitmap was written since
  std::function<void()> on_change_;
  bool noted_ = false;
};

// A record's lock: held while its file descriptor is open.
class RecordLock {
 public:
  RecordLock() = default;
  RecordLock(int fd, QString id) : fd_(fd), id_(std::move(id)) {}
  RecordLock(RecordLock&& o) noexcept : fd_(std::exchange(o.fd_, -1)), id_(std::move(o.id_)) {}
  RecordLock& operator=(RecordLock&& o) noexcept;
  ~RecordLock() { release(); }
  void release();
  bool held() const { return fd_ >= 0; }
  const QString& id() const { return id_; }

 private:
  int fd_ = -1;
  QString id_;
};

// A record whose program no longer runs, locked by this one.
struct OrphanRecord {
  RecordLock lock;
  std::int64_t time_ms = 0;
};

// The folder of the records.
class RecoveryFolder {
 public:
  // "recovery" in the program's cache folder; empty when there is none.
  static QString default_path();
  // Opens the folder `path` without following a link in its place, creating it (mode
  // 0700) when missing and narrowing wider rights; not open when it is no folder of this
  // user's.
  explicit RecoveryFolder(const QString& path);
  ~RecoveryFolder();
  RecoveryFolder(const RecoveryFolder&) = delete;
  RecoveryFolder& operator=(const RecoveryFolder&) = delete;
  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  const QString& path() const { return path_; }

  // A new record's lock, taken before its name appears; empty when it cannot be made.
  std::optional<RecordLock> create_lock();
  // The records whose program no longer runs, oldest first, each locked by this program
  // now. Records that hold nothing to give back are removed on the way.
  std::vector<OrphanRecord> claim_orphans();
  // The picture of a claimed record.
  std::optional<RecoveredPicture> read(const QString& id, QString* why = nullptr) const;
  // Removes the files of record `id` (its lock file last; the lock itself is the caller's).
  void remove_record(const QString& id);
  QString record_path(const QString& id) const;

 private:
  int fd_ = -1;
  QString path_;
};

// Writes batches on a thread of its own into the record `id` of a folder.
class RecoveryWriter {
 public:
  struct Stats {
    std::int64_t file_bytes = 0;        // the record as it stands
    std::int64_t last_write_bytes = 0;  // appended by the last write (batches to its commit)
    double last_write_seconds = 0;      // the last write's time on the writer's thread
    int commits = 0;
    int compactions = 0;
    double last_compaction_seconds = 0;
  };

  // `folder_fd` stays the caller's (the writer uses a duplicate of its own).
  RecoveryWriter(int folder_fd, QString id);
  ~RecoveryWriter();  // waits for the batch being written; those queued are dropped
  RecoveryWriter(const RecoveryWriter&) = delete;
  RecoveryWriter& operator=(const RecoveryWriter&) = delete;

  void submit(RecoveryBatch batch);
  // Waits until every batch submitted is written.
  void flush();
  // Bytes of the batches waiting.
  std::int64_t queued_bytes() const;
  // A write failed: the writer writes nothing more until reset, after which it writes the
  // record anew from a whole picture (the record as it was stays until then).
  bool failed() const;
  void reset();
  // The records given, removed once the next commit is written (a restored picture's
  // record goes once this program's record holds the picture).
  void remove_after_commit(std::vector<RecordLock> records);
  Stats stats() const;

 private:
  struct Entry {
    std::int64_t offset = -1;
    std::uint32_t bytes = 0;
  };
  struct PlaneIndex {
    QSize size;
    QImage::Format format = QImage::Format_Invalid;
    Entry declared;
    std::vector<Entry> tiles;
  };

  void run();
  void write_batch(RecoveryBatch& batch);
  bool begin_file();
  bool declare_plane(int plane, QSize size, QImage::Format format);
  bool write_tile(int plane, std::uint32_t index, const char* pixels, int bytes);
  bool write_image(int plane, const QImage& image);
  bool write_settings(const RecoverySettings& s);
  bool write_commit();
  bool append_chunk(std::uint32_t tag, const char* head, int head_bytes, const char* data,
                    int data_bytes, Entry* entry);
  bool flush_buffer();
  void set_live(Entry& slot, Entry next);
  void drop_plane(int plane);
  void compact();
  void fail();
  void close_file();
  void remove_adopted();

  int folder_fd_ = -1;
  QString id_;
  QByteArray name_, new_name_;

  mutable std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::deque<RecoveryBatch> queue_;
  std::int64_t queued_ = 0;
  bool busy_ = false;
  std::atomic<bool> stop_{false};
  bool failed_ = false;
  std::vector<RecordLock> adopt_pending_;
  Stats stats_;

  // The writer thread's own.
  int fd_ = -1;
  bool building_ = false;  // writing <id>.zrec.new, renamed at its commit
  std::int64_t size_ = 0;  // of the file, the buffer included
  std::int64_t live_ = 0;  // bytes of the chunks a replay still needs
  std::uint64_t running_ = recovery_format::kChecksumStart;
  std::uint64_t sequence_ = 0;
  std::int64_t write_start_size_ = 0;
  double write_seconds_ = 0;
  std::vector<char> buffer_;
  std::vector<char> scratch_, packed_;
  std::array<PlaneIndex, recovery_format::kPlanes> index_{};
  Entry settings_entry_;
  std::vector<RecordLock> adopting_;  // removed at the next commit

  std::thread thread_;
};

}  // namespace zorvek
