#pragma once
// The size of a new picture: the canvas window's outer size as typed, the canvas and
// layer bitmaps that follow from it, and replacing all six images at once, so that a
// size the memory cannot hold leaves the old picture whole.
#include <QByteArray>
#include <QSize>
#include <cstdint>
#include <functional>
#include <optional>

#include "model/layer_stack.h"

namespace zorvek {

// The canvas is this much narrower and lower than its window.
constexpr int kCanvasWindowExtraWidth = 8;
constexpr int kCanvasWindowExtraHeight = 40;
// Canvas sides, outer size.
constexpr int kMinCanvasSide = 5;
constexpr int kMaxCanvasSide = 16384;

// The canvas window's outer size for a typed width and height: absolute values rounded
// half to even, clamped so that the canvas is 5 to 16384 pixels a side (infinity gives
// the largest size, NaN the smallest).
QSize canvas_window_size(double width, double height);
// The canvas's outer size in a canvas window of outer size `window` (never below 0).
QSize canvas_size_in_window(QSize window);

// Bytes to allocate for the canvas and the five layer bitmaps of `stack` at a canvas outer
// size: those of each image whose size changes (a plain bitmap has none).
std::int64_t picture_bytes(const LayerStack& stack, QSize canvas_outer);

// Whether `bytes` more can be had: refuses a request beyond what the system reports as
// available (MemAvailable of /proc/meminfo). When that cannot be read, allocation
// itself decides.
using MemoryCheck = std::function<bool(std::int64_t bytes)>;
bool fits_available_memory(std::int64_t bytes);
// MemAvailable of a /proc/meminfo text, in bytes; nothing when it holds none.
std::optional<std::int64_t> mem_available(const QByteArray& meminfo);
// Whether one image of `bytes` can be had: within Qt's image allocation limit (which the
// program sets at start-up to fit the largest picture) and the available memory.
bool fits_image_memory(std::int64_t bytes);

// Gives a plain bitmap the image its first write needs (see Surface::hold_pixels), when
// `fits` accepts its bytes. False, changing nothing, when refused or not had; true at once
// when the surface needs nothing.
bool hold_pixels(Surface& s, const MemoryCheck& fits = fits_image_memory);

// Sizes the canvas and the five layer bitmaps to `canvas_outer`, keeping what still fits
// of each. All six images are had before any is replaced: when `fits` refuses the bytes
// to allocate (an empty check accepts them; nothing to allocate needs no check) or an
// image cannot be allocated, nothing changes and the result is false.
bool resize_picture(LayerStack& stack, QSize canvas_outer, const MemoryCheck& fits = {});

}  // namespace zorvek
