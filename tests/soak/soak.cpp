// The soak run: the whole program on the offscreen platform, driven by a seeded stream
// of pointer, wheel and keyboard events, clicks, field edits with hostile texts and
// dialog answers (cancels, missing, broken, huge and non-file pictures), across every
// window, side windows opened and closed. After every event it checks that the canvas
// is what a full compose of the layer stack gives and that every overlay is where and
// as large as the model says (and a frame whose drag ended, or every frame after a new
// picture, still reaches into the canvas); now and then that the window shows the
// canvas and its overlays, and that nothing runs once the program has gone idle.
//
//   zorvek_soak [--events N] [--seed S] [--progress K] [--max-picture-mb M]
//               [--screen-every K] [--dump DIR] [--no-large] [--timings]
//
// --max-picture-mb caps the new pictures (beyond it the dialog is refused as by a full
// memory), --screen-every sets how often the window is read back, --dump keeps the
// pictures of a failed screen check, --no-large leaves out the big picture file, and
// --timings reports where the time went. A seed makes the same run in every build.
// Exit code 0 when every check held; on the first failure it prints the event number,
// the event, the seed, what failed and the events before it, and exits 1.
#include <unistd.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QRubberBand>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZORVEK_SOAK_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(ZORVEK_SOAK_SANITIZED)
#include <sanitizer/common_interface_defs.h>
#endif

#include "copy/copy_frame.h"
#include "effects/effects_window.h"
#include "layers/layers_panel.h"
#include "layers/preview_window.h"
#include "platform/geometry.h"
#include "platform/picture_file.h"
#include "platform/pointer_label.h"
#include "platform/poll_timer.h"
#include "platform/program_font.h"
#include "platform/view_pixels.h"
#include "soak/soak_files.h"
#include "support/scripted_dialogs.h"
#include "text/text_box.h"
#include "text/text_settings.h"
#include "tools/pen_settings.h"
#include "tools/set_brush.h"
#include "tools/set_brush_m.h"
#include "tools/tool_palette.h"
#include "tools/tool_table.h"
#include "shell/canvas_window.h"
#include "tools/colour_palette.h"
#include "model/compositor.h"
#include "shell/main_window.h"
#include "shell/new_picture_dialog.h"
#include "shell/recovery_keeper.h"
#include "shell/workspace.h"

namespace zorvek::soak {
namespace {

// What a crash reports: the event being done and the seed.
char g_crash_note[512] = "before the first event";

void report_crash() {
  const char head[] = "\nsoak: CRASHED during ";
  if (write(2, head, sizeof head - 1) < 0) return;
  if (write(2, g_crash_note, std::strlen(g_crash_note)) < 0) return;
  if (write(2, "\n", 1) < 0) return;
}

extern "C" void on_fatal_signal(int sig) {
  report_crash();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void install_crash_report() {
#if defined(__SANITIZE_ADDRESS__) || defined(ZORVEK_SOAK_SANITIZED)
  __sanitizer_set_death_callback(report_crash);
#endif
  for (int sig : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL}) std::signal(sig, on_fatal_signal);
}

struct Options {
  long long events = 10000;
  unsigned long long seed = 1;
  long long progress = 1000;
  long long max_picture_mb = 160;
  bool large = true;
  bool timings = false;
  long long screen_every = 23;
  QString dump;  // where a failed screen check leaves its pictures
};

class Rng {
 public:
  explicit Rng(unsigned long long seed) : gen_(seed) {}
  int below(int n) { return n <= 1 ? 0 : int(gen_() % std::uint64_t(n)); }
  int range(int lo, int hi) { return lo + below(hi - lo + 1); }
  bool chance(double p) { return unit() < p; }
  double unit() { return double(gen_() >> 11) * (1.0 / 9007199254740992.0); }
  template <class T>
  const T& pick(const std::vector<T>& v) {
    return v[std::size_t(below(int(v.size())))];
  }
  // An index drawn by the weights.
  int weighted(const std::vector<int>& weights) {
    int total = 0;
    for (int w : weights) total += w;
    int r = below(total);
    for (std::size_t i = 0; i < weights.size(); ++i) {
      if (r < weights[i]) return int(i);
      r -= weights[i];
    }
    return 0;
  }

 private:
  std::mt19937_64 gen_;
};

// Texts typed into fields: numbers a user may type and many they should not.
QStringList hostile_texts() {
  QStringList t = {
      QString(), QStringLiteral("-0"), QStringLiteral("1e999"), QStringLiteral("-1e999"),
      QStringLiteral("nan"), QStringLiteral("inf"), QStringLiteral("0"), QStringLiteral("-1"),
      QStringLiteral("1.5"), QStringLiteral("  12abc"), QStringLiteral("0x1F"),
      QStringLiteral("1.2.3"), QStringLiteral("2147483648"), QStringLiteral("-2147483649"),
      QStringLiteral("99999999999999999999"), QStringLiteral("32768"), QStringLiteral("1e-320"),
      QStringLiteral("+7"), QStringLiteral("&&&&"), QStringLiteral("&a&b&"),
      QStringLiteral("\t\t3"), QStringLiteral("line one\r\nline two\rthree\nfour"),
      // Right to left, mixed direction and direction overrides.
      QStringLiteral("\u05E9\u05DC\u05D5\u05DD 123"),
      QStringLiteral("\u0645\u0631\u062D\u0628\u0627 \u0661\u0662"),
      QStringLiteral("\u202E12345\u202C"), QStringLiteral("abc\u200F\u200Edef"),
      // Combining marks piled on one base, alone, and on digits.
      QStringLiteral("e\u0301\u0302\u0303\u0304\u0305\u0306\u0307\u0308"),
      QStringLiteral("\u0301\u0301\u0301"), QStringLiteral("5\u20DD\u0336"),
      QStringLiteral("Z\u0351\u0352\u0353\u0354\u0355\u0356\u0357\u0358\u0359"),
      // Outside the basic plane, a lone surrogate, nulls and controls.
      QStringLiteral("\U0001F600\U0001F3A8"), QString(QChar(0xD800)) + QStringLiteral("9"),
      QString(QChar(0)) + QStringLiteral("4") + QString(QChar(0)),
      QStringLiteral("\u0007\u001B[31m"), QStringLiteral("\uFEFF8"), QStringLiteral("\uFF11\uFF12"),
      QStringLiteral("\u0663\u0664")};
  t.append(QString(4000, QLatin1Char('9')));
  t.append(QStringLiteral("-") + QString(4000, QLatin1Char('1')));
  t.append(QStringLiteral("0.") + QString(4000, QLatin1Char('0')) + QStringLiteral("1"));
  QString long_line;
  for (int i = 0; i < 400; ++i) long_line += QStringLiteral("word\u05D0 ");
  t.append(long_line);
  QString many_lines;
  for (int i = 0; i < 300; ++i) many_lines += QStringLiteral("x\r\n");
  t.append(many_lines);
  return t;
}

// The soak answers every dialog the moment the program asks, through the scripted
// provider's queue: a file, a place to save, a colour, or a cancel.
class SoakDialogs : public testing::ScriptedDialogs {
 public:
  SoakDialogs(Rng& rng, const SoakFiles& files, bool large)
      : rng_(rng), files_(files), large_(large) {}
  const SoakFiles& files() const { return files_; }

  DialogAnswer run(const DialogRequest& request) override {
    if (request.kind != DialogKind::message && pending() == 0) choose(request);
    ++asked_;
    return ScriptedDialogs::run(request);
  }
  int asked() const { return asked_; }

 private:
  void choose(const DialogRequest& r) {
    const int filters = std::max<int>(1, int(parse_filter(r.filter).size()));
    const int index = rng_.range(1, filters);
    switch (r.kind) {
      case DialogKind::open:
        switch (rng_.weighted({20, 40, 30, large_ ? 2 : 0, 8})) {
          case 0:
            cancel();
            break;
          case 1:
            answer_file(rng_.pick(good()), index);
            break;
          case 2:
            answer_file(rng_.pick(refused()), index);
            break;
          case 3:
            answer_file(files_.large, index);
            break;
          default:
            answer_file(rng_.pick(saved()), index);
            break;
        }
        break;
      case DialogKind::save:
        switch (rng_.weighted({25, 60, 15})) {
          case 0:
            cancel();
            break;
          case 1:
            answer_file(rng_.pick(saved()), index);
            break;
          default:
            answer_file(rng_.pick(bad_saves()), index);
            break;
        }
        break;
      case DialogKind::colour:
        if (rng_.chance(0.25))
          cancel();
        else
          answer_colour(rng_.chance(0.05) ? Colour(0) : Colour(rng_.below(1 << 24)));
        break;
      case DialogKind::message:
        break;
      case DialogKind::question:
        // Replacing a file it saved before: yes, without drawing from the stream, so a
        // seed answers every other dialog as it always has.
        answer_yes();
        break;
      case DialogKind::save_changes:
        cancel();  // the program goes on as it was
        break;
      case DialogKind::restore:
        cancel();
        break;
    }
  }
  std::vector<QString> list(const QStringList& l) const { return {l.begin(), l.end()}; }
  std::vector<QString> good() const { return list(files_.good); }
  std::vector<QString> refused() const { return list(files_.refused); }
  std::vector<QString> saved() const { return list(files_.save_ok); }
  std::vector<QString> bad_saves() const { return list(files_.save_bad); }

  Rng& rng_;
  const SoakFiles& files_;
  bool large_;
  int asked_ = 0;
};

struct Failure {
  std::string what;
};

class Soak {
 public:
  Soak(const Options& o, Workspace& ws, SoakDialogs& dialogs)
      : o_(o), ws_(ws), dialogs_(dialogs), rng_(o.seed ^ 0x5eed50a4ull), texts_(hostile_texts()) {}

  int run();

 private:
  // One event: does it and says what it did.
  void step();
  void settle();
  void tick_awake_timers();
  void refuse_big_pictures();

  // Checks.
  void check_canvas();
  void check_overlays();
  void check_idle();
  void check_record();
  void check_screen();
  void check_reachable(QWidget* dragged);
  void fail(const std::string& what) { throw Failure{what}; }

  // Actions.
  void act_click_button();
  void act_canvas_stroke();
  void act_overlay_drag();
  void act_field_edit();
  void act_combo_choice();
  void act_slider();
  void act_raw_event();
  void act_select_tool();
  void act_swatch();
  void act_close_side_window();
  void act_window_drag();
  void act_new_picture();
  void act_resize_main();
  void act_focus();
  void act_undo_redo();
  void act_clipboard_drop();
  void act_layered_file();
  void act_view();
  void check_panels_above();
  void process_window_events();

  // Event helpers.
  void mouse(QWidget* w, QEvent::Type type, QPointF p, Qt::MouseButton button,
             Qt::MouseButtons held, Qt::KeyboardModifiers mods = Qt::NoModifier);
  void click(QWidget* w, QPointF p, Qt::MouseButton button = Qt::LeftButton);
  void click_centre(QWidget* w) { click(w, QRectF(w->rect()).center()); }
  void key(QWidget* w, int k, Qt::KeyboardModifiers mods = Qt::NoModifier,
           const QString& text = {});
  void wheel(QWidget* w, QPointF p, int dy, Qt::KeyboardModifiers mods = Qt::NoModifier);
  void type_text(QWidget* w, const QString& text, bool replace);
  QPointF point_in(QWidget* w, double outside = 0);
  QPointF random_step(int left, int right, int up, int down);
  QPointF pointer_to(QWidget* w, QPointF& global, std::optional<QPointF> step);
  Qt::MouseButton random_button();
  Qt::KeyboardModifiers random_mods();
  QString random_text();
  std::string name_of(const QObject* o) const;

  template <class T>
  std::vector<T*> visible_widgets() const;
  bool usable(const QWidget* w) const;
  void note(const std::string& s);
  void may_lag(QWidget* w);

  const Options& o_;
  Workspace& ws_;
  SoakDialogs& dialogs_;
  Rng rng_;
  QStringList texts_;
  std::string event_;
  bool lag_allowed_ = false;
  long long index_ = 0;
  std::map<std::string, long long> clicked_;
  std::set<std::string> seen_buttons_;
  std::vector<std::string> history_;  // the last few events, for a failure's report
  long long lags_ = 0;
  long long idle_checks_ = 0;
  long long screen_checks_ = 0;
  long long screen_pixels_ = 0;
  long long refused_pictures_ = 0;
  // Where the time goes, per kind of action (the index into step()'s table).
  int action_ = 0;
  std::map<int, std::pair<long long, double>> time_by_action_;
  std::vector<std::pair<double, std::string>> slowest_;
};

std::string mods_text(Qt::KeyboardModifiers m) {
  std::string s;
  if (m & Qt::ShiftModifier) s += " shift";
  if (m & Qt::ControlModifier) s += " ctrl";
  if (m & Qt::AltModifier) s += " alt";
  return s;
}

// The event as far as it has gone, also where a crash report finds it.
void Soak::note(const std::string& s) {
  event_ += s;
  std::snprintf(g_crash_note, sizeof g_crash_note, "event %lld of seed %llu: %.400s", index_,
                o_.seed, event_.c_str());
}

std::string Soak::name_of(const QObject* o) const {
  if (!o) return "(null)";
  std::string s = o->objectName().toStdString();
  if (s.empty()) s = o->metaObject()->className();
  // The form it belongs to, for controls whose names repeat across windows.
  for (const QObject* p = o->parent(); p; p = p->parent()) {
    if (qobject_cast<const Form*>(p)) return p->objectName().toStdString() + "." + s;
  }
  return s;
}

bool Soak::usable(const QWidget* w) const {
  if (!w || !w->isVisible() || !w->isEnabled()) return false;
  // From the corners: the size of a widget that Qt's own arithmetic threw past int
  // would overflow.
  const QRect g = w->geometry();
  return qint64(g.right()) >= g.left() && qint64(g.bottom()) >= g.top();
}

template <class T>
std::vector<T*> Soak::visible_widgets() const {
  std::vector<T*> out;
  for (T* w : ws_.main_window().findChildren<T*>())
    if (usable(w)) out.push_back(w);
  return out;
}

void Soak::mouse(QWidget* w, QEvent::Type type, QPointF p, Qt::MouseButton button,
                 Qt::MouseButtons held, Qt::KeyboardModifiers mods) {
  if (!w) return;
  QMouseEvent e(type, p, w->mapToGlobal(p), button, held, mods);
  QApplication::sendEvent(w, &e);
}

void Soak::click(QWidget* w, QPointF p, Qt::MouseButton button) {
  QPointer<QWidget> guard(w);
  mouse(w, QEvent::MouseButtonPress, p, button, button);
  if (guard) mouse(guard, QEvent::MouseButtonRelease, p, button, Qt::NoButton);
}

void Soak::key(QWidget* w, int k, Qt::KeyboardModifiers mods, const QString& text) {
  QPointer<QWidget> guard(w);
  if (!w) return;
  QKeyEvent press(QEvent::KeyPress, k, mods, text);
  QApplication::sendEvent(w, &press);
  if (!guard) return;
  QKeyEvent release(QEvent::KeyRelease, k, mods, text);
  QApplication::sendEvent(guard, &release);
}

void Soak::wheel(QWidget* w, QPointF p, int dy, Qt::KeyboardModifiers mods) {
  if (!w) return;
  QWheelEvent e(p, w->mapToGlobal(p), QPoint(0, dy / 8), QPoint(0, dy), Qt::NoButton, mods,
                Qt::NoScrollPhase, false);
  QApplication::sendEvent(w, &e);
}

// Replaces (select all first) or inserts at the cursor, as an input method commits text:
// through the field's own handler, in one edit however long the text.
void Soak::type_text(QWidget* w, const QString& text, bool replace) {
  QPointer<QWidget> guard(w);
  if (replace) key(w, Qt::Key_A, Qt::ControlModifier);
  if (!guard) return;
  if (text.isEmpty()) {
    if (replace) key(guard, Qt::Key_Backspace);
    return;
  }
  if (text.size() <= 6 && rng_.chance(0.5)) {
    // Short texts key by key, as typed.
    for (QChar c : text) {
      if (!guard) return;
      key(guard, 0, Qt::NoModifier, QString(c));
    }
    return;
  }
  QInputMethodEvent e;
  e.setCommitString(text);
  QApplication::sendEvent(guard, &e);
}

QPointF Soak::point_in(QWidget* w, double outside) {
  const QRect g = w->geometry();
  const double width = double(qint64(g.right()) - g.left() + 1);
  const double height = double(qint64(g.bottom()) - g.top() + 1);
  const double mx = width * outside, my = height * outside;
  const double x = -mx + rng_.unit() * (width + 2 * mx);
  return QPointF(x, -my + rng_.unit() * (height + 2 * my));
}

// A step of whole pixels plus a fraction, within [-left, right] x [-up, down].
QPointF Soak::random_step(int left, int right, int up, int down) {
  const int whole_x = rng_.range(-left, right);
  const double dx = whole_x + rng_.unit();
  const int whole_y = rng_.range(-up, down);
  const double dy = whole_y + rng_.unit();
  return QPointF(dx, dy);
}

Qt::MouseButton Soak::random_button() {
  switch (rng_.weighted({80, 15, 5})) {
    case 0:
      return Qt::LeftButton;
    case 1:
      return Qt::RightButton;
    default:
      return Qt::MiddleButton;
  }
}

Qt::KeyboardModifiers Soak::random_mods() {
  Qt::KeyboardModifiers m;
  if (rng_.chance(0.05)) m |= Qt::ShiftModifier;
  if (rng_.chance(0.03)) m |= Qt::ControlModifier;
  if (rng_.chance(0.02)) m |= Qt::AltModifier;
  return m;
}

QString Soak::random_text() {
  switch (rng_.weighted({40, 35, 25})) {
    case 0:
      return texts_[rng_.below(int(texts_.size()))];
    case 1:
      return QString::number(rng_.range(-50, 600));
    default: {
      QString s;
      const int n = rng_.range(1, 12);
      for (int i = 0; i < n; ++i) {
        const int kind = rng_.below(4);
        if (kind == 0)
          s += QChar(u'0' + rng_.below(10));
        else if (kind == 1)
          s += QChar(u'a' + rng_.below(26));
        else if (kind == 2)
          s += QChar(char16_t(0x0590 + rng_.below(0x70)));
        else
          s += QChar(char16_t(0x0300 + rng_.below(0x70)));
      }
      return s;
    }
  }
}

// A press on the canvas draws before the canvas is next brought up to date, and "OK",
// "open" and "clean" leave the canvas as they drew it until the next compose: after
// such an event the canvas may lag the layer stack.
void Soak::may_lag(QWidget* w) {
  if (!w) return;
  CanvasWindow* canvas = ws_.canvas().peek();
  ToolPalette* tools = ws_.tools().peek();
  NewPictureDialog* dialog = ws_.new_picture().peek();
  if ((canvas && w == canvas->paint_bord()) ||
      (tools && (w == tools->open_button() || w == tools->clean_button())) ||
      (dialog && w == dialog->command2()))
    lag_allowed_ = true;
}

// ---- actions ------------------------------------------------------------------------

void Soak::act_click_button() {
  std::vector<QAbstractButton*> buttons = visible_widgets<QAbstractButton>();
  if (buttons.empty()) return;
  for (QAbstractButton* seen : buttons) seen_buttons_.insert(name_of(seen));
  // Of two buttons drawn, the one clicked less often so far: every button gets its turn.
  QAbstractButton* b = rng_.pick(buttons);
  QAbstractButton* other = rng_.pick(buttons);
  const auto clicks = [this](QAbstractButton* button) {
    const auto it = clicked_.find(name_of(button));
    return it == clicked_.end() ? 0 : it->second;
  };
  if (clicks(other) < clicks(b)) b = other;
  const std::string name = name_of(b);
  note("click " + name);
  ++clicked_[name];
  may_lag(b);
  if (rng_.chance(0.1)) {
    // Space on the focused button clicks it as well.
    note(" (space)");
    key(b, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
  } else {
    click_centre(b);
  }
}

void Soak::act_select_tool() {
  ToolPalette* tools = ws_.tools().get();
  const Tool t = Tool(rng_.below(kToolCount));
  QToolButton* b = tools->tool(t);
  note("tool " + tool_name(t).toStdString());
  ++clicked_["tools." + tool_name(t).toStdString()];
  click_centre(b);
}

void Soak::act_swatch() {
  ColourPalette* colours = ws_.colours().get();
  const int n = rng_.range(1, ColourPalette::kSwatches);
  note("swatch " + std::to_string(n));
  ++clicked_["color_form.Option" + std::to_string(n)];
  click_centre(colours->swatch(n));
}

void Soak::act_canvas_stroke() {
  CanvasWindow* canvas = ws_.canvas().get();
  CanvasView* view = canvas->paint_bord();
  if (!view->isVisible() && rng_.chance(0.8)) return act_click_button();
  QPointer<QWidget> w(view);
  const Qt::MouseButton b = random_button();
  Qt::MouseButtons held = b;
  const Qt::KeyboardModifiers mods = random_mods();
  // Draws happen one per statement, so every compiler makes the same run of a seed.
  const int move_band = rng_.weighted({10, 50, 30, 10});
  const int moves = move_band * 4 + rng_.below(4);
  const int shape = rng_.weighted({70, 10, 10, 10});  // stroke, press only, release only, double
  note("canvas " +
       std::string(shape == 0   ? "stroke"
                   : shape == 1 ? "press"
                   : shape == 2 ? "release"
                                : "double-click") +
       " button " + std::to_string(int(b)) + " moves " + std::to_string(moves));
  // Only a press left held leaves its drawing for the next compose; a release composes.
  lag_allowed_ = shape == 1;
  QPointF p = point_in(view, 0.02);
  if (shape == 3) {
    mouse(w, QEvent::MouseButtonPress, p, b, b, mods);
    mouse(w, QEvent::MouseButtonRelease, p, b, Qt::NoButton, mods);
    mouse(w, QEvent::MouseButtonDblClick, p, b, b, mods);
    mouse(w, QEvent::MouseButtonRelease, p, b, Qt::NoButton, mods);
    return;
  }
  if (shape != 2) mouse(w, QEvent::MouseButtonPress, p, b, b, mods);
  if (shape == 1) return;
  if (rng_.chance(0.05)) {
    // A second button joins the drag.
    held |= b == Qt::LeftButton ? Qt::RightButton : Qt::LeftButton;
  }
  for (int i = 0; i < moves && w; ++i) {
    if (rng_.chance(0.7))
      p += random_step(40, 40, 40, 40);
    else
      p = point_in(view, 0.1);
    mouse(w, QEvent::MouseMove, p, Qt::NoButton, shape == 2 ? Qt::NoButton : held, mods);
  }
  mouse(w, QEvent::MouseButtonRelease, p, b, held & ~Qt::MouseButtons(b), mods);
}

// Drags one of the overlays that take the pointer: a layer frame or handle, the text box
// or its handle, the copy frame or its handle, the effects window's source frame.
void Soak::act_overlay_drag() {
  std::vector<QWidget*> targets;
  for (PointerLabel* l : visible_widgets<PointerLabel>()) targets.push_back(l);
  for (CopyFrame* f : visible_widgets<CopyFrame>()) targets.push_back(f);
  if (targets.empty()) return act_canvas_stroke();
  QPointer<QWidget> w(rng_.pick(targets));
  const Qt::MouseButton b = rng_.chance(0.85) ? Qt::LeftButton : random_button();
  const int moves = rng_.range(1, 12);
  note("drag " + name_of(w) + " button " + std::to_string(int(b)) + " moves " +
       std::to_string(moves));
  QPointF p = point_in(w, 0);
  if (rng_.chance(0.1)) {
    note(" double-click");
    mouse(w, QEvent::MouseButtonPress, p, b, b);
    mouse(w, QEvent::MouseButtonRelease, p, b, Qt::NoButton);
    mouse(w, QEvent::MouseButtonDblClick, p, b, b);
    mouse(w, QEvent::MouseButtonRelease, p, b, Qt::NoButton);
    if (w) check_reachable(w);
    return;
  }
  // The copy frame's preview bitmap and the text box's picture are as large as their
  // boxes (up to the largest canvas side): their handles draw back from sizes that would
  // make every later move cost a picture of hundreds of megabytes.
  CanvasWindow* canvas = ws_.canvas().get();
  const Frame* grows = w == canvas->copy_resize() ? &canvas->copy_frame()
                       : w == canvas->label2()    ? &canvas->text_box()
                                                  : nullptr;
  mouse(w, QEvent::MouseButtonPress, p, b, b);
  QPointF global = w->mapToGlobal(p);
  for (int i = 0; i < moves && w; ++i) {
    // Now and then the pointer leaps across the screen.
    const bool leap = !grows && rng_.chance(0.05);
    const bool wide = grows && grows->width > 2500, tall = grows && grows->height > 2500;
    const QPointF step = random_step(60, wide ? 30 : 60, 60, tall ? 30 : 60);
    p = pointer_to(w, global, leap ? std::optional<QPointF>() : step);
    mouse(w, QEvent::MouseMove, p, Qt::NoButton, b);
  }
  if (w) mouse(w, QEvent::MouseButtonRelease, p, b, Qt::NoButton);
  if (w) check_reachable(w);
}

// Moves the pointer by `step`, or to anywhere on the screen when there is none, and says
// where it now is relative to `w`, which may have followed the drag. The pointer stays on
// the screen (a little beyond its edges), as a real one does.
QPointF Soak::pointer_to(QWidget* w, QPointF& global, std::optional<QPointF> step) {
  const QRectF screen = QRectF(ws_.main_window().screen()->geometry()).adjusted(-20, -20, 20, 20);
  if (step) {
    global += *step;
  } else {
    const double x = screen.left() + rng_.unit() * screen.width();
    global = QPointF(x, screen.top() + rng_.unit() * screen.height());
  }
  global.setX(std::clamp(global.x(), screen.left(), screen.right()));
  global.setY(std::clamp(global.y(), screen.top(), screen.bottom()));
  return w->mapFromGlobal(global);
}

void Soak::act_field_edit() {
  std::vector<QWidget*> fields;
  for (QLineEdit* e : visible_widgets<QLineEdit>())
    if (!e->isReadOnly()) fields.push_back(e);
  for (QTextEdit* e : visible_widgets<QTextEdit>())
    if (!e->isReadOnly()) fields.push_back(e);
  if (fields.empty()) return;
  QPointer<QWidget> w(rng_.pick(fields));
  const QString text = random_text();
  const bool replace = rng_.chance(0.8);
  note("edit " + name_of(w) + (replace ? " = " : " += ") + "\"" + text.left(40).toStdString() +
       (text.size() > 40 ? "...\" (" + std::to_string(text.size()) + " chars)" : "\""));
  may_lag(w);
  type_text(w, text, replace);
  if (w && rng_.chance(0.3)) {
    const int keys[] = {Qt::Key_Return, Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Left,
                        Qt::Key_End,    Qt::Key_Home,      Qt::Key_Z,      Qt::Key_Tab};
    const int k = keys[rng_.below(8)];
    note(" then key " + std::to_string(k));
    key(w, k, k == Qt::Key_Z ? Qt::ControlModifier : Qt::NoModifier);
  }
}

void Soak::act_combo_choice() {
  std::vector<QComboBox*> combos = visible_widgets<QComboBox>();
  if (combos.empty()) return;
  QPointer<QComboBox> c(rng_.pick(combos));
  note("choose in " + name_of(c));
  switch (rng_.below(4)) {
    case 0: {
      const int keys[] = {Qt::Key_Down,   Qt::Key_Up,   Qt::Key_PageDown,
                          Qt::Key_PageUp, Qt::Key_Home, Qt::Key_End};
      const int k = keys[rng_.below(6)];
      note(" key " + std::to_string(k));
      key(c, k);
      break;
    }
    case 1: {
      const int dy = rng_.chance(0.5) ? 120 : -120;
      note(" wheel " + std::to_string(dy));
      wheel(c, point_in(c), dy);
      break;
    }
    case 2: {
      // The popup's list: the user picks a row, which the combo reports as activated.
      if (c->count() == 0) break;
      const int i = rng_.below(c->count());
      note(" row " + std::to_string(i));
      c->showPopup();
      if (QAbstractItemView* view = c->view()) {
        const QModelIndex index = view->model()->index(i, c->modelColumn(), view->rootIndex());
        view->setCurrentIndex(index);
        QWidget* vp = view->viewport();
        const QRect r = view->visualRect(index);
        if (r.isValid()) click(vp, QRectF(r).center());
      }
      if (c) c->hidePopup();
      break;
    }
    default:
      if (c->isEditable() && c->lineEdit()) {
        const QString text = random_text();
        note(" typed \"" + text.left(40).toStdString() + "\"");
        type_text(c->lineEdit(), text, true);
        if (c && rng_.chance(0.5)) key(c->lineEdit(), Qt::Key_Return);
      } else {
        key(c, Qt::Key_Down);
      }
      break;
  }
}

void Soak::act_slider() {
  std::vector<QAbstractSlider*> sliders = visible_widgets<QAbstractSlider>();
  if (sliders.empty()) return;
  QPointer<QAbstractSlider> s(rng_.pick(sliders));
  note("slide " + name_of(s));
  switch (rng_.below(3)) {
    case 0: {
      const int keys[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_PageUp, Qt::Key_PageDown,
                          Qt::Key_Home, Qt::Key_End,   Qt::Key_Up,     Qt::Key_Down};
      const int k = keys[rng_.below(8)];
      note(" key " + std::to_string(k));
      key(s, k);
      break;
    }
    case 1: {
      const int sign = rng_.chance(0.5) ? 1 : -1;
      const int dy = sign * 120 * rng_.range(1, 3);
      note(" wheel " + std::to_string(dy));
      wheel(s, point_in(s), dy);
      break;
    }
    default: {
      const int moves = rng_.range(1, 8);
      note(" drag " + std::to_string(moves));
      QPointF p = point_in(s);
      mouse(s, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
      for (int i = 0; i < moves && s; ++i) {
        p = point_in(s, 0.3);
        mouse(s, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton);
      }
      mouse(s, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
      break;
    }
  }
}

// Any event to any visible widget of the program.
void Soak::act_raw_event() {
  std::vector<QWidget*> all = visible_widgets<QWidget>();
  if (all.empty()) return;
  QPointer<QWidget> w(rng_.pick(all));
  const QPointF p = point_in(w, 0.05);
  const Qt::KeyboardModifiers mods = random_mods();
  const int kind = rng_.below(6);
  // The canvas takes the events of its drawing area too. There a press, and a move with a
  // button held, draw after they compose; a release composes after.
  CanvasView* view = ws_.canvas().get()->paint_bord();
  const bool on_canvas = w == view || w == view->client();
  if (!on_canvas) may_lag(w);
  switch (kind) {
    case 0: {
      // A press left held only where nothing starts a timer of its own (auto-repeat,
      // drag start) on it.
      const Qt::MouseButton b = random_button();
      const bool held = qobject_cast<CanvasView*>(w) || qobject_cast<PointerLabel*>(w) ||
                        qobject_cast<CopyFrame*>(w);
      note(std::string(held ? "raw press " : "raw press and release ") + name_of(w) + " button " +
           std::to_string(int(b)));
      if (on_canvas && held) lag_allowed_ = true;
      mouse(w, QEvent::MouseButtonPress, p, b, b, mods);
      if (!held && w) mouse(w, QEvent::MouseButtonRelease, p, b, Qt::NoButton, mods);
      break;
    }
    case 1: {
      const Qt::MouseButton b = random_button();
      note("raw release" + mods_text(mods) + " " + name_of(w) + " button " +
           std::to_string(int(b)));
      mouse(w, QEvent::MouseButtonRelease, p, b, Qt::NoButton, mods);
      break;
    }
    case 2: {
      const Qt::MouseButtons held =
          rng_.chance(0.5) ? Qt::NoButton : Qt::MouseButtons(random_button());
      note("raw move" + mods_text(mods) + " " + name_of(w));
      if (on_canvas && held != Qt::NoButton) lag_allowed_ = true;
      mouse(w, QEvent::MouseMove, p, Qt::NoButton, held, mods);
      break;
    }
    case 3: {
      const int notches = rng_.range(-3, 3);
      const int fine = rng_.chance(0.2) ? rng_.range(-60, 60) : 0;
      const int dy = notches * 120 + fine;
      note("raw wheel" + mods_text(mods) + " " + name_of(w) + " " + std::to_string(dy));
      wheel(w, p, dy, mods);
      break;
    }
    case 4: {
      const Qt::MouseButton b = random_button();
      note("raw click" + mods_text(mods) + " " + name_of(w) + " button " + std::to_string(int(b)));
      click(w, p, b);
      break;
    }
    default: {
      static const int keys[] = {
          Qt::Key_Left,      Qt::Key_Right,  Qt::Key_Up,   Qt::Key_Down,    Qt::Key_Return,
          Qt::Key_Enter,     Qt::Key_Escape, Qt::Key_Tab,  Qt::Key_Backtab, Qt::Key_Space,
          Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Home, Qt::Key_End,     Qt::Key_PageUp,
          Qt::Key_PageDown,  Qt::Key_F1,     Qt::Key_F4,   Qt::Key_Insert};
      if (rng_.chance(0.4)) {
        const QString t = QString(QChar(char16_t(rng_.range(32, 126))));
        note("raw key '" + t.toStdString() + "'" + mods_text(mods) + " to " + name_of(w));
        key(w, 0, mods, t);
      } else {
        const int k = keys[rng_.below(int(std::size(keys)))];
        note("raw key " + std::to_string(k) + mods_text(mods) + " to " + name_of(w));
        key(w, k, mods, k == Qt::Key_Space ? QStringLiteral(" ") : QString());
      }
      break;
    }
  }
}

void Soak::act_close_side_window() {
  std::vector<Form*> closable;
  for (QMdiSubWindow* sub : ws_.main_window().area()->subWindowList()) {
    Form* f = qobject_cast<Form*>(sub->widget());
    if (f && sub->isVisible() && f->closable()) closable.push_back(f);
  }
  Form* f = closable.empty() ? nullptr : rng_.pick(closable);
  if (!f) {
    // Try to close a start-up window: it must stay.
    std::vector<Form*> forms = {ws_.tools().get(), ws_.canvas().get(), ws_.layers().get(),
                                ws_.colours().get()};
    f = rng_.pick(forms);
  }
  note("close " + f->objectName().toStdString());
  QMdiSubWindow* sub = f->sub_window();
  if (!sub) return;
  // The pointer reaches the close box first.
  mouse(sub, QEvent::MouseMove, QPointF(sub->width() - 10, 8), Qt::NoButton, Qt::NoButton);
  sub->close();
}

void Soak::act_window_drag() {
  std::vector<QMdiSubWindow*> subs;
  for (QMdiSubWindow* sub : ws_.main_window().area()->subWindowList())
    if (sub->isVisible()) subs.push_back(sub);
  if (subs.empty()) return;
  QPointer<QMdiSubWindow> sub(rng_.pick(subs));
  note("title bar " + name_of(sub->widget()));
  // The caption strip, where the sub-window itself takes the pointer.
  const int px = rng_.range(20, std::max(21, sub->width() - 60));
  QPointF p(px, rng_.range(2, 18));
  if (rng_.chance(0.15)) {
    note(" double-click");
    mouse(sub, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
    mouse(sub, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
    mouse(sub, QEvent::MouseButtonDblClick, p, Qt::LeftButton, Qt::LeftButton);
    mouse(sub, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
    return;
  }
  mouse(sub, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
  QPointF global = sub->mapToGlobal(p);
  const int moves = rng_.range(1, 5);
  for (int i = 0; i < moves && sub; ++i) {
    p = pointer_to(sub, global, random_step(150, 150, 100, 100));
    mouse(sub, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton);
  }
  if (sub) mouse(sub, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
}

// "clean", sizes typed into the new picture dialog (hostile ones too), a back colour,
// then "OK".
void Soak::act_new_picture() {
  ToolPalette* tools = ws_.tools().get();
  if (!ws_.new_picture().visible()) {
    note("clean; ");
    lag_allowed_ = true;
    click_centre(tools->clean_button());
    settle();
  }
  NewPictureDialog* d = ws_.new_picture().peek();
  if (!d) return;
  refuse_big_pictures();
  auto size_text = [&]() -> QString {
    switch (rng_.weighted({75, 10, 15})) {
      case 0:
        return QString::number(rng_.range(-20, 1300));
      case 1:
        return QString::number(rng_.range(1300, 20000));
      default:
        return texts_[rng_.below(int(texts_.size()))];
    }
  };
  const QString w = size_text(), h = size_text();
  note("new picture \"" + w.left(24).toStdString() + "\" x \"" + h.left(24).toStdString() + "\"");
  type_text(d->text1(), w, true);
  type_text(d->text2(), h, true);
  if (rng_.chance(0.3)) type_text(d->text3(), random_text(), true);
  if (rng_.chance(0.3)) {
    note(", back colour");
    click_centre(d->command1());
  }
  if (rng_.chance(0.9)) {
    note(", OK");
    lag_allowed_ = true;
    click_centre(d->command2());
    if (!ws_.new_picture().loaded()) check_reachable(nullptr);
  } else if (rng_.chance(0.5)) {
    note(", Cancel");
    lag_allowed_ = true;
    click_centre(d->cancel_button());
  }
}

// Undo and redo, one step or a run of them, through the Edit menu's actions.
void Soak::act_undo_redo() {
  const bool undo = rng_.chance(0.6);
  const int steps = rng_.chance(0.8) ? 1 : rng_.range(2, 12);
  note(std::string(undo ? "undo" : "redo") + " x" + std::to_string(steps));
  lag_allowed_ = true;
  for (int i = 0; i < steps; ++i) (undo ? ws_.undo_action() : ws_.redo_action())->trigger();
}

// Edit > Copy; Edit > Paste of what another program put on the clipboard (a picture, a
// text, broken bytes said to be a PNG, or what is there); a file dropped from outside on
// whatever lies under a point of a window (a picture, a refused file, a layered file's
// name, a link to another machine), its open running once the drop is answered.
void Soak::act_clipboard_drop() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  const int what = rng_.weighted({25, 40, 35});
  if (what == 0) {
    note("copy");
    ws_.action(QStringLiteral("copy"))->trigger();
    return;
  }
  if (what == 1) {
    switch (rng_.weighted({50, 15, 15, 20})) {
      case 0: {
        QImage image(rng_.range(1, 500), rng_.range(1, 400),
                     rng_.chance(0.3) ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        image.fill(QColor::fromRgba(QRgb(rng_.below(1 << 30)) << 2 | QRgb(rng_.below(4))));
        note("clipboard picture " + std::to_string(image.width()) + "x" +
             std::to_string(image.height()));
        clipboard->setImage(image);
        break;
      }
      case 1:
        note("clipboard text");
        clipboard->setText(random_text());
        break;
      case 2: {
        note("clipboard broken PNG");
        auto* data = new QMimeData;
        data->setData(QStringLiteral("image/png"),
                      QByteArray("\x89PNG\r\n\x1a\n", 8) + random_text().toUtf8());
        clipboard->setMimeData(data);
        break;
      }
      default:
        note("clipboard as it was");
        break;
    }
    note(", paste");
    lag_allowed_ = true;
    ws_.action(QStringLiteral("paste"))->trigger();
    return;
  }
  const SoakFiles& files = dialogs_.files();
  QUrl url;
  switch (rng_.weighted({50, 25, 15, 10})) {
    case 0:
      url = QUrl::fromLocalFile(files.good.at(rng_.below(int(files.good.size()))));
      break;
    case 1:
      url = QUrl::fromLocalFile(files.refused.at(rng_.below(int(files.refused.size()))));
      break;
    case 2:
      url = QUrl::fromLocalFile(files.good.at(rng_.below(int(files.good.size()))) +
                                QStringLiteral(".ora"));
      break;
    default:
      url = QUrl(QStringLiteral("file://elsewhere.example.org/picture.png"));
      break;
  }
  std::vector<QWidget*> windows = visible_widgets<QWidget>();
  if (windows.empty()) return;
  QWidget* target = rng_.pick(windows);
  QPoint at = point_in(target).toPoint();
  while (QWidget* child = target->childAt(at)) {
    at = child->mapFrom(target, at);
    target = child;
  }
  note("drop " + url.toString().toStdString() + " on " + name_of(target));
  lag_allowed_ = true;
  QMimeData data;
  data.setUrls({url});
  const Qt::DropActions offered =
      rng_.chance(0.8) ? Qt::CopyAction | Qt::MoveAction : Qt::DropActions(Qt::MoveAction);
  QPointer<QWidget> guard(target);
  QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  if (!guard) return;
  if (!enter.isAccepted()) {
    QDragLeaveEvent leave;
    QApplication::sendEvent(target, &leave);
    return;
  }
  QDragMoveEvent move(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &move);
  if (!guard) return;
  QDropEvent drop(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
}

// File > Save, Save layers as… or Open layers…, the dialogs answered as every other.
void Soak::act_layered_file() {
  static const char* const kActions[] = {"save", "save_layers_as", "open_layers"};
  const char* name = kActions[rng_.below(3)];
  note(std::string("file: ") + name);
  lag_allowed_ = true;
  ws_.action(QLatin1String(name))->trigger();
}

void Soak::act_resize_main() {
  MainWindow& main = ws_.main_window();
  if (rng_.chance(0.5)) {
    const int width = rng_.range(300, 2200);
    const QSize s(width, rng_.range(200, 1400));
    note("main window " + std::to_string(s.width()) + "x" + std::to_string(s.height()));
    main.showNormal();
    main.resize(s);
  } else {
    note("main window maximized");
    main.showMaximized();
  }
  process_window_events();
}

// The window system's answers (exposure, new geometry) arrive through the event loop.
// The program's timers sleep meanwhile, so none fires at a speed-dependent moment.
void Soak::process_window_events() {
  Activity& activity = ws_.activity();
  const bool awake = activity.awake();
  activity.sleep_now();
  QCoreApplication::processEvents();
  if (awake) activity.wake();
}

void Soak::act_focus() {
  std::vector<QWidget*> all;
  for (QWidget* w : visible_widgets<QWidget>())
    if (w->focusPolicy() != Qt::NoFocus) all.push_back(w);
  if (all.empty()) return;
  QWidget* w = rng_.pick(all);
  note("focus " + name_of(w));
  w->setFocus(Qt::TabFocusReason);
  if (rng_.chance(0.5)) {
    const int k = rng_.chance(0.5) ? Qt::Key_Tab : Qt::Key_Space;
    may_lag(w);
    key(w, k, Qt::NoModifier, k == Qt::Key_Space ? QStringLiteral(" ") : QString());
  }
}

// Zooms and scrolls the canvas view: the wheel with Ctrl, Shift or neither over the canvas
// or an overlay, the View menu's commands, a drag with the middle button or with Space and
// the left button, a scroll bar, or a new size for the canvas window as its frame's drag
// gives it.
void Soak::act_view() {
  CanvasWindow* canvas = ws_.canvas().get();
  CanvasView* view = canvas->paint_bord();
  if (!view->isVisible()) return act_canvas_stroke();
  QPointer<QWidget> w(view);
  const auto pick_target = [&]() -> QWidget* {
    std::vector<QWidget*> targets{view};
    for (QWidget* child : view->client()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (usable(child)) targets.push_back(child);
    return rng_.pick(targets);
  };
  switch (rng_.below(7)) {
    case 0: {
      QPointer<QWidget> t(pick_target());
      const int dy = rng_.chance(0.8) ? (rng_.chance(0.5) ? 120 : -120) : rng_.range(-200, 200);
      note("view ctrl+wheel " + name_of(t) + " " + std::to_string(dy));
      wheel(t, point_in(t, 0), dy, Qt::ControlModifier);
      break;
    }
    case 1: {
      QPointer<QWidget> t(pick_target());
      const Qt::KeyboardModifiers mods = rng_.chance(0.5) ? Qt::ShiftModifier : Qt::NoModifier;
      const int dy = rng_.range(-480, 480);
      note("view wheel" + mods_text(mods) + " " + name_of(t) + " " + std::to_string(dy));
      wheel(t, point_in(t, 0), dy, mods);
      break;
    }
    case 2: {
      static const char* const names[] = {"zoom_in", "zoom_out", "zoom_fit", "zoom_one", "pixel_grid"};
      const char* name = names[rng_.below(5)];
      note(std::string("view menu ") + name);
      if (QAction* a = ws_.action(QString::fromLatin1(name))) a->trigger();
      break;
    }
    case 3:
    case 4: {
      const bool space = rng_.chance(0.5);
      QPointer<QWidget> t(pick_target());
      const Qt::MouseButton b = space ? Qt::LeftButton : Qt::MiddleButton;
      const int moves = rng_.range(1, 8);
      note(std::string("view drag ") + (space ? "space+left " : "middle ") + name_of(t) + " moves " +
           std::to_string(moves));
      if (space) {
        view->setFocus(Qt::MouseFocusReason);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QApplication::sendEvent(view, &press);
      }
      QPointF p = point_in(t, 0);
      mouse(t, QEvent::MouseButtonPress, p, b, b);
      QPointF global = t ? t->mapToGlobal(p) : QPointF();
      for (int i = 0; i < moves && t; ++i) {
        p = pointer_to(t, global, random_step(80, 80, 80, 80));
        mouse(t, QEvent::MouseMove, p, Qt::NoButton, b);
      }
      if (t) mouse(t, QEvent::MouseButtonRelease, p, b, Qt::NoButton);
      if (space && w) {
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QApplication::sendEvent(w, &release);
      }
      break;
    }
    case 5: {
      QScrollBar* bar = rng_.chance(0.5) ? view->horizontal_bar() : view->vertical_bar();
      const int value = rng_.range(-10, std::max(0, bar->maximum()) + 10);
      note(std::string("view scroll bar ") + (bar == view->horizontal_bar() ? "h " : "v ") +
           std::to_string(value));
      bar->setValue(value);
      break;
    }
    default: {
      QMdiSubWindow* sub = canvas->sub_window();
      if (!sub) return;
      const QSize size(rng_.range(40, 1400), rng_.range(60, 1000));
      note("view window size " + std::to_string(size.width()) + "x" + std::to_string(size.height()));
      sub->resize(size);
      break;
    }
  }
}

// The tool palette, the layers panel and the colour palette stay over the canvas window
// (the palette not while the right click has put the window up over it).
void Soak::check_panels_above() {
  CanvasWindow* canvas = ws_.canvas().peek();
  if (!canvas || !canvas->sub_window()) return;
  const QList<QMdiSubWindow*> order =
      ws_.main_window().area()->subWindowList(QMdiArea::StackingOrder);
  const qsizetype at = order.indexOf(canvas->sub_window());
  const auto above = [&](Form* f, const char* what) {
    if (f && f->sub_window() && order.indexOf(f->sub_window()) < at)
      fail(std::string(what) + " is under the canvas window (at " + std::to_string(canvas->left()) +
           ", " + std::to_string(canvas->top()) + ")");
  };
  above(ws_.layers().peek(), "the layers panel");
  above(ws_.colours().peek(), "the colour palette");
  if (canvas->top() >= 80) above(ws_.tools().peek(), "the tool palette");
}

// ---- the run --------------------------------------------------------------------------

void Soak::step() {
  using Action = void (Soak::*)();
  static const std::vector<std::pair<int, Action>> actions = {
      {22, &Soak::act_canvas_stroke}, {12, &Soak::act_click_button},
      {8, &Soak::act_select_tool},    {4, &Soak::act_swatch},
      {9, &Soak::act_overlay_drag},   {9, &Soak::act_field_edit},
      {6, &Soak::act_combo_choice},   {4, &Soak::act_slider},
      {15, &Soak::act_raw_event},     {2, &Soak::act_close_side_window},
      {2, &Soak::act_window_drag},    {1, &Soak::act_new_picture},
      {1, &Soak::act_resize_main},    {3, &Soak::act_focus},
      {6, &Soak::act_undo_redo},      {2, &Soak::act_clipboard_drop},
      {1, &Soak::act_layered_file},
      {6, &Soak::act_view},
  };
  std::vector<int> weights;
  for (const auto& a : actions) weights.push_back(a.first);
  action_ = rng_.weighted(weights);
  (this->*actions[std::size_t(action_)].second)();
}

void Soak::refuse_big_pictures() {
  // Pictures beyond the soak's budget are refused as a full memory would refuse them,
  // so the refusal path runs and memory stays sane under the sanitizers.
  if (NewPictureDialog* d = ws_.new_picture().peek()) {
    const std::int64_t limit = std::int64_t(o_.max_picture_mb) << 20;
    d->set_memory_check([this, limit](std::int64_t bytes) {
      if (bytes <= limit) return true;
      ++refused_pictures_;
      return false;
    });
  }
}

void Soak::tick_awake_timers() {
  // The timers that are running tick two or three times, in a shuffled order, as time
  // passing would tick them (a tick may act on what another tick set); sleeping ones do not.
  for (int round = 0, rounds = rng_.range(2, 3); round < rounds; ++round) {
    std::vector<QPointer<PollTimer>> timers;
    for (PollTimer* t : ws_.main_window().findChildren<PollTimer*>())
      if (t->running()) timers.emplace_back(t);
    for (std::size_t i = timers.size(); i > 1; --i)
      std::swap(timers[i - 1], timers[std::size_t(rng_.below(int(i)))]);
    for (const QPointer<PollTimer>& t : timers)
      if (t && t->running()) t->tick();
    QCoreApplication::sendPostedEvents();
  }
}

void Soak::settle() {
  // Posted events (layouts, deferred deletes) run; the program's timers tick only when the
  // soak ticks them, so the run does not depend on how fast the machine is.
  QCoreApplication::sendPostedEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  tick_awake_timers();
  // Now and then the recovery timer's seconds pass while the program goes on: its writer
  // works on its own thread as the next events change the picture.
  if (RecoveryKeeper* r = ws_.recovery(); r && r->armed() && index_ % 5 == 0) r->tick();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // Repaints wait for the window's update request, a zero-interval timer here.
  process_window_events();
  if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  refuse_big_pictures();
}

bool same_pixels(const QImage& a, const QImage& b, std::string& diff) {
  if (a.size() != b.size()) {
    diff = "size " + std::to_string(a.width()) + "x" + std::to_string(a.height()) + " vs " +
           std::to_string(b.width()) + "x" + std::to_string(b.height());
    return false;
  }
  long long count = 0;
  int fx = -1, fy = -1;
  QRgb fa = 0, fb = 0;
  for (int y = 0; y < a.height(); ++y) {
    const QRgb* ra = reinterpret_cast<const QRgb*>(a.constScanLine(y));
    const QRgb* rb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
    if (std::memcmp(ra, rb, std::size_t(a.width()) * 4) == 0) continue;
    for (int x = 0; x < a.width(); ++x) {
      if ((ra[x] & 0xFFFFFF) == (rb[x] & 0xFFFFFF)) continue;
      if (count++ == 0) fx = x, fy = y, fa = ra[x], fb = rb[x];
    }
  }
  if (count == 0) return true;
  char buf[160];
  std::snprintf(buf, sizeof buf,
                "%lld pixels differ, first at (%d, %d): shown %08x, full compose %08x", count, fx,
                fy, fa, fb);
  diff = buf;
  return false;
}

void Soak::check_canvas() {
  LayerStack& stack = ws_.stack();
  CanvasWindow* canvas = ws_.canvas().peek();
  if (!canvas) fail("the canvas window is not loaded");
  if (canvas->paint_bord()->surface() != &stack.canvas)
    fail("the canvas view shows another surface");
  for (int k = 1; k <= LayerStack::kSlots; ++k)
    if (stack.slot(k).bitmap.outer_size() != stack.canvas.outer_size())
      fail("layer " + std::to_string(k) + " bitmap is not the canvas's size");

  const auto matches = [&](std::string& diff) {
    // A shallow copy shares every image; composing it detaches only its own canvas.
    LayerStack fresh = stack;
    fresh.canvas.clear_clip();
    compose_canvas(fresh);
    return same_pixels(stack.canvas.image(), fresh.canvas.image(), diff);
  };
  std::string diff;
  if (matches(diff)) return;
  if (!lag_allowed_) fail("the canvas is not a full compose of the layer stack: " + diff);
  // The event may leave the canvas behind; the program's own compose must catch up.
  ++lags_;
  ws_.compose();
  process_window_events();
  if (!matches(diff))
    fail("after a compose the canvas is not a full compose of the layer stack: " + diff);
}

QRect clamp_to_widget(QRect r) {
  // Qt keeps widget sizes within QWIDGETSIZE_MAX.
  r.setWidth(std::min(r.width(), QWIDGETSIZE_MAX));
  r.setHeight(std::min(r.height(), QWIDGETSIZE_MAX));
  return r;
}

std::string rect_text(const QRect& r) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "(%d, %d, %d x %d)", r.x(), r.y(), r.width(), r.height());
  return buf;
}

void Soak::check_overlays() {
  CanvasWindow* canvas = ws_.canvas().get();
  ToolPalette* tools = ws_.tools().get();
  LayerStack& stack = ws_.stack();
  CanvasView* view = canvas->paint_bord();
  QWidget* client = view->client();

  // Every overlay lies in the drawing area, which clips it, at what the model says, as
  // the view shows those canvas pixels.
  const auto placed = [&](QWidget* w, const QRect& expected, const std::string& what) {
    if (w->parentWidget() != client) fail(what + " is not on the canvas's drawing area");
    const QRect want = clamp_to_widget(view->overlay_rect(expected));
    if (w->geometry() != want)
      fail(what + " at " + rect_text(w->geometry()) + ", the model says " + rect_text(want));
  };
  const auto handle_at = [&](QWidget* w, float left, float top, const std::string& what) {
    const QPoint want = view->overlay_point(QPoint(pixel_coord(left), pixel_coord(top)));
    if (w->parentWidget() != client) fail(what + " is not on the canvas's drawing area");
    if (w->pos() != want || w->size() != QSize(9, 9))
      fail(what + " at " + rect_text(w->geometry()) + ", the model says (" +
           std::to_string(want.x()) + ", " + std::to_string(want.y()) + ", 9 x 9)");
  };
  const int target = ws_.target_index();
  const bool frame_edit = ws_.frame_edit_mode();
  for (int k = 1; k <= LayerStack::kSlots; ++k) {
    const LayerSlot& s = stack.slot(k);
    const std::string n = std::to_string(k);
    placed(canvas->frame_label(k),
           pixel_rect(s.frame.left, s.frame.top, s.frame.width, s.frame.height),
           "layer frame " + n);
    handle_at(canvas->handle_label(k), s.handle.left, s.handle.top, "layer handle " + n);
    const bool should_show = frame_edit && target == k - 1;
    for (QWidget* w : {static_cast<QWidget*>(canvas->frame_label(k)),
                       static_cast<QWidget*>(canvas->handle_label(k))})
      if (!w->isHidden() != should_show)
        fail("layer frame or handle " + n + (should_show ? " hidden" : " shown") + " (frame-edit " +
             std::to_string(frame_edit) + ", target " + std::to_string(target) + ")");
  }

  const Frame& tb = canvas->text_box();
  placed(canvas->label1(), pixel_rect(tb.left, tb.top, tb.width, tb.height), "text box");
  handle_at(canvas->label2(), canvas->text_handle().left, canvas->text_handle().top,
            "text box handle");
  const bool text_tool = tools->selected(Tool::text);
  if (canvas->label1()->isHidden() == text_tool || canvas->label2()->isHidden() == text_tool)
    fail(std::string("text box ") + (text_tool ? "hidden with" : "shown without") +
         " the text tool");

  const Frame& cf = canvas->copy_frame();
  placed(canvas->copy_overlay(), pixel_rect(cf.left, cf.top, cf.width, cf.height), "copy frame");
  handle_at(canvas->copy_resize(), canvas->copy_handle().left, canvas->copy_handle().top,
            "copy frame handle");
  const bool copy_tool = tools->selected(Tool::copy);
  if (canvas->copy_overlay()->isHidden() == copy_tool ||
      canvas->copy_resize()->isHidden() == copy_tool)
    fail(std::string("copy frame ") + (copy_tool ? "hidden with" : "shown without") +
         " the copy tool");
  const QSize bitmap = canvas->copy_overlay()->bitmap().outer_size();
  if (bitmap.width() > kMaxCanvasSide + 4 || bitmap.height() > kMaxCanvasSide + 4)
    fail("copy frame bitmap " + std::to_string(bitmap.width()) + "x" +
         std::to_string(bitmap.height()));

  const ShapeOverlay* shape1 = view->shape1();
  const QRect g = shape1->geometry();
  if (shape1->border_width() < 1 || shape1->border_width() > kMaxPenSize || g.width() < 0 ||
      g.height() < 0 || g.width() > kMaxPenSize || g.height() > kMaxPenSize)
    fail("brush outline " + rect_text(g) + " border " + std::to_string(shape1->border_width()));
  const ShapeOverlay* brush = view->brush_l();
  const QRect bg = brush->geometry();
  if (bg.width() < 0 || bg.height() < 0 || bg.width() > kMaxBrushOutline ||
      bg.height() > kMaxBrushOutline || brush->border_width() != 1)
    fail("custom brush outline " + rect_text(bg) + " border " +
         std::to_string(brush->border_width()));
  if (brush->is_visible() != tools->selected(Tool::brush))
    fail("custom brush outline visible " + std::to_string(brush->is_visible()) + " with tool " +
         std::to_string(tools->selected(Tool::brush)));
  for (const QRect& r : {g, bg})
    if (std::abs(r.left()) > kPixelCoordLimit || std::abs(r.top()) > kPixelCoordLimit)
      fail("outline placed at " + rect_text(r));

  if (EffectsWindow* e = ws_.effects().peek()) {
    for (QWidget* w : {static_cast<QWidget*>(e->label1()), static_cast<QWidget*>(e->label2())})
      if (w->width() < 0 || w->height() < 0 || w->parentWidget() != e->result_box(0))
        fail("effects window frame " + rect_text(w->geometry()));
  }
}

// Nothing placed on the canvas is lost: when a drag of one of them ends (`dragged`), or
// after a new picture (null: all of them), the layer frames, the text box and the copy
// frame share at least one pixel with the canvas's drawing area.
void Soak::check_reachable(QWidget* dragged) {
  CanvasWindow* canvas = ws_.canvas().get();
  const QRect area(QPoint(0, 0), ws_.stack().canvas.area());
  const auto check = [&](const std::vector<QWidget*>& labels, const Frame& f,
                         const std::string& what) {
    if (dragged && std::find(labels.begin(), labels.end(), dragged) == labels.end()) return;
    const QRect placed = pixel_rect(f.left, f.top, f.width, f.height);
    if (!placed.intersects(area))
      fail(what + " left out of reach at " + rect_text(placed) + " on a canvas of " +
           rect_text(area));
  };
  for (int k = 1; k <= LayerStack::kSlots; ++k)
    check({canvas->frame_label(k), canvas->handle_label(k)}, ws_.stack().slot(k).frame,
          "layer frame " + std::to_string(k));
  check({canvas->label1(), canvas->label2()}, canvas->text_box(), "text box");
  check({canvas->copy_overlay(), canvas->copy_resize()}, canvas->copy_frame(), "copy frame");
}

// What the window shows of the canvas, read back from the window's backing store, is the
// canvas image with the visible overlays inverted into it, wherever no other widget or
// window covers the drawing area.
void Soak::check_screen() {
  CanvasWindow* canvas = ws_.canvas().get();
  CanvasView* view = canvas->paint_bord();
  QWidget* top = view->window();
  if (!view->isVisible() || !top->windowHandle() || !top->windowHandle()->isExposed()) return;
  QWidget* client = view->client();
  QMdiArea* area = ws_.main_window().area();
  // Rectangles of `w` in the window's pixels, summed in 64 bits and kept within a range
  // where region sums cannot leave int: a widget thrown far off still covers what it does.
  const auto in_top = [&](QWidget* w, const QRect& r) {
    if (r.isEmpty()) return QRect();
    const QPoint origin = w->mapTo(top, QPoint(0, 0));
    const qint64 limit = qint64(1) << 29;
    const auto clamp = [&](qint64 v) { return std::clamp(v, -limit, limit); };
    const qint64 l = clamp(qint64(origin.x()) + r.left());
    const qint64 t = clamp(qint64(origin.y()) + r.top());
    const qint64 rr = clamp(qint64(origin.x()) + r.right() + 1);
    const qint64 b = clamp(qint64(origin.y()) + r.bottom() + 1);
    if (rr <= l || b <= t) return QRect();
    return QRect(int(l), int(t), int(rr - l), int(b - t));
  };
  QRegion visible = in_top(view, client->geometry());
  visible &= in_top(area->viewport(), area->viewport()->rect());
  QMdiSubWindow* own = canvas->sub_window();
  if (!own) return;
  visible &= in_top(area->viewport(), own->geometry());
  for (QWidget* child : client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (child->isVisible()) visible -= in_top(client, child->geometry());
  // Whatever the area stacks above the canvas window covers it: other windows, and the
  // highlight (a rubber band over the area) it shows while Ctrl+Tab picks a window.
  for (QRubberBand* band : top->findChildren<QRubberBand*>())
    if (band->isVisible()) visible -= in_top(band->parentWidget(), band->geometry());
  bool above = false;
  for (QObject* o : area->viewport()->children()) {
    QWidget* sibling = qobject_cast<QWidget*>(o);
    if (!sibling) continue;
    if (sibling == own) {
      above = true;
      continue;
    }
    if (above && sibling->isVisible()) visible -= in_top(area->viewport(), sibling->geometry());
  }
  if (visible.isEmpty()) return;
  const QImage shot =
      top->screen()->grabWindow(top->winId()).toImage().convertToFormat(QImage::Format_RGB32);
  // What the view should show, in view pixels: the canvas with its overlays at the zoom
  // (below 1, where no overlay reaches, since the box filter averages pixels the
  // overlays then invert), the grid over it.
  const ViewMapping& m = view->mapping();
  const QRect shown_view(QPoint(0, 0), client->size());
  QImage want(shown_view.size(), QImage::Format_RGB32);
  const bool below_one = m.zoom().num < m.zoom().den;
  render_view_pixels(below_one ? ws_.stack().canvas.image() : view->shown_image(), m, shown_view,
                     want, QPoint(0, 0));
  if (view->grid() && m.zoom().value() >= 8) draw_pixel_grid(m, shown_view, want, QPoint(0, 0));
  const QPoint origin = client->mapTo(top, QPoint(0, 0));
  if (below_one) {
    const QRect all(QPoint(0, 0), ws_.stack().canvas.area());
    QRegion overlays;
    if (view->shape1()->is_visible()) overlays += view->shape1()->pixel_region(all);
    if (view->brush_l()->is_visible()) overlays += view->brush_l()->pixel_region(all);
    if (view->line1()->is_visible()) overlays += view->line1()->pixel_region(all);
    for (const QRect& r : overlays) visible -= m.shown_rect(r).translated(origin);
    if (visible.isEmpty()) return;
  }
  // Every differing pixel is counted, so a report tells a stale overlay from a whole
  // region left unpainted.
  long long differing = 0;
  QPoint first, first_top;
  QRgb first_got = 0, first_want = 0;
  QRect bounds;
  for (const QRect& r : visible) {
    for (int y = r.top(); y <= r.bottom(); ++y) {
      if (y < 0 || y >= shot.height()) continue;
      const QRgb* got = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
      const int cy = y - origin.y();
      if (cy < 0 || cy >= want.height()) continue;
      const QRgb* expect = reinterpret_cast<const QRgb*>(want.constScanLine(cy));
      for (int x = std::max(0, r.left()); x <= r.right() && x < shot.width(); ++x) {
        const int cx = x - origin.x();
        if (cx < 0 || cx >= want.width()) continue;
        ++screen_pixels_;
        if ((got[x] & 0xFFFFFF) == (expect[cx] & 0xFFFFFF)) continue;
        if (differing++ == 0) {
          first = QPoint(cx, cy);
          first_top = QPoint(x, y);
          first_got = got[x];
          first_want = expect[cx];
        }
        bounds |= QRect(cx, cy, 1, 1);
      }
    }
  }
  if (differing > 0) {
    const int x = first_top.x(), y = first_top.y();
    char buf[256];
    std::snprintf(buf, sizeof buf,
                  "the window shows %08x at view pixel (%d, %d), the canvas and its overlays "
                  "%08x (%lld pixels differ, within (%d, %d, %d x %d); the view's pixel (0, 0) "
                  "is the window's (%d, %d))",
                  first_got, first.x(), first.y(), first_want, differing, bounds.x(), bounds.y(),
                  bounds.width(), bounds.height(), origin.x(), origin.y());
    if (!o_.dump.isEmpty()) {
      shot.save(o_.dump + QStringLiteral("/screen.png"));
      want.save(o_.dump + QStringLiteral("/canvas_and_overlays.png"));
      QImage mask(shot.size(), QImage::Format_RGB32);
      mask.fill(Qt::black);
      QPainter painter(&mask);
      for (const QRect& m : visible) painter.fillRect(m, Qt::white);
      painter.fillRect(QRect(x - 2, y - 2, 5, 5), Qt::red);
      painter.end();
      mask.save(o_.dump + QStringLiteral("/compared.png"));
    }
    QWidget* at = top->childAt(QPoint(x, y));
    std::string windows;
    for (QObject* o : area->viewport()->children()) {
      QWidget* sub = qobject_cast<QWidget*>(o);
      if (!sub) continue;
      QMdiSubWindow* mdi = qobject_cast<QMdiSubWindow*>(sub);
      windows.append(" ").append(name_of(mdi ? mdi->widget() : sub));
      windows.append(sub->isVisible() ? " shown " : " hidden ");
      windows.append(rect_text(in_top(area->viewport(), sub->geometry())));
    }
    const LineOverlay* line1 = view->line1();
    const ShapeOverlay* shape1 = view->shape1();
    const ShapeOverlay* brush = view->brush_l();
    char overlays[256];
    std::snprintf(overlays, sizeof overlays,
                  "; the overlays: Line1 %s (%d, %d)-(%d, %d), Shape1 %s kind %d border %d, "
                  "brush_l %s",
                  line1->is_visible() ? "shown" : "hidden", line1->p1().x(), line1->p1().y(),
                  line1->p2().x(), line1->p2().y(), shape1->is_visible() ? "shown" : "hidden",
                  shape1->kind(), shape1->border_width(), brush->is_visible() ? "shown" : "hidden");
    std::string what(buf);
    what.append("; the window has ")
        .append(name_of(at))
        .append(" there; the area holds, bottom up:")
        .append(windows)
        .append(overlays)
        .append(" at ")
        .append(rect_text(shape1->geometry()))
        .append(" and ")
        .append(rect_text(brush->geometry()));
    fail(what);
  }
  ++screen_checks_;
}

void Soak::check_idle() {
  // As if the program's sleep time had passed with no input, and the recovery timer's five
  // seconds: its write is made.
  ++idle_checks_;
  if (RecoveryKeeper* r = ws_.recovery()) {
    r->write_now();
    if (idle_checks_ % 8 == 1) check_record();
  }
  ws_.activity().sleep_now();
  QCoreApplication::sendPostedEvents();
  if (ws_.activity().awake()) fail("the program woke up again while idle");
  const QList<PollTimer*> timers = ws_.main_window().findChildren<PollTimer*>();
  // The four start-up windows have five timers between them: a check that finds fewer
  // looks in the wrong place.
  if (timers.size() < 5) fail("only " + std::to_string(timers.size()) + " program timers found");
  for (PollTimer* t : timers)
    if (t->running())
      fail("timer " + name_of(t) + " of " + name_of(t->parent()) + " runs while idle");
  for (QTimer* t : ws_.main_window().findChildren<QTimer*>())
    if (t->isActive() && !t->isSingleShot())
      fail("repeating timer " + name_of(t) + " of " + name_of(t->parent()) + " runs while idle");
  for (QTimer* t : ws_.findChildren<QTimer*>())
    if (t->isActive()) fail("workspace timer " + name_of(t) + " runs while idle");
}

void Soak::check_record() {
  // The recovery record gives back the picture as it is.
  RecoveryKeeper& keeper = *ws_.recovery();
  if (!keeper.active() || keeper.stats().commits == 0) return;
  QString why;
  const std::optional<RecoveredPicture> p = read_record_file(keeper.record_path(), &why);
  if (!p) fail("the recovery record cannot be read: " + why.toStdString());
  const LayerStack& stack = ws_.stack();
  if (!p->settings.same_picture(recovery_settings_of(stack, 0)))
    fail("the recovery record holds other settings than the picture's");
  auto same = [this](const QImage& a, const QImage& b, const std::string& what) {
    std::string diff;
    if (a.isNull() != b.isNull()) fail("the recovery record's " + what + " is missing or extra");
    if (a.isNull()) return;
    if (a.format() != b.format()) fail("the recovery record's " + what + " has another format");
    if (!same_pixels(a, b, diff)) fail("the recovery record's " + what + " differs: " + diff);
    for (int y = 0; y < a.height(); ++y)
      if (std::memcmp(a.constScanLine(y), b.constScanLine(y), std::size_t(a.width()) * 4) != 0)
        fail("the recovery record's " + what + " differs in alpha on row " + std::to_string(y));
  };
  same(p->background, stack.background, "background");
  for (int k = 1; k <= LayerStack::kSlots; ++k) {
    const std::string n = std::to_string(k);
    same(p->bitmaps[std::size_t(k - 1)], stack.slot(k).bitmap.pixels(), "bitmap " + n);
    same(p->sources[std::size_t(k - 1)], stack.slot(k).source, "source " + n);
    same(p->pictures[std::size_t(k - 1)], stack.slot(k).bitmap.picture(), "bitmap picture " + n);
  }
}

int Soak::run() {
  QElapsedTimer clock;
  clock.start();
  process_window_events();
  settle();
  try {
    check_canvas();
    check_overlays();
    for (index_ = 1; index_ <= o_.events; ++index_) {
      event_.clear();
      lag_allowed_ = false;
      QElapsedTimer event_clock;
      event_clock.start();
      std::snprintf(g_crash_note, sizeof g_crash_note, "event %lld of seed %llu", index_, o_.seed);
      step();
      std::snprintf(g_crash_note, sizeof g_crash_note, "event %lld of seed %llu: %.400s", index_,
                    o_.seed, event_.c_str());
      settle();
      check_canvas();
      check_overlays();
      check_panels_above();
      const double ms = event_clock.nsecsElapsed() / 1e6;
      auto& t = time_by_action_[action_];
      ++t.first;
      t.second += ms;
      if (o_.timings) {
        slowest_.emplace_back(ms, event_);
        std::sort(slowest_.begin(), slowest_.end(), std::greater<>());
        if (slowest_.size() > 12) slowest_.pop_back();
      }
      if (index_ % o_.screen_every == 0) check_screen();
      if (index_ % 17 == 0 || rng_.chance(0.02)) {
        note(" / idle");
        check_idle();
      }
      history_.push_back(std::to_string(index_) + ": " + event_);
      if (history_.size() > 8) history_.erase(history_.begin());
      if (o_.progress > 0 && index_ % o_.progress == 0) {
        std::printf("soak: %lld events, %.1f s, canvas %dx%d, %d dialogs\n", index_,
                    clock.elapsed() / 1000.0, ws_.stack().canvas.area().width(),
                    ws_.stack().canvas.area().height(), dialogs_.asked());
        std::fflush(stdout);
      }
    }
  } catch (const Failure& f) {
    std::printf("soak: FAILED at event %lld of seed %llu\n  event: %s\n  check: %s\n", index_,
                o_.seed, event_.c_str(), f.what.c_str());
    std::printf("  events before it:\n");
    for (const std::string& h : history_) std::printf("    %s\n", h.c_str());
    std::fflush(stdout);
    return 1;
  }
  std::uint64_t hash = 1469598103934665603ull;
  const QImage& img = ws_.stack().canvas.image();
  for (int y = 0; y < img.height(); ++y) {
    const uchar* row = img.constScanLine(y);
    for (int x = 0; x < img.width() * 4; ++x) hash = (hash ^ row[x]) * 1099511628211ull;
  }
  std::printf(
      "soak: %zu controls clicked, %lld lagging events caught up, %lld idle checks, "
      "%lld screen checks (%lld pixels), %lld pictures refused, %d dialogs, %lld messages, canvas "
      "hash %016llx\n",
      clicked_.size(), lags_, idle_checks_, screen_checks_, screen_pixels_, refused_pictures_,
      dialogs_.asked(), (long long)dialogs_.messages().size(), (unsigned long long)hash);
  std::string never;
  for (const std::string& name : seen_buttons_)
    if (!clicked_.count(name)) never += " " + name;
  if (!never.empty()) std::printf("soak: buttons seen but never clicked:%s\n", never.c_str());
  if (o_.timings) {
    for (const auto& [a, t] : time_by_action_)
      std::printf("soak: action %d: %lld events, %.1f ms\n", a, t.first, t.second);
    for (const auto& [ms, what] : slowest_) std::printf("soak: %.1f ms: %s\n", ms, what.c_str());
  }
  std::printf("soak: %lld events, seed %llu, no finding, %.1f s\n", o_.events, o_.seed,
              clock.elapsed() / 1000.0);
  return 0;
}

bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    const char* v = nullptr;
    if (a == "--no-large") {
      o.large = false;
      continue;
    }
    if (a == "--timings") {
      o.timings = true;
      continue;
    }
    if (a == "--events" && (v = value()))
      o.events = std::atoll(v);
    else if (a == "--seed" && (v = value()))
      o.seed = std::strtoull(v, nullptr, 10);
    else if (a == "--progress" && (v = value()))
      o.progress = std::atoll(v);
    else if (a == "--dump" && (v = value()))
      o.dump = QString::fromLocal8Bit(v);
    else if (a == "--screen-every" && (v = value()))
      o.screen_every = std::max(1LL, std::atoll(v));
    else if (a == "--max-picture-mb" && (v = value()))
      o.max_picture_mb = std::atoll(v);
    else {
      std::fprintf(stderr,
                   "usage: %s [--events N] [--seed S] [--progress K] [--max-picture-mb M] "
                   "[--screen-every K] [--dump DIR] [--no-large] [--timings]\n",
                   argv[0]);
      return false;
    }
  }
  return true;
}

}  // namespace
}  // namespace zorvek::soak

int main(int argc, char** argv) {
  using namespace zorvek;
  soak::Options options;
  if (!soak::parse(argc, argv, options)) return 2;
  soak::install_crash_report();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // A window repaints at the next pass of the event loop rather than 5 ms later, so every
  // event's repaints are done before its checks, however fast the machine.
  qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
  // The scratch picture file goes to the cache folder: keep it inside the run's folder.
  QTemporaryDir dir;
  if (!dir.isValid()) return 2;
  qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.filePath(QStringLiteral("cache"))));
  // So do the settings the program keeps between runs (the recent files).
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));

  int code = 0;
  {
    QApplication app(argc, argv);
    set_picture_allocation_limit();
    set_picture_reader(QStringLiteral(ZORVEK_TEST_PICTURE_READER));
    QApplication::setApplicationName(QStringLiteral("zorvek"));
    QApplication::setFont(program_font());
    QApplication::setFont(control_font(), "QWidget");
    soak::SoakFiles files;
    files.make(dir.path(), options.large);
    soak::Rng dialog_rng(options.seed * 0x9E3779B97F4A7C15ull + 1);
    soak::SoakDialogs dialogs(dialog_rng, files, options.large);
    std::printf("soak: %lld events, seed %llu\n", options.events, options.seed);
    std::fflush(stdout);
    {
      Workspace workspace;
      workspace.start();
      soak::Soak soak(options, workspace, dialogs);
      code = soak.run();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  return code;
}
