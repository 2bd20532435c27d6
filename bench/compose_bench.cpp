// Canvas composition against a QPainter reference doing the same drawing, a pixman
// reference (scaled scenes of the large canvas), a memcpy reference that moves six canvas
// buffers, and a traffic floor: the least memory traffic any compose of the scene can
// have. Ends with one line per ratio: the median over interleaved repetitions of
// compose / reference, compose / pixman, compose / memcpy and compose / floor, of the
// compose on every core / the compose on one (first scene of the large canvas), and of a
// compose with a stretched background picture / the same compose without it. Every
// compose but the one on every core runs on one thread.
//
// Scenes: five slots over the whole canvas, in alpha mode and in keyed mode, at two
// canvas sizes. The first scene per size draws 860 x 546 bitmaps into 864 x 550 frames
// (named by the size alone); the others draw bitmaps of the frame's size divided by a
// display scale of 1, 2, 0.5 or 1.37 (named size@scale), so every scene writes the same
// canvas and only the sampling differs.
//
// `--baseline` forces the lowest SIMD tier and `--tier=NAME` another one the CPU has
// (AVX2, SSE4, ...); `--no-ratios` skips the ratio lines (for quick runs of single
// benchmarks), `--scenes=TEXT` prints them only for the scenes whose mode and name
// (e.g. "keyed 3840x2160@2") contain TEXT.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "compose_bench.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#ifndef ZORVEK_COMPOSE_BENCH_FLOOR
#define ZORVEK_COMPOSE_BENCH_FLOOR
namespace zorvek_bench {

// One source span that the floor reads for a canvas row.
struct FloorRead {
  const std::uint32_t* from = nullptr;
  int count = 0;
};

// The floor of one scene: per canvas row, `reads_per_row` spans (count 0 when a slot
// does not draw on that row), then the row is written.
struct FloorJob {
  std::uint32_t* dst = nullptr;
  std::ptrdiff_t dst_stride = 0;  // in pixels
  int width = 0, height = 0;
  const FloorRead* reads = nullptr;
  int reads_per_row = 0;
};

}  // namespace zorvek_bench
#endif  // ZORVEK_COMPOSE_BENCH_FLOOR

HWY_BEFORE_NAMESPACE();
namespace zorvek_bench {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// One pass over the canvas rows: every source span of the row is loaded (vector loads,
// folded by xor so that nothing is dropped) and the row is stored once, with the fold of
// the row before, so that the stores wait for no load of their own row. No blending, no
// sampling arithmetic: loads and stores only. Returns the fold of the last row.
std::uint32_t FloorPass(const FloorJob& job) {
  std::uint32_t carry = 0;
#if HWY_TARGET == HWY_SCALAR
  // The one-lane tier: plain loops, which the compiler vectorises with the
  // architecture's baseline instructions (as the kernels' one-lane tier does).
  for (int y = 0; y < job.height; ++y) {
    std::uint32_t a = 0, b = 0;
    for (int k = 0; k < job.reads_per_row; ++k) {
      const FloorRead& r = job.reads[std::ptrdiff_t(y) * job.reads_per_row + k];
      const std::uint32_t* HWY_RESTRICT from = r.from;
      int i = 0;
      for (; i + 2 <= r.count; i += 2) {
        a ^= from[i];
        b ^= from[i + 1];
      }
      if (i < r.count) a ^= from[i];
    }
    std::uint32_t* HWY_RESTRICT row = job.dst + std::ptrdiff_t(y) * job.dst_stride;
    std::fill_n(row, job.width, carry);
    carry = a ^ b;
  }
#else
  const hn::ScalableTag<std::uint32_t> d;
  const int lanes = static_cast<int>(hn::Lanes(d));
  auto out = hn::Zero(d);
  for (int y = 0; y < job.height; ++y) {
    auto a = hn::Zero(d), b = hn::Zero(d);
    std::uint32_t tail = 0;
    for (int k = 0; k < job.reads_per_row; ++k) {
      const FloorRead& r = job.reads[std::ptrdiff_t(y) * job.reads_per_row + k];
      const std::uint32_t* HWY_RESTRICT from = r.from;
      int i = 0;
      for (; i + 2 * lanes <= r.count; i += 2 * lanes) {
        a = hn::Xor(a, hn::LoadU(d, from + i));
        b = hn::Xor(b, hn::LoadU(d, from + i + lanes));
      }
      for (; i + lanes <= r.count; i += lanes) a = hn::Xor(a, hn::LoadU(d, from + i));
      for (; i < r.count; ++i) tail ^= from[i];
    }
    std::uint32_t* HWY_RESTRICT row = job.dst + std::ptrdiff_t(y) * job.dst_stride;
    int x = 0;
    for (; x + lanes <= job.width; x += lanes) hn::StoreU(out, d, row + x);
    for (; x < job.width; ++x) row[x] = carry;
    out = hn::Xor(a, b);
    carry = hn::GetLane(out) ^ tail;
  }
#endif
  return carry;
}

}  // namespace HWY_NAMESPACE
}  // namespace zorvek_bench
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include <benchmark/benchmark.h>

#include <pixman.h>

#include <QImage>
#include <QPainter>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "platform/blit_kernels.h"
#include "platform/colour.h"
#include "platform/geometry.h"
#include "model/compositor.h"
#include "model/layer_stack.h"

namespace zorvek_bench {

HWY_EXPORT(FloorPass);

namespace {

using zorvek::LayerStack;

constexpr std::array<int, 5> kOpacities = {255, 200, 170, 128, 60};
constexpr QRgb kKey = 0xFFFFFFFFu;  // white, the blank bitmaps' colour

struct Size {
  int outer_width;
  int outer_height;
  const char* name;
};
constexpr std::array<Size, 2> kSizes = {{{864, 550, "864x550"}, {3840, 2160, "3840x2160"}}};

// Display scales of the scenes; 0 is the first scene, bitmaps 4 pixels smaller than the
// frames.
struct Scale {
  double value;
  const char* suffix;
};
constexpr std::array<Scale, 5> kScales = {
    {{0, ""}, {1, "@1"}, {2, "@2"}, {0.5, "@0.5"}, {1.37, "@1.37"}}};

// A pixman image, released with the scene.
struct PixmanImage {
  pixman_image_t* image = nullptr;
  PixmanImage() = default;
  explicit PixmanImage(pixman_image_t* i) : image(i) {}
  PixmanImage(PixmanImage&& o) noexcept : image(o.image) { o.image = nullptr; }
  PixmanImage& operator=(PixmanImage&& o) noexcept {
    std::swap(image, o.image);
    return *this;
  }
  ~PixmanImage() {
    if (image) pixman_image_unref(image);
  }
};

// pixman reads the pixels of a QImage in place; it never writes a source.
pixman_image_t* pixman_view(const QImage& image, pixman_format_code_t format) {
  return pixman_image_create_bits(
      format, image.width(), image.height(),
      reinterpret_cast<std::uint32_t*>(const_cast<uchar*>(image.constBits())),
      int(image.bytesPerLine()));
}

// One scene: the layer stack, the same picture for QPainter and pixman, the memcpy
// reference's buffers and the floor's plan.
struct Scene {
  LayerStack stack;
  QImage reference;                   // QPainter's canvas, RGB32
  QImage pixman_target;               // pixman's canvas, RGB32
  std::array<QImage, 5> keyed_copies; // keyed: bitmaps with key pixels transparent
  // pixman's view of the canvas, of each slot's pixels (keyed: the premultiplied copies,
  // drawn over; otherwise the bitmaps, over through a solid mask at the slot's opacity),
  // each with the nearest-neighbour scale of its frame, and the masks.
  PixmanImage pixman_canvas;
  std::array<PixmanImage, 5> pixman_sources;
  std::array<PixmanImage, 5> pixman_masks;
  std::vector<std::vector<unsigned char>> memcpy_sources;
  std::vector<unsigned char> memcpy_target;
  std::vector<FloorRead> floor_reads;
  std::vector<std::uint32_t> floor_target;
  std::uint32_t floor_fold = 0;
  bool keyed = false;
  QSize outer;
  std::string name;

  // `scale`: display scale of the bitmaps (0: the first scene); `background`: size of a
  // background picture (none when empty); `first_opacity`: slot 1's opacity.
  Scene(Size size, bool keyed_mode, Scale scale = kScales[0], QSize background = QSize(),
        int first_opacity = kOpacities[0])
      : keyed(keyed_mode),
        outer(size.outer_width, size.outer_height),
        name(std::string(size.name) + scale.suffix) {
    stack.canvas.set_outer_size(outer);
    // The bitmaps' outer size: 4 more than the drawing area (sunken border).
    const QSize bitmap_outer =
        scale.value == 0 ? outer
                         : QSize(int(std::lround(outer.width() / scale.value)) + 4,
                                 int(std::lround(outer.height() / scale.value)) + 4);
    std::mt19937 rng(1234);
    for (int k = 1; k <= LayerStack::kSlots; ++k) {
      zorvek::LayerSlot& slot = stack.slot(k);
      slot.bitmap.set_outer_size(bitmap_outer);
      slot.frame = {0, 0, float(outer.width()), float(outer.height())};
      slot.preview = 1;
      slot.transparent = keyed ? 1 : 0;
      slot.key = zorvek::from_qrgb(kKey);
      slot.opacity = k == 1 ? first_opacity : kOpacities[std::size_t(k - 1)];
      // Blocks of random colours, about 40 % of them the key colour.
      QImage& img = slot.bitmap.image_for_write();
      constexpr int kBlock = 16;
      for (int by = 0; by < img.height(); by += kBlock) {
        for (int bx = 0; bx < img.width(); bx += kBlock) {
          const QRgb c = rng() % 100 < 40 ? kKey : (0xFF000000u | (rng() & 0xFFFFFFu));
          for (int y = by; y < std::min(by + kBlock, img.height()); ++y) {
            auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = bx; x < std::min(bx + kBlock, img.width()); ++x) line[x] = c;
          }
        }
      }
      if (!keyed) continue;
      QImage copy = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
      for (int y = 0; y < copy.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(copy.scanLine(y));
        for (int x = 0; x < copy.width(); ++x) {
          if ((line[x] & 0xFFFFFFu) == (kKey & 0xFFFFFFu)) line[x] = 0;
        }
      }
      keyed_copies[std::size_t(k - 1)] = copy;
    }
    if (!background.isEmpty()) {
      // Smooth gradients with noise: a photograph-like picture, opaque.
      QImage picture(background, QImage::Format_RGB32);
      for (int y = 0; y < picture.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
          line[x] = qRgb((x * 255) / picture.width(), (y * 255) / picture.height(),
                         int(rng() & 0x3Fu) + 96);
        }
      }
      stack.background = picture;
    }
    reference = QImage(stack.canvas.area(), QImage::Format_RGB32);
    reference.fill(Qt::white);
    if (scale.value != 0) plan_pixman();
    if (scale.value == 0) {
      const std::size_t bytes = std::size_t(stack.canvas.image().sizeInBytes());
      for (int i = 0; i < 1 + LayerStack::kSlots; ++i) {
        memcpy_sources.emplace_back(bytes, static_cast<unsigned char>(i * 37 + 1));
      }
      memcpy_target.assign(bytes, 0);
    }
    plan_floor();
  }

  // The floor reads, for every canvas row and every shown slot, the source pixels from
  // the first to the last that the row samples (nearest neighbour, centre rule, as the
  // compositor draws): at 1:1 the slot's pixels under the row; zoomed in, the narrower
  // span that the row stretches (a source row sampled by several canvas rows is read
  // again for each, mostly from cache, as a compose does); zoomed out to 1/2, the whole
  // span, whose every cache line holds sampled pixels, so that it reads the memory a
  // compose must read and no more. Then it writes each canvas row once. Nothing else: no
  // fill under the slots, no blending, no keys, no column map. The canvas is written in
  // place, as the compositor writes it.
  void plan_floor() {
    const QImage& canvas = stack.canvas.image();
    const int width = canvas.width(), height = canvas.height();
    floor_target.assign(std::size_t(width) * std::size_t(height), 0);
    floor_reads.assign(std::size_t(height) * LayerStack::kSlots, FloorRead{});
    auto sample = [](std::int64_t i, std::int64_t from, std::int64_t to) {
      return ((2 * i + 1) * from) / (2 * to);
    };
    for (int k = 1; k <= LayerStack::kSlots; ++k) {
      const zorvek::LayerSlot& slot = stack.slot(k);
      if (slot.preview != 1) continue;
      const QRect d = zorvek::pixel_rect(slot.frame.left, slot.frame.top, slot.frame.width,
                                         slot.frame.height);
      const QImage& bitmap = slot.bitmap.image();
      const int sw = bitmap.width(), sh = bitmap.height();
      const QRect drawn = d & canvas.rect();
      if (drawn.isEmpty() || sw <= 0 || sh <= 0) continue;
      const std::int64_t c0 = sample(drawn.left() - d.left(), sw, d.width());
      const std::int64_t c1 = sample(drawn.right() - d.left(), sw, d.width());
      for (int y = drawn.top(); y <= drawn.bottom(); ++y) {
        const std::int64_t sy = sample(y - d.top(), sh, d.height());
        FloorRead& r = floor_reads[std::size_t(y) * LayerStack::kSlots + std::size_t(k - 1)];
        r.from = reinterpret_cast<const std::uint32_t*>(bitmap.constScanLine(int(sy))) + c0;
        r.count = int(c1 - c0 + 1);
      }
    }
  }

  void plan_pixman() {
    pixman_target = QImage(stack.canvas.area(), QImage::Format_RGB32);
    pixman_target.fill(Qt::white);
    pixman_canvas = PixmanImage(pixman_view(pixman_target, PIXMAN_x8r8g8b8));
    for (int k = 1; k <= LayerStack::kSlots; ++k) {
      const zorvek::LayerSlot& slot = stack.slot(k);
      const std::size_t i = std::size_t(k - 1);
      const QImage& pixels = keyed ? keyed_copies[i] : slot.bitmap.image();
      PixmanImage source(
          pixman_view(pixels, keyed ? PIXMAN_a8r8g8b8 : PIXMAN_x8r8g8b8));
      // Canvas pixels to bitmap pixels: the frame is the whole canvas's outer size.
      pixman_transform_t t;
      pixman_transform_init_scale(
          &t, pixman_double_to_fixed(double(pixels.width()) / outer.width()),
          pixman_double_to_fixed(double(pixels.height()) / outer.height()));
      pixman_image_set_transform(source.image, &t);
      pixman_image_set_filter(source.image, PIXMAN_FILTER_NEAREST, nullptr, 0);
      pixman_sources[i] = std::move(source);
      if (!keyed) {
        const auto a = std::uint16_t(slot.opacity * 257);
        const pixman_color_t c = {0, 0, 0, a};
        pixman_masks[i] = PixmanImage(pixman_image_create_solid_fill(&c));
      }
    }
  }

  bool has_pixman() const { return pixman_canvas.image != nullptr; }

  void paint_pixman() {
    const QSize area = stack.canvas.area();
    pixman_fill(reinterpret_cast<std::uint32_t*>(pixman_target.bits()),
                int(pixman_target.bytesPerLine() / 4), 32, 0, 0, area.width(), area.height(),
                zorvek::resolve(stack.canvas.back_colour()));
    for (std::size_t i = 0; i < pixman_sources.size(); ++i) {
      pixman_image_composite32(PIXMAN_OP_OVER, pixman_sources[i].image, pixman_masks[i].image,
                               pixman_canvas.image, 0, 0, 0, 0, 0, 0, area.width(),
                               area.height());
    }
  }

  // On one thread, as every reference draws.
  void compose() { zorvek::compose_canvas(stack, zorvek::ComposeThreads::one); }
  // On every core.
  void compose_all() { zorvek::compose_canvas(stack); }

  void paint_reference() {
    QPainter p(&reference);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.fillRect(reference.rect(), QColor::fromRgb(zorvek::resolve(stack.canvas.back_colour())));
    for (int k = 1; k <= LayerStack::kSlots; ++k) {
      const zorvek::LayerSlot& slot = stack.slot(k);
      const QRectF target(0, 0, outer.width(), outer.height());
      const QRectF source(0, 0, slot.bitmap.scale_width(), slot.bitmap.scale_height());
      if (keyed) {
        p.setOpacity(1.0);
        p.drawImage(target, keyed_copies[std::size_t(k - 1)], source);
      } else {
        p.setOpacity(slot.opacity / 255.0);
        p.drawImage(target, slot.bitmap.image(), source);
      }
    }
  }

  bool has_memcpy() const { return !memcpy_sources.empty(); }

  void copy_memcpy() {
    for (const auto& source : memcpy_sources) {
      std::memcpy(memcpy_target.data(), source.data(), source.size());
      benchmark::ClobberMemory();
    }
  }

  void floor() {
    const QImage& canvas = stack.canvas.image();
    FloorJob job;
    job.dst = floor_target.data();
    job.dst_stride = canvas.width();
    job.width = canvas.width();
    job.height = canvas.height();
    job.reads = floor_reads.data();
    job.reads_per_row = LayerStack::kSlots;
    floor_fold ^= HWY_DYNAMIC_DISPATCH(FloorPass)(job);
    benchmark::DoNotOptimize(floor_fold);
    benchmark::ClobberMemory();
  }
};

// Scenes by size, mode and scale.
std::vector<std::unique_ptr<Scene>>& scenes() {
  static std::vector<std::unique_ptr<Scene>> all;
  return all;
}

std::size_t scene_index(int size_index, bool keyed, int scale_index) {
  return (std::size_t(size_index) * 2 + (keyed ? 1 : 0)) * kScales.size() +
         std::size_t(scale_index);
}

Scene& scene(int size_index, bool keyed, int scale_index) {
  return *scenes()[scene_index(size_index, keyed, scale_index)];
}

// The largest canvas with a 1920 x 1080 background stretched over it, and the same slots
// without it. Slot 1 is at opacity 170, as after opening a background, so that no opaque
// slot hides the background.
constexpr Size kBackgroundSize = kSizes[1];
constexpr int kBackgroundFirstOpacity = 170;
std::unique_ptr<Scene>& background_scene(bool with_background) {
  static std::array<std::unique_ptr<Scene>, 2> pair;
  return pair[with_background ? 1 : 0];
}

const char* mode_name(bool keyed) { return keyed ? "keyed" : "alpha"; }

void bm_compose(benchmark::State& state, Scene* s) {
  for (auto _ : state) {
    s->compose();
    benchmark::DoNotOptimize(s->stack.canvas.image().constBits());
  }
}

void bm_compose_all(benchmark::State& state, Scene* s) {
  for (auto _ : state) {
    s->compose_all();
    benchmark::DoNotOptimize(s->stack.canvas.image().constBits());
  }
}

void bm_pixman(benchmark::State& state, Scene* s) {
  for (auto _ : state) {
    s->paint_pixman();
    benchmark::DoNotOptimize(s->pixman_target.constBits());
  }
}

void bm_qpainter(benchmark::State& state, Scene* s) {
  for (auto _ : state) {
    s->paint_reference();
    benchmark::DoNotOptimize(s->reference.constBits());
  }
}

void bm_memcpy(benchmark::State& state, Scene* s) {
  for (auto _ : state) s->copy_memcpy();
}

void bm_floor(benchmark::State& state, Scene* s) {
  for (auto _ : state) s->floor();
}

// Seconds per call over `calls` calls, after one call that warms the caches.
double seconds_per_call(const std::function<void()>& work, int calls) {
  using Clock = std::chrono::steady_clock;
  work();
  const auto start = Clock::now();
  for (int i = 0; i < calls; ++i) work();
  return std::chrono::duration<double>(Clock::now() - start).count() / calls;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Each repetition times the compose and its references right after one another, so that
// they share the machine's state of the moment; the ratios are taken per repetition.
void print_ratios(const std::string& only) {
  const char* tier = zorvek::blit::tier_name();
  for (bool keyed : {false, true}) {
    for (int si = 0; si < int(kSizes.size()); ++si) {
      for (int ci = 0; ci < int(kScales.size()); ++ci) {
        Scene& s = scene(si, keyed, ci);
        if ((std::string(mode_name(keyed)) + " " + s.name).find(only) == std::string::npos)
          continue;
        const int repetitions = si == 0 ? 41 : 9;
        const int calls = si == 0 ? 4 : 1;
        // The compose on every core is measured for the first scene of the large canvas.
        const bool all_cores = si == 1 && ci == 0;
        std::vector<double> vs_reference, vs_memcpy, vs_floor, vs_pixman, vs_one;
        for (int rep = 0; rep < repetitions; ++rep) {
          const double compose = seconds_per_call([&] { s.compose(); }, calls);
          const double reference = seconds_per_call([&] { s.paint_reference(); }, calls);
          const double floor = seconds_per_call([&] { s.floor(); }, calls);
          vs_reference.push_back(compose / reference);
          vs_floor.push_back(compose / floor);
          if (s.has_memcpy()) {
            vs_memcpy.push_back(compose / seconds_per_call([&] { s.copy_memcpy(); }, calls));
          }
          if (si == 1 && s.has_pixman()) {
            vs_pixman.push_back(compose / seconds_per_call([&] { s.paint_pixman(); }, calls));
          }
          if (all_cores) {
            // Several calls: the pool's wake-up is part of every compose, not of one.
            vs_one.push_back(seconds_per_call([&] { s.compose_all(); }, 5) /
                             seconds_per_call([&] { s.compose(); }, 5));
          }
        }
        const char* mode = mode_name(keyed);
        std::printf("ratio compose/qpainter %s %s %s %.3f\n", mode, s.name.c_str(), tier,
                    median(vs_reference));
        if (s.has_memcpy()) {
          std::printf("ratio compose/memcpy %s %s %s %.3f\n", mode, s.name.c_str(), tier,
                      median(vs_memcpy));
        }
        std::printf("ratio compose/floor %s %s %s %.3f\n", mode, s.name.c_str(), tier,
                    median(vs_floor));
        if (!vs_pixman.empty()) {
          std::printf("ratio compose/pixman %s %s %s %.3f\n", mode, s.name.c_str(), tier,
                      median(vs_pixman));
        }
        if (!vs_one.empty()) {
          std::printf("ratio compose-mt/compose %s %s %s %.3f\n", mode, s.name.c_str(), tier,
                      median(vs_one));
        }
        std::fflush(stdout);
      }
    }
  }
  if (std::string("background").find(only) == std::string::npos) return;
  Scene& with = *background_scene(true);
  Scene& without = *background_scene(false);
  std::vector<double> vs_plain;
  for (int rep = 0; rep < 15; ++rep) {
    const double background = seconds_per_call([&] { with.compose(); }, 1);
    const double plain = seconds_per_call([&] { without.compose(); }, 1);
    vs_plain.push_back(background / plain);
  }
  std::printf("ratio background/plain %s %.3f\n", kBackgroundSize.name, median(vs_plain));
  std::fflush(stdout);
}

}  // namespace
}  // namespace zorvek_bench

int main(int argc, char** argv) {
  using namespace zorvek_bench;
  // Our own flags go before Google Benchmark sees the command line.
  std::vector<char*> args;
  bool baseline = false;
  bool ratios = true;
  std::string tier_wanted;
  std::string only;
  for (int i = 0; i < argc; ++i) {
    if (i > 0 && std::string(argv[i]) == "--baseline") {
      baseline = true;
    } else if (i > 0 && std::string(argv[i]).rfind("--tier=", 0) == 0) {
      tier_wanted = std::string(argv[i]).substr(7);
    } else if (i > 0 && std::string(argv[i]).rfind("--scenes=", 0) == 0) {
      only = std::string(argv[i]).substr(9);
    } else if (i > 0 && std::string(argv[i]) == "--no-ratios") {
      ratios = false;
    } else {
      args.push_back(argv[i]);
    }
  }
  int count = int(args.size());
  if (baseline) zorvek::blit::force_tier(zorvek::blit::baseline_tier());
  if (!tier_wanted.empty()) {
    bool found = false;
    for (std::int64_t t : zorvek::blit::available_tiers()) {
      if (tier_wanted == zorvek::blit::tier_name(t)) {
        zorvek::blit::force_tier(t);
        found = true;
      }
    }
    if (!found) {
      std::fprintf(stderr, "tier %s: not one this CPU runs; it runs", tier_wanted.c_str());
      for (std::int64_t t : zorvek::blit::available_tiers())
        std::fprintf(stderr, " %s", zorvek::blit::tier_name(t));
      std::fprintf(stderr, "\n");
      return 1;
    }
  }

  for (const Size& size : kSizes) {
    for (bool keyed : {false, true}) {
      for (const Scale& scale : kScales) {
        scenes().push_back(std::make_unique<Scene>(size, keyed, scale));
      }
    }
  }
  for (bool with_background : {false, true}) {
    background_scene(with_background) = std::make_unique<Scene>(
        kBackgroundSize, false, kScales[0], with_background ? QSize(1920, 1080) : QSize(),
        kBackgroundFirstOpacity);
  }
  for (int si = 0; si < int(kSizes.size()); ++si) {
    for (bool keyed : {false, true}) {
      for (int ci = 0; ci < int(kScales.size()); ++ci) {
        Scene* s = &scene(si, keyed, ci);
        const std::string suffix = std::string("/") + mode_name(keyed) + "/" + s->name;
        const double min_time = si == 0 ? 0.2 : 0.5;
        benchmark::RegisterBenchmark(("compose" + suffix).c_str(), bm_compose, s)
            ->Unit(benchmark::kMicrosecond)
            ->MinTime(min_time);
        if (si == 1 && ci == 0) {
          benchmark::RegisterBenchmark(("compose-mt" + suffix).c_str(), bm_compose_all, s)
              ->Unit(benchmark::kMicrosecond)
              ->MinTime(min_time);
        }
        if (s->has_pixman() && si == 1) {
          benchmark::RegisterBenchmark(("pixman" + suffix).c_str(), bm_pixman, s)
              ->Unit(benchmark::kMicrosecond)
              ->MinTime(min_time);
        }
        benchmark::RegisterBenchmark(("qpainter" + suffix).c_str(), bm_qpainter, s)
            ->Unit(benchmark::kMicrosecond)
            ->MinTime(min_time);
        if (s->has_memcpy()) {
          benchmark::RegisterBenchmark(("memcpy" + suffix).c_str(), bm_memcpy, s)
              ->Unit(benchmark::kMicrosecond)
              ->MinTime(min_time);
        }
        benchmark::RegisterBenchmark(("floor" + suffix).c_str(), bm_floor, s)
            ->Unit(benchmark::kMicrosecond)
            ->MinTime(min_time);
      }
    }
  }
  for (bool with_background : {false, true}) {
    Scene* s = background_scene(with_background).get();
    const std::string name = std::string("compose/") +
                             (with_background ? "background/" : "plain/") +
                             kBackgroundSize.name;
    benchmark::RegisterBenchmark(name.c_str(), bm_compose, s)
        ->Unit(benchmark::kMicrosecond)
        ->MinTime(0.5);
  }
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  std::printf("tier %s\n", zorvek::blit::tier_name());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (ratios) print_ratios(only);
  return 0;
}
#endif  // HWY_ONCE
