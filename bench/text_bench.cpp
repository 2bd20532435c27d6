// Text commits and typing.
//
// Renderers: at 3840 x 2160 each of the six renderers drawing a two-line text at 200
// points into a shown layer, pen width 11, offsets 5 and 10, fill on, followed by the
// canvas recomposition the commit asks for; then the three hollow renderers at pen width
// 501. Median over repetitions, one line each:
//   ms text-commit 3840x2160 <renderer> <value>
//
// Through the real windows, on the start-up canvas with the start-up text box and font:
//   ms text-keystroke 2000-lines <value>
// the median of 50 characters typed at the end of a 2,000-line text in the text settings
// window, each followed by the canvas text box's preview rebuilt and repainted;
//   ms text-commit 200k-hollow <value>
//   mb text-commit 200k-hollow <value>
// a 200,000-character line committed as hollow 3d text with fill into layer 1, in a
// process of its own (this program started again with --commit-200k-hollow): the time of
// the commit, and the process's peak resident memory during it less its resident memory
// just before it.
//
// `--reps N` sets the renderers' repetitions (default 7), `--only NAME` runs one of them
// (and nothing else); `--no-renderers`, `--no-windows` skip either part.
#include <QApplication>
#include <QKeyEvent>
#include <QTextCursor>
#include <QTextEdit>
#include <malloc.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/picture_file.h"
#include "platform/program_font.h"
#include "text/draw_text_model.h"
#include "text/text_box.h"
#include "text/text_commit.h"
#include "text/text_settings.h"
#include "tools/tool_palette.h"
#include "model/canvas_composer.h"
#include "shell/canvas_window.h"
#include "model/layer_stack.h"
#include "shell/workspace.h"

namespace {

using namespace zorvek;
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// --- The renderers at 3840 x 2160 -------------------------------------------------------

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
    const auto t0 = Clock::now();
    c.render(slot.bitmap, slot.frame, job);
    composer.compose(stack);
    if (r > 0) ms.push_back(ms_since(t0));
  }
  return median(ms);
}

// --- Through the windows ------------------------------------------------------------------

// The program as it starts, with the text tool selected and its windows shown.
struct Program {
  Workspace ws;
  Program() {
    ws.start();
    ticks();
    ws.select_tool(Tool::text);
    ticks();
    QCoreApplication::processEvents();
  }
  void ticks() {
    ws.tools().get()->tick();
    ws.canvas().get()->tick();
    if (TextWindow* t = ws.text_settings().peek()) t->tick();
  }
  TextWindow& text_settings() { return *ws.text_settings().get(); }
  TextBox& box() { return *ws.canvas().get()->label1(); }
  void set_text(const QString& text) {
    text_settings().set_text()->setPlainText(text);
    QTextCursor end = text_settings().set_text()->textCursor();
    end.movePosition(QTextCursor::End);
    text_settings().set_text()->setTextCursor(end);
    QCoreApplication::processEvents();
    box().repaint();
  }
};

double keystroke_ms() {
  Program p;
  QString text;
  for (int i = 1; i <= 2000; ++i)
    text += QStringLiteral("line %1 of a long text, typed into the text field\n").arg(i);
  p.set_text(text);
  QTextEdit* field = p.text_settings().set_text();
  std::vector<double> ms;
  int builds = p.box().builds();
  for (int i = 0; i <= 50; ++i) {
    const QString ch(QChar(u'a' + i % 26));
    const int key = Qt::Key_A + i % 26;
    const auto t0 = Clock::now();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, ch);
    QApplication::sendEvent(field, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, ch);
    QApplication::sendEvent(field, &release);
    p.box().repaint();
    QCoreApplication::processEvents();
    if (i > 0) ms.push_back(ms_since(t0));
  }
  builds = p.box().builds() - builds;
  if (builds < 51 || field->toPlainText().size() != text.size() + 51)
    std::fprintf(stderr, "text-keystroke: %d previews for 51 keys, or the keys were lost\n",
                 builds);
  return median(ms);
}

// A field of /proc/self/status, in kB.
long status_kb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::size_t n = std::strlen(field);
  while (std::getline(status, line))
    if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':')
      return std::atol(line.c_str() + n + 1);
  return -1;
}

// Sets the peak resident memory back to the present one; false where the system does
// not let a process do that.
bool reset_peak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.close();
  return bool(clear);
}

int commit_200k_hollow() {
  Program p;
  QString line;
  while (line.size() < 200000) line += QStringLiteral("Zorvek hollow text 0123456789 ");
  line.truncate(200000);
  p.set_text(line);
  p.ws.set_target_index(0);
  p.text_settings().hollow()->setChecked(true);
  p.text_settings().fill_mode()->setChecked(true);
  p.text_settings().text_3d()->click();
  p.ticks();
  QCoreApplication::processEvents();

  // Memory freed earlier is given back first, so the commit cannot hide its own needs
  // in pages the process already holds.
  malloc_trim(0);
  const long peak_before = status_kb("VmHWM");
  const bool reset = reset_peak();
  const long rss_before = status_kb("VmRSS");
  const auto t0 = Clock::now();
  commit_text(p.ws);
  const double ms = ms_since(t0);
  const long peak = status_kb("VmHWM");
  if (!reset)
    std::fprintf(stderr, "text-commit: the peak could not be reset%s\n",
                 peak <= peak_before ? " and was not passed: the memory line is a lower bound"
                                     : "; the commit passed the earlier peak");
  std::printf("ms text-commit 200k-hollow %.1f\n", ms);
  std::printf("mb text-commit 200k-hollow %.1f\n", double(std::max(0L, peak - rss_before)) / 1024);
  return 0;
}

// Runs the 200k commit in a fresh process and passes its lines on.
void commit_200k_hollow_apart() {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return;
  self[n] = 0;
  const std::string command = std::string("'") + self + "' --commit-200k-hollow";
  FILE* child = popen(command.c_str(), "r");
  if (!child) return;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, child)) std::fputs(buffer, stdout);
  if (pclose(child) != 0) std::fprintf(stderr, "text-commit 200k-hollow: the run failed\n");
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  set_picture_allocation_limit();
  QApplication::setFont(program_font());
  QApplication::setFont(control_font(), "QWidget");
  int reps = 7;
  std::string only;
  bool renderers = true, windows = true;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--commit-200k-hollow") == 0) return commit_200k_hollow();
    if (std::strcmp(argv[i], "--no-renderers") == 0) renderers = false;
    if (std::strcmp(argv[i], "--no-windows") == 0) windows = false;
    if (i + 1 < argc && std::strcmp(argv[i], "--reps") == 0)
      reps = std::max(1, std::atoi(argv[i + 1]));
    if (i + 1 < argc && std::strcmp(argv[i], "--only") == 0) only = argv[i + 1];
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
  if (renderers)
    for (const Case& c : cases)
      if (only.empty() || only == c.name) {
        std::printf("ms text-commit 3840x2160 %s %.1f\n", c.name, commit_ms(c, reps));
        std::fflush(stdout);
      }
  if (windows && only.empty()) {
    std::printf("ms text-keystroke 2000-lines %.1f\n", keystroke_ms());
    std::fflush(stdout);
    commit_200k_hollow_apart();
  }
  return 0;
}
