// A text commit at 3840 x 2160: each of the six renderers drawing a two-line text at
// 200 points into a shown layer, pen width 11, offsets 5 and 10, fill on, followed by the
// canvas recomposition the commit asks for; then the three hollow renderers at pen width
// 501. Prints the median over repetitions, one line each:
//   ms text-commit 3840x2160 <renderer> <value>
// `--reps N` sets the repetitions (default 7), `--only NAME` runs one renderer.
#include <QGuiApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/program_font.h"
#include "text/draw_text_model.h"
#include "workspace/canvas_composer.h"
#include "workspace/layer_stack.h"

namespace {

using namespace zorvek;

constexpr QSize kOuter(3840, 2160);

struct Case {
  const char* name;
  void (*render)(Surface&, const Frame&, const TextJob&);
  int pen_width;
};

double commit_ms(const Case& c, int reps) {
  LayerStack stack;
  stack.canvas.set_outer_size(kOuter);
  LayerSlot& slot = stack.slot(1);
  slot.bitmap.set_outer_size(kOuter);
  slot.bitmap.cls();
  slot.frame = {0, 0, float(kOuter.width()), float(kOuter.height())};
  slot.preview = 1;
  slot.bitmap.pen.font.name = QStringLiteral("DejaVu Sans");
  slot.bitmap.pen.font.size_points = 200;
  slot.bitmap.pen.draw_width = c.pen_width;
  CanvasComposer composer;
  composer.compose(stack);

  TextJob job;
  job.text = QStringLiteral("Zorvek Text\r\nsecond line");
  job.fill = true;
  job.fore = 0x000000FFu;
  job.back = 0x00FF8000u;
  job.box = {300, 200, 3200, 1700};
  job.canvas = kOuter;

  std::vector<double> ms;
  for (int r = 0; r <= reps; ++r) {
    slot.bitmap.pen.fore_colour = job.fore;
    const auto t0 = std::chrono::steady_clock::now();
    c.render(slot.bitmap, slot.frame, job);
    composer.compose(stack);
    const auto t1 = std::chrono::steady_clock::now();
    if (r > 0) ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QGuiApplication::setFont(program_font());
  int reps = 7;
  std::string only;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--reps") == 0) reps = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--only") == 0) only = argv[i + 1];
  }

  const Case cases[] = {
      {"2d", draw_text_2d, 11},
      {"shadow", draw_text_shadow, 11},
      {"3d", draw_text_3d, 11},
      {"2d-hollow", draw_text_2d_hollow, 11},
      {"shadow-hollow", draw_text_shadow_hollow, 11},
      {"3d-hollow", draw_text_3d_hollow, 11},
      {"2d-hollow-pen501", draw_text_2d_hollow, 501},
      {"shadow-hollow-pen501", draw_text_shadow_hollow, 501},
      {"3d-hollow-pen501", draw_text_3d_hollow, 501},
  };
  for (const Case& c : cases)
    if (only.empty() || only == c.name)
      std::printf("ms text-commit 3840x2160 %s %.1f\n", c.name, commit_ms(c, reps));
  return 0;
}
