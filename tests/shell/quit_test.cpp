// Closing the main window: at once when the picture is as it was last saved (or at the
// start), otherwise after a question that names what would be lost; Cancel keeps the
// program as it was, Discard closes, Save saves the layers (File > Save) and closes only
// when it wrote the file.
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <functional>

#include "model/compositor.h"
#include "model/layered_file.h"
#include "shell/history_fixture.h"

namespace zorvek {
namespace {

using testing::PictureSnapshot;
using testing::same_snapshot;

class QuitTest : public testing::HistoryFixture {
 protected:
  void SetUp() override {
    // A closed main window must not end the test program.
    QApplication::setQuitOnLastWindowClosed(false);
    HistoryFixture::SetUp();
  }
  void TearDown() override { QApplication::setQuitOnLastWindowClosed(true); }

  MainWindow& main() { return ws.main_window(); }
  // The window's close button, Alt+F4 or the window manager: a close event.
  bool close_main() {
    const bool closed = main().close();
    EXPECT_EQ(closed, !main().isVisible());
    return closed;
  }
  void some_stroke() {
    panel().layer_c()->setCurrentIndex(0);
    const int y = 6 + 9 * (strokes_++ % 10);
    stroke({QPoint(5, y), QPoint(180, y + 4)});
  }
  // The palette's save button, writing a BMP under `name` (+ ".bmp").
  void save_as(const QString& name) {
    dialogs.answer_file(name, 2);
    palette().save_button()->click();
  }
  QString file(const char* name) const { return QDir(dir.path()).filePath(QLatin1String(name)); }
  int questions() const { return int(dialogs.questions().size()); }
  int save_questions() const {
    int n = 0;
    for (const DialogRequest& r : dialogs.requests()) n += r.kind == DialogKind::save_changes;
    return n;
  }

  int strokes_ = 0;
};

// The program as it starts, its side windows loaded by the first ticks: nothing to undo,
// nothing to ask.
TEST(QuitAtStartTest, UnchangedItClosesWithoutAsking) {
  QApplication::setQuitOnLastWindowClosed(false);
  testing::ScriptedDialogs dialogs;
  Workspace ws;
  ws.start();
  ws.tools().get()->tick();
  ws.canvas().get()->tick();
  EXPECT_FALSE(ws.undo_action()->isEnabled());
  EXPECT_FALSE(ws.redo_action()->isEnabled());
  EXPECT_TRUE(ws.main_window().close());
  EXPECT_FALSE(ws.main_window().isVisible());
  EXPECT_TRUE(dialogs.requests().isEmpty());
  QApplication::setQuitOnLastWindowClosed(true);
}

TEST_F(QuitTest, UnchangedSinceTheLastSaveItClosesWithoutAsking) {
  some_stroke();
  save_as(file("saved"));
  EXPECT_TRUE(close_main());
  EXPECT_EQ(questions(), 0);
}

TEST_F(QuitTest, ChangedItAsksAndNamesWhatWouldBeLost) {
  struct Case {
    const char* name;
    std::function<void(testing::ScriptedDialogs&)> answer;
    bool closes;
  };
  const Case cases[] = {
      {"Cancel", [](testing::ScriptedDialogs& d) { d.cancel(); }, false},
      {"no answer (Escape)", [](testing::ScriptedDialogs&) {}, false},
      {"Discard", [](testing::ScriptedDialogs& d) { d.answer_discard(); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    some_stroke();
    const PictureSnapshot before = snapshot();
    const int steps = history().step_count();
    const int asked = save_questions();
    c.answer(dialogs);
    EXPECT_EQ(close_main(), c.closes);
    ASSERT_EQ(save_questions(), asked + 1);
    const QString text = dialogs.questions().last();
    EXPECT_TRUE(text.contains(QStringLiteral("five layers")));
    EXPECT_TRUE(text.contains(QStringLiteral("background")));
    EXPECT_TRUE(text.contains(QStringLiteral("stroke")));  // the last change
    if (c.closes) break;
    // Running as it was: the picture, its history, the windows.
    EXPECT_TRUE(main().isVisible());
    EXPECT_TRUE(same_snapshot(before, snapshot()));
    EXPECT_EQ(history().step_count(), steps);
    EXPECT_TRUE(history().can_undo());
    EXPECT_TRUE(ws.canvas().visible());
  }
  EXPECT_FALSE(main().isVisible());
}

TEST_F(QuitTest, SaveClosesOnlyWhenTheLayersWereWritten) {
  some_stroke();
  // Into a folder that is not there: the save says so and the program stays.
  dialogs.answer_save();
  dialogs.answer_file(file("missing/picture"));
  EXPECT_FALSE(close_main());
  EXPECT_EQ(dialogs.messages().size(), 1);
  EXPECT_FALSE(QFileInfo::exists(file("missing/picture.ora")));
  // The save dialog cancelled: it stays too.
  dialogs.answer_save();
  EXPECT_FALSE(close_main());
  EXPECT_TRUE(main().isVisible());

  // The layers are written, the whole picture in them.
  dialogs.answer_save();
  dialogs.answer_file(file("picture"));
  ws.compose();
  const QImage canvas = ws.stack().canvas.image().copy();
  EXPECT_TRUE(close_main());
  ASSERT_TRUE(QFileInfo::exists(file("picture.ora")));
  LayeredRead read = read_layered_file(file("picture.ora"));
  ASSERT_TRUE(read.picture);
  LayerStack back;
  put_layered_picture(back, std::move(*read.picture));
  compose_canvas(back);
  EXPECT_EQ(back.canvas.image(), canvas);
  for (int k = 1; k <= LayerStack::kSlots; ++k)
    EXPECT_EQ(back.slot(k).bitmap.pixels(), ws.stack().slot(k).bitmap.pixels());
  EXPECT_TRUE(history().at_saved());
}

TEST_F(QuitTest, AfterASaveOrChangesUndoneBackToItThereIsNoQuestion) {
  some_stroke();
  save_as(file("saved"));
  ASSERT_TRUE(QFileInfo::exists(file("saved.bmp")));
  const struct {
    const char* name;
    std::function<void()> change;  // from the saved state
    bool asks;
  } cases[] = {
      {"saved", [] {}, false},
      {"a change", [this] { some_stroke(); }, true},
      {"a change undone",
       [this] {
         some_stroke();
         ws.undo_action()->trigger();
       },
       false},
      {"the saved change undone", [this] { ws.undo_action()->trigger(); }, true},
      {"undone and redone", [this] {
         ws.undo_action()->trigger();
         ws.redo_action()->trigger();
       },
       false},
      {"a layer setting", [this] { panel().preview(2)->click(); }, true},
      {"a new picture begun and cancelled",
       [this] {
         palette().clean_button()->click();
         form1()->cancel_button()->click();
         testing::run_deferred_deletes();
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.change();
    const int asked = save_questions();
    // Unanswered, the question is cancelled.
    EXPECT_EQ(close_main(), !c.asks);
    EXPECT_EQ(save_questions(), asked + (c.asks ? 1 : 0));
    // Back to the saved state, with the window open, for the next case.
    while (history().undo_count() > 1) ws.undo_action()->trigger();
    while (history().undo_count() < 1) ws.redo_action()->trigger();
    ASSERT_TRUE(history().at_saved());
    main().show();
  }
}

// A close while a stroke is being drawn (Alt+F4 with the button held) asks; after Cancel the
// stroke goes on as the one step it was, so undo still gives back the picture before it.
TEST_F(QuitTest, CancelDuringADragLeavesTheDragOneStep) {
  panel().layer_c()->setCurrentIndex(0);
  select(Tool::pencil);
  const PictureSnapshot before = snapshot();
  canvas_press(QPoint(10, 10));
  canvas_move(QPoint(50, 20));
  EXPECT_FALSE(close_main());
  EXPECT_EQ(save_questions(), 1);
  canvas_move(QPoint(150, 90));
  canvas_release(QPoint(150, 90));
  EXPECT_EQ(history().step_count(), 1);
  ws.undo_action()->trigger();
  EXPECT_TRUE(same_snapshot(before, snapshot()));
  EXPECT_TRUE(testing::canvas_is_full_compose(ws));
}

// The palette's save stays clickable while the new picture dialog is open; what it writes
// then is the blanked canvas, which is no state of the history: neither the picture given
// back by Cancel nor the one before an undone new picture counts as saved.
TEST_F(QuitTest, ASaveWhileTheNewPictureDialogIsOpenSavesNoStateOfTheHistory) {
  const struct {
    const char* name;
    std::function<void()> end;  // of the dialog, back to the picture before "clean"
  } cases[] = {
      {"Cancel", [this] { form1()->cancel_button()->click(); }},
      {"OK, then undo", [this] {
         form1()->command2()->click();
         testing::run_deferred_deletes();
         ws.undo_action()->trigger();
       }},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    some_stroke();
    const PictureSnapshot painted = snapshot();
    palette().clean_button()->click();
    ASSERT_NE(form1(), nullptr);
    const QString name = file("blank") + QString::number(++n);
    save_as(name);
    ASSERT_TRUE(QFileInfo::exists(name + QStringLiteral(".bmp")));
    c.end();
    testing::run_deferred_deletes();
    ASSERT_TRUE(same_snapshot(painted, snapshot()));
    const int asked = save_questions();
    EXPECT_FALSE(close_main());
    EXPECT_EQ(save_questions(), asked + 1);
    main().show();
  }
}

}  // namespace
}  // namespace zorvek
