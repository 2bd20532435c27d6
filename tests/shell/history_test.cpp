// Undo and redo through the real windows: random steps of every kind made with the real
// handlers, undone to the start and redone to the end bit for bit (the picture, the
// controls, the canvas against a full compose, the thumbnails, the Edit menu after every
// single undo and redo), random interleavings of undo, redo and new steps, the budget
// dropping the oldest steps, and steps that memory cannot keep.
#include <QCheckBox>
#include <QFile>
#include <QSlider>
#include <QTextEdit>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <random>

#include "shell/history_fixture.h"
#include "tools/set_brush.h"

namespace zorvek {
namespace {

using testing::canvas_is_full_compose;
using testing::run_deferred_deletes;
using testing::controls_show_the_picture;
using testing::PictureSnapshot;
using testing::same_snapshot;
using testing::thumbnails_follow;

// The kinds of step, each made through its window's controls.
enum class Kind {
  pencil,
  joined_lines,
  line_then_pencil,
  circle,
  box,
  ellipse,
  spray,
  fill,
  brush,
  text,
  paste,
  open_layer,
  clean_layer,
  new_layer,
  open_background,
  move_frame,
  resize_frame,
  preview,
  transparent,
  key_colour,
  opacity_drag,
  opacity_key,
  new_picture,
  apply,
  // Changes that are not the picture: no step.
  not_the_picture,
};
constexpr int kKinds = int(Kind::not_the_picture) + 1;

const char* kind_name(Kind k) {
  static const char* const names[kKinds] = {
      "pencil",      "joined lines", "line then pencil", "circle",       "box",
      "ellipse",     "spray",        "fill",             "brush",        "text",
      "paste",       "open layer",   "clean layer",      "new layer",    "open background",
      "move frame",  "resize frame", "preview",          "transparent",  "key colour",
      "opacity drag", "opacity key", "new picture",      "apply",        "not the picture"};
  return names[int(k)];
}

class HistoryTest : public testing::HistoryFixture {
 protected:
  int pick(int n) { return int(rng() % unsigned(n)); }
  QPoint canvas_point() {
    const QSize a = ws.stack().canvas.area();
    return QPoint(pick(a.width()), pick(a.height()));
  }
  std::vector<QPoint> path(int moves) {
    std::vector<QPoint> points{canvas_point()};
    for (int i = 0; i < moves; ++i) points.push_back(canvas_point());
    return points;
  }
  int some_layer() { return 1 + pick(LayerStack::kSlots); }
  // The target layer, as the panel's selector chooses it (not a step).
  int choose_target() {
    const int k = some_layer();
    panel().layer_c()->setCurrentIndex(k - 1);
    return k;
  }
  // The palette's fields and mode as the user sets them (not steps).
  void set_fields() {
    if (pick(3) == 0) palette().size_combo()->setEditText(QString::number(1 + pick(14)));
    if (pick(3) == 0) palette().mode()->setCurrentIndex(pick(4) == 0 ? pick(16) : 12);
    if (pick(4) == 0) palette().fill()->setChecked(!palette().fill()->isChecked());
    if (pick(4) == 0) {
      dialogs.answer_colour(Colour(1 + (rng() % 0xFFFFFEu)));
      palette().command1()->click();  // "Fore color >"
    }
    ticks();
  }
  void paint_with(Tool t) {
    choose_target();
    select(t);
    set_fields();
    canvas_drag(path(pick(6)));
  }
  // Drags the copy frame to r's corner and its handle to make it about r's size.
  void place_copy_frame(QRect r) {
    const Frame f = ws.tool_state().copy_frame();
    label_drag(canvas().copy_overlay(), QPoint(20, 20),
               {QPoint(r.left() - int(f.left), r.top() - int(f.top))});
    const Frame g = ws.tool_state().copy_frame();
    const Handle h = ws.tool_state().copy_handle();
    label_drag(canvas().copy_resize(), QPoint(4, 4),
               {QPoint(int(g.left) + r.width() - int(h.left), int(g.top) + r.height() - int(h.top))});
  }
  int transparent_layer() {
    for (int i = 0, k = some_layer(); i < LayerStack::kSlots; ++i, k = k % 5 + 1)
      if (panel().transparent(k)->isChecked()) return k;
    return 0;
  }

  // Makes one change of kind `kind` through the windows. Returns the name of the step it
  // makes, when it changes the picture.
  QString perform(Kind kind) {
    switch (kind) {
      case Kind::pencil: paint_with(Tool::pencil); return "stroke";
      case Kind::joined_lines: paint_with(Tool::joined_lines); return "line";
      case Kind::line_then_pencil: paint_with(Tool::line_then_pencil); return "line";
      case Kind::circle: paint_with(Tool::circle); return "circle";
      case Kind::box: paint_with(Tool::box); return "box";
      case Kind::ellipse: paint_with(Tool::ellipse); return "ellipse";
      case Kind::spray: paint_with(Tool::spray); return "spray";
      case Kind::fill: paint_with(Tool::fill); return "fill";
      case Kind::brush: {
        select(Tool::brush);
        // A tint (black paints nothing) from the brush window's sliders.
        BrushWindow& b = *ws.set_brush().get();
        for (int i = 0; i < 3; ++i) b.slider(i)->setValue(pick(256));
        paint_with(Tool::brush);
        return "brush stroke";
      }
      case Kind::text: {
        choose_target();
        select(Tool::text);
        if (pick(2)) {
          ws.text_settings().get()->set_text()->setPlainText(
              QStringLiteral("Ab %1").arg(pick(1000)));
          ticks();
        }
        testing::double_click(canvas().label1(), QPoint(5 + pick(20), 5 + pick(20)));
        return "text";
      }
      case Kind::paste: {
        choose_target();
        select(Tool::copy);
        // The copy frame moved and sized inside the layer (not steps), then the copy.
        place_copy_frame(QRect(pick(60), pick(40), 20 + pick(60), 20 + pick(40)));
        canvas().copy_overlay()->command1()->click();  // "copy"
        if (pick(2)) choose_target();
        place_copy_frame(QRect(pick(150), pick(90), 20 + pick(100), 20 + pick(60)));
        canvas().copy_overlay()->command2()->click();  // "past"
        return "paste";
      }
      case Kind::open_layer: {
        const int k = some_layer();
        dialogs.answer_file(picture_file(rng, 10 + pick(60), 10 + pick(40)));
        panel().open_button(k)->click();
        return "open layer";
      }
      case Kind::clean_layer: panel().clean_button(some_layer())->click(); return "clean layer";
      case Kind::new_layer: panel().new_button(some_layer())->click(); return "new layer";
      case Kind::open_background:
        dialogs.answer_file(picture_file(rng, 20 + pick(80), 20 + pick(60)));
        palette().open_button()->click();
        return "open background";
      case Kind::move_frame:
      case Kind::resize_frame: {
        const int k = choose_target();
        select(Tool::move);
        const bool moving = kind == Kind::move_frame;
        QWidget* label = moving ? static_cast<QWidget*>(canvas().frame_label(k))
                                : static_cast<QWidget*>(canvas().handle_label(k));
        EXPECT_TRUE(label->isVisibleTo(view()));
        const QPoint at = moving ? QPoint(std::min(8, label->width() - 1), std::min(8, label->height() - 1))
                                 : QPoint(4, 4);
        std::vector<QPoint> steps;
        for (int i = 0, n = 1 + pick(4); i < n; ++i) steps.push_back(QPoint(pick(61) - 30, pick(41) - 20));
        label_drag(label, at, steps);
        return moving ? "move layer" : "resize layer";
      }
      case Kind::preview: {
        QCheckBox* box = panel().preview(some_layer());
        const bool on = !box->isChecked();
        box->click();
        return on ? "show layer" : "hide layer";
      }
      case Kind::transparent: panel().transparent(some_layer())->click(); return "transparent";
      case Kind::key_colour: {
        const int k = transparent_layer();
        if (k == 0) return perform(Kind::transparent);
        panel().tick2();  // the button shows while "Transparent" is on
        EXPECT_TRUE(panel().key_button(k)->isVisibleTo(&panel()));
        dialogs.answer_colour(Colour(1 + (rng() % 0xFFFFFEu)));
        panel().key_button(k)->click();
        return "key colour";
      }
      case Kind::opacity_drag: {
        // The slider's own signals as a drag of its thumb raises them.
        QSlider* s = panel().opacity(some_layer());
        s->setSliderDown(true);
        for (int i = 0, n = 1 + pick(4); i < n; ++i) s->setValue(pick(256));
        s->setSliderDown(false);
        return "opacity";
      }
      case Kind::opacity_key: {
        QSlider* s = panel().opacity(some_layer());
        s->setFocus();
        const Qt::Key keys[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_PageUp, Qt::Key_PageDown,
                                Qt::Key_Home, Qt::Key_End};
        QTest::keyClick(s, keys[pick(6)]);
        return "opacity";
      }
      case Kind::new_picture: {
        palette().clean_button()->click();
        if (!form1()) return "new picture";
        type(form1()->text1(), QString::number(150 + pick(120)));
        type(form1()->text2(), QString::number(110 + pick(90)));
        if (pick(2)) {
          dialogs.answer_colour(Colour(rng() & 0xFFFFFFu));
          form1()->command1()->click();  // "back color"
        }
        form1()->command2()->click();
        run_deferred_deletes();
        return "new picture";
      }
      case Kind::apply: {
        choose_target();
        select(Tool::effects);
        EffectsWindow& fx = *ws.effects().get();
        fx.command(6)->click();   // the target layer's picture
        fx.command(17)->click();  // "save 0" into the preview
        PreviewWindow* preview = ws.preview().peek();
        EXPECT_NE(preview, nullptr);
        if (!preview) return QString();
        preview->layer_c()->setCurrentIndex(pick(5));
        preview->command2()->click();  // "apply to layer >"
        run_deferred_deletes();
        return "apply to layer";
      }
      case Kind::not_the_picture:
        not_the_picture(pick(kNotThePicture));
        return QString();
    }
    return QString();
  }

  // Changes of what is not the picture, by number: they make no step.
  static constexpr int kNotThePicture = 9;
  void not_the_picture(int which) {
    switch (which) {
      case 0: set_fields(); break;
      case 1: choose_target(); break;
      case 2:
        select(Tool::text);
        label_drag(canvas().label1(), QPoint(6, 6), {QPoint(pick(21) - 10, pick(21) - 10)});
        break;
      case 3:
        choose_target();
        select(Tool::colour_pick);
        canvas_move(canvas_point(), Qt::NoButton);
        canvas_drag(path(1));
        break;
      case 4:
        select(Tool::copy);
        canvas().copy_overlay()->command1()->click();
        break;
      case 5:
        canvas_press(canvas_point(), Qt::RightButton);  // moves the canvas window
        canvas_release(canvas_point(), Qt::RightButton);
        break;
      case 6: {  // the effects window's own pictures
        select(Tool::effects);
        EffectsWindow& fx = *ws.effects().get();
        dialogs.answer_file(picture_file(rng, 30, 20));
        fx.command(1)->click();  // a picture from a file
        fx.command(11)->click();
        break;
      }
      case 7: {  // dialogs cancelled, a file that is no picture, black as a key
        dialogs.cancel();
        panel().open_button(some_layer())->click();
        dialogs.cancel();
        palette().open_button()->click();
        const QString broken = QDir(dir.path()).filePath(QStringLiteral("broken.bmp"));
        QFile f(broken);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("BM not a picture");
        f.close();
        dialogs.answer_file(broken);
        panel().open_button(some_layer())->click();
        dialogs.answer_colour(0);
        panel().key_button(some_layer())->click();
        break;
      }
      case 8: {  // "cancel" of the preview
        select(Tool::effects);
        EffectsWindow& fx = *ws.effects().get();
        fx.command(6)->click();
        fx.command(17)->click();
        if (PreviewWindow* preview = ws.preview().peek()) preview->command3()->click();
        run_deferred_deletes();
        break;
      }
    }
  }

  Kind random_kind() { return Kind(pick(kKinds)); }

  // The states met so far, in the order of the history: states_[i] after i steps from
  // the start; pos_ is the one the picture is in.
  void start_states() {
    states_ = {snapshot()};
    names_ = {QString()};
    pos_ = 0;
  }

  // Makes a change of `kind` and checks that it is recorded as exactly one step of its
  // name, or as none when it changed nothing, and that a step ends the redo branch.
  void step(Kind kind) {
    SCOPED_TRACE(kind_name(kind));
    const int undo_before = history().undo_count();
    const int count_before = history().step_count();
    const QString name = perform(kind);
    ticks();
    const PictureSnapshot now = snapshot();
    const bool changed = !same_snapshot(states_[std::size_t(pos_)], now);
    if (!changed) {
      // Nothing recorded and the redo branch kept.
      ASSERT_EQ(history().undo_count(), undo_before);
      ASSERT_EQ(history().step_count(), count_before);
      return;
    }
    ASSERT_FALSE(name.isEmpty()) << "a change that is not the picture's changed the picture";
    ++recorded_[std::size_t(kind)];
    ASSERT_EQ(history().undo_count(), undo_before + 1);
    ASSERT_EQ(history().step_count(), undo_before + 1) << "the redo branch outlived a new step";
    ASSERT_EQ(history().undo_name(), name);
    ASSERT_FALSE(history().can_redo());
    states_.resize(std::size_t(pos_ + 1));
    names_.resize(std::size_t(pos_ + 1));
    states_.push_back(now);
    names_.push_back(name);
    ++pos_;
    // "OK" of a new picture leaves the canvas blank in its colour until the next compose,
    // and a background opened is drawn over what the canvas shows.
    if (kind == Kind::new_picture || kind == Kind::open_background) ws.compose();
    check_state();
  }

  // The picture, the controls, the canvas, the thumbnails and the Edit menu as the state
  // pos_ has them.
  void check_state() {
    const PictureSnapshot now = snapshot();
    ASSERT_TRUE(same_snapshot(states_[std::size_t(pos_)], now));
    ASSERT_TRUE(controls_show_the_picture(now));
    ASSERT_TRUE(canvas_is_full_compose(ws));
    ASSERT_TRUE(thumbnails_follow(ws));
    const QString undo = pos_ > 0 ? QStringLiteral("Undo ") + names_[std::size_t(pos_)]
                                  : QStringLiteral("Undo");
    const bool can_redo = pos_ + 1 < int(states_.size());
    const QString redo = can_redo ? QStringLiteral("Redo ") + names_[std::size_t(pos_ + 1)]
                                  : QStringLiteral("Redo");
    EXPECT_EQ(ws.undo_action()->isEnabled(), pos_ > 0);
    EXPECT_EQ(ws.undo_action()->text(), undo);
    EXPECT_EQ(ws.redo_action()->isEnabled(), can_redo);
    EXPECT_EQ(ws.redo_action()->text(), redo);
  }

  // Undo or redo, by the Edit menu or by the keys, and the state it must give.
  void undo() {
    ASSERT_GT(pos_, 0);
    const int count = history().step_count();
    if (pick(2)) {
      ws.undo_action()->trigger();
    } else {
      focus_away_from_text();
      key(Qt::Key_Z, Qt::ControlModifier);
    }
    --pos_;
    ASSERT_EQ(history().step_count(), count) << "an undo recorded a step";
    check_state();
  }
  void redo() {
    ASSERT_LT(pos_ + 1, int(states_.size()));
    const int count = history().step_count();
    const int how = pick(3);
    if (how != 0) focus_away_from_text();
    switch (how) {
      case 0: ws.redo_action()->trigger(); break;
      case 1: key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); break;
      case 2: key(Qt::Key_Y, Qt::ControlModifier); break;
    }
    ++pos_;
    ASSERT_EQ(history().step_count(), count) << "a redo recorded a step";
    check_state();
  }
  // The keys go to a window that is not a text field.
  void focus_away_from_text() {
    QWidget* targets[] = {panel().layer_c(), palette().tool(Tool::pencil), view(),
                          palette().mode()};
    QWidget* w = targets[pick(4)];
    w->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), w);
  }

  std::mt19937 rng;
  std::array<int, kKinds> recorded_{};  // steps made, by kind
  std::vector<PictureSnapshot> states_;
  std::vector<QString> names_;
  int pos_ = 0;
};

TEST_F(HistoryTest, EveryKindOfStepUndoesToTheStartAndRedoesToTheEndBitForBit) {
  activate();
  for (unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    rng.seed(seed);
    history().forget();
    start_states();
    // Every kind once, in a random order, then random kinds.
    std::vector<Kind> kinds;
    for (int i = 0; i < kKinds; ++i) kinds.push_back(Kind(i));
    std::shuffle(kinds.begin(), kinds.end(), rng);
    for (int i = 0; i < 16; ++i) kinds.push_back(random_kind());
    for (Kind k : kinds) {
      ASSERT_NO_FATAL_FAILURE(step(k));
    }
    ASSERT_GE(pos_, kKinds - 4) << "too few of the changes changed the picture";
    while (pos_ > 0) ASSERT_NO_FATAL_FAILURE(undo()) << "undoing to state " << pos_ - 1;
    EXPECT_FALSE(ws.undo_action()->isEnabled());
    while (pos_ + 1 < int(states_.size()))
      ASSERT_NO_FATAL_FAILURE(redo()) << "redoing to state " << pos_ + 1;
  }
  // Every kind made a step at least once.
  for (int i = 0; i + 1 < kKinds; ++i) EXPECT_GT(recorded_[std::size_t(i)], 0) << kind_name(Kind(i));
}

TEST_F(HistoryTest, RandomInterleavingsOfUndoRedoAndNewSteps) {
  activate();
  for (unsigned seed : {11u, 12u}) {
    SCOPED_TRACE(seed);
    rng.seed(seed);
    history().forget();
    start_states();
    for (int i = 0; i < 90; ++i) {
      SCOPED_TRACE(i);
      const int what = pick(10);
      if (what < 3 && pos_ > 0) {
        ASSERT_NO_FATAL_FAILURE(undo());
      } else if (what < 5 && pos_ + 1 < int(states_.size())) {
        ASSERT_NO_FATAL_FAILURE(redo());
      } else {
        // A new step in the middle of the history drops the redo branch.
        ASSERT_NO_FATAL_FAILURE(step(random_kind()));
      }
    }
    while (pos_ > 0) ASSERT_NO_FATAL_FAILURE(undo());
  }
}

TEST_F(HistoryTest, ChangesThatAreNotThePictureMakeNoStep) {
  // A step to undo and one to redo, which they must leave as they are.
  stroke({QPoint(5, 5), QPoint(150, 60)});
  stroke({QPoint(5, 50), QPoint(150, 90)});
  ws.undo_action()->trigger();
  for (int which = 0; which < kNotThePicture; ++which) {
    SCOPED_TRACE(which);
    rng.seed(unsigned(which));
    const PictureSnapshot before = snapshot();
    not_the_picture(which);
    ticks();
    EXPECT_TRUE(same_snapshot(before, snapshot()));
    EXPECT_EQ(history().step_count(), 2);
    EXPECT_EQ(history().undo_count(), 1);
    EXPECT_EQ(ws.undo_action()->text(), QStringLiteral("Undo stroke"));
    EXPECT_EQ(ws.redo_action()->text(), QStringLiteral("Redo stroke"));
  }
}

TEST_F(HistoryTest, TheBudgetDropsTheOldestStepsAndKeepsTheNewest) {
  panel().layer_c()->setCurrentIndex(0);
  std::vector<PictureSnapshot> after{snapshot()};
  std::vector<std::int64_t> bytes{history().bytes()};
  for (int i = 0; i < 6; ++i) {
    stroke({QPoint(5, 8 + 16 * i), QPoint(100, 12 + 16 * i), QPoint(190, 8 + 16 * i)});
    after.push_back(snapshot());
    bytes.push_back(history().bytes());
  }
  ASSERT_EQ(history().step_count(), 6);
  // A budget that holds the newest three: the three oldest go at once.
  const std::int64_t budget = bytes[6] - bytes[3];
  history().set_budget(budget);
  EXPECT_EQ(history().step_count(), 3);
  EXPECT_LE(history().bytes(), budget);
  for (int i = 5; i >= 3; --i) {
    ASSERT_TRUE(ws.undo_action()->isEnabled());
    ws.undo_action()->trigger();
    ASSERT_TRUE(same_snapshot(after[std::size_t(i)], snapshot())) << i;
    ASSERT_TRUE(canvas_is_full_compose(ws));
  }
  EXPECT_FALSE(ws.undo_action()->isEnabled());
  for (int i = 0; i < 3; ++i) ws.redo_action()->trigger();
  ASSERT_TRUE(same_snapshot(after[6], snapshot()));

  // New steps beyond the budget drop the oldest as they come.
  for (int i = 0; i < 4; ++i) {
    stroke({QPoint(5, 4 + 16 * i), QPoint(190, 10 + 16 * i)});
    after.push_back(snapshot());
    EXPECT_TRUE(history().bytes() <= budget || history().step_count() == 1);
    EXPECT_LE(history().step_count(), 4);
  }
  const int kept = history().undo_count();
  ASSERT_GE(kept, 1);
  while (ws.undo_action()->isEnabled()) ws.undo_action()->trigger();
  EXPECT_TRUE(same_snapshot(after[after.size() - 1 - std::size_t(kept)], snapshot()));
}

// The budget from the environment, read when the program starts; a step larger than all
// of it stays undoable, alone.
TEST(HistoryBudgetTest, TheEnvironmentSetsTheBudgetAndAStepLargerThanItStaysUndoable) {
  qputenv("ZORVEK_HISTORY_MB", "1");
  testing::ScriptedDialogs dialogs;
  Workspace ws;
  qunsetenv("ZORVEK_HISTORY_MB");
  EXPECT_EQ(ws.document().history().budget(), std::int64_t(1) << 20);
  ws.start();
  ws.tools().get()->tick();
  ws.canvas().get()->tick();
  History& history = ws.document().history();
  LayersPanel& panel = *ws.layers().get();
  CanvasView* view = ws.canvas().get()->paint_bord();
  // A stroke, then a layer's "new", which keeps the whole layer of the start-up canvas:
  // more than the budget.
  ASSERT_GT(History::image_bytes(ws.stack().slot(1).bitmap.area()), std::int64_t(1) << 20);
  testing::press(view, QPointF(20, 20));
  testing::move(view, QPointF(300, 200));
  testing::release(view, QPointF(300, 200));
  const PictureSnapshot stroked = testing::take_snapshot(ws);
  ASSERT_EQ(history.step_count(), 1);
  panel.new_button(1)->click();
  EXPECT_EQ(history.step_count(), 1);
  EXPECT_GT(history.bytes(), history.budget());
  ASSERT_TRUE(history.can_undo());
  EXPECT_EQ(history.undo_name(), QStringLiteral("new layer"));
  const PictureSnapshot blank = testing::take_snapshot(ws);
  ws.undo_action()->trigger();
  EXPECT_TRUE(same_snapshot(stroked, testing::take_snapshot(ws)));
  EXPECT_TRUE(canvas_is_full_compose(ws));
  EXPECT_FALSE(history.can_undo());
  ws.redo_action()->trigger();
  EXPECT_TRUE(same_snapshot(blank, testing::take_snapshot(ws)));
}

// A step that would keep whole images that memory cannot hold asks first: No leaves
// everything as it was, Yes goes on without undo.
TEST_F(HistoryTest, AStepThatMemoryCannotKeepAsksFirst) {
  struct Case {
    const char* name;
    std::function<void()> run;
    std::function<void()> before_the_question;  // a file dialog's answer, say
  };
  const Case cases[] = {
      {"open layer",
       [this] { panel().open_button(1)->click(); },
       [this] { dialogs.answer_file(picture_file(rng, 30, 20)); }},
      {"clean layer", [this] { panel().clean_button(1)->click(); }, {}},
      {"new layer", [this] { panel().new_button(1)->click(); }, {}},
      {"new picture", [this] { palette().clean_button()->click(); }, {}},
      {"apply to layer", [this] { perform(Kind::apply); }, {}},
  };
  int n = 0;
  for (const Case& c : cases) {
    for (bool yes : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (yes ? ", Yes" : ", No"));
      history().set_memory_check({});
      ++n;
      // Every layer drawn on, so that each holds an image that a step must keep (a layer
      // never drawn on holds none, and nothing is asked for it).
      for (int i = LayerStack::kSlots - 1; i >= 0; --i) {
        panel().layer_c()->setCurrentIndex(i);
        stroke({QPoint(4 * n, 10), QPoint(150, 8 + 9 * n)});
      }
      ASSERT_TRUE(history().can_undo());
      const int steps = history().step_count();
      const PictureSnapshot before = snapshot();
      const int asked = int(dialogs.questions().size());
      history().set_memory_check([](std::int64_t) { return false; });
      if (c.before_the_question) c.before_the_question();
      if (yes)
        dialogs.answer_yes();
      else
        dialogs.answer_no();
      rng.seed(7);
      c.run();
      ASSERT_EQ(int(dialogs.questions().size()), asked + 1);
      EXPECT_EQ(dialogs.questions().last(), Document::no_undo_memory_text());
      if (!yes) {
        EXPECT_TRUE(same_snapshot(before, snapshot()));
        EXPECT_EQ(history().step_count(), steps);
        EXPECT_TRUE(ws.undo_action()->isEnabled());
        EXPECT_EQ(ws.undo_action()->text(), QStringLiteral("Undo stroke"));
        EXPECT_TRUE(ws.canvas().visible());
        EXPECT_FALSE(ws.new_picture().visible());
        continue;
      }
      if (form1()) {  // the new picture goes on to "OK"
        type(form1()->text1(), QStringLiteral("190"));
        form1()->command2()->click();
        run_deferred_deletes();
      }
      ticks();
      EXPECT_FALSE(same_snapshot(before, snapshot()));
      EXPECT_EQ(history().step_count(), 0);
      EXPECT_FALSE(ws.undo_action()->isEnabled());
      EXPECT_FALSE(ws.redo_action()->isEnabled());
    }
  }
  history().set_memory_check({});
}

}  // namespace
}  // namespace zorvek
