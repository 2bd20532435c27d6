/*
 * Keeps a recovery record of a layer stack: an append-only file of tagged chunks in which a commit
 * chunk closes each whole picture. RecoveryTracker notes which bitmap tiles and images changed,
 * and collect() cuts them into batches; RecoveryWriter puts these on disk from a thread of its
 * own, in the order submitted. scan_record finds the last commit whose checksum holds, and
 * read_record rebuilds the picture from the chunks up to there, later chunks replacing earlier
 * ones. RecoveryFolder pairs a record with a lock file held while its program runs, so that
 * records left behind can be claimed.
 */
#include "model/recovery.h"

#include <dirent.h>
#include <fcntl.h>
#include <lz4.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <algorithm>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <utility>

#include "model/picture_size.h"

namespace zorvek {

namespace recovery_format {

// Folds `n` bytes into the running value `h`, eight at a time, so a chain of calls covers a run of
// chunks. The result depends on how the bytes were split into calls: writer, scan and compaction
// must each make one call per chunk, header included.
std::uint64_t checksum(std::uint64_t h, const char* data, std::size_t n) {
  constexpr std::uint64_t k1 = 0x9E3779B185EBCA87ull, k2 = 0xC2B2AE3D27D4EB4Full;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, data + i, 8);
    h = std::rotl(h ^ (w * k2), 31) * k1;
  }
  // The tail starts from the length, and the up to seven bytes left over go in above its low byte,
  // at shifts 8 to 56. Data that differs only in trailing zero bytes thus still gives another sum.
  std::uint64_t tail = n;
  for (std::size_t j = 0; i + j < n; ++j) tail ^= std::uint64_t(std::uint8_t(data[i + j])) << (8 * j + 8);
  return std::rotl(h ^ (tail * k2), 27) * k1;
}

// Rounds up, so a picture one pixel wider than kTileSide has two columns. A negative side counts
// as 0 and gives no tiles.
int tile_columns(QSize size) { return (std::max(0, size.width()) + kTileSide - 1) / kTileSide; }

int tile_count(QSize size) {
  return tile_columns(size) * ((std::max(0, size.height()) + kTileSide - 1) / kTileSide);
}

// Tiles are numbered row by row. Those at the right and bottom edges are cut to the picture, so a
// tile's byte count must come from this rectangle and not from kTileSide. The early return also
// keeps the division from meeting zero columns.
QRect tile_rect(QSize size, std::uint32_t index) {
  const int columns = tile_columns(size);
  if (columns == 0) return QRect();
  const int x = int(index % std::uint32_t(columns)), y = int(index / std::uint32_t(columns));
  return QRect(x * kTileSide, y * kTileSide, kTileSide, kTileSide) & QRect(QPoint(0, 0), size);
}

}  // namespace recovery_format

using namespace recovery_format;

namespace {

constexpr int kTileBytes = kTileSide * kTileSide * 4;
constexpr int kMaxTilePayload = kTileHeaderBytes + kTileBytes;
constexpr std::size_t kBufferBytes = std::size_t(1) << 20;
// Dead chunks are copied away once they outweigh the live ones and this much.
constexpr std::int64_t kMinDeadBytes = std::int64_t(32) << 20;
constexpr QImage::Format kBitmapFormat = QImage::Format_RGB32;

// Numbers are stored low byte first by shifting, so the record reads the same whatever the byte
// order of the machine.
void put_u32(char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = char((v >> (8 * i)) & 0xFF);
}
void put_u64(char* p, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = char((v >> (8 * i)) & 0xFF);
}
std::uint32_t get_u32(const char* p) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= std::uint32_t(std::uint8_t(p[i])) << (8 * i);
  return v;
}
std::uint64_t get_u64(const char* p) {
  std::uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= std::uint64_t(std::uint8_t(p[i])) << (8 * i);
  return v;
}
void put_i32(char* p, int v) { put_u32(p, std::uint32_t(v)); }
int get_i32(const char* p) { return int(get_u32(p)); }
void put_f32(char* p, float v) { put_u32(p, std::bit_cast<std::uint32_t>(v)); }
float get_f32(const char* p) { return std::bit_cast<float>(get_u32(p)); }

// The pixel format a record names, if it is one a picture of ours has; the number is
// looked at before it becomes a format, since most numbers name none.
std::optional<QImage::Format> known_format(std::uint32_t n) {
  // These formats all take 4 bytes a pixel, which gather, scatter and the tile sizes count on. A
  // format added here must do so too.
  for (QImage::Format f :
       {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied})
    if (n == std::uint32_t(f)) return f;
  return std::nullopt;
}

// The pixels of `r` of `image`, row after row.
void gather(const QImage& image, const QRect& r, char* out) {
  const std::size_t row = std::size_t(r.width()) * 4;
  for (int y = 0; y < r.height(); ++y)
    std::memcpy(out + std::size_t(y) * row,
                image.constScanLine(r.top() + y) + std::size_t(r.left()) * 4, row);
}

// The reverse of gather. Asking for a writable line makes the image detach first if its pixels are
// shared, so other holders keep theirs.
void scatter(QImage& image, const QRect& r, const char* in) {
  const std::size_t row = std::size_t(r.width()) * 4;
  for (int y = 0; y < r.height(); ++y)
    std::memcpy(image.scanLine(r.top() + y) + std::size_t(r.left()) * 4,
                in + std::size_t(y) * row, row);
}

}  // namespace

// Fills 16 bytes for the canvas and target and then 44 for each slot. decode_settings reads the
// same offsets, so a field added or moved here must change there as well.
void encode_recovery_settings(const RecoverySettings& s, char* p) {
  put_i32(p, s.canvas.width());
  put_i32(p + 4, s.canvas.height());
  put_u32(p + 8, s.canvas_back);
  put_i32(p + 12, s.target);
  p += 16;
  for (const RecoverySlot& o : s.layers) {
    put_f32(p, o.frame.left);
    put_f32(p + 4, o.frame.top);
    put_f32(p + 8, o.frame.width);
    put_f32(p + 12, o.frame.height);
    put_f32(p + 16, o.handle.left);
    put_f32(p + 20, o.handle.top);
    put_i32(p + 24, o.preview);
    put_i32(p + 28, o.transparent);
    put_u32(p + 32, o.key);
    put_i32(p + 36, o.opacity);
    put_u32(p + 40, o.back_colour);
    p += 44;
  }
}

namespace {

// A frame may be dragged and stretched to any finite place and size: the record keeps what
// the picture had, so only what no frame can hold is refused.
bool sane_coordinate(float v) { return std::isfinite(v); }

// Refuses the whole record's settings when one value is out of range, since they go straight into
// the stack afterwards. A canvas side of 0 passes, and the target must be a slot's index, which is
// what recovery_settings_of stores.
std::optional<RecoverySettings> decode_settings(const char* p) {
  RecoverySettings s;
  s.canvas = QSize(get_i32(p), get_i32(p + 4));
  s.canvas_back = get_u32(p + 8);
  s.target = get_i32(p + 12);
  if (s.canvas.width() < 0 || s.canvas.height() < 0 || s.canvas.width() > kMaxSide ||
      s.canvas.height() > kMaxSide || s.target < 0 || s.target >= LayerStack::kSlots)
    return std::nullopt;
  p += 16;
  for (RecoverySlot& o : s.layers) {
    o.frame = {get_f32(p), get_f32(p + 4), get_f32(p + 8), get_f32(p + 12)};
    o.handle = {get_f32(p + 16), get_f32(p + 20)};
    o.preview = get_i32(p + 24);
    o.transparent = get_i32(p + 28);
    o.key = get_u32(p + 32);
    o.opacity = get_i32(p + 36);
    o.back_colour = get_u32(p + 40);
    p += 44;
    // NaN and infinity are caught here; a frame far outside the canvas or of negative size is kept
    // as it was.
    for (float v : {o.frame.left, o.frame.top, o.frame.width, o.frame.height, o.handle.left,
                    o.handle.top})
      if (!sane_coordinate(v)) return std::nullopt;
    if ((o.preview != 0 && o.preview != 1) || (o.transparent != 0 && o.transparent != 1) ||
        o.opacity < 0 || o.opacity > 255)
      return std::nullopt;
  }
  return s;
}

// Checked before the payload is read, which keeps a damaged length from running past the fixed
// buffer of a Chunk. A tile must hold at least one byte beyond its header; an unknown tag ends the
// reading.
bool payload_length_ok(std::uint32_t tag, std::uint32_t n) {
  switch (tag) {
    case kPlaneSize: return n == kPlaneSizeBytes;
    case kTile: return n > std::uint32_t(kTileHeaderBytes) && n <= std::uint32_t(kMaxTilePayload);
    case kSettings: return n == kSettingsBytes;
    case kCommit: return n == kCommitBytes;
    default: return false;
  }
}

// A write may take only part of the data or be interrupted by a signal, so it goes on from where
// it stopped until all is written or a real error comes.
bool write_all(int fd, const char* data, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, data, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += w;
    n -= std::size_t(w);
  }
  return true;
}

bool pread_all(int fd, char* out, std::size_t n, std::int64_t at) {
  while (n > 0) {
    const ssize_t r = ::pread(fd, out, n, off_t(at));
    if (r < 0 && errno == EINTR) continue;
    // Zero means the file ended before `n` bytes were had, which counts as a failure just as an
    // error does.
    if (r <= 0) return false;
    out += r;
    n -= std::size_t(r);
    at += r;
  }
  return true;
}

// Reads a file from its start, whatever its descriptor's position.
class FileReader {
 public:
  // Reads by offset with pread, so scan_record and read_record can each start afresh on one
  // descriptor without disturbing each other or its position.
  explicit FileReader(int fd) : fd_(fd), buffer_(kBufferBytes) {}
  bool read(char* out, std::size_t n) {
    while (n > 0) {
      // Refills only when the buffer is used up. A read longer than what is left takes the rest
      // first and then goes round again.
      if (at_ == have_) {
        ssize_t r;
        do r = ::pread(fd_, buffer_.data(), buffer_.size(), off_t(file_pos_));
        while (r < 0 && errno == EINTR);
        if (r <= 0) return false;
        file_pos_ += r;
        at_ = 0;
        have_ = std::size_t(r);
      }
      const std::size_t take = std::min(n, have_ - at_);
      std::memcpy(out, buffer_.data() + at_, take);
      at_ += take;
      out += take;
      n -= take;
      pos_ += std::int64_t(take);
    }
    return true;
  }
  // Counts the bytes handed out, not those fetched ahead into the buffer, so after a chunk it is
  // the exact offset at which that chunk ends.
  std::int64_t pos() const { return pos_; }

 private:
  int fd_;
  std::vector<char> buffer_;
  std::int64_t file_pos_ = 0;
  std::int64_t pos_ = 0;
  std::size_t at_ = 0, have_ = 0;
};

// A chunk as read: its bytes, header included.
struct Chunk {
  std::uint32_t tag = 0;
  std::uint32_t length = 0;
  // Sized once for the largest chunk allowed and reused for every read, so reading a record
  // allocates nothing per chunk.
  std::vector<char> bytes = std::vector<char>(std::size_t(kChunkHeaderBytes + kMaxTilePayload));
  const char* payload() const { return bytes.data() + kChunkHeaderBytes; }
};

// The end of the file, a chunk cut short and an unknown or wrongly sized one all give false;
// callers need not tell them apart, because only what a commit has closed counts.
bool read_chunk(FileReader& r, Chunk& c) {
  if (!r.read(c.bytes.data(), kChunkHeaderBytes)) return false;
  c.tag = get_u32(c.bytes.data());
  c.length = get_u32(c.bytes.data() + 4);
  if (!payload_length_ok(c.tag, c.length)) return false;
  return r.read(c.bytes.data() + kChunkHeaderBytes, c.length);
}

bool read_header(FileReader& r) {
  char head[kHeaderBytes];
  if (!r.read(head, sizeof head)) return false;
  return std::memcmp(head, kMagic, sizeof kMagic) == 0 && get_u32(head + 8) == kVersion &&
         get_u32(head + 12) == 0;
}

void fill_header(char* head) {
  std::memcpy(head, kMagic, sizeof kMagic);
  put_u32(head + 8, kVersion);
  put_u32(head + 12, 0);
}

// Only lower-case hex digits and hyphens pass. With no slash or dot possible, a name built from an
// id stays inside the folder and cannot be "..".
bool valid_id(const QString& id) {
  if (id.isEmpty() || id.size() > 64) return false;
  for (QChar c : id)
    if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
          (c >= QLatin1Char('a') && c <= QLatin1Char('f')) || c == QLatin1Char('-')))
      return false;
  return true;
}

QByteArray file_name(const QString& id, const char* ending) {
  return QFile::encodeName(id) + ending;
}

// A regular file of this user's, opened without following a link.
int open_own_file(int folder_fd, const QByteArray& name, int flags) {
  // The checks below are made on the open descriptor, not on the name, so they hold for the very
  // file that will be used even if the name is given to another one meanwhile.
  const int fd = ::openat(folder_fd, name.constData(), flags | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Whether the lock open as `fd` is still the file `name` in the folder (not removed or
// replaced since it was opened).
bool still_named(int folder_fd, const QByteArray& name, int fd) {
  struct stat a {}, b {};
  return ::fstat(fd, &a) == 0 &&
         ::fstatat(folder_fd, name.constData(), &b, AT_SYMLINK_NOFOLLOW) == 0 &&
         a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

RecoverySettings recovery_settings_of(const LayerStack& stack, int target) {
  RecoverySettings s;
  s.canvas = stack.canvas.area();
  s.canvas_back = stack.canvas.back_colour();
  // A target of -1, for none, becomes 0, since decode_settings refuses anything below 0.
  s.target = std::clamp(target, 0, LayerStack::kSlots - 1);
  for (int k = 1; k <= LayerStack::kSlots; ++k)
    s.layers[std::size_t(k - 1)] = settings_of(stack.slot(k));
  return s;
}

// A null image counts as 0 bytes, so absent sources and pictures need no test.
std::int64_t recovered_bytes(const RecoveredPicture& p) {
  std::int64_t n = p.background.sizeInBytes();
  for (int i = 0; i < LayerStack::kSlots; ++i)
    n += p.bitmaps[std::size_t(i)].sizeInBytes() + p.sources[std::size_t(i)].sizeInBytes() +
         p.pictures[std::size_t(i)].sizeInBytes();
  return n;
}

// Resizing the canvas comes first because it is the step that can fail: on false nothing has been
// moved out of `p` yet, and neither the layers nor the background have changed.
bool restore_recovered(LayerStack& stack, RecoveredPicture&& p) {
  // The record holds the canvas's drawing area, whereas set_outer_size wants the border included
  // on both sides.
  const int border = 2 * border_thickness(stack.canvas.border());
  if (!stack.canvas.set_outer_size(p.settings.canvas + QSize(border, border))) return false;
  stack.canvas.set_back_colour(p.settings.canvas_back);
  stack.background = std::move(p.background);
  for (int k = 1; k <= LayerStack::kSlots; ++k) {
    const std::size_t i = std::size_t(k - 1);
    LayerSlot& slot = stack.slot(k);
    const RecoverySlot& o = p.settings.layers[i];
    slot.bitmap.replace_image(std::move(p.bitmaps[i]));
    slot.bitmap.set_back_colour(o.back_colour);
    if (p.pictures[i].isNull())
      slot.bitmap.clear_picture();
    else
      slot.bitmap.set_picture(p.pictures[i]);
    slot.source = std::move(p.sources[i]);
    apply_settings(slot, o);
  }
  return true;
}

// ---- reading ----

RecordScan scan_record(int fd) {
  // Walks the chunks, summing all since the last commit, and lets `end` advance only when a
  // commit's stored sum agrees. If the last good commit ends at byte 1000 and the write after it
  // was cut off, `end` stays 1000 and what follows is ignored.
  RecordScan out;
  FileReader r(fd);
  if (!read_header(r)) return out;
  Chunk c;
  std::uint64_t running = kChecksumStart;
  while (read_chunk(r, c)) {
    if (c.tag == kCommit) {
      // The sum lies after the time and the sequence number. A mismatch stops the scan for good,
      // since later commits build on the chunks that failed.
      if (get_u64(c.payload() + 16) != running) break;
      ++out.commits;
      out.end = r.pos();
      out.time_ms = std::int64_t(get_u64(c.payload()));
      // Each commit vouches only for the chunks since the one before it, as in write_commit.
      running = kChecksumStart;
      continue;
    }
    running = checksum(running, c.bytes.data(), std::size_t(kChunkHeaderBytes) + c.length);
  }
  return out;
}

// Goes over the file twice: the scan finds how far it holds together, and the second pass applies
// the chunks up to there in file order. On a refusal `why` gets a clause to follow the record's
// name, and no part of the picture is returned.
std::optional<RecoveredPicture> read_record(int fd, QString* why, const MemoryCheck& fits) {
  auto refuse = [why](const char* text) -> std::optional<RecoveredPicture> {
    if (why) *why = QString::fromLatin1(text);
    return std::nullopt;
  };
  const RecordScan scan = scan_record(fd);
  if (scan.commits == 0) return refuse("it holds no whole picture");
  FileReader r(fd);
  if (!read_header(r)) return refuse("it is not a recovery record");
  // A plane's image is had at its first tile, and what no tile wrote is cleared at the
  // end: a size declared again and again costs nothing.
  struct Plane {
    bool declared = false;
    QSize size;
    QImage::Format format = QImage::Format_Invalid;
    QImage image;
    std::vector<std::uint8_t> written;
    // Falls as tiles are written for the first time; a tile written again does not lower it twice.
    std::int64_t untouched = 0;  // bytes of the image no tile has written yet
  };
  std::array<Plane, kPlanes> planes;
  // The memory asked for counts what the images had so far will take once cleared: an
  // image's pages are taken only as they are written.
  auto allocate = [&planes, &fits](Plane& p) {
    std::int64_t bytes = std::int64_t(p.size.width()) * p.size.height() * 4;
    // For example, with one image of 40 MB of which 10 MB are written, asking for a second of 20
    // MB checks for 50 MB: its own 20 and the 30 the first has yet to take.
    for (const Plane& o : planes) bytes += o.untouched;
    if (fits && !fits(bytes)) return false;
    p.image = QImage(p.size, p.format);
    p.written.assign(std::size_t(tile_count(p.size)), 0);
    p.untouched = std::int64_t(p.size.width()) * p.size.height() * 4;
    return !p.image.isNull();
  };
  std::optional<RecoverySettings> settings;
  Chunk c;
  std::vector<char> pixels(kTileBytes);
  // Stops at the last good commit; chunks after it belong to a write that was never finished.
  while (r.pos() < scan.end) {
    if (!read_chunk(r, c)) return refuse("it ends early");
    const char* p = c.payload();
    switch (c.tag) {
      case kPlaneSize: {
        const int index = std::uint8_t(p[0]);
        const QSize size(get_i32(p + 4), get_i32(p + 8));
        const std::optional<QImage::Format> format = known_format(get_u32(p + 12));
        if (index >= kPlanes) return refuse("it names an unknown picture");
        Plane& plane = planes[std::size_t(index)];
        // Declaring a plane anew drops its earlier image and tiles, just as drop_plane does in the
        // writer's index. Tiles written before the new size must not show through.
        plane = Plane();
        plane.declared = true;
        // A size of 0 x 0 with format 0 is how declare_plane writes a picture that is absent: the
        // plane counts as declared and stays without an image.
        if (size == QSize(0, 0) && get_u32(p + 12) == 0) break;
        if (size.width() <= 0 || size.height() <= 0 || size.width() > kMaxSide ||
            size.height() > kMaxSide)
          return refuse("a picture is not 1 to 16384 pixels a side");
        // The layer bitmaps are the first planes and must be in the one format they are kept in;
        // the other pictures may have any known format.
        if (!format || (index < LayerStack::kSlots && *format != kBitmapFormat))
          return refuse("a picture has an unknown pixel format");
        plane.size = size;
        plane.format = *format;
        break;
      }
      case kTile: {
        const int index = std::uint8_t(p[0]);
        const bool raw = p[1] != 0;
        const std::uint32_t tile = get_u32(p + 4);
        // An undeclared plane has an empty size too, so this also refuses a tile that comes before
        // its plane.
        if (index >= kPlanes || planes[std::size_t(index)].size.isEmpty())
          return refuse("a tile belongs to no picture");
        Plane& plane = planes[std::size_t(index)];
        if (tile >= std::uint32_t(tile_count(plane.size)))
          return refuse("a tile lies outside its picture");
        if (plane.image.isNull() && !allocate(plane))
          return refuse("the picture needs more memory than is available");
        const QRect rect = tile_rect(plane.size, tile);
        // At most kTileBytes, since tile_rect never gives more than a full tile, so the pixels
        // always fit the scratch buffer.
        const int n = rect.width() * rect.height() * 4;
        const int data = int(c.length) - kTileHeaderBytes;
        if (raw) {
          if (data != n) return refuse("a tile's pixels do not come out whole");
          std::memcpy(pixels.data(), p + kTileHeaderBytes, std::size_t(n));
        } else if (LZ4_decompress_safe(p + kTileHeaderBytes, pixels.data(), data, n) != n) {
          return refuse("a tile's pixels do not come out whole");
        }
        scatter(plane.image, rect, pixels.data());
        if (!plane.written[tile]) plane.untouched -= n;
        plane.written[tile] = 1;
        break;
      }
      case kSettings:
        // Settings may appear many times, and the last ones before the final commit are the ones
        // kept.
        settings = decode_settings(p);
        if (!settings) return refuse("its settings are out of range");
        break;
      default:
        break;
    }
  }
  for (Plane& plane : planes) {
    // A plane with a size but no tile at all gets its image only here. Tiles never written are
    // filled with zero bytes, since a new QImage holds whatever was in its memory.
    if (plane.size.isEmpty()) continue;
    if (plane.image.isNull() && !allocate(plane))
      return refuse("the picture needs more memory than is available");
    std::fill(pixels.begin(), pixels.end(), 0);
    for (std::size_t t = 0; t < plane.written.size(); ++t)
      if (!plane.written[t]) scatter(plane.image, tile_rect(plane.size, std::uint32_t(t)), pixels.data());
  }
  if (!settings) return refuse("it holds no settings");
  RecoveredPicture out;
  out.settings = *settings;
  out.time_ms = scan.time_ms;
  for (int k = 1; k <= LayerStack::kSlots; ++k) {
    // Each slot must have its bitmap declared, though it may be of size 0 x 0. Sources, pictures
    // and the background may be missing and then stay null.
    if (!planes[std::size_t(bitmap_plane(k))].declared) return refuse("a layer is missing");
    out.bitmaps[std::size_t(k - 1)] = std::move(planes[std::size_t(bitmap_plane(k))].image);
    out.sources[std::size_t(k - 1)] = std::move(planes[std::size_t(source_plane(k))].image);
    out.pictures[std::size_t(k - 1)] = std::move(planes[std::size_t(picture_plane(k))].image);
  }
  out.background = std::move(planes[std::size_t(kBackgroundPlane)].image);
  return out;
}

// For a record given by its path, not by an id in a RecoveryFolder. No lock is taken.
std::optional<RecoveredPicture> read_record_file(const QString& path, QString* why,
                                                 const MemoryCheck& fits) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (why) *why = QStringLiteral("it cannot be opened");
    return std::nullopt;
  }
  struct stat st {};
  std::optional<RecoveredPicture> out;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
    out = read_record(fd, why, fits);
  else if (why)
    *why = QStringLiteral("it is not a file");
  ::close(fd);
  return out;
}

// ---- the tracker ----

RecoveryTracker::RecoveryTracker(LayerStack& stack) : stack_(stack) {
  for (LayerSlot& slot : stack_.layer_slots) slot.bitmap.set_change_sink(this);
  seen_settings_ = recovery_settings_of(stack_, 0);
  for (int plane = kBackgroundPlane; plane < kPlanes; ++plane)
    seen_images_[std::size_t(plane)] = held_image(plane).cacheKey();
}

// Bitmaps report their changes through the sink and set dirty_. The background, sources and layer
// pictures have no sink, so their cache keys are compared: a QImage gets a new key when its pixels
// change, which saves comparing the pixels.
bool RecoveryTracker::has_changes() const {
  if (dirty_) return true;
  for (int plane = kBackgroundPlane; plane < kPlanes; ++plane)
    if (seen_images_[std::size_t(plane)] != held_image(plane).cacheKey()) return true;
  return !seen_settings_.same_picture(recovery_settings_of(stack_, 0));
}

RecoveryTracker::~RecoveryTracker() {
  // Only a sink that is still this tracker is taken off; one set later by someone else stays.
  for (LayerSlot& slot : stack_.layer_slots)
    if (slot.bitmap.change_sink() == this) slot.bitmap.set_change_sink(nullptr);
}

// Surfaces are told apart by address. One that is not a layer bitmap of this stack gives -1, and
// its reports are ignored.
int RecoveryTracker::slot_of(const Surface& s) const {
  for (int i = 0; i < LayerStack::kSlots; ++i)
    if (&s == &stack_.layer_slots[std::size_t(i)].bitmap) return i;
  return -1;
}

void RecoveryTracker::noted() {
  // The callback runs once for the first change after a collect(), not for each brush stroke;
  // collect() clears noted_ to arm it again.
  dirty_ = true;
  if (noted_) return;
  noted_ = true;
  if (on_change_) on_change_();
}

// Marks the tiles that `rect` touches. No pixels are copied here but only in collect(), so a tile
// changed many times in between is sent once, in its latest state. `rect` must lie inside the
// bitmap, as tile numbers are used as they come out.
void RecoveryTracker::changing(const Surface& s, const QRect& rect) {
  const int i = slot_of(s);
  if (i < 0) return;
  Bitmap& b = bitmaps_[std::size_t(i)];
  if (!b.whole) {
    // The tile numbers in the queue belong to the size the grid was made for. With another size
    // they would name other places, so the whole bitmap goes again.
    if (s.area() != b.grid) {
      b.whole = true;
    } else {
      const int columns = tile_columns(b.grid);
      // QRect's right and bottom are the last pixels inside it, so a rectangle from x = kTileSide
      // - 1 to x = kTileSide marks columns 0 and 1.
      for (int ty = rect.top() / kTileSide; ty <= rect.bottom() / kTileSide; ++ty) {
        for (int tx = rect.left() / kTileSide; tx <= rect.right() / kTileSide; ++tx) {
          const std::uint32_t t = std::uint32_t(ty * columns + tx);
          if (b.marked[t]) continue;
          b.marked[t] = 1;
          b.queue.push_back(t);
        }
      }
    }
  }
  noted();
}

// Only the flag is set; collect() works out the tiles from the size the bitmap has by then.
void RecoveryTracker::replacing(const Surface& s) {
  const int i = slot_of(s);
  if (i < 0) return;
  bitmaps_[std::size_t(i)].whole = true;
  noted();
}

// Forgets what was sent, so the next collect() declares and sends everything again. Needed when
// the writer starts a new record, which knows no planes and would skip the tiles of those not
// declared to it.
void RecoveryTracker::mark_all() {
  for (Bitmap& b : bitmaps_) {
    b.whole = true;
    b.sent.reset();
  }
  sent_images_.fill(std::nullopt);
  sent_settings_.reset();
  dirty_ = true;
}

// Counts tiles already queued. A bitmap marked whole adds its tiles only once collect() has queued
// them.
std::size_t RecoveryTracker::pending_tiles() const {
  std::size_t n = 0;
  for (const Bitmap& b : bitmaps_) n += b.queue.size() - b.head;
  return n;
}

const QImage& RecoveryTracker::held_image(int plane) const {
  if (plane == kBackgroundPlane) return stack_.background;
  // Sources follow the background and layer pictures follow the sources, so plane 6 gives slot 1's
  // source and plane 11 slot 1's picture. The layer bitmaps have lower numbers and must not be
  // asked for here.
  if (plane <= source_plane(LayerStack::kSlots)) return stack_.slot(plane - 5).source;
  return stack_.slot(plane - 10).bitmap.picture();
}

// Gives the next part of the changes, at most `max_tiles` tiles, or nothing when there are none.
// Large changes take several calls, and only the last part carries the images, settings and
// commit. A tile changed after it was sent queues again, so at the commit the record matches the
// stack as it is in that call.
std::optional<RecoveryBatch> RecoveryTracker::collect(int max_tiles, int target) {
  noted_ = false;
  if (!has_changes()) return std::nullopt;
  RecoveryBatch batch;
  // A bitmap replaced or resized goes again whole; its size first when it changed.
  for (int i = 0; i < LayerStack::kSlots; ++i) {
    Bitmap& b = bitmaps_[std::size_t(i)];
    if (!b.whole) continue;
    const QSize size = stack_.layer_slots[std::size_t(i)].bitmap.area();
    // At an unchanged size the plane is not declared again: the new tiles simply take the place of
    // the old ones in the record.
    if (!b.sent || *b.sent != size) {
      batch.planes.push_back({bitmap_plane(i + 1), size, kBitmapFormat});
      b.sent = size;
    }
    b.grid = size;
    const int n = tile_count(size);
    // All tiles are about to be queued, so all are marked and a change before they are sent does
    // not queue them twice.
    b.marked.assign(std::size_t(n), 1);
    b.queue.resize(std::size_t(n));
    b.head = 0;
    for (int t = 0; t < n; ++t) b.queue[std::size_t(t)] = std::uint32_t(t);
    b.whole = false;
  }
  // Then the tiles written, the oldest first, as many as the batch may carry.
  std::size_t room = std::size_t(std::max(1, max_tiles));
  batch.pixels.reserve(std::min(room, pending_tiles()) * std::size_t(kTileBytes));
  for (int i = 0; i < LayerStack::kSlots && room > 0; ++i) {
    Bitmap& b = bitmaps_[std::size_t(i)];
    if (b.head == b.queue.size()) continue;
    const Surface& bitmap = stack_.layer_slots[std::size_t(i)].bitmap;
    const QImage& image = bitmap.image();
    const std::size_t take = std::min(room, b.queue.size() - b.head);
    for (std::size_t j = b.head; j < b.head + take; ++j) {
      const std::uint32_t t = b.queue[j];
      const QRect rect = tile_rect(b.grid, t);
      const std::size_t offset = batch.pixels.size();
      batch.pixels.resize(offset + std::size_t(rect.width()) * std::size_t(rect.height()) * 4);
      // A plain bitmap has no image to read from, only the one pixel value it shows everywhere.
      if (bitmap.plain())
        std::fill_n(reinterpret_cast<QRgb*>(batch.pixels.data() + offset),
                    std::size_t(rect.width()) * std::size_t(rect.height()), bitmap.plain_pixel());
      else
        gather(image, rect, batch.pixels.data() + offset);
      // The tile's place is kept as an offset, because the pixel buffer may move as it grows.
      batch.tiles.push_back({bitmap_plane(i + 1), t, offset});
      // Unmarked now that its pixels are copied, so the next change to it queues it again.
      b.marked[t] = 0;
    }
    b.head += take;
    if (b.head == b.queue.size()) {
      b.queue.clear();
      b.head = 0;
    }
    room -= take;
  }
  if (pending_tiles() > 0) return batch;  // more to come before the write is whole
  for (int plane = kBackgroundPlane; plane < kPlanes; ++plane) {
    const QImage& image = held_image(plane);
    // The comparison is with what the record holds, not with the state last seen. The batch takes
    // a QImage that shares the pixels, so nothing is copied here, and a later change to the
    // stack's image leaves the batch's one alone.
    if (sent_images_[std::size_t(plane)] == image.cacheKey()) continue;
    sent_images_[std::size_t(plane)] = image.cacheKey();
    batch.images.emplace_back(plane, image);
  }
  const RecoverySettings settings = recovery_settings_of(stack_, target);
  // Settings go with every committing batch that carries anything else, even when they did not
  // change.
  if (!sent_settings_ || !sent_settings_->same_picture(settings) || !batch.empty()) {
    batch.settings = settings;
    sent_settings_ = settings;
  }
  // Set only when the last part has been cut. Until then dirty_ stays true, and the next call
  // carries on with the queue.
  seen_settings_ = settings;
  for (int plane = kBackgroundPlane; plane < kPlanes; ++plane)
    seen_images_[std::size_t(plane)] = held_image(plane).cacheKey();
  dirty_ = false;
  if (batch.empty()) return std::nullopt;
  batch.commit = true;
  return batch;
}

// ---- locks and the folder ----

RecordLock& RecordLock::operator=(RecordLock&& o) noexcept {
  // Its own lock is given up before the other's is taken, and the other is left with -1 so that
  // the descriptor is closed only once.
  if (this != &o) {
    release();
    fd_ = std::exchange(o.fd_, -1);
    id_ = std::move(o.id_);
  }
  return *this;
}

void RecordLock::release() {
  // Closing the descriptor drops the flock. The lock file itself stays in the folder unless
  // someone removes it.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

QString RecoveryFolder::default_path() {
  const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
  // Empty when the system names no cache folder; a RecoveryFolder made from that opens nothing,
  // and its calls find nothing.
  return cache.isEmpty() ? QString() : cache + QStringLiteral("/recovery");
}

// Opens the folder once and works through that descriptor afterwards, so the checks made here hold
// for the folder in use even if the path is renamed later. On any failure the object simply has no
// folder.
RecoveryFolder::RecoveryFolder(const QString& path) : path_(path) {
  if (path.isEmpty()) return;
  const QByteArray name = QFile::encodeName(path);
  constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  int fd = ::open(name.constData(), kFlags);
  if (fd < 0 && errno == ENOENT) {
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return;
    // Made with access for the owner alone from the start. Another copy of the program may have
    // made it a moment earlier, so an existing folder is accepted and then goes through the same
    // checks.
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) return;
    fd = ::open(name.constData(), kFlags);
  }
  if (fd < 0) return;
  struct stat st {};
  // Nobody else may read the records, or place or replace files beside them.
  if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
      ((st.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0)) {
    ::close(fd);
    return;
  }
  fd_ = fd;
}

RecoveryFolder::~RecoveryFolder() {
  if (fd_ >= 0) ::close(fd_);
}

QString RecoveryFolder::record_path(const QString& id) const {
  return path_ + QLatin1Char('/') + id + QStringLiteral(".zrec");
}

// Gives a new id whose lock this program holds, or nothing when the folder cannot be used or no
// attempt succeeds.
std::optional<RecordLock> RecoveryFolder::create_lock() {
  if (fd_ < 0) return std::nullopt;
  for (int attempt = 0; attempt < 16; ++attempt) {
    // The process number in hex, a hyphen and 16 random hex digits, which valid_id accepts:
    // process 4660 gives "1234-" and the digits.
    const QString id = QStringLiteral("%1-%2")
                           .arg(::getpid(), 0, 16)
                           .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
    // Locked under a name no one looks at, then named: nobody sees it unlocked.
    const QByteArray temporary = file_name(id, ".lock.new"), lock = file_name(id, ".lock");
    const int fd = ::openat(fd_, temporary.constData(),
                            O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return std::nullopt;
    }
    const QByteArray pid = QByteArray::number(::getpid()) + '\n';
    // Another program's claim_orphans may take or remove the file before it is locked here. Then
    // the lock or the rename fails, and the next attempt uses a new id.
    const bool ok = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && write_all(fd, pid.constData(), std::size_t(pid.size()));
    struct stat st {};
    // A rename would silently replace an existing lock, so the name must be free first. The flock
    // belongs to the open file, not its name, and so lasts through the rename.
    if (ok && ::fstatat(fd_, lock.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 &&
        ::renameat(fd_, temporary.constData(), fd_, lock.constData()) == 0)
      return RecordLock(fd, id);
    ::unlinkat(fd_, temporary.constData(), 0);
    ::close(fd);
  }
  return std::nullopt;
}

void RecoveryFolder::remove_record(const QString& id) {
  // The lock goes last: claim_orphans finds records by their lock files, so if the program ends
  // halfway, what is left can still be found and removed.
  if (fd_ < 0 || !valid_id(id)) return;
  ::unlinkat(fd_, file_name(id, ".zrec").constData(), 0);
  ::unlinkat(fd_, file_name(id, ".zrec.new").constData(), 0);
  ::unlinkat(fd_, file_name(id, ".lock").constData(), 0);
}

// Finds the records whose programs have ended and takes their locks, which the caller then holds,
// so two programs cannot claim the same record. Records without a whole picture are deleted on the
// way.
std::vector<OrphanRecord> RecoveryFolder::claim_orphans() {
  std::vector<OrphanRecord> out;
  if (fd_ < 0) return out;
  // closedir closes the descriptor it was given, so the listing gets a duplicate. The duplicate
  // shares its reading position with fd_, so it is rewound, or a second call would find nothing.
  const int listing = ::dup(fd_);
  if (listing < 0) return out;
  DIR* dir = ::fdopendir(listing);
  if (!dir) {
    ::close(listing);
    return out;
  }
  ::rewinddir(dir);
  // The names are gathered before anything is opened or deleted, so the folder does not change
  // under the listing.
  QStringList locks, unnamed;
  while (dirent* e = ::readdir(dir)) {
    const QString name = QFile::decodeName(e->d_name);
    if (name.endsWith(QStringLiteral(".lock")))
      locks.append(name.chopped(5));
    else if (name.endsWith(QStringLiteral(".lock.new")))
      unnamed.append(name.chopped(9));
  }
  ::closedir(dir);
  // Locks that never got their names belong to programs that died making them.
  for (const QString& id : unnamed) {
    // Files that do not follow the naming used here are left alone.
    if (!valid_id(id)) continue;
    const QByteArray name = file_name(id, ".lock.new");
    const int fd = open_own_file(fd_, name, O_RDWR);
    if (fd < 0) continue;
    // A lock that can be had means its maker is gone. If the maker has meanwhile given the file
    // its final name, still_named fails and nothing is removed.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && still_named(fd_, name, fd))
      ::unlinkat(fd_, name.constData(), 0);
    ::close(fd);
  }
  for (const QString& id : locks) {
    if (!valid_id(id)) continue;
    const QByteArray name = file_name(id, ".lock");
    const int fd = open_own_file(fd_, name, O_RDWR);
    if (fd < 0) continue;
    // Held: its program runs (this one included).
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !still_named(fd_, name, fd)) {
      ::close(fd);
      continue;
    }
    // Takes over the descriptor, so from here on the lock ends with this object: at the end of the
    // round, or with the caller when it is handed out.
    RecordLock lock(fd, id);
    RecordScan scan;
    const int record = open_own_file(fd_, file_name(id, ".zrec"), O_RDONLY);
    if (record >= 0) {
      scan = scan_record(record);
      ::close(record);
    }
    // A record that is missing or cannot be opened also arrives here with no commits. It is
    // removed while its lock is still held.
    if (scan.commits == 0) {
      remove_record(id);
      continue;
    }
    out.push_back({std::move(lock), scan.time_ms});
  }
  // Oldest last commit first.
  std::sort(out.begin(), out.end(),
            [](const OrphanRecord& a, const OrphanRecord& b) { return a.time_ms < b.time_ms; });
  return out;
}

// Reads by id without taking the lock; the caller is expected to hold it, as after claim_orphans.
std::optional<RecoveredPicture> RecoveryFolder::read(const QString& id, QString* why) const {
  const int fd = fd_ < 0 || !valid_id(id) ? -1 : open_own_file(fd_, file_name(id, ".zrec"), O_RDONLY);
  if (fd < 0) {
    if (why) *why = QStringLiteral("it cannot be opened");
    return std::nullopt;
  }
  std::optional<RecoveredPicture> out = read_record(fd, why);
  ::close(fd);
  return out;
}

// ---- the writer ----

RecoveryWriter::RecoveryWriter(int folder_fd, QString id)
    : folder_fd_(::fcntl(folder_fd, F_DUPFD_CLOEXEC, 0)), id_(std::move(id)),
      name_(file_name(id_, ".zrec")), new_name_(file_name(id_, ".zrec.new")),
      scratch_(std::size_t(kTileBytes)),
      packed_(std::size_t(LZ4_compressBound(kTileBytes))) {
  // Room for a full buffer and one more chunk: append_chunk writes the buffer out only after the
  // chunk that fills it, so it need not grow.
  buffer_.reserve(kBufferBytes + std::size_t(kChunkHeaderBytes + kMaxTilePayload));
  // Started last, when everything that run() uses is ready.
  thread_ = std::thread([this] { run(); });
}

// Batches still queued are dropped, not written, so call flush() first when they matter. The
// thread is joined before the file is closed because it alone uses the file.
RecoveryWriter::~RecoveryWriter() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
  close_file();
  if (folder_fd_ >= 0) ::close(folder_fd_);
}

void RecoveryWriter::submit(RecoveryBatch batch) {
  {
    std::lock_guard lock(mutex_);
    // Counted before the move empties the batch.
    queued_ += batch.bytes();
    queue_.push_back(std::move(batch));
  }
  wake_.notify_one();
}

// Waits until the queue is empty and the batch in hand is done. It returns after a failure as
// well, since failed batches are skipped; failed() tells which it was.
void RecoveryWriter::flush() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

// The batch being written no longer counts, as run() takes it off when it takes it out of the
// queue.
std::int64_t RecoveryWriter::queued_bytes() const {
  std::lock_guard lock(mutex_);
  return queued_;
}

bool RecoveryWriter::failed() const {
  std::lock_guard lock(mutex_);
  return failed_;
}

// Makes the writer usable again after a failure. The next batch starts a new file with an empty
// index, so the tracker's mark_all() must come before the next collect().
void RecoveryWriter::reset() {
  std::unique_lock lock(mutex_);
  // What was queued belongs to the record that failed.
  idle_.wait(lock, [this] { return !busy_; });
  queue_.clear();
  queued_ = 0;
  failed_ = false;
}

// The records' locks are kept until this writer has committed, so the old record stays on disk,
// claimed, until a newer one stands in its place.
void RecoveryWriter::remove_after_commit(std::vector<RecordLock> records) {
  std::lock_guard lock(mutex_);
  for (RecordLock& r : records) adopt_pending_.push_back(std::move(r));
}

RecoveryWriter::Stats RecoveryWriter::stats() const {
  std::lock_guard lock(mutex_);
  return stats_;
}

void RecoveryWriter::run() {
  // Takes one batch at a time and writes it with the mutex released, so submit() never waits for
  // the disk.
  for (;;) {
    RecoveryBatch batch;
    bool skip = false;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
      // Checked before the queue, so stopping wins over waiting batches. flush() is woken as well,
      // since the queue is now empty.
      if (stop_) {
        queue_.clear();
        queued_ = 0;
        idle_.notify_all();
        return;
      }
      batch = std::move(queue_.front());
      queue_.pop_front();
      queued_ -= batch.bytes();
      // Set in the same locked step that empties the queue, so flush() cannot find the writer idle
      // between taking a batch and writing it.
      busy_ = true;
      skip = failed_;
      // Moved over under the mutex; after that only this thread touches adopting_.
      for (RecordLock& r : adopt_pending_) adopting_.push_back(std::move(r));
      adopt_pending_.clear();
    }
    if (!skip) write_batch(batch);
    batch = RecoveryBatch();  // its images let go here, not under the lock
    {
      std::lock_guard lock(mutex_);
      busy_ = false;
      // Signalled only with an empty queue. After a failure it gets there quickly, because the
      // batches are skipped.
      if (queue_.empty()) idle_.notify_all();
    }
  }
}

void RecoveryWriter::write_batch(RecoveryBatch& batch) {
  const auto start = std::chrono::steady_clock::now();
  // The file is made at the first batch, and again at the first one after reset().
  bool ok = fd_ >= 0 || begin_file();
  // Sizes go before tiles, as a tile is only accepted for a plane already declared.
  for (const RecoveryBatch::Plane& p : batch.planes) {
    if (!ok) break;
    ok = declare_plane(p.plane, p.size, p.format);
  }
  for (std::size_t i = 0; ok && i < batch.tiles.size(); ++i) {
    const RecoveryBatch::Tile& t = batch.tiles[i];
    const PlaneIndex& plane = index_[std::size_t(t.plane)];
    if (t.index >= plane.tiles.size()) continue;  // a plane this record never declared
    const QRect rect = tile_rect(plane.size, t.index);
    ok = write_tile(t.plane, t.index, batch.pixels.data() + t.offset,
                    rect.width() * rect.height() * 4);
  }
  for (const auto& [plane, image] : batch.images) {
    if (!ok || stop_) return;
    ok = write_image(plane, image);
  }
  if (ok && batch.settings) ok = write_settings(*batch.settings);
  if (ok && batch.commit) ok = write_commit();
  // Added up over all the parts of one change, and set back to 0 after the commit.
  write_seconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!ok) {
    fail();
    return;
  }
  // Parts without a commit only append. Until the commit follows, a reader stops at the one
  // before.
  if (!batch.commit) return;
  {
    std::lock_guard lock(mutex_);
    stats_.file_bytes = size_;
    stats_.last_write_bytes = size_ - write_start_size_;
    stats_.last_write_seconds = write_seconds_;
    ++stats_.commits;
  }
  write_start_size_ = size_;
  write_seconds_ = 0;
  // Only now, with a commit of its own on file, may the records it replaces go.
  remove_adopted();
  // Both bounds must be passed. With 10 MiB live the file is copied once more than 32 MiB are
  // dead; with 100 MiB live, only beyond 100 MiB dead. Copying therefore costs no more than the
  // space it wins back.
  if (size_ - live_ > std::max(live_, kMinDeadBytes)) compact();
}

// Starts a record under its ".zrec.new" name; an earlier ".zrec" stays untouched until
// write_commit renames this one over it. A leftover of that name is removed first, because O_EXCL
// would refuse it.
bool RecoveryWriter::begin_file() {
  if (folder_fd_ < 0) return false;
  ::unlinkat(folder_fd_, new_name_.constData(), 0);
  fd_ = ::openat(folder_fd_, new_name_.constData(),
                 O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd_ < 0) return false;
  building_ = true;
  buffer_.resize(kHeaderBytes);
  fill_header(buffer_.data());
  size_ = kHeaderBytes;
  live_ = 0;
  running_ = kChecksumStart;
  write_start_size_ = 0;
  for (PlaneIndex& p : index_) p = PlaneIndex();
  settings_entry_ = Entry();
  return true;
}

// The buffer is emptied even when the write fails, as a part of it may already be in the file and
// must not be written twice.
bool RecoveryWriter::flush_buffer() {
  if (buffer_.empty()) return true;
  const bool ok = write_all(fd_, buffer_.data(), buffer_.size());
  buffer_.clear();
  return ok;
}

// Adds one chunk to the buffer and notes its place in `entry`. size_ counts the buffered bytes
// too, so the offset is the one the chunk will have in the file.
bool RecoveryWriter::append_chunk(std::uint32_t tag, const char* head, int head_bytes,
                                  const char* data, int data_bytes, Entry* entry) {
  const std::size_t at = buffer_.size();
  const std::size_t n = std::size_t(kChunkHeaderBytes + head_bytes + data_bytes);
  buffer_.resize(at + n);
  char* p = buffer_.data() + at;
  put_u32(p, tag);
  put_u32(p + 4, std::uint32_t(head_bytes + data_bytes));
  if (head_bytes) std::memcpy(p + kChunkHeaderBytes, head, std::size_t(head_bytes));
  if (data_bytes) std::memcpy(p + kChunkHeaderBytes + head_bytes, data, std::size_t(data_bytes));
  // Commits are left out because they carry the sum themselves; scan_record leaves them out in the
  // same way.
  if (tag != kCommit) running_ = checksum(running_, p, n);
  if (entry) *entry = {size_, std::uint32_t(n)};
  size_ += std::int64_t(n);
  return buffer_.size() < kBufferBytes || flush_buffer();
}

void RecoveryWriter::set_live(Entry& slot, Entry next) {
  // A negative offset marks an entry never written. Otherwise the earlier copy is now dead and its
  // bytes come off live_, which is what decides when to compact.
  if (slot.offset >= 0) live_ -= slot.bytes;
  slot = next;
  live_ += next.bytes;
}

// All the plane's tiles die with its old declaration, just as a reader forgets them on meeting the
// new one.
void RecoveryWriter::drop_plane(int plane) {
  PlaneIndex& p = index_[std::size_t(plane)];
  if (p.declared.offset >= 0) live_ -= p.declared.bytes;
  for (const Entry& e : p.tiles)
    if (e.offset >= 0) live_ -= e.bytes;
  p = PlaneIndex();
}

bool RecoveryWriter::declare_plane(int plane, QSize size, QImage::Format format) {
  drop_plane(plane);
  char head[kPlaneSizeBytes] = {};
  head[0] = char(plane);
  // An absent picture is written as 0 x 0 with format 0, the form read_record knows as no image.
  const bool none = size.isEmpty();
  put_i32(head + 4, none ? 0 : size.width());
  put_i32(head + 8, none ? 0 : size.height());
  put_u32(head + 12, none ? 0u : std::uint32_t(format));
  Entry e;
  if (!append_chunk(kPlaneSize, head, sizeof head, nullptr, 0, &e)) return false;
  PlaneIndex& p = index_[std::size_t(plane)];
  p.size = none ? QSize(0, 0) : size;
  p.format = format;
  set_live(p.declared, e);
  p.tiles.assign(std::size_t(tile_count(p.size)), Entry());
  return true;
}

bool RecoveryWriter::write_tile(int plane, std::uint32_t index, const char* pixels, int bytes) {
  char head[kTileHeaderBytes] = {};
  head[0] = char(plane);
  put_u32(head + 4, index);
  const int c = LZ4_compress_default(pixels, packed_.data(), bytes, int(packed_.size()));
  // Stored as it is when packing wins nothing: a tile of 64 bytes that packs to 70 goes raw. This
  // also keeps the payload within kMaxTilePayload, beyond which a reader would refuse it.
  const bool raw = c <= 0 || c >= bytes;
  head[1] = raw ? 1 : 0;
  Entry e;
  if (!append_chunk(kTile, head, sizeof head, raw ? pixels : packed_.data(), raw ? bytes : c, &e))
    return false;
  set_live(index_[std::size_t(plane)].tiles[index], e);
  return true;
}

bool RecoveryWriter::write_image(int plane, const QImage& given) {
  QImage image = given;
  // A format that read_record would refuse is converted first, to one with or without alpha as the
  // image has it. A null image passes through and is declared as absent.
  if (!image.isNull() && !known_format(std::uint32_t(image.format())))
    image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                          : QImage::Format_RGB32);
  if (!given.isNull() && image.isNull()) return false;  // out of memory converting it
  if (!declare_plane(plane, image.size(), image.format())) return false;
  const int n = tile_count(image.size());
  for (int t = 0; t < n; ++t) {
    if (stop_) return false;  // the program ends: the write is let go unfinished
    const QRect rect = tile_rect(image.size(), std::uint32_t(t));
    gather(image, rect, scratch_.data());
    if (!write_tile(plane, std::uint32_t(t), scratch_.data(), rect.width() * rect.height() * 4))
      return false;
  }
  return true;
}

bool RecoveryWriter::write_settings(const RecoverySettings& s) {
  char data[kSettingsBytes];
  encode_recovery_settings(s, data);
  Entry e;
  if (!append_chunk(kSettings, data, sizeof data, nullptr, 0, &e)) return false;
  set_live(settings_entry_, e);
  return true;
}

// Closes the chunks since the last commit with the time, a rising number and their checksum, and
// then empties the buffer, so that the chunks the index points to are all in the file.
bool RecoveryWriter::write_commit() {
  char data[kCommitBytes];
  put_u64(data, std::uint64_t(QDateTime::currentMSecsSinceEpoch()));
  put_u64(data + 8, ++sequence_);
  put_u64(data + 16, running_);
  if (!append_chunk(kCommit, data, sizeof data, nullptr, 0, nullptr) || !flush_buffer())
    return false;
  running_ = kChecksumStart;
  // The data is synced before the rename, so the final name never stands for a file whose contents
  // did not reach the disk. Later commits are only appended; one that is torn fails its checksum,
  // and the one before it counts.
  if (building_) {
    // Whole at last: it takes the place of the record before it.
    if (::fdatasync(fd_) != 0 ||
        ::renameat(folder_fd_, new_name_.constData(), folder_fd_, name_.constData()) != 0)
      return false;
    building_ = false;
  }
  return true;
}

// Removes the lock last and lets go of it only after that, so no other program can claim a record
// half removed.
void RecoveryWriter::remove_adopted() {
  for (RecordLock& r : adopting_) {
    ::unlinkat(folder_fd_, file_name(r.id(), ".zrec").constData(), 0);
    ::unlinkat(folder_fd_, file_name(r.id(), ".zrec.new").constData(), 0);
    ::unlinkat(folder_fd_, file_name(r.id(), ".lock").constData(), 0);
    r.release();
  }
  adopting_.clear();
}

// Copies the live chunks to a new file, still packed, and closes them with one commit. It runs
// straight after a commit, when the buffer is empty and every entry can be read from the file.
void RecoveryWriter::compact() {
  const auto start = std::chrono::steady_clock::now();
  ::unlinkat(folder_fd_, new_name_.constData(), 0);
  const int out = ::openat(folder_fd_, new_name_.constData(),
                           O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (out < 0) return;
  std::vector<char> buffer;
  buffer.reserve(kBufferBytes + std::size_t(kChunkHeaderBytes + kMaxTilePayload));
  buffer.resize(kHeaderBytes);
  fill_header(buffer.data());
  std::int64_t size = kHeaderBytes;
  std::uint64_t running = kChecksumStart;
  bool ok = true;
  // Copies a chunk byte for byte, header included, and moves its entry to the new offset. After a
  // failure the remaining calls do nothing.
  auto copy = [&](Entry& e) {
    if (!ok || e.offset < 0) return;
    const std::size_t at = buffer.size();
    buffer.resize(at + e.bytes);
    ok = pread_all(fd_, buffer.data() + at, e.bytes, e.offset);
    running = checksum(running, buffer.data() + at, e.bytes);
    e.offset = size;
    size += e.bytes;
    if (ok && buffer.size() >= kBufferBytes) {
      ok = write_all(out, buffer.data(), buffer.size());
      buffer.clear();
    }
  };
  // Works on copies, so that if anything fails the old index still fits the old file.
  std::array<PlaneIndex, kPlanes> index = index_;
  Entry settings = settings_entry_;
  for (PlaneIndex& p : index) {
    // The declaration must come before its tiles, since a reader drops a plane's tiles when it
    // meets its size.
    copy(p.declared);
    for (Entry& e : p.tiles) copy(e);
  }
  copy(settings);
  if (ok) {
    const std::size_t at = buffer.size();
    buffer.resize(at + std::size_t(kChunkHeaderBytes + kCommitBytes));
    char* c = buffer.data() + at;
    put_u32(c, kCommit);
    put_u32(c + 4, kCommitBytes);
    put_u64(c + 8, std::uint64_t(QDateTime::currentMSecsSinceEpoch()));
    put_u64(c + 16, ++sequence_);
    // The sum lies 16 bytes into the payload, after the 8 bytes of tag and length, where
    // scan_record looks for it.
    put_u64(c + 24, running);
    size += kChunkHeaderBytes + kCommitBytes;
    ok = write_all(out, buffer.data(), buffer.size()) && ::fdatasync(out) == 0 &&
         ::renameat(folder_fd_, new_name_.constData(), folder_fd_, name_.constData()) == 0;
  }
  // The writer carries on with the old file, and a later commit may try again as the dead bytes
  // are still there.
  if (!ok) {
    // The record as it was stays whole.
    ::close(out);
    ::unlinkat(folder_fd_, new_name_.constData(), 0);
    return;
  }
  ::close(fd_);
  // The rename has already replaced the old file, so closing its descriptor frees its space.
  fd_ = out;
  index_ = std::move(index);
  settings_entry_ = settings;
  size_ = size;
  // All that was copied is live; only the header and the one commit are not.
  live_ = size - kHeaderBytes - (kChunkHeaderBytes + kCommitBytes);
  // Keeps the copying out of the bytes reported for the next write.
  write_start_size_ = size_;
  std::lock_guard lock(mutex_);
  stats_.file_bytes = size_;
  stats_.last_compaction_seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ++stats_.compactions;
}

// Bytes still in the buffer are thrown away, so this is no way to finish a write.
void RecoveryWriter::close_file() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  buffer_.clear();
}

// Gives up the file. One not yet named is deleted, while one that has its name stays, readable up
// to its last commit. Batches are then skipped until reset().
void RecoveryWriter::fail() {
  if (building_) ::unlinkat(folder_fd_, new_name_.constData(), 0);
  building_ = false;
  close_file();
  std::lock_guard lock(mutex_);
  failed_ = true;
}

}  // namespace zorvek
