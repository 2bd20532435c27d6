// The layered file at 3840 x 2160, core only: a picture of five shown layers (one holding
// a photograph-like picture opened into it, four of strokes and boxes on white, two of
// them keyed), a photograph-like background and the layer's source picture, saved with
// write_layered_file and opened with read_layered_file (every layer picture decoded by
// the picture reader in its own process) and put into a layer stack. Against, in the same
// run, the flat export of the canvas (a BMP through save_picture) and its open through
// load_picture. Ends with
//   mb layered-file 3840x2160 <size of the file>
//   ms layered-save 3840x2160 <median>
//   ms layered-open 3840x2160 <median>
//   ratio layered-save/bmp-export 3840x2160 <value>
//   ratio layered-open/bmp-open 3840x2160 <value>
// Medians over interleaved repetitions; `--no-ratios` skips the lines.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointF>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "model/compositor.h"
#include "model/layered_file.h"
#include "model/picture_size.h"
#include "platform/picture_file.h"

namespace {

constexpr int kWidth = 3840;
constexpr int kHeight = 2160;

// Smooth colour fields with grain: about as hard to pack as a photograph.
QImage photograph(QSize size, unsigned seed) {
  std::mt19937 rng(seed);
  QImage image(size, QImage::Format_RGB32);
  for (int y = 0; y < size.height(); ++y) {
    auto* row = reinterpret_cast<quint32*>(image.scanLine(y));
    for (int x = 0; x < size.width(); ++x) {
      const double fx = double(x) / size.width(), fy = double(y) / size.height();
      const int r = int(128 + 100 * std::sin(6 * fx + 2 * fy)) + int(rng() % 9) - 4;
      const int g = int(128 + 90 * std::cos(5 * fy - 3 * fx)) + int(rng() % 9) - 4;
      const int b = int(120 + 80 * std::sin(4 * (fx + fy))) + int(rng() % 9) - 4;
      row[x] = qRgb(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255));
    }
  }
  return image;
}

struct Scene {
  QTemporaryDir dir;
  zorvek::LayerStack stack;
  QString ora, bmp;

  Scene() {
    ora = QDir(dir.path()).filePath(QStringLiteral("picture.ora"));
    bmp = QDir(dir.path()).filePath(QStringLiteral("picture.bmp"));
    // Canvas drawing area 3840 x 2160.
    zorvek::resize_picture(stack, QSize(kWidth + 2, kHeight + 2));
    std::mt19937 rng(5);
    stack.background = photograph(QSize(1920, 1080), 1);
    const int opacities[] = {255, 200, 170, 128, 60};
    for (int k = 1; k <= zorvek::LayerStack::kSlots; ++k) {
      zorvek::LayerSlot& slot = stack.slot(k);
      const QSize outer = stack.canvas.outer_size();
      slot.frame = {0, 0, float(outer.width()), float(outer.height())};
      slot.handle = {slot.frame.width - 10, slot.frame.height - 10};
      slot.preview = 1;
      slot.opacity = opacities[k - 1];
      slot.bitmap.set_back_colour(zorvek::rgb_colour(255, 255, 255));
      slot.bitmap.cls();
      if (k == 1) {
        slot.source = photograph(QSize(1920, 1080), 2);
        slot.bitmap.paint_picture(slot.source, 0, 0, slot.bitmap.scale_width(),
                                  slot.bitmap.scale_height(), 0, 0, 1920, 1080);
        continue;
      }
      for (int i = 0; i < 40; ++i) {
        const double x = rng() % unsigned(kWidth), y = rng() % unsigned(kHeight);
        slot.bitmap.box_fill(QPointF(x, y), QPointF(x + rng() % 600, y + rng() % 400),
                             zorvek::Colour(rng() & 0xFFFFFF));
      }
      slot.bitmap.pen.draw_width = 11;
      for (int i = 0; i < 60; ++i) {
        slot.bitmap.pen.fore_colour = zorvek::Colour(rng() & 0xFFFFFF);
        slot.bitmap.line(QPointF(rng() % unsigned(kWidth), rng() % unsigned(kHeight)),
                         QPointF(rng() % unsigned(kWidth), rng() % unsigned(kHeight)));
      }
      if (k % 2 == 0) {
        slot.transparent = 1;
        slot.key = zorvek::rgb_colour(255, 255, 255);
      }
    }
    zorvek::compose_canvas(stack);
  }
};
Scene* scene = nullptr;

bool save_layers() { return zorvek::write_layered_file(scene->stack, 2, scene->ora); }

bool open_layers() {
  zorvek::LayeredRead read = zorvek::read_layered_file(scene->ora);
  if (!read.picture) return false;
  zorvek::LayerStack opened;
  zorvek::put_layered_picture(opened, std::move(*read.picture));
  zorvek::compose_canvas(opened);
  return opened.canvas.area() == scene->stack.canvas.area();
}

bool export_bmp() { return zorvek::save_picture(scene->stack.canvas.image(), scene->bmp); }
bool open_bmp() { return !zorvek::load_picture(scene->bmp).isNull(); }

void run(benchmark::State& state, bool (*f)()) {
  for (auto _ : state)
    if (!f()) state.SkipWithError("failed");
}

using Clock = std::chrono::steady_clock;
double seconds(bool (*f)()) {
  const auto start = Clock::now();
  f();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void print_lines(bool ratios) {
  save_layers();
  export_bmp();
  std::printf("mb layered-file %dx%d %.1f\n", kWidth, kHeight,
              double(QFileInfo(scene->ora).size()) / (1024.0 * 1024.0));
  std::vector<double> save, open, save_ratio, open_ratio;
  for (int i = 0; i < 5; ++i) {
    const double s = seconds(save_layers), e = seconds(export_bmp);
    const double o = seconds(open_layers), b = seconds(open_bmp);
    save.push_back(s * 1000);
    open.push_back(o * 1000);
    save_ratio.push_back(s / e);
    open_ratio.push_back(o / b);
  }
  std::printf("ms layered-save %dx%d %.0f\n", kWidth, kHeight, median(save));
  std::printf("ms layered-open %dx%d %.0f\n", kWidth, kHeight, median(open));
  if (ratios) {
    std::printf("ratio layered-save/bmp-export %dx%d %.2f\n", kWidth, kHeight, median(save_ratio));
    std::printf("ratio layered-open/bmp-open %dx%d %.2f\n", kWidth, kHeight, median(open_ratio));
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int app_argc = 1;
  QGuiApplication app(app_argc, argv);
  zorvek::set_picture_allocation_limit();
  zorvek::set_picture_reader(QStringLiteral(ZORVEK_BENCH_PICTURE_READER));
  std::vector<char*> args;
  bool ratios = true;
  for (int i = 0; i < argc; ++i) {
    if (i > 0 && std::string(argv[i]) == "--no-ratios")
      ratios = false;
    else
      args.push_back(argv[i]);
  }
  Scene s;
  scene = &s;
  int count = int(args.size());
  benchmark::RegisterBenchmark("layered-save/3840x2160", run, save_layers)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("layered-open/3840x2160", run, open_layers)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("bmp-export/3840x2160", run, export_bmp)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("bmp-open/3840x2160", run, open_bmp)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  print_lines(ratios);
  scene = nullptr;
  return 0;
}
