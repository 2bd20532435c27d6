// Texture passes with a count of 1,000,000 ("texture 1", the frame covering all of result
// 0, a random picture), through the pass map and repeated squaring. Prints the median
// over repetitions:
//   ms texture 1000000 <value>
// `--reps N` sets the repetitions (default 5).
#include <QGuiApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <random>
#include <vector>

#include "effects/textures.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  int reps = 5;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--reps") == 0) reps = std::max(1, std::atoi(argv[i + 1]));

  using namespace zorvek;
  Results start = make_results();
  std::mt19937 rng(1);
  QImage& img = start[0].image_for_write();
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, 0xFF000000u | (rng() & 0xFFFFFFu));
  build_reflections(start);

  std::vector<double> ms;
  for (int i = 0; i < reps; ++i) {
    Results r = start;
    QImage source;
    Surface preview(QSize(), BorderKind::flat, kWindowBackground);
    const auto t0 = std::chrono::steady_clock::now();
    run_texture_passes(r, source, preview, Frame{0, 0, kResultWidth, kResultHeight},
                       TextureKind::r1, 1000000);
    const auto t1 = std::chrono::steady_clock::now();
    ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  std::printf("ms texture 1000000 %.1f\n", ms[ms.size() / 2]);
  return 0;
}
