// Canvas composition against a QPainter reference doing the same drawing and a memcpy
// floor that moves as many bytes as the composite reads and writes. Ends with one line
// per ratio: the median over interleaved repetitions of compose / reference and
// compose / floor, and of a compose with a stretched background picture / the same
// compose without it. `--baseline` forces the lowest SIMD tier; `--no-ratios` skips the
// ratio lines (for quick runs of single benchmarks).
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/blit_kernels.h"
#include "platform/colour.h"
#include "workspace/compositor.h"
#include "workspace/layer_stack.h"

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

// One scene: the layer stack, the same picture for QPainter, and the floor's buffers.
struct Scene {
  LayerStack stack;
  QImage reference;                   // QPainter's canvas, RGB32
  std::array<QImage, 5> keyed_copies; // bitmaps with key pixels transparent
  std::vector<std::vector<unsigned char>> floor_sources;
  std::vector<unsigned char> floor_target;
  bool keyed = false;
  QSize outer;

  // `background`: size of a background picture (none when empty); `first_opacity`: slot 1's
  // opacity.
  Scene(Size size, bool keyed_mode, QSize background = QSize(),
        int first_opacity = kOpacities[0])
      : keyed(keyed_mode), outer(size.outer_width, size.outer_height) {
    stack.canvas.set_outer_size(outer);
    std::mt19937 rng(1234);
    for (int k = 1; k <= LayerStack::kSlots; ++k) {
      zorvek::LayerSlot& slot = stack.slot(k);
      slot.bitmap.set_outer_size(outer);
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
    const std::size_t bytes = std::size_t(stack.canvas.image().sizeInBytes());
    for (int i = 0; i < 1 + LayerStack::kSlots; ++i) {
      floor_sources.emplace_back(bytes, static_cast<unsigned char>(i * 37 + 1));
    }
    floor_target.assign(bytes, 0);
  }

  void compose() { zorvek::compose_canvas(stack); }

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

  void copy_floor() {
    for (const auto& source : floor_sources) {
      std::memcpy(floor_target.data(), source.data(), source.size());
      benchmark::ClobberMemory();
    }
  }
};

std::vector<std::unique_ptr<Scene>>& scenes() {
  static std::vector<std::unique_ptr<Scene>> all;
  return all;
}

Scene& scene(int size_index, bool keyed) {
  return *scenes()[std::size_t(size_index * 2 + (keyed ? 1 : 0))];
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

void bm_compose(benchmark::State& state, int size_index, bool keyed) {
  Scene& s = scene(size_index, keyed);
  for (auto _ : state) {
    s.compose();
    benchmark::DoNotOptimize(s.stack.canvas.image().constBits());
  }
}

void bm_qpainter(benchmark::State& state, int size_index, bool keyed) {
  Scene& s = scene(size_index, keyed);
  for (auto _ : state) {
    s.paint_reference();
    benchmark::DoNotOptimize(s.reference.constBits());
  }
}

void bm_memcpy(benchmark::State& state, int size_index, bool keyed) {
  Scene& s = scene(size_index, keyed);
  for (auto _ : state) s.copy_floor();
}

void bm_compose_background(benchmark::State& state, bool with_background) {
  Scene& s = *background_scene(with_background);
  for (auto _ : state) {
    s.compose();
    benchmark::DoNotOptimize(s.stack.canvas.image().constBits());
  }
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

// Each repetition times the three right after one another, so that they share the
// machine's state of the moment; the ratios are taken per repetition.
void print_ratios() {
  const char* tier = zorvek::blit::tier_name();
  for (bool keyed : {false, true}) {
    for (int si = 0; si < int(kSizes.size()); ++si) {
      Scene& s = scene(si, keyed);
      const int repetitions = si == 0 ? 41 : 9;
      const int calls = si == 0 ? 4 : 1;
      std::vector<double> vs_reference, vs_floor;
      for (int rep = 0; rep < repetitions; ++rep) {
        const double compose = seconds_per_call([&] { s.compose(); }, calls);
        const double reference = seconds_per_call([&] { s.paint_reference(); }, calls);
        const double floor = seconds_per_call([&] { s.copy_floor(); }, calls);
        vs_reference.push_back(compose / reference);
        vs_floor.push_back(compose / floor);
      }
      std::printf("ratio compose/qpainter %s %s %s %.3f\n", mode_name(keyed),
                  kSizes[std::size_t(si)].name, tier, median(vs_reference));
      std::printf("ratio compose/memcpy %s %s %s %.3f\n", mode_name(keyed),
                  kSizes[std::size_t(si)].name, tier, median(vs_floor));
    }
  }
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

int main(int argc, char** argv) {
  // Our own flag goes before Google Benchmark sees the command line.
  std::vector<char*> args;
  bool baseline = false;
  bool ratios = true;
  for (int i = 0; i < argc; ++i) {
    if (i > 0 && std::string(argv[i]) == "--baseline") {
      baseline = true;
    } else if (i > 0 && std::string(argv[i]) == "--no-ratios") {
      ratios = false;
    } else {
      args.push_back(argv[i]);
    }
  }
  int count = int(args.size());
  if (baseline) zorvek::blit::force_tier(zorvek::blit::baseline_tier());

  for (const Size& size : kSizes) {
    for (bool keyed : {false, true}) scenes().push_back(std::make_unique<Scene>(size, keyed));
  }
  for (bool with_background : {false, true}) {
    background_scene(with_background) = std::make_unique<Scene>(
        kBackgroundSize, false, with_background ? QSize(1920, 1080) : QSize(),
        kBackgroundFirstOpacity);
  }
  for (int si = 0; si < int(kSizes.size()); ++si) {
    for (bool keyed : {false, true}) {
      const std::string suffix = std::string("/") + mode_name(keyed) + "/" + kSizes[std::size_t(si)].name;
      const double min_time = si == 0 ? 0.2 : 0.5;
      benchmark::RegisterBenchmark(("compose" + suffix).c_str(), bm_compose, si, keyed)
          ->Unit(benchmark::kMicrosecond)
          ->MinTime(min_time);
      benchmark::RegisterBenchmark(("qpainter" + suffix).c_str(), bm_qpainter, si, keyed)
          ->Unit(benchmark::kMicrosecond)
          ->MinTime(min_time);
      benchmark::RegisterBenchmark(("memcpy" + suffix).c_str(), bm_memcpy, si, keyed)
          ->Unit(benchmark::kMicrosecond)
          ->MinTime(min_time);
    }
  }
  for (bool with_background : {false, true}) {
    const std::string name = std::string("compose/") +
                             (with_background ? "background/" : "plain/") +
                             kBackgroundSize.name;
    benchmark::RegisterBenchmark(name.c_str(), bm_compose_background, with_background)
        ->Unit(benchmark::kMicrosecond)
        ->MinTime(0.5);
  }
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  std::printf("tier %s\n", zorvek::blit::tier_name());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (ratios) print_ratios();
  return 0;
}
