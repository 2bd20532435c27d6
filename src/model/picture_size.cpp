/*
 * Works out how much memory a new picture size needs and swaps the images over only once all of
 * them are had. A typed size becomes a window size, then a canvas size; resize_picture counts the
 * bytes, asks the memory check and then builds the new images beside the old ones.
 */
#include "model/picture_size.h"

#include <QByteArray>
#include <QFile>
#include <QImageReader>
#include <cmath>
#include <vector>

#include "platform/numbers.h"

namespace zorvek {

namespace {

// A border takes its thickness off both sides: an outer size of 104 x 54 with a border 2 thick
// leaves 100 x 50 pixels, or 20000 bytes at 4 a pixel.
std::int64_t area_bytes(QSize outer, BorderKind border) {
  const int b = 2 * border_thickness(border);
  const std::int64_t w = std::max(0, outer.width() - b);
  const std::int64_t h = std::max(0, outer.height() - b);
  return w * h * 4;
}

}  // namespace

// The clamp is on the window, so the extras are added to both bounds: a typed 0 x 0 gives 13 x 45,
// whose canvas is 5 x 5.
QSize canvas_window_size(double width, double height) {
  const int w = round_to_int(std::fabs(width), kMinCanvasSide + kCanvasWindowExtraWidth,
                             kMaxCanvasSide + kCanvasWindowExtraWidth);
  const int h = round_to_int(std::fabs(height), kMinCanvasSide + kCanvasWindowExtraHeight,
                             kMaxCanvasSide + kCanvasWindowExtraHeight);
  return QSize(w, h);
}

QSize canvas_size_in_window(QSize window) {
  return QSize(std::max(0, window.width() - kCanvasWindowExtraWidth),
               std::max(0, window.height() - kCanvasWindowExtraHeight));
}

std::int64_t picture_bytes(const LayerStack& stack, QSize canvas_outer) {
  // An image that keeps its size is not allocated again.
  // A plain bitmap stays plain at any size.
  auto bytes_for = [canvas_outer](const Surface& s) -> std::int64_t {
    return s.outer_size() == canvas_outer || s.plain() ? 0 : area_bytes(canvas_outer, s.border());
  };
  std::int64_t bytes = bytes_for(stack.canvas);
  for (const LayerSlot& slot : stack.layer_slots) bytes += bytes_for(slot.bitmap);
  return bytes;
}

std::optional<std::int64_t> mem_available(const QByteArray& meminfo) {
  for (const QByteArray& line : meminfo.split('\n')) {
    if (!line.startsWith("MemAvailable:")) continue;
    // "MemAvailable:   12345678 kB"
    const QList<QByteArray> parts = line.mid(13).simplified().split(' ');
    bool ok = false;
    const qint64 kb = parts.value(0).toLongLong(&ok);
    if (!ok || kb < 0) return std::nullopt;
    return std::int64_t(kb) * 1024;
  }
  return std::nullopt;
}

// The figure holds only for the moment of reading, so callers still check the allocation itself.
bool fits_available_memory(std::int64_t bytes) {
  QFile file(QStringLiteral("/proc/meminfo"));
  if (!file.open(QIODevice::ReadOnly)) return true;
  const std::optional<std::int64_t> available = mem_available(file.readAll());
  return !available || bytes <= *available;
}

bool fits_image_memory(std::int64_t bytes) {
  // The limit is in megabytes, and 0 means there is none.
  const int limit_mb = QImageReader::allocationLimit();
  if (limit_mb > 0 && bytes > (std::int64_t(limit_mb) << 20)) return false;
  return fits_available_memory(bytes);
}

bool hold_pixels(Surface& s, const MemoryCheck& fits) {
  if (s.holds_pixels()) return true;
  // Widened before multiplying, so that large sides cannot overflow an int.
  const std::int64_t bytes = std::int64_t(s.scale_width()) * s.scale_height() * 4;
  if (fits && !fits(bytes)) return false;
  return s.hold_pixels();
}

bool resize_picture(LayerStack& stack, QSize canvas_outer, const MemoryCheck& fits) {
  const std::int64_t bytes = picture_bytes(stack, canvas_outer);
  if (bytes > 0 && fits && !fits(bytes)) return false;
  // Copies share the old images until their own are allocated; a copy that cannot get
  // its image stays as it was, and then the copies are dropped.
  std::vector<Surface> next;
  next.reserve(1 + LayerStack::kSlots);
  next.push_back(stack.canvas);
  for (const LayerSlot& slot : stack.layer_slots) next.push_back(slot.bitmap);
  for (Surface& s : next)
    if (!s.set_outer_size(canvas_outer)) return false;
  // From here on there are only moves, so no failure can leave old and new sizes mixed.
  stack.canvas = std::move(next[0]);
  for (std::size_t i = 0; i < stack.layer_slots.size(); ++i)
    stack.layer_slots[i].bitmap = std::move(next[i + 1]);
  return true;
}

}  // namespace zorvek
