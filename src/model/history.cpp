#include "model/history.h"

#include <lz4.h>

#include <QFile>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace zorvek {

namespace {

constexpr int kTile = History::kTileSide;
constexpr int kTileBytes = kTile * kTile * 4;
constexpr std::int64_t kMiB = 1024 * 1024;
constexpr std::int64_t kMaxDefaultBudget = 2048 * kMiB;
// What one kept tile costs beyond its data: its entry and the allocator's header.
constexpr std::int64_t kTileOverhead = 32;
// Images held by identity: the background, the five sources, the five bitmaps' pictures.
constexpr int kHeldImages = 1 + 2 * LayerStack::kSlots;
constexpr int kSurfaces = 1 + LayerStack::kSlots;  // the canvas, then the five bitmaps

int tile_columns(QSize size) { return (size.width() + kTile - 1) / kTile; }
int tile_rows(QSize size) { return (size.height() + kTile - 1) / kTile; }

QRect tile_rect(QSize size, std::uint32_t index) {
  const int columns = tile_columns(size);
  const int x = int(index % std::uint32_t(columns)), y = int(index / std::uint32_t(columns));
  return QRect(x * kTile, y * kTile, kTile, kTile) & QRect(QPoint(0, 0), size);
}

// The pixels of `r` in `image`, row after row, into `out`; returns the byte count.
int gather(const QImage& image, const QRect& r, char* out) {
  const std::size_t row = std::size_t(r.width()) * 4;
  for (int y = 0; y < r.height(); ++y)
    std::memcpy(out + std::size_t(y) * row, image.constScanLine(r.top() + y) + std::size_t(r.left()) * 4, row);
  return int(row) * r.height();
}

void scatter(QImage& image, const QRect& r, const char* in) {
  const std::size_t row = std::size_t(r.width()) * 4;
  for (int y = 0; y < r.height(); ++y)
    std::memcpy(image.scanLine(r.top() + y) + std::size_t(r.left()) * 4, in + std::size_t(y) * row, row);
}

bool same_pixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size() || a.format() != b.format()) return false;
  if (a.cacheKey() == b.cacheKey()) return true;
  const std::size_t row = std::size_t(a.width()) * std::size_t(a.depth() / 8);
  for (int y = 0; y < a.height(); ++y)
    if (std::memcmp(a.constScanLine(y), b.constScanLine(y), row) != 0) return false;
  return true;
}

std::int64_t held_bytes(const QImage& image) {
  return image.isNull() ? 0 : std::int64_t(image.sizeInBytes());
}

}  // namespace

namespace history_parts {

// One kept tile: its pixels, LZ4-compressed unless that did not make them smaller.
struct Tile {
  std::uint32_t index = 0;  // row x columns + column, on the image the record is on
  int size = 0;             // bytes of data
  bool raw = false;
  std::unique_ptr<char[]> data;
};

// What a step keeps of one surface: tiles of the image the step began with, and the
// image on the other side of the step when the image was replaced as a whole.
struct SurfaceRecord {
  int surface = 0;  // 0 the canvas, k slot k's bitmap
  QSize tiles_on;   // size of the image the tiles belong to
  std::vector<Tile> tiles;
  bool has_image = false;
  QImage image;
  // With has_image: the other side was plain, `plain_pixel` at `plain_size`, and `image`
  // is null.
  bool plain = false;
  QRgb plain_pixel = 0;
  QSize plain_size;

  // Takes the other side's pixels from `s`, as they are now.
  void take_from(const Surface& s) {
    image = s.image();  // shared until the surface lets go of it, then ours alone
    plain = s.plain();
    plain_pixel = s.plain_pixel();
    plain_size = s.area();
  }
  // Whether `s` holds what this record's other side holds.
  bool same_as(const Surface& s) const;
};

// Every pixel of `image` is `pixel`.
bool all_pixels(const QImage& image, QRgb pixel) {
  if (image.format() != QImage::Format_RGB32) return false;
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    if (std::any_of(row, row + image.width(), [pixel](QRgb p) { return p != pixel; })) return false;
  }
  return true;
}

// Judged by the pixels: a plain side equals an image of its colour and size.
bool SurfaceRecord::same_as(const Surface& s) const {
  if (plain && s.plain()) return plain_pixel == s.plain_pixel() && plain_size == s.area();
  if (plain) return plain_size == s.area() && all_pixels(s.image(), plain_pixel);
  if (s.plain()) return image.size() == s.area() && all_pixels(image, s.plain_pixel());
  return same_pixels(image, s.image());
}

struct Settings {
  std::array<SlotSettings, LayerStack::kSlots> layers{};
  Colour canvas_back = 0;
  bool operator==(const Settings&) const = default;
};

struct Step {
  QString name;
  std::uint64_t id = 0;
  std::vector<SurfaceRecord> surfaces;
  Settings before, after;
  // The other side's background (0), source (k) or bitmap picture (5 + k).
  std::vector<std::pair<int, QImage>> images;
  std::int64_t bytes = 0;

  void count() {
    bytes = std::int64_t(sizeof(Step)) + std::int64_t(name.size()) * 2;
    for (const SurfaceRecord& r : surfaces) {
      bytes += std::int64_t(sizeof(SurfaceRecord)) + held_bytes(r.image);
      for (const Tile& t : r.tiles) bytes += t.size + kTileOverhead;
    }
    for (const auto& [which, image] : images) bytes += held_bytes(image);
  }
};

// What the open step keeps track of while it records.
struct Recording {
  struct Track {
    int record = -1;                  // its entry in the step's surfaces
    std::vector<std::uint8_t> kept;   // per tile of the first image: kept already
    bool whole = false;               // the image was replaced: nothing more to keep
  };
  std::array<Track, kSurfaces> surfaces;
  Settings settings;
  std::array<QImage, kHeldImages> images;  // as they were at begin_step
  std::vector<char> scratch = std::vector<char>(std::size_t(kTileBytes));
  std::vector<char> packed = std::vector<char>(std::size_t(LZ4_compressBound(kTileBytes)));
};

}  // namespace history_parts

using namespace history_parts;

namespace {

QImage held_image(const LayerStack& stack, int which) {
  if (which == 0) return stack.background;
  if (which <= LayerStack::kSlots) return stack.slot(which).source;
  return stack.slot(which - LayerStack::kSlots).bitmap.picture();
}

void set_held_image(LayerStack& stack, int which, const QImage& image) {
  if (which == 0) {
    stack.background = image;
  } else if (which <= LayerStack::kSlots) {
    stack.slot(which).source = image;
  } else {
    Surface& bitmap = stack.slot(which - LayerStack::kSlots).bitmap;
    if (image.isNull())
      bitmap.clear_picture();
    else
      bitmap.set_picture(image);
  }
}

Settings settings_of(const LayerStack& stack) {
  Settings s;
  for (int k = 1; k <= LayerStack::kSlots; ++k)
    s.layers[std::size_t(k - 1)] = zorvek::settings_of(stack.slot(k));
  s.canvas_back = stack.canvas.back_colour();
  return s;
}

void apply_settings(LayerStack& stack, const Settings& s) {
  for (int k = 1; k <= LayerStack::kSlots; ++k)
    zorvek::apply_settings(stack.slot(k), s.layers[std::size_t(k - 1)]);
  stack.canvas.set_back_colour(s.canvas_back);
}

// Keeps the pixels of `r` of `image` as a tile, compressed when that pays.
void pack_tile(Tile& t, const QImage& image, const QRect& r, std::vector<char>& scratch,
               std::vector<char>& packed) {
  const int n = gather(image, r, scratch.data());
  const int c = LZ4_compress_default(scratch.data(), packed.data(), n, int(packed.size()));
  t.raw = c <= 0 || c >= n;
  t.size = t.raw ? n : c;
  t.data = std::make_unique<char[]>(std::size_t(t.size));
  std::memcpy(t.data.get(), t.raw ? scratch.data() : packed.data(), std::size_t(t.size));
}

// The tile's pixels into `out` (`n` bytes); false when they do not come out whole.
bool unpack_tile(const Tile& t, char* out, int n) {
  if (t.raw) {
    if (t.size != n) return false;
    std::memcpy(out, t.data.get(), std::size_t(n));
    return true;
  }
  return LZ4_decompress_safe(t.data.get(), out, t.size, n) == n;
}

// Tiles that cover the whole image and together cost more than the image itself become
// that image.
void whole_when_cheaper(SurfaceRecord& r) {
  const std::size_t all = std::size_t(tile_columns(r.tiles_on)) * std::size_t(tile_rows(r.tiles_on));
  if (r.tiles.empty() || r.tiles.size() != all) return;
  std::int64_t bytes = 0;
  for (const Tile& t : r.tiles) bytes += t.size + kTileOverhead;
  if (bytes <= History::image_bytes(r.tiles_on)) return;
  QImage image(r.tiles_on, QImage::Format_RGB32);
  if (image.isNull()) return;
  std::vector<char> pixels(kTileBytes);
  for (const Tile& t : r.tiles) {
    const QRect rect = tile_rect(r.tiles_on, t.index);
    if (!unpack_tile(t, pixels.data(), rect.width() * rect.height() * 4)) return;
    scatter(image, rect, pixels.data());
  }
  r.tiles.clear();
  r.tiles.shrink_to_fit();
  r.has_image = true;
  r.image = std::move(image);
}

}  // namespace

std::int64_t History::budget_from(const QByteArray& meminfo, const char* history_mb) {
  if (history_mb) {
    bool ok = false;
    const qlonglong mb = QByteArray(history_mb).trimmed().toLongLong(&ok);
    if (ok && mb >= 0) return std::min<std::int64_t>(mb, std::int64_t(1) << 40) * kMiB;
  }
  const std::optional<std::int64_t> available = mem_available(meminfo);
  if (!available) return kMaxDefaultBudget;
  return std::min(*available / 4, kMaxDefaultBudget);
}

std::int64_t History::default_budget() {
  QFile file(QStringLiteral("/proc/meminfo"));
  const QByteArray meminfo = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  return budget_from(meminfo, std::getenv("ZORVEK_HISTORY_MB"));
}

std::int64_t History::image_bytes(QSize size) {
  return std::int64_t(std::max(0, size.width())) * std::max(0, size.height()) * 4;
}

std::int64_t History::whole_picture_bytes(const LayerStack& stack) {
  // A plain bitmap holds no image, so a step keeps none of it.
  std::int64_t bytes = image_bytes(stack.canvas.area());
  for (const LayerSlot& slot : stack.layer_slots)
    if (!slot.bitmap.plain()) bytes += image_bytes(slot.bitmap.area());
  return bytes;
}

History::History(LayerStack& stack, std::int64_t budget_bytes)
    : stack_(stack), budget_(std::max<std::int64_t>(0, budget_bytes)),
      memory_check_(fits_available_memory) {}

History::~History() { watch(false); }

int History::surface_index(const Surface& s) const {
  if (&s == &stack_.canvas) return 0;
  for (int k = 1; k <= LayerStack::kSlots; ++k)
    if (&s == &stack_.slot(k).bitmap) return k;
  return -1;
}

Surface& History::surface(int index) {
  return index == 0 ? stack_.canvas : stack_.slot(index).bitmap;
}

void History::watch(bool on) {
  for (int i = 0; i < kSurfaces; ++i) surface(i).set_observer(on ? this : nullptr);
}

void History::begin_step(const QString& name) {
  if (open_) return;
  open_ = std::make_unique<Step>();
  open_->name = name;
  recording_stopped_ = false;
  try {
    recording_ = std::make_unique<Recording>();
    recording_->settings = settings_of(stack_);
    for (int i = 0; i < kHeldImages; ++i) recording_->images[std::size_t(i)] = held_image(stack_, i);
    watch(true);
  } catch (const std::bad_alloc&) {
    stop_recording();
  }
  notify();  // undo and redo wait while it is open
}

void History::before_write(Surface& s, const QRect& rect) {
  const int i = surface_index(s);
  if (i <= 0 || !recording_) return;  // the canvas's pixels are not the picture
  if (recording_->surfaces[std::size_t(i)].whole) return;
  try {
    keep_tiles(s, i, rect);
  } catch (const std::bad_alloc&) {
    stop_recording();
  }
}

void History::keep_tiles(Surface& s, int index, const QRect& rect) {
  Recording::Track& r = recording_->surfaces[std::size_t(index)];
  const QImage& image = s.image();
  if (image.isNull()) return;  // a write gives a plain surface its image first
  if (r.record < 0) {
    r.record = int(open_->surfaces.size());
    SurfaceRecord rec;
    rec.surface = index;
    rec.tiles_on = image.size();
    open_->surfaces.push_back(std::move(rec));
    r.kept.assign(std::size_t(tile_columns(image.size())) * std::size_t(tile_rows(image.size())), 0);
  }
  SurfaceRecord& rec = open_->surfaces[std::size_t(r.record)];
  const int columns = tile_columns(image.size());
  for (int ty = rect.top() / kTile; ty <= rect.bottom() / kTile; ++ty) {
    for (int tx = rect.left() / kTile; tx <= rect.right() / kTile; ++tx) {
      const std::uint32_t index = std::uint32_t(ty) * std::uint32_t(columns) + std::uint32_t(tx);
      if (r.kept[index]) continue;
      Tile t;
      t.index = index;
      pack_tile(t, image, tile_rect(image.size(), index), recording_->scratch, recording_->packed);
      rec.tiles.push_back(std::move(t));
      r.kept[index] = 1;
    }
  }
}

void History::before_replace(Surface& s) {
  const int i = surface_index(s);
  if (i < 0 || !recording_) return;
  Recording::Track& r = recording_->surfaces[std::size_t(i)];
  if (r.whole) return;  // what the step must give back is kept already
  try {
    if (r.record < 0) {
      r.record = int(open_->surfaces.size());
      SurfaceRecord rec;
      rec.surface = i;
      rec.tiles_on = s.area();
      open_->surfaces.push_back(std::move(rec));
    }
    SurfaceRecord& rec = open_->surfaces[std::size_t(r.record)];
    rec.has_image = true;
    rec.take_from(s);
    r.whole = true;
    r.kept.clear();
    r.kept.shrink_to_fit();
  } catch (const std::bad_alloc&) {
    stop_recording();
  }
}

void History::stop_recording() {
  if (!open_) return;
  watch(false);
  recording_.reset();
  open_->surfaces.clear();
  open_->images.clear();
  recording_stopped_ = true;
}

std::unique_ptr<History::Step> History::finish_open() {
  watch(false);
  std::unique_ptr<Step> step = std::move(open_);
  std::unique_ptr<Recording> rec = std::move(recording_);
  // Tiles that came out as they were, and images replaced by equal ones, are dropped.
  std::vector<char> now(kTileBytes), then(kTileBytes);
  std::vector<SurfaceRecord> kept;
  for (SurfaceRecord& r : step->surfaces) {
    const Surface& s = surface(r.surface);
    const QImage& after_tiles = r.has_image ? r.image : s.image();
    std::erase_if(r.tiles, [&](const Tile& t) {
      if (after_tiles.isNull()) return false;
      const QRect rect = tile_rect(r.tiles_on, t.index);
      const int n = gather(after_tiles, rect, now.data());
      return unpack_tile(t, then.data(), n) && std::memcmp(now.data(), then.data(), std::size_t(n)) == 0;
    });
    if (r.has_image) {
      const bool same = r.surface == 0 ? r.image.size() == s.image().size() : r.same_as(s);
      if (same) {
        r.has_image = false;
        r.image = QImage();
        r.plain = false;
      }
    }
    if (!r.has_image) whole_when_cheaper(r);
    if (r.has_image || !r.tiles.empty()) kept.push_back(std::move(r));
  }
  step->surfaces = std::move(kept);
  step->before = rec->settings;
  step->after = settings_of(stack_);
  for (int i = 0; i < kHeldImages; ++i) {
    QImage& then_image = rec->images[std::size_t(i)];
    if (then_image.cacheKey() != held_image(stack_, i).cacheKey())
      step->images.emplace_back(i, std::move(then_image));
  }
  if (step->surfaces.empty() && step->images.empty() && step->before == step->after) return nullptr;
  step->count();
  return step;
}

void History::end_step() {
  if (!open_) return;
  if (recording_stopped_) {
    watch(false);
    open_.reset();
    recording_.reset();
    recording_stopped_ = false;
    forget();
    return;
  }
  std::unique_ptr<Step> step = finish_open();
  if (!step) {
    notify();
    return;
  }
  drop_redo_branch();
  step->id = next_id_++;
  bytes_ += step->bytes;
  steps_.push_back(std::move(step));
  position_ = int(steps_.size());
  trim();
  notify();
}

std::optional<HistoryChange> History::cancel_step() {
  if (!open_) return std::nullopt;
  if (recording_stopped_) {
    end_step();
    return std::nullopt;
  }
  std::unique_ptr<Step> step = finish_open();
  notify();
  if (!step) return HistoryChange{};
  return swap(*step, true);
}

void History::forget() {
  steps_.clear();
  position_ = 0;
  bytes_ = 0;
  base_id_ = next_id_++;
  notify();
}

void History::drop_redo_branch() {
  while (int(steps_.size()) > position_) {
    bytes_ -= steps_.back()->bytes;
    steps_.pop_back();
  }
}

void History::trim() {
  while (bytes_ > budget_ && position_ > 0 && steps_.size() > 1) {
    bytes_ -= steps_.front()->bytes;
    base_id_ = steps_.front()->id;
    steps_.erase(steps_.begin());
    --position_;
  }
}

void History::set_budget(std::int64_t bytes) {
  budget_ = std::max<std::int64_t>(0, bytes);
  const std::size_t before = steps_.size();
  trim();
  if (steps_.size() != before) notify();
}

bool History::can_keep(std::int64_t bytes) const {
  return bytes <= 0 || !memory_check_ || memory_check_(bytes);
}

HistoryChange History::swap(Step& step, bool undoing) {
  HistoryChange change;
  std::vector<char> here(kTileBytes);
  std::vector<char> packed(LZ4_compressBound(kTileBytes));
  std::vector<char> there(kTileBytes);
  auto swap_tiles = [&](SurfaceRecord& r, Surface& s) {
    if (r.tiles.empty()) return QRect();
    QRect all;
    for (const Tile& t : r.tiles) all |= tile_rect(r.tiles_on, t.index);
    QImage& image = s.image_for_write(all);
    for (Tile& t : r.tiles) {
      const QRect rect = tile_rect(r.tiles_on, t.index);
      Tile other;
      other.index = t.index;
      pack_tile(other, image, rect, here, packed);
      if (unpack_tile(t, there.data(), rect.width() * rect.height() * 4)) scatter(image, rect, there.data());
      t = std::move(other);
    }
    return all;
  };
  auto swap_image = [&](SurfaceRecord& r, Surface& s) {
    if (!r.has_image) return;
    SurfaceRecord current;
    current.take_from(s);
    if (r.plain)
      s.replace_with_plain(r.plain_size, r.plain_pixel);
    else
      s.replace_image(std::move(r.image));
    const bool resized = current.plain_size != s.area();
    r.image = std::move(current.image);
    r.plain = current.plain;
    r.plain_pixel = current.plain_pixel;
    r.plain_size = current.plain_size;
    if (r.surface == 0) {
      change.canvas_size = true;
    } else {
      change.bitmaps[std::size_t(r.surface - 1)] = s.area_rect();
      if (resized) change.bitmap_sizes = true;
    }
  };
  // Undo runs the records backwards: an image replaced whole goes back before the tiles
  // kept ahead of the replacement; redo the other way round.
  if (undoing) {
    for (auto r = step.surfaces.rbegin(); r != step.surfaces.rend(); ++r) {
      Surface& s = surface(r->surface);
      swap_image(*r, s);
      const QRect t = swap_tiles(*r, s);
      if (r->surface > 0) change.bitmaps[std::size_t(r->surface - 1)] |= t;
    }
  } else {
    for (SurfaceRecord& r : step.surfaces) {
      Surface& s = surface(r.surface);
      const QRect t = swap_tiles(r, s);
      if (r.surface > 0) change.bitmaps[std::size_t(r.surface - 1)] |= t;
      swap_image(r, s);
    }
  }
  for (auto& [which, image] : step.images) {
    QImage current = held_image(stack_, which);
    set_held_image(stack_, which, image);
    image = std::move(current);
    if (which == 0)
      change.background = true;
    else if (which <= LayerStack::kSlots)
      change.sources[std::size_t(which - 1)] = true;
    else
      change.settings = true;
  }
  if (!(step.before == step.after)) {
    apply_settings(stack_, undoing ? step.before : step.after);
    change.settings |= step.before.layers != step.after.layers;
    change.canvas_colour = step.before.canvas_back != step.after.canvas_back;
  }
  const std::int64_t old_bytes = step.bytes;
  step.count();
  bytes_ += step.bytes - old_bytes;
  return change;
}

bool History::can_undo() const { return !open_ && position_ > 0; }
bool History::can_redo() const { return !open_ && position_ < int(steps_.size()); }

QString History::undo_name() const {
  return can_undo() ? steps_[std::size_t(position_ - 1)]->name : QString();
}

QString History::redo_name() const {
  return can_redo() ? steps_[std::size_t(position_)]->name : QString();
}

std::optional<HistoryChange> History::undo() {
  if (!can_undo()) return std::nullopt;
  --position_;
  HistoryChange change = swap(*steps_[std::size_t(position_)], true);
  notify();
  return change;
}

std::optional<HistoryChange> History::redo() {
  if (!can_redo()) return std::nullopt;
  HistoryChange change = swap(*steps_[std::size_t(position_)], false);
  ++position_;
  notify();
  return change;
}

std::uint64_t History::state_id() const {
  return position_ > 0 ? steps_[std::size_t(position_ - 1)]->id : base_id_;
}

void History::mark_saved() {
  // Saved half-way through a step (the palette's save while the new picture dialog is
  // open), the file holds a state that no undo or redo reaches.
  saved_id_ = open_ ? next_id_++ : state_id();
  notify();
}

bool History::at_saved() const { return !open_ && state_id() == saved_id_; }

void History::notify() { emit changed(); }

}  // namespace zorvek
