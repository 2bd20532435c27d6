// The history at 3840 x 2160 with five shown layers (the stroke bench's scene), at core
// level, without windows (the stroke bench measures the same through the real program):
// pencil strokes of pen size 10 (a pen 11 pixels wide) drawn into layer 1 through
// map_canvas_to_layer and the surface's line calls, each move followed by the compose the
// program makes, as the canvas handlers do. Ends with
//   mb history-core 200-strokes 3840x2160 <value>
//   ratio undo-core/compose 3840x2160 <value>
//   ratio stroke-recorded/compose 3840x2160 <value>
//   ratio stroke-unrecorded/compose 3840x2160 <value>
// mb: what the history holds after 200 strokes, stroke k 200 moves along canvas row 10 k
// from the left edge to the right edge. undo/compose: one undo and one redo of the first
// of those strokes, each followed by the compose that brings the canvas up to date, over
// one full compose. stroke/compose: a stroke of 200 moves along the stroke bench's
// wandering path, recorded as one step or not, over 200 full composes. Ratios are medians
// over interleaved repetitions. `--no-ratios` skips the ratio lines. The benchmarks
// before them also time a new picture's clean of five layers kept tile by tile or whole.
#include <benchmark/benchmark.h>

#include <QPointF>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "layers/moving.h"
#include "model/canvas_composer.h"
#include "model/compositor.h"
#include "model/history.h"
#include "model/picture_size.h"
#include "tools/pen_settings.h"
#include "tools/stroke.h"

namespace {

constexpr int kWidth = 3840;
constexpr int kHeight = 2160;
constexpr int kMoves = 200;
constexpr int kStrokes = 200;

struct Scene {
  zorvek::LayerStack stack;
  zorvek::CanvasComposer composer;

  // The canvas of the stroke bench: five shown layers drawn with random boxes.
  Scene() {
    zorvek::resize_picture(stack, QSize(kWidth, kHeight));
    std::mt19937 rng(99);
    const int opacities[] = {255, 200, 170, 128, 60};
    for (int k = 1; k <= zorvek::LayerStack::kSlots; ++k) {
      zorvek::LayerSlot& slot = stack.slot(k);
      slot.frame = {0, 0, float(kWidth), float(kHeight)};
      zorvek::move_frame(0, 0, 0, 0, slot.frame, slot.handle);
      slot.preview = 1;
      slot.opacity = opacities[k - 1];
      for (int i = 0; i < 40; ++i) {
        const double x = rng() % unsigned(kWidth), y = rng() % unsigned(kHeight);
        slot.bitmap.box_fill(QPointF(x, y), QPointF(x + rng() % 600, y + rng() % 400),
                             zorvek::Colour(rng() & 0xFFFFFF));
      }
      // What the canvas timer sets from the palette: pencil, size 10, copy mode, black.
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

  // A pencil stroke into layer 1 through the canvas points path(0) .. path(kMoves), each
  // event composing first as the handlers do; recorded as one step when `history` is set.
  void stroke(const std::function<QPointF(int)>& path, zorvek::History* history) {
    zorvek::Surface& bitmap = stack.slot(1).bitmap;
    if (history) history->begin_step(QStringLiteral("stroke"));
    composer.compose(stack);
    bitmap.begin_stroke();
    const QPointF at = layer_point(path(0));
    bitmap.line(at, at);
    for (int i = 1; i <= kMoves; ++i) {
      composer.compose(stack);
      bitmap.line_to(layer_point(path(i)));
    }
    bitmap.end_stroke();
    composer.compose(stack);
    if (history) history->end_step();
  }

  // Stroke k: from the canvas's left edge to its right edge along row 10 k.
  static std::function<QPointF(int)> straight(int k) {
    return [k](int i) { return QPointF((kWidth - 1) * double(i) / kMoves, 10.0 * k); };
  }
  // The stroke bench's path, a few pixels per move as a hand draws.
  static QPointF wandering(int i) {
    const double t = i / double(kMoves);
    return QPointF(int(200 + 3000 * t + 40 * std::sin(i * 0.3)),
                   int(300 + 1500 * t + 60 * std::cos(i * 0.2)));
  }
};

double seconds(const std::function<void()>& work) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void full_compose(Scene& s) {
  zorvek::compose_canvas(s.stack, zorvek::ComposeThreads::one);
  benchmark::DoNotOptimize(s.stack.canvas.image().constBits());
}

// A full compose writes the canvas behind the composer's back, which would make its next
// compose a full one: brought up to date here, outside the timings.
void resync(Scene& s) { s.composer.compose(s.stack); }

void undo_redo(Scene& s, zorvek::History& h) {
  h.undo();
  s.composer.compose(s.stack);
  h.redo();
  s.composer.compose(s.stack);
}

Scene* scene = nullptr;

void bm_compose(benchmark::State& state) {
  for (auto _ : state) full_compose(*scene);
  resync(*scene);
}
void bm_undo_redo(benchmark::State& state) {
  zorvek::History h(scene->stack);
  scene->stroke(Scene::straight(1), &h);
  for (auto _ : state) undo_redo(*scene, h);
  h.undo();
  scene->composer.compose(scene->stack);
}
void bm_stroke_recorded(benchmark::State& state) {
  zorvek::History h(scene->stack);
  for (auto _ : state) scene->stroke(Scene::wandering, &h);
}
void bm_stroke_unrecorded(benchmark::State& state) {
  for (auto _ : state) scene->stroke(Scene::wandering, nullptr);
}

// A new picture's clean of all five layers as one step: written over in place (kept tile
// by tile) or into new images (kept whole). Undone outside the timing.
void new_picture_clean(benchmark::State& state, bool whole) {
  Scene s;
  zorvek::History h(s.stack);
  for (auto _ : state) {
    h.begin_step(QStringLiteral("new picture"));
    for (zorvek::LayerSlot& slot : s.stack.layer_slots) {
      if (whole)
        slot.bitmap.cls_replacing();
      else
        slot.bitmap.cls();
    }
    h.end_step();
    state.PauseTiming();
    state.counters["MiB"] = double(h.bytes()) / (1024.0 * 1024.0);
    h.undo();
    state.ResumeTiming();
  }
}
void bm_clean_tiles(benchmark::State& state) { new_picture_clean(state, false); }
void bm_clean_whole(benchmark::State& state) { new_picture_clean(state, true); }

// The memory line comes from a scene of its own, so that no other stroke is on it.
void print_memory() {
  Scene s;
  zorvek::History h(s.stack, std::int64_t(1) << 40);
  for (int k = 1; k <= kStrokes; ++k) s.stroke(Scene::straight(k), &h);
  std::printf("mb history-core 200-strokes %dx%d %.1f\n", kWidth, kHeight,
              double(h.bytes()) / (1024.0 * 1024.0));
  std::fflush(stdout);
}

void print_ratios() {
  Scene s;
  std::vector<double> undo, recorded, unrecorded;
  {
    zorvek::History h(s.stack);
    s.stroke(Scene::straight(1), &h);
    undo_redo(s, h);  // warm up
    for (int rep = 0; rep < 15; ++rep) {
      const double u = seconds([&] { undo_redo(s, h); });
      const double c = seconds([&] { full_compose(s); });
      resync(s);
      undo.push_back(u / c);
    }
  }
  zorvek::History h(s.stack);
  s.stroke(Scene::wandering, &h);  // warm up
  for (int rep = 0; rep < 5; ++rep) {
    const double r = seconds([&] { s.stroke(Scene::wandering, &h); });
    const double u = seconds([&] { s.stroke(Scene::wandering, nullptr); });
    const double c = seconds([&] {
      for (int i = 0; i < kMoves; ++i) full_compose(s);
    });
    resync(s);
    recorded.push_back(r / c);
    unrecorded.push_back(u / c);
  }
  std::printf("ratio undo-core/compose %dx%d %.3f\n", kWidth, kHeight, median(undo));
  std::printf("ratio stroke-recorded/compose %dx%d %.3f\n", kWidth, kHeight, median(recorded));
  std::printf("ratio stroke-unrecorded/compose %dx%d %.3f\n", kWidth, kHeight, median(unrecorded));
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args;
  bool ratios = true;
  for (int i = 0; i < argc; ++i) {
    if (i > 0 && std::string(argv[i]) == "--no-ratios")
      ratios = false;
    else
      args.push_back(argv[i]);
  }
  {
    Scene s;
    scene = &s;
    int count = int(args.size());
    benchmark::RegisterBenchmark("compose/3840x2160", bm_compose)->Unit(benchmark::kMillisecond)->MinTime(0.5);
    benchmark::RegisterBenchmark("undo-redo/3840x2160", bm_undo_redo)->Unit(benchmark::kMillisecond)->MinTime(0.5);
    benchmark::RegisterBenchmark("stroke-recorded/3840x2160", bm_stroke_recorded)->Unit(benchmark::kMillisecond)->MinTime(0.5);
    benchmark::RegisterBenchmark("stroke-unrecorded/3840x2160", bm_stroke_unrecorded)->Unit(benchmark::kMillisecond)->MinTime(0.5);
    benchmark::RegisterBenchmark("new-picture-clean-tiles/3840x2160", bm_clean_tiles)->Unit(benchmark::kMillisecond)->MinTime(0.5);
    benchmark::RegisterBenchmark("new-picture-clean-whole/3840x2160", bm_clean_whole)->Unit(benchmark::kMillisecond)->MinTime(0.5);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    scene = nullptr;
  }
  print_memory();
  if (ratios) print_ratios();
  return 0;
}
