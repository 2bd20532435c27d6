// Crash recovery at 3840 x 2160 with five shown layers (the history bench's scene), core
// only: what following the bitmaps' writes costs a stroke on the interface thread, and what
// a recovery write costs, first of the whole picture and then after a small change, on the
// interface thread (copying the changed tiles, in batches of the program's size) and on
// the writer's thread. Ends with
//   recovery first-write <scene>: ui <ms> in <n> batches (<ms> the longest), writer <ms>, <MB> MB
//   recovery small-write <scene>: ui <ms>, writer <ms>, <KB> KB
//   us stroke-tracking 3840x2160 <value>
//   ratio stroke-tracked/stroke-untracked 3840x2160 <value>
//   ratio stroke-tracked/stroke-untracked-nocompose 3840x2160 <value>
// for the scene of random boxes and for one of noise, which does not compress. The
// stroke is the history bench's wandering 200 moves in layer 1, each move composing as
// the canvas handlers do (and, in the last ratio, not: the drawing alone). Ratios are
// medians over interleaved repetitions. `--no-ratios` skips the stroke lines.
#include <benchmark/benchmark.h>

#include <QPointF>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "layers/moving.h"
#include "model/canvas_composer.h"
#include "model/compositor.h"
#include "model/picture_size.h"
#include "model/recovery.h"
#include "tools/pen_settings.h"
#include "tools/stroke.h"

namespace {

constexpr int kWidth = 3840;
constexpr int kHeight = 2160;
constexpr int kMoves = 200;
constexpr int kBatchTiles = 128;  // as the program's keeper

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Scene {
  zorvek::LayerStack stack;
  zorvek::CanvasComposer composer;

  explicit Scene(bool noise) {
    zorvek::resize_picture(stack, QSize(kWidth, kHeight));
    std::mt19937 rng(99);
    const int opacities[] = {255, 200, 170, 128, 60};
    for (int k = 1; k <= zorvek::LayerStack::kSlots; ++k) {
      zorvek::LayerSlot& slot = stack.slot(k);
      slot.frame = {0, 0, float(kWidth), float(kHeight)};
      zorvek::move_frame(0, 0, 0, 0, slot.frame, slot.handle);
      slot.preview = 1;
      slot.opacity = opacities[k - 1];
      if (noise) {
        QImage& image = slot.bitmap.image_for_write();
        for (int y = 0; y < image.height(); ++y) {
          auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
          for (int x = 0; x < image.width(); ++x) row[x] = rng() | 0xFF000000u;
        }
      } else {
        for (int i = 0; i < 40; ++i) {
          const double x = rng() % unsigned(kWidth), y = rng() % unsigned(kHeight);
          slot.bitmap.box_fill(QPointF(x, y), QPointF(x + rng() % 600, y + rng() % 400),
                               zorvek::Colour(rng() & 0xFFFFFF));
        }
      }
      slot.bitmap.pen.draw_width = zorvek::pen_width(QStringLiteral("10"));
      slot.bitmap.pen.draw_mode = zorvek::mix_mode(QStringLiteral("13"));
      slot.bitmap.pen.fore_colour = 0;
    }
    composer.compose(stack);
  }

  QPointF layer_point(QPointF canvas) const {
    const zorvek::LayerPoint p = zorvek::map_canvas_to_layer(
        float(canvas.x()), float(canvas.y()), stack.canvas.outer_size(), stack.slot(1).frame);
    return QPointF(p.x, p.y);
  }

  static QPointF wandering(int i, int shift) {
    const double t = i / double(kMoves);
    return QPointF(int(200 + 3000 * t + 40 * std::sin(i * 0.3)) + shift,
                   int(300 + 1500 * t + 60 * std::cos(i * 0.2)));
  }

  void stroke(bool compose, int shift = 0) {
    zorvek::Surface& bitmap = stack.slot(1).bitmap;
    if (compose) composer.compose(stack);
    bitmap.begin_stroke();
    const QPointF at = layer_point(wandering(0, shift));
    bitmap.line(at, at);
    for (int i = 1; i <= kMoves; ++i) {
      if (compose) composer.compose(stack);
      bitmap.line_to(layer_point(wandering(i, shift)));
    }
    bitmap.end_stroke();
    if (compose) composer.compose(stack);
  }
};

// A record kept as the program keeps it.
struct Keeping {
  explicit Keeping(zorvek::LayerStack& s)
      : folder(dir.filePath(QStringLiteral("recovery"))), lock(*folder.create_lock()),
        tracker(s), writer(folder.fd(), lock.id()) {
    tracker.mark_all();
  }
  struct Write {
    double ui_ms = 0, longest_ms = 0, total_ms = 0;
    int batches = 0;
    std::int64_t bytes = 0;
    double writer_ms = 0;
  };
  // Every batch of one write, as the keeper's ticks hand them over, then the writer's wait.
  Write write() {
    Write w;
    const auto start = Clock::now();
    for (;;) {
      const auto tick = Clock::now();
      std::optional<zorvek::RecoveryBatch> b = tracker.collect(kBatchTiles, 0);
      if (!b) break;
      const bool last = b->commit;
      writer.submit(std::move(*b));
      const double ms = ms_since(tick);
      w.ui_ms += ms;
      w.longest_ms = std::max(w.longest_ms, ms);
      ++w.batches;
      if (last) break;
    }
    writer.flush();
    w.total_ms = ms_since(start);
    const zorvek::RecoveryWriter::Stats st = writer.stats();
    w.bytes = st.last_write_bytes;
    w.writer_ms = st.last_write_seconds * 1000;
    return w;
  }

  QTemporaryDir dir;
  zorvek::RecoveryFolder folder;
  zorvek::RecordLock lock;
  zorvek::RecoveryTracker tracker;
  zorvek::RecoveryWriter writer;
};

void print_writes(bool noise) {
  Scene s(noise);
  const char* name = noise ? "3840x2160x5-noise" : "3840x2160x5";
  Keeping keep(s.stack);
  const Keeping::Write first = keep.write();
  std::printf("recovery first-write %s: ui %.2f ms in %d batches (%.3f ms the longest), "
              "writer %.1f ms, %.1f MB\n",
              name, first.ui_ms, first.batches, first.longest_ms, first.writer_ms,
              double(first.bytes) / 1e6);
  std::vector<double> ui, writer, bytes;
  for (int rep = 0; rep < 9; ++rep) {
    s.stroke(false, 7 * rep);  // a stroke of 200 moves across the layer
    const Keeping::Write w = keep.write();
    ui.push_back(w.ui_ms);
    writer.push_back(w.writer_ms);
    bytes.push_back(double(w.bytes));
  }
  std::printf("recovery small-write %s: ui %.3f ms, writer %.2f ms, %.0f KB\n", name, median(ui),
              median(writer), median(bytes) / 1e3);
  std::fflush(stdout);
}

void print_ratios() {
  Scene s(false);
  std::vector<double> with, without, with_bare, without_bare;
  // Each timed stroke starts from a canvas brought up to date outside the timing; which of
  // a pair goes first alternates.
  auto timed = [&s](bool tracked, bool compose) {
    std::unique_ptr<zorvek::RecoveryTracker> tracker;
    if (tracked) tracker = std::make_unique<zorvek::RecoveryTracker>(s.stack);
    s.composer.compose(s.stack);
    const auto t = Clock::now();
    s.stroke(compose);
    return ms_since(t);
  };
  timed(false, true);  // warm up
  for (int rep = 0; rep < 41; ++rep) {
    const bool tracked_first = rep % 2 == 0;
    for (bool tracked : {tracked_first, !tracked_first}) {
      (tracked ? with : without).push_back(timed(tracked, true));
      (tracked ? with_bare : without_bare).push_back(timed(tracked, false));
    }
  }
  std::printf("us stroke-tracking 3840x2160 %.1f\n",
              (median(with_bare) - median(without_bare)) * 1000);
  std::printf("ratio stroke-tracked/stroke-untracked 3840x2160 %.3f\n", median(with) / median(without));
  std::printf("ratio stroke-tracked/stroke-untracked-nocompose 3840x2160 %.3f\n",
              median(with_bare) / median(without_bare));
  std::fflush(stdout);
}

std::unique_ptr<Scene> scene;

void bm_collect_small(benchmark::State& state) {
  Keeping keep(scene->stack);
  keep.write();
  for (auto _ : state) {
    state.PauseTiming();
    scene->stack.slot(2).bitmap.pset(QPointF(500, 500), 0x00FF00FF);
    state.ResumeTiming();
    std::optional<zorvek::RecoveryBatch> b = keep.tracker.collect(kBatchTiles, 0);
    benchmark::DoNotOptimize(b);
  }
}

}  // namespace

int main(int argc, char** argv) {
  bool ratios = true;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--no-ratios") == 0)
      ratios = false;
    else
      args.push_back(argv[i]);
  }
  int n = int(args.size());
  scene = std::make_unique<Scene>(false);
  benchmark::RegisterBenchmark("collect/small/3840x2160", bm_collect_small)->Unit(benchmark::kMicrosecond);
  benchmark::Initialize(&n, args.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  scene.reset();
  print_writes(false);
  print_writes(true);
  if (ratios) print_ratios();
  return 0;
}
