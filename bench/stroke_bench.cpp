// Pointer events through the real canvas window. At 3840 x 2160 with five shown layers: a
// pencil stroke, a rubber-band hover, a circle-stamp drag and the drag of a 1000 x 600
// layer frame (through its label), each against as many full composes of the same canvas; each event goes through the application to `paint_bord`
// (or the frame's label) and is followed by the repaint it caused, forced at once. At 16384 x 16384 with one
// shown layer: the cost of one pencil move, and the peak memory of the program after the
// new size and one stroke. Ends with
//   ms stroke-move 16384x16384 <value>
//   mb peak 16384x16384 <value>
//   ms stroke-move-fit 16384x16384 <value>
//   ratio stroke/compose 3840x2160 <value>
//   ratio hover/compose 3840x2160 <value>
//   ratio stamp/compose 3840x2160 <value>
//   ratio frame-drag/compose 3840x2160 <value>
//   ratio opacity-drag/compose 3840x2160 <value>
//   ratio undo/compose 3840x2160 <value>
//   mb history 200-strokes 3840x2160 <value>
//   ratio zoom-step/compose 3840x2160 <value>
// (ratios: time of the event sequence ÷ time of as many full composes on one thread, median over
// interleaved repetitions; every stroke is recorded in the history, as the program records
// it). opacity-drag is 200 moves of layer 3's opacity slider dragged by its handle, each
// value recomposing the whole canvas, with the canvas shown at 1:1 in a 1920 x 1080
// view, repaints included. The history lines: 200 pencil strokes of pen size 10, stroke k 200 moves along
// canvas row 10 k from the left edge to the right edge; undo/compose is one undo and one
// redo of the first of them through the Edit menu's actions, repaints included, over one
// full compose; mb is what the history holds after all 200.
// stroke-move-fit is the pencil move with the 16384 picture fitted (1/16) in a 1920 x 1080
// view; zoom-step/compose the mean of one zoom step in from 1 to 3/2 and one back out at
// 3840 x 2160 in a 1920 x 1080 view, each with its repaint, over one full compose.
// `--no-ratios` skips the ratio lines, `--no-big` the 16384 run.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>
#include <sys/resource.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <QAction>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

#include "layers/layers_panel.h"
#include "layers/moving.h"
#include "platform/picture_file.h"
#include "platform/blit_kernels.h"
#include "tools/tool_palette.h"
#include "shell/canvas_window.h"
#include "model/compositor.h"
#include "shell/main_window.h"
#include "shell/workspace.h"

namespace {

using zorvek::Tool;

constexpr int kWidth = 3840;
constexpr int kHeight = 2160;
constexpr int kMoves = 200;

struct Bench {
  zorvek::Workspace ws;

  // A canvas of width x height; `shown` layers drawn with random boxes. The main window
  // is large enough for the whole canvas to be on screen and really painted, up to
  // `window` pixels a side.
  Bench(int width, int height, int shown, int window) {
    ws.start();
    ws.main_window().showNormal();
    ws.main_window().setGeometry(0, 0, std::min(width + 200, window), std::min(height + 400, window));
    zorvek::CanvasWindow& canvas = *ws.canvas().get();
    canvas.set_outer_size(width + 8, height + 40);
    canvas.layout_canvas(width + 8, height + 40);
    zorvek::LayersPanel& layers = *ws.layers().get();
    std::mt19937 rng(99);
    const int opacities[] = {255, 200, 170, 128, 60};
    for (int k = 1; k <= shown; ++k) {
      layers.preview(k)->setChecked(true);
      layers.opacity(k)->setValue(opacities[k - 1]);
      zorvek::Surface& bitmap = ws.stack().slot(k).bitmap;
      for (int i = 0; i < 40; ++i) {
        const double x = rng() % unsigned(width), y = rng() % unsigned(height);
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
    send_to(view(), type, p + QPoint(1, 1), button, held);
  }
  // `local` relative to `w`.
  void send_to(QWidget* w, QEvent::Type type, QPoint local, Qt::MouseButton button,
               Qt::MouseButtons held) {
    QMouseEvent e(type, QPointF(local), w->mapToGlobal(QPointF(local)), button, held,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
    view()->repaint_pending();
  }

  // A wandering path across the canvas, a few pixels per move as a hand draws.
  static QPoint path(int i) {
    const double t = i / double(kMoves);
    return QPoint(int(200 + 3000 * t + 40 * std::sin(i * 0.3)),
                  int(300 + 1500 * t + 60 * std::cos(i * 0.2)));
  }

  void stroke() {
    ws.tools().get()->tool(Tool::pencil)->click();
    send(QEvent::MouseButtonPress, path(0), Qt::LeftButton, Qt::LeftButton);
    for (int i = 1; i <= kMoves; ++i) send(QEvent::MouseMove, path(i), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, path(kMoves), Qt::LeftButton, Qt::NoButton);
  }

  void hover() {
    ws.tools().get()->tool(Tool::joined_lines)->click();
    ws.canvas().get()->tick();
    for (int i = 1; i <= kMoves; ++i) send(QEvent::MouseMove, path(i), Qt::NoButton, Qt::NoButton);
  }

  void stamps() {
    ws.tools().get()->tool(Tool::circle)->click();
    ws.tools().get()->radius()->setEditText(QStringLiteral("10"));
    ws.canvas().get()->tick();
    send(QEvent::MouseButtonPress, path(0), Qt::LeftButton, Qt::LeftButton);
    for (int i = 1; i <= kMoves; ++i) send(QEvent::MouseMove, path(i), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, path(kMoves), Qt::LeftButton, Qt::NoButton);
  }

  // Frame-edit mode, with layer 1's frame 1000 x 600 and its handle seated; the frame the
  // other runs draw through is put back afterwards.
  void frame_drag_setup() {
    zorvek::ToolPalette& tools = *ws.tools().get();
    tools.tool(Tool::move)->click();
    tools.tick();
    ws.canvas().get()->tick();
    zorvek::LayerSlot& slot = ws.stack().slot(1);
    saved_frame = slot.frame;
    saved_handle = slot.handle;
    slot.frame = {400, 300, 1000, 600};
    zorvek::move_frame(0, 0, 0, 0, slot.frame, slot.handle);
    ws.canvas().get()->place_frame(1);
    ws.compose();
    view()->repaint_pending();
  }
  void frame_drag_teardown() {
    zorvek::LayerSlot& slot = ws.stack().slot(1);
    slot.frame = saved_frame;
    slot.handle = saved_handle;
    ws.canvas().get()->place_frame(1);
    ws.compose();
    view()->repaint_pending();
  }
  // Out and back by a few pixels per move, each position relative to where the frame's
  // label is at that moment, as the pressed label receives the pointer.
  void frame_drag() {
    QWidget* label = ws.canvas().get()->frame_label(1);
    const QPoint at(500, 300);
    send_to(label, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    QPoint pointer = label->pos() + at;
    for (int i = 1; i <= kMoves; ++i) {
      pointer += i <= kMoves / 2 ? QPoint(3, 2) : QPoint(-3, -2);
      send_to(label, QEvent::MouseMove, pointer - label->pos(), Qt::NoButton, Qt::LeftButton);
    }
    send_to(label, QEvent::MouseButtonRelease, pointer - label->pos(), Qt::LeftButton,
            Qt::NoButton);
  }
  zorvek::Frame saved_frame;
  zorvek::Handle saved_handle;

  // The canvas shown at 1:1 in a 1920 x 1080 view while the opacity is dragged, then the
  // window as it was.
  void opacity_drag_setup() {
    zorvek::CanvasWindow& canvas = *ws.canvas().get();
    saved_window = QSize(canvas.outer_width(), canvas.outer_height());
    canvas.set_outer_size(1920 + 8, 1080 + 40);
    view()->zoom_one();
    ws.layers().get()->opacity(3)->setValue(170);
    QCoreApplication::processEvents();
    view()->repaint_pending();
  }
  void opacity_drag_teardown() {
    ws.canvas().get()->set_outer_size(saved_window.width(), saved_window.height());
    QCoreApplication::processEvents();
    view()->repaint_pending();
  }
  // Pressed on the handle of layer 3's slider, then a pixel a move: 25 left, 50 right, 50
  // left, 50 right and 25 left, so that every move changes the value and the drag ends
  // where it began.
  void opacity_drag() {
    QSlider* slider = ws.layers().get()->opacity(3);
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    option.singleStep = slider->singleStep();
    option.pageStep = slider->pageStep();
    const QPoint handle =
        slider->style()
            ->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider)
            .center();
    send_to(slider, QEvent::MouseButtonPress, handle, Qt::LeftButton, Qt::LeftButton);
    int x = handle.x();
    for (int i = 1; i <= kMoves; ++i) {
      x += i <= 25 || (i > 75 && i <= 125) || i > 175 ? -1 : 1;
      send_to(slider, QEvent::MouseMove, QPoint(x, handle.y()), Qt::NoButton, Qt::LeftButton);
    }
    send_to(slider, QEvent::MouseButtonRelease, QPoint(x, handle.y()), Qt::LeftButton,
            Qt::NoButton);
  }
  QSize saved_window;

  // Stroke k of the history measurement: pencil, pen size 10, along canvas row 10 k from
  // the left edge to the right edge.
  void straight_stroke(int k) {
    const auto at = [k](int i) { return QPoint((kWidth - 1) * i / kMoves, 10 * k); };
    send(QEvent::MouseButtonPress, at(0), Qt::LeftButton, Qt::LeftButton);
    for (int i = 1; i <= kMoves; ++i) send(QEvent::MouseMove, at(i), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, at(kMoves), Qt::LeftButton, Qt::NoButton);
  }
  void undo_redo() {
    ws.undo_action()->trigger();
    view()->repaint_pending();
    ws.redo_action()->trigger();
    view()->repaint_pending();
  }

  void composes() {
    // On one thread, whatever the machine, so that the ratios keep their meaning.
    for (int i = 0; i < kMoves; ++i)
      zorvek::compose_canvas(ws.stack(), zorvek::ComposeThreads::one);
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
void bm_stamps(benchmark::State& state) {
  for (auto _ : state) bench->stamps();
}
void bm_frame_drag(benchmark::State& state) {
  bench->frame_drag_setup();
  for (auto _ : state) bench->frame_drag();
  bench->frame_drag_teardown();
}
void bm_opacity_drag(benchmark::State& state) {
  bench->opacity_drag_setup();
  for (auto _ : state) bench->opacity_drag();
  bench->opacity_drag_teardown();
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
  std::vector<double> stroke, hover, stamp, frame;
  bench->stroke();  // warm up
  bench->hover();
  bench->stamps();
  bench->frame_drag_setup();
  bench->frame_drag();
  bench->frame_drag_teardown();
  for (int rep = 0; rep < 5; ++rep) {
    const double s = seconds([] { bench->stroke(); });
    const double h = seconds([] { bench->hover(); });
    const double p = seconds([] { bench->stamps(); });
    bench->frame_drag_setup();
    const double f = seconds([] { bench->frame_drag(); });
    bench->frame_drag_teardown();
    const double c = seconds([] { bench->composes(); });
    stroke.push_back(s / c);
    hover.push_back(h / c);
    stamp.push_back(p / c);
    frame.push_back(f / c);
  }
  std::printf("ratio stroke/compose %dx%d %.3f\n", kWidth, kHeight, median(stroke));
  std::printf("ratio hover/compose %dx%d %.3f\n", kWidth, kHeight, median(hover));
  std::printf("ratio stamp/compose %dx%d %.3f\n", kWidth, kHeight, median(stamp));
  std::printf("ratio frame-drag/compose %dx%d %.3f\n", kWidth, kHeight, median(frame));
  std::vector<double> opacity;
  bench->opacity_drag_setup();
  bench->opacity_drag();  // warm up
  for (int rep = 0; rep < 5; ++rep) {
    const double o = seconds([] { bench->opacity_drag(); });
    const double c = seconds([] { bench->composes(); });
    opacity.push_back(o / c);
  }
  bench->opacity_drag_teardown();
  std::printf("ratio opacity-drag/compose %dx%d %.3f\n", kWidth, kHeight, median(opacity));
  std::fflush(stdout);
}

// The history: its memory after 200 strokes, and undo and redo of the first of them.
void print_history() {
  zorvek::Workspace& ws = bench->ws;
  ws.tools().get()->tool(Tool::pencil)->click();
  ws.tools().get()->size_combo()->setEditText(QStringLiteral("10"));
  ws.canvas().get()->tick();
  zorvek::History& history = ws.document().history();
  history.forget();  // only these strokes count
  history.set_budget(std::int64_t(1) << 40);
  bench->straight_stroke(1);
  bench->undo_redo();  // warm up
  std::vector<double> undo;
  for (int rep = 0; rep < 15; ++rep) {
    const double u = seconds([] { bench->undo_redo(); });
    const double c = seconds(
        [] { zorvek::compose_canvas(bench->ws.stack(), zorvek::ComposeThreads::one); });
    // The full compose wrote the canvas behind the composer's back: brought up to date
    // outside the timings.
    ws.compose();
    bench->view()->repaint_pending();
    undo.push_back(u / c);
  }
  for (int k = 2; k <= 200; ++k) bench->straight_stroke(k);
  std::printf("ratio undo/compose %dx%d %.3f\n", kWidth, kHeight, median(undo));
  std::printf("mb history 200-strokes %dx%d %.1f\n", kWidth, kHeight,
              double(history.bytes()) / (1024.0 * 1024.0));
  std::fflush(stdout);
}

// The largest canvas, one shown layer: run first, while the process has not held the
// other scenes, so the peak is this picture's.
void big_canvas_run() {
  constexpr int kBig = zorvek::kMaxPictureSide;
  Bench big(kBig, kBig, 1, 2000);
  big.ws.tools().get()->tool(Tool::pencil)->click();
  big.ws.canvas().get()->tick();
  std::vector<double> per_move;
  big.send(QEvent::MouseButtonPress, Bench::path(0), Qt::LeftButton, Qt::LeftButton);
  for (int i = 1; i <= kMoves; ++i) {
    per_move.push_back(seconds([&] {
      big.send(QEvent::MouseMove, Bench::path(i), Qt::NoButton, Qt::LeftButton);
    }));
  }
  big.send(QEvent::MouseButtonRelease, Bench::path(kMoves), Qt::LeftButton, Qt::NoButton);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("ms stroke-move %dx%d %.3f\n", kBig, kBig, 1000 * median(per_move));
  std::printf("mb peak %dx%d %.0f\n", kBig, kBig, double(usage.ru_maxrss) / 1024);
  std::fflush(stdout);

  // The same picture fitted in a 1920 x 1080 view: a pencil move composes its part, brings
  // the view's reduced copy up to date there and repaints it.
  zorvek::CanvasWindow& canvas = *big.ws.canvas().get();
  canvas.set_outer_size(1920 + 8, 1080 + 40);
  big.view()->zoom_fit();
  big.view()->repaint_pending();
  std::vector<double> fit_move;
  const auto fit_path = [](int i) { return Bench::path(i) / 4; };
  big.send(QEvent::MouseButtonPress, fit_path(0), Qt::LeftButton, Qt::LeftButton);
  for (int i = 1; i <= kMoves; ++i) {
    fit_move.push_back(seconds([&] {
      big.send(QEvent::MouseMove, fit_path(i), Qt::NoButton, Qt::LeftButton);
    }));
  }
  big.send(QEvent::MouseButtonRelease, fit_path(kMoves), Qt::LeftButton, Qt::NoButton);
  std::printf("ms stroke-move-fit %dx%d %.3f\n", kBig, kBig, 1000 * median(fit_move));
  std::fflush(stdout);
}

// At 3840 x 2160 in a 1920 x 1080 view: one zoom step in from 1 to 3/2 and one back out
// (the view brought up to date and repainted), their mean over one full compose.
void print_zoom_step() {
  zorvek::CanvasWindow& canvas = *bench->ws.canvas().get();
  canvas.set_outer_size(1920 + 8, 1080 + 40);
  zorvek::CanvasView* view = bench->view();
  view->zoom_one();
  view->repaint_pending();
  std::vector<double> ratio;
  for (int r = 0; r < 15; ++r) {
    const double steps = seconds([&] {
      view->zoom_in();
      view->repaint_pending();
      view->zoom_out();
      view->repaint_pending();
    });
    const double compose = seconds(
        [&] { zorvek::compose_canvas(bench->ws.stack(), zorvek::ComposeThreads::one); });
    ratio.push_back(steps / 2 / compose);
  }
  std::printf("ratio zoom-step/compose %dx%d %.3f\n", kWidth, kHeight, median(ratio));
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  std::vector<char*> args;
  bool ratios = true;
  bool big = true;
  for (int i = 0; i < argc; ++i) {
    if (i > 0 && std::string(argv[i]) == "--no-ratios")
      ratios = false;
    else if (i > 0 && std::string(argv[i]) == "--no-big")
      big = false;
    else
      args.push_back(argv[i]);
  }
  int qt_argc = 1;
  QApplication app(qt_argc, argv);
  if (big) big_canvas_run();
  Bench b(kWidth, kHeight, zorvek::LayerStack::kSlots, 1 << 20);
  bench = &b;
  int count = int(args.size());
  benchmark::RegisterBenchmark("stroke/3840x2160", bm_stroke)->Unit(benchmark::kMillisecond)->MinTime(0.5);
  benchmark::RegisterBenchmark("hover/3840x2160", bm_hover)->Unit(benchmark::kMillisecond)->MinTime(0.5);
  benchmark::RegisterBenchmark("stamp/3840x2160", bm_stamps)->Unit(benchmark::kMillisecond)->MinTime(0.5);
  benchmark::RegisterBenchmark("frame-drag/3840x2160", bm_frame_drag)->Unit(benchmark::kMillisecond)->MinTime(0.5);
  benchmark::RegisterBenchmark("opacity-drag/3840x2160", bm_opacity_drag)->Unit(benchmark::kMillisecond)->MinTime(0.5);
  benchmark::RegisterBenchmark("compose200/3840x2160", bm_composes)->Unit(benchmark::kMillisecond)->MinTime(0.5);
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  std::printf("tier %s\n", zorvek::blit::tier_name());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (ratios) {
    print_ratios();
    print_history();
    print_zoom_step();
  }
  bench = nullptr;
  return 0;
}
