// Undo and redo as the user meets them: the controls show the state given back without
// running their handlers, a slider's drag is one step, the keys work from every window but
// leave a text field's typing to the field, the Edit menu names the steps and waits while
// the new picture dialog is open, and the dialog's Cancel and Escape give the picture back.
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTextEdit>
#include <gtest/gtest.h>

#include <functional>

#include "shell/history_fixture.h"
#include "tools/set_brush.h"

namespace zorvek {
namespace {

using testing::canvas_is_full_compose;
using testing::PictureSnapshot;
using testing::run_deferred_deletes;
using testing::same_snapshot;

class HistoryControlsTest : public testing::HistoryFixture {
 protected:
  void SetUp() override {
    HistoryFixture::SetUp();
    if (HasFatalFailure()) return;
    activate();
  }
  LayerSlot& slot(int k) { return ws.stack().slot(k); }
  int redo_count() { return history().step_count() - history().undo_count(); }
  // A stroke into layer 1 that surely changes it: each one along its own row.
  void some_stroke() {
    panel().layer_c()->setCurrentIndex(0);
    const int y = 5 + 7 * (strokes_++ % 14);
    stroke({QPoint(5, y), QPoint(90, y + 3), QPoint(180, y)});
  }
  // Where the slider's thumb is, as its style draws it.
  static QPoint thumb_centre(QSlider* s) {
    QStyleOptionSlider o;
    o.initFrom(s);
    o.orientation = s->orientation();
    o.minimum = s->minimum();
    o.maximum = s->maximum();
    o.sliderPosition = s->sliderPosition();
    o.sliderValue = s->value();
    o.singleStep = s->singleStep();
    o.pageStep = s->pageStep();
    o.subControls = QStyle::SC_All;
    return s->style()->subControlRect(QStyle::CC_Slider, &o, QStyle::SC_SliderHandle, s).center();
  }
  int strokes_ = 0;
  std::mt19937 rng_;
};

TEST_F(HistoryControlsTest, UndoShowsTheSettingsGivenBackWithoutRunningTheirHandlers) {
  QSlider* slider = panel().opacity(1);
  // An opacity drag, then "Transparent" on: two steps.
  slider->setSliderDown(true);
  slider->setValue(200);
  slider->setValue(100);
  slider->setSliderDown(false);
  panel().transparent(1)->click();
  ASSERT_EQ(history().undo_count(), 2);
  ASSERT_EQ(slot(1).transparent, 1);

  // Undoing "Transparent" does not run the slider's handler, which would turn it off
  // again as a step of its own, nor the check box's.
  ws.undo_action()->trigger();
  EXPECT_FALSE(panel().transparent(1)->isChecked());
  EXPECT_EQ(slider->value(), 100);
  EXPECT_EQ(slot(1).opacity, 100);
  EXPECT_EQ(history().undo_count(), 1);
  EXPECT_EQ(history().undo_name(), QStringLiteral("opacity"));
  EXPECT_EQ(redo_count(), 1);
  ws.undo_action()->trigger();
  EXPECT_EQ(slider->value(), 255);
  EXPECT_EQ(slot(1).opacity, 255);
  EXPECT_EQ(redo_count(), 2);
  ws.redo_action()->trigger();
  ws.redo_action()->trigger();
  EXPECT_TRUE(panel().transparent(1)->isChecked());
  EXPECT_EQ(slider->value(), 100);
  EXPECT_EQ(history().step_count(), 2);

  // The same for "preview" and the key colour.
  panel().preview(3)->click();
  dialogs.answer_colour(0x00123456);
  panel().key_button(1)->click();
  ASSERT_EQ(history().undo_name(), QStringLiteral("key colour"));
  ws.undo_action()->trigger();
  EXPECT_EQ(panel().key_button(1)->face_colour(), kCaptionText);
  EXPECT_EQ(slot(1).key, kCaptionText);
  ws.undo_action()->trigger();
  EXPECT_FALSE(panel().preview(3)->isChecked());
  EXPECT_EQ(slot(3).preview, 0);
  EXPECT_EQ(redo_count(), 2);
  EXPECT_TRUE(canvas_is_full_compose(ws));
}

TEST_F(HistoryControlsTest, AnOpacityDragFromPressToReleaseIsOneStep) {
  QSlider* slider = panel().opacity(2);
  // The thumb pressed and dragged with the mouse, as the user does.
  const QPoint thumb = thumb_centre(slider);
  testing::press(slider, thumb);
  ASSERT_TRUE(slider->isSliderDown());
  std::vector<int> values;
  for (int dx : {-10, -30, -60, -90}) {
    testing::move(slider, thumb + QPoint(dx, 0));
    values.push_back(slot(2).opacity);
  }
  testing::release(slider, thumb + QPoint(-90, 0));
  ASSERT_FALSE(slider->isSliderDown());
  ASSERT_LT(slot(2).opacity, 200);
  EXPECT_NE(values.front(), values.back());
  EXPECT_EQ(history().step_count(), 1);
  EXPECT_EQ(history().undo_name(), QStringLiteral("opacity"));
  ws.undo_action()->trigger();
  EXPECT_EQ(slot(2).opacity, 255);
  EXPECT_EQ(slider->value(), 255);

  // Each key that moves it is a step of its own.
  slider->setFocus();
  QTest::keyClick(slider, Qt::Key_Left);
  QTest::keyClick(slider, Qt::Key_PageDown);
  EXPECT_EQ(slot(2).opacity, 204);
  EXPECT_EQ(history().step_count(), 2);
  ws.undo_action()->trigger();
  EXPECT_EQ(slider->value(), 254);
}

// Keys as the user presses them, to the widget that has the keyboard focus.
TEST_F(HistoryControlsTest, TheKeysUndoAndRedoFromEveryWindowThatIsNoTextField) {
  struct Case {
    const char* name;
    std::function<QWidget*()> focus;
    Tool shows = Tool::pencil;  // the tool whose side window holds the widget
  };
  const Case cases[] = {
      {"layers panel's selector", [this] { return panel().layer_c(); }},
      {"layers panel's slider", [this] { return panel().opacity(3); }},
      {"tool palette's tool", [this] { return palette().tool(Tool::pencil); }},
      {"tool palette's mode list", [this] { return palette().mode(); }},
      {"canvas", [this] { return view(); }},
      {"canvas window's selector", [this] { return canvas().layer_c(); }},
      {"text settings' bold", [this] { return ws.text_settings().get()->bold(); }, Tool::text},
      {"custom brush's slider", [this] { return ws.set_brush().get()->red(); }, Tool::brush},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PictureSnapshot before = snapshot();
    some_stroke();
    const PictureSnapshot after = snapshot();
    if (c.shows != Tool::pencil) select(c.shows);
    QWidget* w = c.focus();
    w->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), w);
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(same_snapshot(before, snapshot()));
    EXPECT_TRUE(canvas_is_full_compose(ws));
    key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(same_snapshot(after, snapshot()));
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(same_snapshot(before, snapshot()));
    key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_TRUE(same_snapshot(after, snapshot()));
    EXPECT_TRUE(canvas_is_full_compose(ws));
    EXPECT_EQ(QApplication::focusWidget(), w);
  }
}

TEST_F(HistoryControlsTest, InsideATextFieldTheKeysUndoTheTypingAndLeaveThePicture) {
  struct Case {
    const char* name;
    std::function<QWidget*()> field;
    std::function<QString()> text;
  };
  select(Tool::text);  // shows the text settings window
  ASSERT_TRUE(ws.text_settings().get()->form_visible());
  const Case cases[] = {
      {"text settings' text", [this] { return ws.text_settings().get()->set_text(); },
       [this] { return ws.text_settings().get()->set_text()->toPlainText(); }},
      {"text settings' font size", [this] { return ws.text_settings().get()->font_size(); },
       [this] { return ws.text_settings().get()->font_size()->text(); }},
      {"palette's pen size list", [this] { return palette().size_combo(); },
       [this] { return palette().size_combo()->currentText(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Something to undo and something to redo, so that a key that leaks shows.
    some_stroke();
    some_stroke();
    ws.undo_action()->trigger();
    select(Tool::text);
    const PictureSnapshot painted = snapshot();
    const int steps = history().step_count();
    const int undos = history().undo_count();
    QWidget* field = c.field();
    field->setFocus();
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus == field || field->isAncestorOf(focus))
        << (focus ? focus->objectName().toStdString() : "no focus");
    const QString typed_over = c.text();
    // A letter: a number that is one of the list's items would be completed, which the
    // list field does not keep for its undo.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("x"));
    const QString typed = c.text();
    ASSERT_NE(typed, typed_over);
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(c.text(), typed_over);
    EXPECT_EQ(history().undo_count(), undos);
    key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(c.text(), typed);
    EXPECT_EQ(history().undo_count(), undos);
    key(Qt::Key_Z, Qt::ControlModifier);
    key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(history().undo_count(), undos);
    // The picture and its history as they were.
    EXPECT_TRUE(same_snapshot(painted, snapshot()));
    EXPECT_EQ(history().step_count(), steps);
    EXPECT_EQ(history().undo_count(), undos);
  }
}

TEST_F(HistoryControlsTest, APressOnTheCanvasTakesTheKeyboardFocus) {
  for (QWidget* w : {static_cast<QWidget*>(panel().layer_c()),
                     static_cast<QWidget*>(palette().size_combo())}) {
    SCOPED_TRACE(w->objectName().toStdString());
    const PictureSnapshot before = snapshot();
    w->setFocus();
    ASSERT_NE(QApplication::focusWidget(), view());
    some_stroke();
    EXPECT_EQ(QApplication::focusWidget(), view());
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(same_snapshot(before, snapshot()));
  }
}

TEST_F(HistoryControlsTest, TheEditMenuNamesTheStepsAndWaitsWhileTheNewPictureDialogIsOpen) {
  QMenu* edit = ws.main_window().edit_menu();
  EXPECT_EQ(edit->title(), QStringLiteral("&Edit"));
  EXPECT_TRUE(edit->actions().contains(ws.undo_action()));
  EXPECT_TRUE(edit->actions().contains(ws.redo_action()));
  const auto expect_menu = [this](const char* undo, const char* redo) {
    EXPECT_EQ(ws.undo_action()->text(), QString::fromLatin1(undo));
    EXPECT_EQ(ws.undo_action()->isEnabled(), QString::fromLatin1(undo) != QStringLiteral("Undo"));
    EXPECT_EQ(ws.redo_action()->text(), QString::fromLatin1(redo));
    EXPECT_EQ(ws.redo_action()->isEnabled(), QString::fromLatin1(redo) != QStringLiteral("Redo"));
  };
  expect_menu("Undo", "Redo");
  some_stroke();
  expect_menu("Undo stroke", "Redo");
  ws.undo_action()->trigger();
  expect_menu("Undo", "Redo stroke");
  ws.redo_action()->trigger();

  // From "clean" to "OK" nothing is undone or redone, by the menu or by the keys.
  palette().clean_button()->click();
  ASSERT_TRUE(ws.new_picture().visible());
  expect_menu("Undo", "Redo");
  const PictureSnapshot blanked = snapshot();
  ws.undo_action()->trigger();
  ws.undo();
  form1()->command2()->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), form1()->command2());
  key(Qt::Key_Z, Qt::ControlModifier);
  key(Qt::Key_Y, Qt::ControlModifier);
  EXPECT_TRUE(same_snapshot(blanked, snapshot()));
  EXPECT_TRUE(ws.new_picture().visible());
  EXPECT_FALSE(ws.canvas().visible());
  type(form1()->text1(), QStringLiteral("240"));
  form1()->command2()->click();
  run_deferred_deletes();
  expect_menu("Undo new picture", "Redo");
  key(Qt::Key_Z, Qt::ControlModifier);
  expect_menu("Undo stroke", "Redo new picture");
}

// "Cancel" and Escape give back the picture as it was before "clean", and leave nothing in
// the redo list but what was there.
TEST_F(HistoryControlsTest, CancelAndEscapeGiveThePictureBack) {
  struct Case {
    const char* name;
    std::function<void(NewPictureDialog&)> cancel;
  };
  const Case cases[] = {
      {"Cancel", [](NewPictureDialog& f) { f.cancel_button()->click(); }},
      {"Cancel after an OK refused for memory", [this](NewPictureDialog& f) {
         f.set_memory_check([](std::int64_t) { return false; });
         f.command2()->click();
         ASSERT_EQ(dialogs.messages().size(), 1);
         ASSERT_TRUE(ws.new_picture().visible());
         EXPECT_FALSE(ws.undo_action()->isEnabled());
         f.cancel_button()->click();
       }},
      {"Escape", [](NewPictureDialog& f) {
         f.text2()->setFocus();
         ASSERT_EQ(QApplication::focusWidget(), f.text2());
         key(Qt::Key_Escape);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    some_stroke();
    const PictureSnapshot one = snapshot();
    some_stroke();
    const PictureSnapshot two = snapshot();
    ws.undo_action()->trigger();  // a redo list of one stroke
    dialogs.answer_file(picture_file(rng_, 40, 30));
    panel().open_button(4)->click();
    panel().preview(4)->click();
    ws.undo_action()->trigger();
    ws.undo_action()->trigger();
    ASSERT_TRUE(same_snapshot(one, snapshot()));
    const int undos = history().undo_count();
    const int redos = redo_count();
    ws.compose();
    const QImage shown = ws.stack().canvas.image().copy();

    palette().clean_button()->click();
    ASSERT_NE(form1(), nullptr);
    ASSERT_FALSE(ws.canvas().visible());
    type(form1()->text1(), QStringLiteral("300"));
    type(form1()->text2(), QStringLiteral("200"));
    c.cancel(*form1());
    run_deferred_deletes();
    EXPECT_FALSE(ws.new_picture().loaded());
    EXPECT_TRUE(ws.canvas().visible());
    EXPECT_TRUE(same_snapshot(one, snapshot()));
    EXPECT_TRUE(testing::same_image(ws.stack().canvas.image(), shown));
    EXPECT_TRUE(canvas_is_full_compose(ws));
    EXPECT_EQ(history().undo_count(), undos);
    EXPECT_EQ(redo_count(), redos);
    EXPECT_EQ(ws.redo_action()->text(), QStringLiteral("Redo open layer"));
    ws.redo_action()->trigger();
    ws.redo_action()->trigger();
    EXPECT_FALSE(ws.redo_action()->isEnabled());
    // The stroke's redo went with the open's new step.
    EXPECT_FALSE(same_snapshot(two, snapshot()));
  }
}

// With real presses (the ones the window system delivers, which move the keyboard focus
// as the platform does), the text typed into the text settings and committed with a
// double-click on the text box is undone by the next Ctrl+Z, not the typing.
TEST_F(HistoryControlsTest, CtrlZAfterATextCommitUndoesTheCommit) {
  panel().layer_c()->setCurrentIndex(0);
  select(Tool::text);
  QTextEdit* text = ws.text_settings().get()->set_text();
  text->setFocus();
  QTest::keyClicks(text, QStringLiteral("Hi "));
  const QString typed = text->toPlainText();
  const PictureSnapshot before = snapshot();
  QWidget* box = canvas().label1();
  QTest::mousePress(box, Qt::LeftButton, {}, QPoint(7, 7));
  QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(7, 7));
  QTest::mouseDClick(box, Qt::LeftButton, {}, QPoint(7, 7));
  QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(7, 7));
  ASSERT_EQ(history().undo_name(), QStringLiteral("text"));
  // The keyboard went to the canvas, not to a selector whose arrows would change the target.
  EXPECT_EQ(QApplication::focusWidget(), canvas().paint_bord());
  key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_TRUE(same_snapshot(before, snapshot()));
  EXPECT_EQ(text->toPlainText(), typed);
}

// The palette's `clean` stays clickable while the dialog is open, and so do the layers
// panel's buttons: from the first "clean" to "OK" or "Cancel" all of it is the one step.
TEST_F(HistoryControlsTest, CleanAgainWhileTheDialogIsOpenIsPartOfTheSameStep) {
  for (bool ok : {true, false}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    some_stroke();
    const PictureSnapshot before = snapshot();
    const int undos = history().undo_count();
    palette().clean_button()->click();
    dialogs.answer_file(picture_file(rng_, 30, 20));
    panel().open_button(2)->click();
    palette().clean_button()->click();
    ASSERT_NE(form1(), nullptr);
    if (ok) {
      form1()->command2()->click();
    } else {
      form1()->cancel_button()->click();
    }
    run_deferred_deletes();
    EXPECT_FALSE(ws.document().step_open());
    if (ok) {
      EXPECT_EQ(history().undo_count(), undos + 1);
      EXPECT_EQ(ws.undo_action()->text(), QStringLiteral("Undo new picture"));
      ws.undo_action()->trigger();
    }
    EXPECT_EQ(history().undo_count(), undos);
    EXPECT_TRUE(same_snapshot(before, snapshot()));
    EXPECT_TRUE(ws.undo_action()->isEnabled());
  }
}

}  // namespace
}  // namespace zorvek
