// A pencil stroke and a rubber-band hover through the real canvas window at 3840 x 2160
// with five shown layers, against full composes of the same canvas. Each event goes
// through the application to `paint_bord` and is followed by the repaint it caused,
// forced at once. Ends with
//   ratio stroke/compose 3840x2160 <value>
//   ratio hover/compose 3840x2160 <value>
// (time of the event sequence ÷ time of as many full composes, median over interleaved
// repetitions). `--no-ratios` skips them.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "layers/layers_panel.h"
#include "platform/blit_kernels.h"
#include "tools/tool_palette.h"
#include "workspace/canvas_window.h"
#include "workspace/compositor.h"
#include "workspace/main_window.h"
#include "workspace/workspace.h"

namespace {

using zorvek::Tool;

constexpr int kWidth = 3840;
constexpr int kHeight = 2160;
constexpr int kMoves = 200;

struct Bench {
  zorvek::Workspace ws;

  Bench() {
    ws.start();
    // Large enough that the whole canvas is on screen and really painted.
    ws.main_window().showNormal();
    ws.main_window().setGeometry(0, 0, kWidth + 200, kHeight + 400);
    zorvek::CanvasWindow& canvas = *ws.canvas().get();
    canvas.set_outer_size(kWidth + 8, kHeight + 40);
    canvas.layout_canvas(kWidth + 8, kHeight + 40);
    zorvek::LayersPanel& layers = *ws.layers().get();
    std::mt19937 rng(99);
    const int opacities[] = {255, 200, 170, 128, 60};
    for (int k = 1; k <= zorvek::LayerStack::kSlots; ++k) {
      layers.preview(k)->setChecked(true);
      layers.opacity(k)->setValue(opacities[k - 1]);
      zorvek::Surface& bitmap = ws.stack().slot(k).bitmap;
      for (int i = 0; i < 40; ++i) {
        const double x = rng() % kWidth, y = rng() % kHeight;
        bitmap.box_fill(QPointF(x, y), QPointF(x + rng() % 600, y + rng() % 400),
                        zorvek::Colour(rng() & 0xFFFFFF));
      }
    }
    QCoreApplication::processEvents();
    ws.compose();
    view()->repaint_pending();
  }

  zorvek::CanvasView* view() { return ws.canvas().get()->paint_bord(); }

  void send(QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons held) {
    const QPointF local = p + QPoint(1, 1);
    QMouseEvent e(type, local, view()->mapToGlobal(local), button, held, Qt::NoModifier);
    QApplication::sendEvent(view(), &e);
    view()->repaint_pending();
  }

  // A wandering path across the canvas, a few pixels per move as a hand draws.
  static QPoint path(int i) {
    const double t = i / double(kMoves);
    return QPoint(int(200 + 3000 * t + 40 * std::sin(i * 0.3)),
                  int(300 + 1500 * t + 60 * std::cos(i * 0.2)));
  }

  void stroke() {
    ws.tools().get()->tool(Tool::line_1)->click();
    send(QEvent::MouseButtonPress, path(0), Qt::LeftButton, Qt::LeftButton);
    for (int i = 1; i <= kMoves; ++i) send(QEvent::MouseMove, path(i), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, path(kMoves), Qt::LeftButton, Qt::NoButton);
  }

  void hover() {
    ws.tools().get()->tool(Tool::line_2)->click();
    ws.canvas().get()->tick();
    for (int i = 1; i <= kMoves; ++i) send(QEvent::MouseMove, path(i), Qt::NoButton, Qt::NoButton);
  }

  void composes() {
    for (int i = 0; i < kMoves; ++i) zorvek::compose_canvas(ws.stack());
    benchmark::DoNotOptimize(ws.stack().canvas.image().constBits());
  }
};

Bench* bench = nullptr;

void bm_stroke(benchmark::State& state) {
  for (auto _ : state) bench->stroke();
}
void bm_hover(benchmark::State& state) {
  for (auto _ : state) bench->hover();
}
void bm_composes(benchmark::State& state) {
  for (auto _ : state) bench->composes();
}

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

void print_ratios() {
  std::vector<double> stroke, hover;
  bench->stroke();  // warm up
  bench->hover();
  for (int rep = 0; rep < 5; ++rep) {
    const double s = seconds([] { bench->stroke(); });
    const double h = seconds([] { bench->hover(); });
    const double c = seconds([] { bench->composes(); });
    stroke.push_back(s / c);
    hover.push_back(h / c);
  }
  std::printf("ratio stroke/compose %dx%d %.3f\n", kWidth, kHeight, median(stroke));
  std::printf("ratio hover/compose %dx%d %.3f\n", kWidth, kHeight, median(hover));
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  std::vector<char*> args;
  bool ratios = true;
  for (int i = 0; i < argc; ++i) {
    if (i > 0 && std::string(argv[i]) == "--no-ratios")
      ratios = false;
    else
      args.push_back(argv[i]);
  }
  int qt_argc = 1;
  QApplication app(qt_argc, argv);
  Bench b;
  bench = &b;
  int count = int(args.size());
  benchmark::RegisterBenchmark("stroke/3840x2160", bm_stroke)->Unit(benchmark::kMillisecond)->MinTime(0.5);
  benchmark::RegisterBenchmark("hover/3840x2160", bm_hover)->Unit(benchmark::kMillisecond)->MinTime(0.5);
  benchmark::RegisterBenchmark("compose200/3840x2160", bm_composes)->Unit(benchmark::kMillisecond)->MinTime(0.5);
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  std::printf("tier %s\n", zorvek::blit::tier_name());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (ratios) print_ratios();
  bench = nullptr;
  return 0;
}
