#pragma once
// Scanline kernels behind the blits and the compositor. A job describes one destination
// image, the part of it that may be written, an optional fill and a list of stretches
// drawn in order; the kernels walk the destination row by row and draw every stretch
// into a row while it is in cache. The kernels are compiled for every SIMD tier Highway
// knows and the best one the CPU has runs, unless a tier is forced (tests, benchmark).
#include <cstddef>
#include <cstdint>
#include <vector>

#include <QImage>
#include <QRect>

#include "platform/colour.h"

namespace zorvek::blit {

// One nearest-neighbour stretch of a source rectangle into a destination rectangle.
// Both rectangles have positive width and height; the destination may reach beyond the
// writable part (it is clipped) and the source may reach beyond the source image
// (samples that fall outside are skipped). Coordinates are 64-bit, so that rectangles
// given by int corners and extents (either sign) always fit.
struct Stretch {
  const std::uint32_t* src = nullptr;  // pixel (0, 0) of the source image
  std::ptrdiff_t src_stride = 0;       // in pixels
  int src_width = 0;
  int src_height = 0;
  std::int64_t dx = 0, dy = 0, dw = 0, dh = 0;  // destination rectangle
  std::int64_t sx = 0, sy = 0, sw = 0, sh = 0;  // source rectangle
  // Mirrored: destination column i samples sx + sw - 1 - j instead of sx + j, where j is
  // the centre-rule column of i (rows likewise).
  bool mirror_x = false;
  bool mirror_y = false;
  bool keyed = false;
  std::uint32_t key = 0;  // keyed: pixels whose low 24 bits equal key's are skipped
  int alpha = 255;        // not keyed: 0..255 constant alpha
  // Not keyed: each source pixel is blended by its own (straight) alpha byte instead of
  // `alpha`, (s*a + d*(255-a) + 127)/255 per colour; the result is opaque, so a pixel
  // of alpha 0 leaves the destination's colour.
  bool source_alpha = false;
};

struct Job {
  std::uint32_t* dst = nullptr;  // pixel (0, 0) of the destination image
  std::ptrdiff_t dst_stride = 0; // in pixels
  // Writable part, right and bottom exclusive, inside the destination image.
  int left = 0, top = 0, right = 0, bottom = 0;
  bool fill = false;             // fill the writable part with fill_pixel first
  std::uint32_t fill_pixel = 0;
  const Stretch* stretches = nullptr;
  int stretch_count = 0;
};

// Stretches of `s` of `src` (a 32-bit image) into `d` as alpha_blend and transparent_blt
// draw them; false when that call copies nothing for its rectangles.
bool alpha_stretch(const QImage& src, const QRect& d, const QRect& s, int alpha,
                   Stretch& out);
bool key_stretch(const QImage& src, const QRect& d, const QRect& s, Colour key,
                 Stretch& out);
// The stretch that Surface::paint_picture draws: rectangle (x2, y2, w2, h2) of `picture`
// (RGB32 or ARGB32, see picture_pixels) into (x1, y1, w1, h1). A negative width or
// height takes its rectangle from x + w to x; where the signs of the two differ the
// picture is mirrored. Only the picture's own pixels are drawn, whatever the source
// rectangle; ARGB32 pixels are blended by their alpha. False when it draws nothing.
bool picture_stretch(const QImage& picture, int x1, int y1, int w1, int h1, int x2, int y2,
                     int w2, int h2, Stretch& out);
// `image` as pictures are drawn: itself when RGB32 or ARGB32 (a shallow copy), else
// converted to ARGB32 when it has an alpha channel and to RGB32 otherwise.
QImage picture_pixels(const QImage& image);
// A job that writes `writable` (inside dst) of the 32-bit image dst, with no fill and no
// stretches yet.
Job job_for(QImage& dst, const QRect& writable);
// `image` when its pixels are 32-bit words, else a 32-bit copy of it kept in `held`.
const QImage& pixels_of(const QImage& image, QImage& held);

// Draws the job with the current tier. A job that writes more than kBandedPixels is cut
// into bands of rows drawn on every thread of a pool made once (the calling thread among
// them) and returns when all are drawn; smaller ones are drawn on the calling thread.
// Either way the pixels come out the same. The job's sources are only read and each
// thread writes rows of its own, so callers announce their write once, beforehand.
void run(const Job& job);
// The same, on the calling thread alone whatever its size (a reference for benchmarks).
void run_on_this_thread(const Job& job);

inline constexpr std::int64_t kBandedPixels = std::int64_t(1) << 18;
// Threads that draw a large job, the calling one included: the processors this process
// may run on, unless set.
int thread_count();
// Sets the number of threads for later jobs (tests, benchmarks); 0 goes back to the
// processor count. Not while a job runs.
void set_thread_count(int threads);
// Tests: jobs of more than `pixels` pixels are banded (kBandedPixels when negative).
void set_banded_pixels(std::int64_t pixels);
// Tests: how many jobs have been drawn in bands on the pool so far.
std::uint64_t banded_jobs();
// Jobs writing more pixels than this (16 MiB, half of a large last-level cache) draw each
// row in cache and stream it to the destination with stores that bypass the caches.
inline constexpr std::int64_t kStreamedPixels = std::int64_t(1) << 22;
// Tests: jobs of more than `pixels` pixels are streamed (kStreamedPixels when negative).
void set_streamed_pixels(std::int64_t pixels);

// Tiers compiled into the kernels that this CPU can run, best first (Highway target bits).
std::vector<std::int64_t> available_tiers();
// The lowest tier, which every CPU of this architecture runs.
std::int64_t baseline_tier();
// Forces `tier` for all later runs; 0 goes back to the best available.
void force_tier(std::int64_t tier);
// Name of the tier that run() uses now, e.g. "AVX2".
const char* tier_name();
const char* tier_name(std::int64_t tier);

}  // namespace zorvek::blit
