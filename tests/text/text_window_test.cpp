// The text settings window, the canvas text box and the commit, through the real
// workspace: controls found by name, the palette timer, pointer events on the box and
// its handle, and the scripted colour dialog.
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QFontDatabase>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <array>
#include <gtest/gtest.h>

#include "layers/layers_panel.h"
#include "layers/moving.h"
#include "support/frame_print.h"
#include "support/pointer_events.h"
#include "support/scripted_dialogs.h"
#include "support/window_test.h"
#include "text/colour_emoji.h"
#include "text/draw_text_model.h"
#include "text/text_box.h"
#include "text/text_commit.h"
#include "text/text_settings.h"
#include "tools/set_brush.h"
#include "tools/tool_palette.h"
#include "shell/canvas_window.h"
#include "model/compositor.h"
#include "shell/workspace.h"

namespace zorvek {
namespace {

using testing::run_deferred_deletes;

// Shared access for the tests of the text window. The accessors look each object up again at every
// call, so after the settings window has been closed and loaded anew they give the new one.
// text_settings() dereferences the window without a check and needs a loaded one.
class TextWindowTest : public testing::WindowTest {
 protected:
  TextWindow& text_settings() { return *ws.text_settings().get(); }
  TextBox* box() { return canvas().label1(); }
  PointerLabel* handle() { return canvas().label2(); }
  // Layers are numbered from 1 here, while set_target_index counts from 0: target index 2 is
  // slot(3).
  LayerSlot& slot(int k) { return ws.stack().slot(k); }
  double layer_points(int k) { return slot(k).bitmap.pen.font.size_points; }

  void send(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButton button,
            Qt::MouseButtons held) {
    // The point is in the widget's own coordinates. Once a drag has moved the widget, the same
    // point means another place on the canvas, and the drag tests below count on that.
    const QPointF local = p;
    testing::send_mouse(w, type, local, button, held);
  }
  void press(QWidget* w, QPoint p) {
    send(w, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
  }
  void move(QWidget* w, QPoint p, Qt::MouseButtons held = Qt::LeftButton) {
    // A move has no button that caused it, so the button is NoButton and the pressed ones travel
    // in the held set. Passing NoButton there as well makes the move a mere hover.
    send(w, QEvent::MouseMove, p, Qt::NoButton, held);
  }
  void release(QWidget* w, QPoint p) {
    send(w, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
  }
  // What X11 delivers for a double-click: press, release, double-click, release.
  void double_click(QWidget* w, QPoint p, Qt::MouseButton b = Qt::LeftButton) {
    send(w, QEvent::MouseButtonPress, p, b, b);
    send(w, QEvent::MouseButtonRelease, p, b, Qt::NoButton);
    // The second press arrives as a double-click event in place of a press, so a press handler
    // runs once for the whole sequence.
    send(w, QEvent::MouseButtonDblClick, p, b, b);
    send(w, QEvent::MouseButtonRelease, p, b, Qt::NoButton);
  }
};

// Where the form stands with its frame included, so that two windows can be tested for overlap by
// what is drawn of them and not just by their client areas.
QRect outer_rect(const Form& f) { return QRect(QPoint(f.left(), f.top()), f.drawn_outer_size()); }

TEST_F(TextWindowTest, WindowHasItsControlsAndStartsHiddenBesideTheCanvas) {
  // An ASSERT, because text_settings() on the next line dereferences the window.
  ASSERT_TRUE(ws.text_settings().loaded());  // the palette's first tick loads it
  TextWindow& w = text_settings();
  EXPECT_FALSE(w.form_visible());
  EXPECT_EQ(w.objectName(), "text_f");
  EXPECT_EQ(w.caption(), "  set text :");
  EXPECT_EQ(w.size(), QSize(421, 327));
  EXPECT_EQ(w.frame_kind(), FrameKind::fixed_tool);
  // Placed where it covers neither the canvas window nor the custom brush window.
  EXPECT_FALSE(outer_rect(w).intersects(outer_rect(canvas())));
  EXPECT_FALSE(outer_rect(w).intersects(outer_rect(*ws.set_brush().get())));
  ASSERT_NE(w.sub_window(), nullptr);
  const Qt::WindowFlags flags = w.sub_window()->windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::WindowSystemMenuHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));

  const struct {
    const char* name;
    const char* parent;
    QRect geometry;
    const char* caption;
  } controls[] = {
      {"set_Text", "text_f", {8, 0, 409, 219}, nullptr},
      {"Frame1", "text_f", {8, 224, 409, 65}, "text properties :"},
      {"font_size", "Frame1", {8, 16, 41, 19}, "20"},
      {"Combo1", "Frame1", {56, 16, 89, 21}, nullptr},
      {"font_name", "Frame1", {152, 16, 249, 21}, nullptr},
      {"blod", "Frame1", {8, 40, 49, 17}, "Blod"},
      {"blod_italic", "Frame1", {56, 40, 57, 17}, " Italic"},
      {"hollow", "Frame1", {152, 40, 57, 17}, "hollow :"},
      {"Text3", "Frame1", {216, 40, 41, 19}, "10"},
      {"fill_mode", "Frame1", {320, 40, 33, 17}, "Fill"},
      {"Command1", "Frame1", {360, 40, 41, 17}, " "},
      {"Frame2", "text_f", {8, 288, 409, 39}, "draw properties :"},  // ends with the window
      {"text_3d", "Frame2", {8, 16, 57, 17}, "3d text"},
      {"shadow_o", "Frame2", {72, 16, 81, 17}, "shadow text"},
      {"text_2d", "Frame2", {160, 16, 57, 17}, "2d text"},
      {"Label8", "Frame2", {240, 16, 33, 17}, "X :"},
      {"Text1", "Frame2", {256, 16, 41, 19}, "5"},
      {"Label9", "Frame2", {328, 16, 33, 17}, "Y:"},
      {"Text2", "Frame2", {344, 16, 41, 19}, "10"},
  };
  for (const auto& c : controls) {
    // findChild searches all levels below the window, so finding the name does not prove the
    // control sits in the right container. The parent is therefore compared separately, and the
    // geometry is relative to that parent.
    QWidget* widget = w.findChild<QWidget*>(QString::fromLatin1(c.name));
    ASSERT_NE(widget, nullptr) << c.name;
    EXPECT_EQ(widget->parentWidget()->objectName(), c.parent) << c.name;
    EXPECT_EQ(widget->geometry(), c.geometry) << c.name;
    // A null caption marks a control whose text is not compared in this loop, such as the combo
    // boxes, which have their own checks further down.
    if (!c.caption) continue;
    const QString caption = QString::fromLatin1(c.caption);
    QString shown;
    // The widget's class decides where its caption is read from. A control of none of these four
    // classes leaves `shown` empty and fails against the caption in its row.
    if (auto* b = qobject_cast<QAbstractButton*>(widget)) shown = b->text();
    if (auto* l = qobject_cast<QLabel*>(widget)) shown = l->text();
    if (auto* e = qobject_cast<QLineEdit*>(widget)) shown = e->text();
    if (auto* g = qobject_cast<QGroupBox*>(widget)) shown = g->title();
    EXPECT_EQ(shown, caption) << c.name;
  }

  EXPECT_EQ(w.text(), "Text\r\n");
  // The edit field holds its line break as a bare LF; text() is the form with CR LF that goes on
  // to the canvas box.
  EXPECT_EQ(w.set_text()->toPlainText(), "Text\n");
  EXPECT_EQ(w.editor_font().size_points, 18);
  // The edit field keeps a size of its own: 18 points here, although the size field says 20. The
  // size field's value goes to the box and the layers.
  EXPECT_EQ(w.set_text()->font().pointSizeF(), 18);
  EXPECT_EQ(w.combo1()->currentIndex(), 0);
  EXPECT_EQ(w.combo1()->count(), 3);
  EXPECT_EQ(w.combo1()->itemText(2), "center");
  EXPECT_FALSE(w.combo1()->isEditable());
  EXPECT_TRUE(w.font_name()->isEditable());
  // An editable combo box reports its edit text, so this name can stand here whether or not the
  // system's list has such a family.
  EXPECT_EQ(w.font_name()->currentText(), "Stencil Std");
  EXPECT_FALSE(w.bold()->isChecked());
  EXPECT_FALSE(w.hollow()->isChecked());
  EXPECT_FALSE(w.fill_mode()->isChecked());
  EXPECT_EQ(w.fill_colour(), 0x0080FF80u);
  EXPECT_TRUE(w.text_2d()->isChecked());
  EXPECT_EQ(w.timer1()->interval(), 10);
  EXPECT_EQ(ws.tool_state().text().format, 0);
}

TEST_F(TextWindowTest, TheFontListIsTheSystemsFamiliesInItsOrder) {
  const QStringList families = QFontDatabase::families();
  QComboBox* list = text_settings().font_name();
  ASSERT_EQ(list->count(), families.size());
  for (int i = 0; i < list->count(); ++i) EXPECT_EQ(list->itemText(i), families[i]);
  // With another policy, a family typed and confirmed with Enter would be added, and the list
  // would no longer match the system's families.
  EXPECT_EQ(list->insertPolicy(), QComboBox::NoInsert);
}

TEST_F(TextWindowTest, TheLoadPutsTheTextFontOnEveryLayer) {
  EXPECT_EQ(box()->caption(), "Text\r\n");
  for (int k = 1; k <= 5; ++k) {
    // The size field's 20 becomes 20 / 1.5 + 1, about 14.33 points. This is the value for a layer
    // whose frame is as wide as the canvas; a narrower frame gives a larger one.
    EXPECT_DOUBLE_EQ(layer_points(k), 20 / 1.5 + 1) << k;
    EXPECT_EQ(slot(k).bitmap.pen.font.name, "Stencil Std");
  }
  EXPECT_DOUBLE_EQ(box()->font_spec().size_points, 20 / 1.5 + 1);
  EXPECT_EQ(text_settings().editor_font().name, "Stencil Std");
}

// Builds its own workspace instead of using the fixture, where the settings window is already
// loaded. Here no palette tick has run, so the box still has its initial caption.
TEST(TextBoxCaption, IsTextUntilTheSettingsWindowLoads) {
  Workspace ws;
  ws.start();
  EXPECT_FALSE(ws.text_settings().loaded());
  EXPECT_EQ(ws.canvas().get()->label1()->caption(), "text");
}

TEST_F(TextWindowTest, TheTextToolShowsTheWindowAndTheBoxOncePerSelection) {
  EXPECT_TRUE(box()->isHidden());
  EXPECT_TRUE(handle()->isHidden());
  select(Tool::text);
  EXPECT_TRUE(text_settings().form_visible());
  EXPECT_FALSE(box()->isHidden());
  EXPECT_FALSE(handle()->isHidden());
  // The palette remembers that it has opened the window for this selection. The flag keeps later
  // ticks from showing it again and is cleared when another tool is chosen, which lets the next
  // selection of the text tool open it.
  EXPECT_TRUE(palette().text_window_opened());
  // Once per selection: hidden by other means, the tick does not show it again.
  text_settings().hide_form();
  ticks();
  EXPECT_FALSE(text_settings().form_visible());
  select(Tool::pencil);
  EXPECT_TRUE(box()->isHidden());
  EXPECT_TRUE(handle()->isHidden());
  EXPECT_FALSE(palette().text_window_opened());
  select(Tool::text);
  EXPECT_TRUE(text_settings().form_visible());
}

TEST_F(TextWindowTest, ClosingSelectsThePencilAndTheNextLoadStartsAfresh) {
  select(Tool::text);
  type(text_settings().font_size(), QStringLiteral("30"));
  text_settings().hollow()->setChecked(true);
  text_settings().sub_window()->close();
  // The closed window goes away through a deferred delete, which has to run before loaded() can
  // report it gone.
  run_deferred_deletes();
  EXPECT_TRUE(palette().selected(Tool::pencil));
  EXPECT_FALSE(ws.text_settings().loaded());
  // These ticks load a new window, so the accessor calls below reach a different object from the
  // one edited above.
  ticks();
  EXPECT_TRUE(box()->isHidden());
  ASSERT_TRUE(ws.text_settings().loaded());
  EXPECT_FALSE(text_settings().form_visible());
  EXPECT_EQ(text_settings().font_size()->text(), "20");
  EXPECT_FALSE(text_settings().hollow()->isChecked());
  // Loading applies the starting size again: the typed 30 had given the layers 30 / 1.5 + 1 = 21
  // points, and they are back at about 14.33.
  EXPECT_DOUBLE_EQ(layer_points(1), 20 / 1.5 + 1);
}

TEST_F(TextWindowTest, TheTimerShowsTheOffsetsAndTheHollowFieldsAsTheSettingsRequire) {
  TextWindow& w = text_settings();
  const QList<QWidget*> offsets = {w.label8(), w.text1(), w.label9(), w.text2()};
  const QList<QWidget*> hollow = {w.text3(), w.fill_mode(), w.command1()};
  const struct {
    QRadioButton* model;
    bool hollow;
  } cases[] = {
      {w.text_2d(), false}, {w.shadow_o(), false}, {w.text_3d(), true}, {w.text_2d(), true}};
  // The cases run in sequence on one window. The last returns to 2d text after 3d text, so the
  // offsets must hide again after having been shown, and the hollow fields must stay visible while
  // the model changes.
  for (const auto& c : cases) {
    c.model->setChecked(true);
    w.hollow()->setChecked(c.hollow);
    // Runs the timer's work directly, so the test does not depend on the interval elapsing.
    w.tick();
    for (QWidget* o : offsets)
      EXPECT_EQ(o->isHidden(), c.model == w.text_2d()) << o->objectName().toStdString();
    // isHidden reads the control's own state. isVisible would be false for every control here,
    // because the window itself has not been shown.
    for (QWidget* h : hollow) EXPECT_EQ(h->isHidden(), !c.hollow) << h->objectName().toStdString();
  }
  // Like every timer it sleeps while nothing happens.
  ws.activity().sleep_now();
  EXPECT_FALSE(w.timer1()->running());
}

TEST_F(TextWindowTest, TheSizeFieldIsHeldAt3240AndOnlySmallerSizesApply) {
  QLineEdit* size = text_settings().font_size();
  size->setText(QStringLiteral("30"));
  // 30 / 1.5 + 1 = 21.
  EXPECT_DOUBLE_EQ(box()->font_spec().size_points, 21);
  EXPECT_DOUBLE_EQ(layer_points(3), 21);
  size->setText(QStringLiteral("5000"));
  // 5000 is cut to 3240 in the field, but 3240 itself is not applied, so the box and the layers
  // stay at 21 points.
  EXPECT_EQ(size->text(), "3240");
  EXPECT_DOUBLE_EQ(box()->font_spec().size_points, 21);
  EXPECT_DOUBLE_EQ(layer_points(3), 21);
  // Typed: each keystroke is a change, and 324 applies before 3240 does not.
  type(size, QStringLiteral("3240"));
  // The keystrokes pass through 3, 32, 324 and 3240. The last that applies is 324, which gives 324
  // / 1.5 + 1 = 217 points.
  EXPECT_DOUBLE_EQ(layer_points(3), 324 / 1.5 + 1);
  // Empty: the box takes size 1, the layers keep theirs.
  type(size, QString());
  // The same as the formula gives for a size of 0: 0 / 1.5 + 1 = 1.
  EXPECT_EQ(box()->font_spec().size_points, 1);
  EXPECT_DOUBLE_EQ(layer_points(3), 324 / 1.5 + 1);
  // The largest whole size that applies, one below the limit.
  size->setText(QStringLiteral("3239"));
  EXPECT_DOUBLE_EQ(box()->font_spec().size_points, 3239 / 1.5 + 1);
  EXPECT_DOUBLE_EQ(layer_points(3), 3239 / 1.5 + 1);
}

TEST_F(TextWindowTest, EachLayerTakesItsOwnScaleAndARefusalStopsAtThatLayer) {
  const float canvas_width = float(ws.stack().canvas.outer_size().width());
  // A layer's scale is the canvas width over its frame's width, so half the width doubles the size
  // before the division: 20 * 2 / 1.5 + 1, about 27.67 points. Changing the frame alone does not
  // touch the font; the next apply does.
  slot(2).frame.width = canvas_width / 2;
  slot(4).frame.width = canvas_width / 2;
  text_settings().bold()->setChecked(true);  // applies
  EXPECT_DOUBLE_EQ(layer_points(1), 20 / 1.5 + 1);
  EXPECT_DOUBLE_EQ(layer_points(2), 40 / 1.5 + 1);
  // Layer 5 is the last, so its bold shows that this apply went through all the layers without a
  // refusal.
  EXPECT_TRUE(slot(5).bitmap.pen.font.bold);
  // 1800: the box and layer 1 take 1201 points; layer 2 would need 2401 and is refused.
  text_settings().font_size()->setText(QStringLiteral("1800"));
  EXPECT_DOUBLE_EQ(box()->font_spec().size_points, 1201);
  EXPECT_DOUBLE_EQ(layer_points(1), 1201);
  EXPECT_DOUBLE_EQ(layer_points(2), 40 / 1.5 + 1);
  // At scale 1 layer 3 could have taken 1201 points. It keeps its old size because the layers are
  // served in order and the refusal at layer 2 ended the pass.
  EXPECT_DOUBLE_EQ(layer_points(3), 20 / 1.5 + 1);
  text_settings().italic()->setChecked(true);
  EXPECT_FALSE(box()->font_spec().italic);  // stopped before the italic step
}

TEST_F(TextWindowTest, ATypedFamilyTakesEffectWithTheNextApply) {
  TextWindow& w = text_settings();
  w.font_name()->setEditText(QStringLiteral("DejaVu Sans Mono"));
  // Typing a family does not apply it by itself: the layers keep the old name until the bold click
  // below runs an apply, which then carries both the name and the weight.
  EXPECT_EQ(slot(1).bitmap.pen.font.name, "Stencil Std");
  w.bold()->click();
  for (int k = 1; k <= 5; ++k) {
    EXPECT_EQ(slot(k).bitmap.pen.font.name, "DejaVu Sans Mono");
    EXPECT_TRUE(slot(k).bitmap.pen.font.bold);
  }
  EXPECT_EQ(box()->font_spec().name, "DejaVu Sans Mono");
  EXPECT_TRUE(box()->font_spec().bold);
  EXPECT_EQ(w.set_text()->font().family(), "DejaVu Sans Mono");
  EXPECT_TRUE(w.set_text()->font().bold());
}

TEST_F(TextWindowTest, ChoosingAFamilyFromTheListApplies) {
  TextWindow& w = text_settings();
  const int i = w.font_name()->findText(QStringLiteral("DejaVu Serif"));
  // Stops the test where the family is not installed, since findText then gives -1 and the rest
  // would choose nothing.
  ASSERT_GE(i, 0);
  w.font_name()->setCurrentIndex(i);
  EXPECT_EQ(slot(1).bitmap.pen.font.name, "Stencil Std");  // a choice by the program only
  // QComboBox sends activated for a choice by the user and not for setCurrentIndex, so the test
  // sends it itself to stand for that choice.
  emit w.font_name()->activated(i);
  EXPECT_EQ(slot(1).bitmap.pen.font.name, "DejaVu Serif");
  EXPECT_EQ(w.set_text()->font().family(), "DejaVu Serif");
}

TEST_F(TextWindowTest, TheTextReachesTheBoxWithCrLfLineEnds) {
  TextWindow& w = text_settings();
  w.set_text()->setPlainText(QStringLiteral("one\ntwo"));
  EXPECT_EQ(w.text(), "one\r\ntwo");
  EXPECT_EQ(box()->caption(), "one\r\ntwo");
  const int builds = box()->builds();
  // The picture is built on demand: the new caption only marks it as out of date, and this call
  // does the one build.
  box()->preview();
  EXPECT_EQ(box()->builds(), builds + 1);
  // Setting the same text again, or aligning it, changes nothing.
  w.set_text()->setPlainText(QStringLiteral("one\ntwo"));
  box()->preview();
  EXPECT_EQ(box()->builds(), builds + 1);
  // Pasted text arrives as plain text, its line breaks as CR LF.
  auto* rich = new QMimeData;
  // The clipboard offers the same words as HTML and as plain text. The field has to take the plain
  // form, or the bold and italic would enter the document.
  rich->setHtml(QStringLiteral("<b>bold</b><br><i>words</i>"));
  rich->setText(QStringLiteral("bold\r\nwords"));
  // The clipboard takes ownership of the mime data, so the test must not delete it.
  QApplication::clipboard()->setMimeData(rich);
  w.set_text()->clear();
  w.set_text()->paste();
  EXPECT_EQ(w.text(), "bold\r\nwords");
  // If the <i> had been kept, the document's HTML export would name an italic font style.
  EXPECT_FALSE(w.set_text()->document()->toHtml().contains(QStringLiteral("italic")));
}

TEST_F(TextWindowTest, AlignmentGoesToTheTextFieldTheBoxAndTheHiddenCode) {
  TextWindow& w = text_settings();
  // Counts text changes over the whole loop. Alignment is set as the document's default option and
  // must not look like an edit, which would send the text to the box again.
  QSignalSpy changed(w.set_text(), &QTextEdit::textChanged);
  const struct {
    int index;
    const char* code;
    Qt::Alignment field;
  } cases[] = {{1, "2", Qt::AlignRight}, {2, "1", Qt::AlignHCenter}, {0, "0", Qt::AlignLeft}};
  for (const auto& c : cases) {
    // The list's order differs from the stored codes: index 1 is right with code 2, and index 2 is
    // centre with code 1. Index 0 comes last because it is the initial one, and choosing it first
    // would change nothing.
    w.combo1()->setCurrentIndex(c.index);
    EXPECT_EQ(ws.tool_state().text().format, QString::fromLatin1(c.code).toInt());
    EXPECT_EQ(box()->format(), QString::fromLatin1(c.code).toInt());
    EXPECT_EQ(w.set_text()->document()->defaultTextOption().alignment() & Qt::AlignHorizontal_Mask,
              c.field);
  }
  EXPECT_EQ(changed.count(), 0);
}

TEST_F(TextWindowTest, TheFillColourTakesAnyChosenColourButBlack) {
  TextWindow& w = text_settings();
  // Black is 0 and is refused as a choice, so the fill keeps its initial colour. Cancelling
  // further down likewise keeps the colour chosen before.
  dialogs.answer_colour(0);
  w.command1()->click();
  EXPECT_EQ(w.fill_colour(), TextWindow::kInitialFill);
  dialogs.answer_colour(0x000000FF);
  w.command1()->click();
  EXPECT_EQ(w.fill_colour(), 0x000000FFu);
  dialogs.cancel();
  w.command1()->click();
  EXPECT_EQ(w.fill_colour(), 0x000000FFu);
  // The dialog opened at each of the three clicks, including the refused and the cancelled one, so
  // the unchanged colours are not due to a click that did nothing.
  EXPECT_EQ(dialogs.requests().size(), 3);
}

TEST_F(TextWindowTest, TheHollowWidthEditsTheBrushSize) {
  TextWindow& w = text_settings();
  EXPECT_EQ(w.text3()->text(), "10");
  type(w.text3(), QStringLiteral("25"));
  EXPECT_EQ(palette().size_combo()->currentText(), "25");
  // The pens take over the palette's size at the canvas's tick, so without it the layer's pen
  // would not show the new width.
  canvas().tick();
  // The pen is one wider than the size: 25 gives 26.
  EXPECT_EQ(slot(1).bitmap.pen.draw_width, 26);
  type(w.text3(), QStringLiteral("abc"));
  EXPECT_EQ(palette().size_combo()->currentText(), "0");
  type(w.text3(), QStringLiteral("7.5px"));
  // The number at the start of the text counts and the rest is dropped; text without one, such as
  // "abc" above, gives 0.
  EXPECT_EQ(palette().size_combo()->currentText(), "7.5");
}

// Selects the text tool first, which is what makes the box and its handle visible on the canvas.
// The two accessors return the frame and handle positions the canvas keeps; the tests compare
// these with the widgets' own geometry, since both have to move together.
class TextBoxTest : public TextWindowTest {
 protected:
  void SetUp() override {
    TextWindowTest::SetUp();
    select(Tool::text);
  }
  Frame box_frame() { return canvas().text_box(); }
  Handle box_handle() { return canvas().text_handle(); }
};

TEST_F(TextBoxTest, StartsWhereTheLayoutPutsIt) {
  EXPECT_EQ(box()->geometry(), QRect(136, 8, 169, 63));
  // The initial handle is not yet seated against the corner: the box ends at 305, 71, and a seated
  // handle would be at 295, 61. The resizing tests below start from one place or the other and
  // their numbers depend on it.
  EXPECT_EQ(handle()->geometry(), QRect(296, 64, 9, 9));
  EXPECT_EQ(box()->parentWidget(), canvas().paint_bord()->client());
  EXPECT_EQ(box()->cursor().shape(), Qt::SizeAllCursor);
  EXPECT_EQ(handle()->cursor().shape(), Qt::SizeFDiagCursor);
}

TEST_F(TextBoxTest, DraggingMovesTheBoxByThePointerWithoutRecomposing) {
  const std::uint64_t canvas_generation = ws.stack().canvas.generation();
  press(box(), QPoint(10, 12));
  // 15 right of and 7 below the pressed point, so the box goes from 136, 8 to 151, 15.
  move(box(), QPoint(25, 19));
  move(box(), QPoint(20, 2));  // the box is now 15, 7 further: the pointer sits at 5, -5 in it
  EXPECT_EQ(box_frame(), (Frame{136 + 15 + 10, 8 + 7 - 10, 169, 63}));
  // While the box is dragged its handle is seated 10 in from the right and bottom edges: 161 + 169
  // - 10 = 320 and 5 + 63 - 10 = 58.
  EXPECT_EQ(box_handle(), (Handle{161 + 169 - 10, 5 + 63 - 10}));
  EXPECT_EQ(box()->geometry(), QRect(161, 5, 169, 63));
  EXPECT_EQ(handle()->pos(), QPoint(320, 58));
  // The grab point stays where the press was. Each move shifts the box by the pointer's distance
  // from it, which brings that point of the box back under the pointer.
  EXPECT_EQ(canvas().text_grab(), (GrabPoint{10, 12}));
  // An unchanged generation shows that the canvas picture was not written during the drag.
  EXPECT_EQ(ws.stack().canvas.generation(), canvas_generation);
  // Without the left button alone nothing moves.
  move(box(), QPoint(40, 40), Qt::NoButton);
  move(box(), QPoint(40, 40), Qt::LeftButton | Qt::RightButton);
  EXPECT_EQ(box()->geometry(), QRect(161, 5, 169, 63));
}

TEST_F(TextBoxTest, EveryMoveOverTheBoxKeepsTheLayerFontsAtTheFramesScales) {
  slot(3).frame.width = float(ws.stack().canvas.outer_size().width()) / 2;
  // Still the size for scale 1: narrowing the frame does not refresh the font. The moves over the
  // box do that, even without a button pressed.
  EXPECT_DOUBLE_EQ(layer_points(3), 20 / 1.5 + 1);
  const int builds = box()->builds();
  for (int i = 0; i < 50; ++i) move(box(), QPoint(5 + i % 7, 5), Qt::NoButton);
  EXPECT_DOUBLE_EQ(layer_points(3), 40 / 1.5 + 1);
  // Hovering sets nothing that did not change: the preview is not built again.
  box()->preview();
  // The first round may cost one build. The second round, with the fonts already in step, must
  // cost none.
  EXPECT_LE(box()->builds(), builds + 1);
  const int after = box()->builds();
  for (int i = 0; i < 50; ++i) move(box(), QPoint(5 + i % 7, 5), Qt::NoButton);
  box()->preview();
  EXPECT_EQ(box()->builds(), after);
}

TEST_F(TextBoxTest, ABoxFarLargerThanTheCanvasDrawsOnlyWhatTheCanvasShows) {
  text_settings().set_text()->setPlainText(QStringLiteral("Ab"));
  // preview() returns a reference to the box's own picture, which is replaced after the resize, so
  // the small one is kept as a copy.
  const QImage small = box()->preview().copy();
  const QPoint at = box()->pos();
  // Its handle dragged out again and again: a picture of the whole box would take tens
  // of gigabytes, but the drawing area clips the box.
  box()->resize(200000, 150000);
  const QSize area = canvas().paint_bord()->client()->size();
  // In the box's own coordinates. With the box at 136, 8 in an area of 862 by 548, the part shown
  // is 726 by 540, whatever size the box has.
  EXPECT_EQ(box()->shown_part(), QRect(0, 0, area.width() - at.x(), area.height() - at.y()));
  const QImage& big = box()->preview();
  ASSERT_EQ(big.size(), box()->shown_part().size());
  // Left-aligned text at the top left shows as it did in the small box.
  for (int y = 0; y < small.height(); ++y)
    for (int x = 0; x < small.width(); ++x)
      ASSERT_EQ(big.pixel(x, y), small.pixel(x, y)) << x << "," << y;
}

TEST_F(TextBoxTest, TheHandleResizesTheBoxWithItsMinimum) {
  // Left of the box's left edge + 12: 20 wide, the handle 11 right of the left edge.
  press(handle(), QPoint(4, 4));
  // The handle goes from 296 to 136, which is left of 136 + 12 = 148, so the width stops at its
  // minimum.
  move(handle(), QPoint(4 - 160, 4));
  EXPECT_EQ(box_frame().width, 20);
  EXPECT_EQ(box_handle().left, 136 + 11);
  EXPECT_EQ(box_frame().height, 64 - 8 + 10);  // the height follows the handle, still at 64
  // The release seats the handle against the new corner: 136 + 20 - 10 = 146, one left of where
  // the move had left it. Its top stays at 64, because the height of 66 gives 8 + 66 - 10.
  release(handle(), QPoint(4, 4));
  EXPECT_EQ(box_handle(), (Handle{136 + 20 - 10, 8 + box_frame().height - 10}));
  EXPECT_EQ(handle()->pos(), QPoint(146, int(8 + box_frame().height - 10)));
}

TEST_F(TextBoxTest, AReleaseBringsBackABoxLeftOutOfReach) {
  const QRect area = canvas().paint_bord()->client()->rect();
  // The numbers below follow from this size and these edges, so another layout should stop the
  // test here.
  ASSERT_EQ(area, QRect(0, 0, 862, 548));
  // Dragged wholly off the left: back by the least whole-pixel shift that seats its
  // handle inside the drawing area.
  press(box(), QPoint(10, 10));
  move(box(), QPoint(10 - 400, 10));
  release(box(), QPoint(10, 10));
  // The drag puts the box at 136 - 400 = -264 and its handle at -264 + 169 - 10 = -105. A shift of
  // 105 brings the handle to 0 and the box to -159. Vertically the handle is inside already, so
  // the top stays at 8.
  EXPECT_EQ(box_frame(), (Frame{-159, 8, 169, 63}));
  EXPECT_EQ(box_handle(), (Handle{0, 61}));
  EXPECT_EQ(box()->geometry(), QRect(-159, 8, 169, 63));
  EXPECT_EQ(handle()->geometry(), QRect(0, 61, 9, 9));

  // Partly off the top it stays; its handle then shrinks it to 20 high, wholly off.
  press(box(), QPoint(10, 10));
  move(box(), QPoint(10 + 295, 10 - 60));
  release(box(), QPoint(10, 10));
  // -159 + 295 = 136 and 8 - 60 = -52. The handle is then at 295, 1, inside the area, so the
  // release shifts nothing although most of the box is above it.
  EXPECT_EQ(box_frame(), (Frame{136, -52, 169, 63}));
  press(handle(), QPoint(4, 4));
  move(handle(), QPoint(4, 4 - 100));
  // The handle goes up to 1 - 100 = -99, far above the box, so the height stops at 20. Its left
  // stays at 295, which gives a width of 295 - 136 + 9 = 168.
  EXPECT_EQ(box_frame(), (Frame{136, -52, 168, 20}));
  release(handle(), QPoint(4, 4));
  // At a top of -52 and a height of 20 the seated handle would be at -42, so the box comes down by
  // 42 to -10 and its lower half is within reach.
  EXPECT_EQ(box_frame(), (Frame{136, -10, 168, 20}));
  EXPECT_EQ(box_handle(), (Handle{294, 0}));
  EXPECT_EQ(handle()->geometry(), QRect(294, 0, 9, 9));
  EXPECT_TRUE(box()->geometry().intersects(area));
}

TEST_F(TextBoxTest, ASeatedHandleMovedStraightDownNarrowsTheBoxByOne) {
  press(box(), QPoint(3, 3));
  // No distance from the pressed point, so the box stays, but the move still seats the handle,
  // taking it from 296, 64 to 295, 61.
  move(box(), QPoint(3, 3));  // seats the handle 10 in from the corner
  ASSERT_EQ(box_handle(), (Handle{136 + 169 - 10, 8 + 63 - 10}));
  press(handle(), QPoint(2, 2));
  move(handle(), QPoint(2, 32));
  // The width is the handle's left less the box's left plus 9, while seating puts the handle 10
  // in: 295 - 136 + 9 = 168. The height adds 10 and so matches the seating: 91 - 8 + 10 = 93.
  EXPECT_EQ(box_frame().width, 168);
  EXPECT_EQ(box_frame().height, 63 + 30);
  EXPECT_EQ(box()->geometry(), QRect(136, 8, 168, 93));
  EXPECT_EQ(canvas().text_handle_grab(), (GrabPoint{2, 2}));
}

TEST_F(TextBoxTest, ADoubleClickCommitsIntoTheTargetWithTheChosenRenderer) {
  ws.layers().get()->preview(3)->setChecked(true);
  // Index 2 is layer 3, the one whose preview was just switched on and whose pixels are compared
  // below.
  ws.set_target_index(2);
  text_settings().hollow()->setChecked(true);
  text_settings().fill_mode()->setChecked(true);
  text_settings().shadow_o()->click();
  canvas().tick();  // pens in step with the palette
  // Copied after the tick, so the expected surface carries the same pens and font as the layer the
  // commit will draw into.
  Surface expected = slot(3).bitmap;
  TextJob job = text_job(ws.tool_state(), ws.stack());
  job.fore = ws.fore_colour();
  job.back = ws.back_colour();
  job.box = box_frame();
  job.canvas = ws.stack().canvas.outer_size();
  draw_text_shadow_hollow(expected, slot(3).frame, job);
  // Makes sure the renderer draws something here; otherwise a commit that did nothing would pass
  // the comparison below.
  ASSERT_NE(expected.pixels(), slot(3).bitmap.pixels());
  std::array<QImage, 5> before;
  for (int k = 1; k <= 5; ++k) before[std::size_t(k - 1)] = slot(k).bitmap.pixels().copy();
  ws.compose();
  const QImage canvas_before = ws.stack().canvas.image().copy();

  double_click(box(), QPoint(7, 7));
  EXPECT_EQ(slot(3).bitmap.pixels(), expected.pixels());
  for (int k : {1, 2, 4, 5}) EXPECT_EQ(slot(k).bitmap.pixels(), before[std::size_t(k - 1)]) << k;
  // Recomposed: the canvas is what a full compose of the stack gives, text included.
  LayerStack copy = ws.stack();
  // Composes a copy of the stack, so the workspace's own canvas stays as the commit left it and
  // can be compared with a full compose.
  compose_canvas(copy);
  EXPECT_EQ(ws.stack().canvas.image(), copy.canvas.image());
  EXPECT_NE(ws.stack().canvas.image(), canvas_before);
  // The box stays, and a second double-click commits again at the same place.
  EXPECT_EQ(box()->geometry(), QRect(136, 8, 169, 63));
  // Drawn on top of the first result, as a second commit adds to what the layer already holds.
  draw_text_shadow_hollow(expected, slot(3).frame, job);
  // Clicked at another point of the box than before: the text's place comes from the box's frame
  // and not from where the click falls.
  double_click(box(), QPoint(20, 9));
  EXPECT_EQ(slot(3).bitmap.pixels(), expected.pixels());
}

TEST_F(TextBoxTest, NoTargetDrawsNothingButStillRecomposes) {
  ws.layers().get()->preview(1)->setChecked(true);
  ws.compose();
  // A change the canvas has not shown yet.
  slot(1).bitmap.box_fill(QPointF(400, 300), QPointF(420, 320), 0x000000FFu);
  // -1 stands for no target layer.
  ws.set_target_index(-1);
  const QImage before = slot(1).bitmap.pixels().copy();
  const QImage canvas_before = ws.stack().canvas.image().copy();
  double_click(box(), QPoint(7, 7));
  EXPECT_EQ(slot(1).bitmap.pixels(), before);
  LayerStack copy = ws.stack();
  compose_canvas(copy);
  EXPECT_EQ(ws.stack().canvas.image(), copy.canvas.image());
  // The fill above was not yet on the canvas, so a changed canvas proves that the double-click
  // recomposed even though no text was drawn.
  EXPECT_NE(ws.stack().canvas.image(), canvas_before);
}

TEST_F(TextBoxTest, OnlyALeftDoubleClickCommits) {
  ws.set_target_index(0);
  const QImage before = slot(1).bitmap.pixels();
  double_click(box(), QPoint(7, 7), Qt::RightButton);
  EXPECT_EQ(slot(1).bitmap.pixels(), before);
  // The right button's press still sets the grab point, which shows that the events reached the
  // box and that just the commit was withheld.
  EXPECT_EQ(canvas().text_grab(), (GrabPoint{7, 7}));
}

TEST_F(TextBoxTest, WhatTheBoxShowsAtScaleOneIsWhatAPlainCommitDraws) {
  ws.set_target_index(0);
  TextWindow& w = text_settings();
  // An ampersand, a tab and a line break, the characters where the box and the commit could most
  // easily lay the text out differently.
  w.set_text()->setPlainText(QStringLiteral("Ab&c de\n\tgh"));
  type(w.font_size(), QStringLiteral("26"));
  w.combo1()->setCurrentIndex(2);
  canvas().tick();
  // The commit draws in the fore colour, so it is set to the colour looked for in the layer below.
  // The tick after it brings the layers' pens in step.
  ws.set_fore_colour(kWindowText);
  canvas().tick();
  const QImage& preview = box()->preview();
  double_click(box(), QPoint(7, 7));
  const QImage& layer = slot(1).bitmap.pixels();
  const QPoint at = box()->pos();
  int glyph_pixels = 0;
  for (int y = 0; y < preview.height(); ++y)
    for (int x = 0; x < preview.width(); ++x) {
      const bool shown = qAlpha(preview.pixel(x, y)) != 0;
      // Layer 1 covers the canvas from its corner at scale 1, so the box's position maps straight
      // to layer pixels without any scaling.
      const bool drawn = layer.pixel(at.x() + x, at.y() + y) == resolve(kWindowText);
      ASSERT_EQ(shown, drawn) << x << "," << y;
      glyph_pixels += shown;
    }
  // Guards against a preview and a layer that agree because both are blank.
  EXPECT_GT(glyph_pixels, 100);
}

std::string rect_text(const QRect& r) {
  return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

// The bounds of the pixels of `image` within `within` that differ from `background`.
QRect ink_bounds(const QImage& image, QRgb background, const QRect& within) {
  // Starts as a null rectangle, which a union replaces by the other one. Without any differing
  // pixel it stays null, so callers can test the result with isEmpty().
  QRect b;
  for (int y = within.top(); y <= within.bottom(); ++y)
    for (int x = within.left(); x <= within.right(); ++x)
      if (image.pixel(x, y) != background) b |= QRect(x, y, 1, 1);
  return b;
}

TEST_F(TextBoxTest, TextCommittedThroughAShrunkFrameIsDrawnWhole) {
  const QSize canvas_size = ws.stack().canvas.outer_size();
  ws.layers().get()->preview(1)->setChecked(true);
  ws.set_target_index(0);
  TextWindow& w = text_settings();
  w.set_text()->setPlainText(QStringLiteral("Hello"));
  type(w.font_size(), QStringLiteral("48"));
  canvas().tick();
  const QImage preview = box()->preview().copy();
  // Pixels of the preview outside the glyphs are fully transparent, hence the background of 0. The
  // shift by the box's position turns the bounds into canvas coordinates for the comparison at the
  // end.
  const QRect shown = ink_bounds(preview, 0, preview.rect()).translated(box()->pos());
  ASSERT_GT(shown.height(), 25);

  // Layer 1 shown at half the width and half the height.
  slot(1).frame = {0, 0, float(canvas_size.width()) / 2, float(canvas_size.height()) / 2};
  move_frame(0, 0, 0, 0, slot(1).frame, slot(1).handle);
  canvas().place_frame(1);
  move(box(), QPoint(5, 5), Qt::NoButton);  // the layer fonts follow the frames
  // At half the width the scale is 2, so 48 becomes 96 / 1.5 + 1 = 65 points in the layer, while
  // the box stays at 48 / 1.5 + 1 = 33.
  ASSERT_DOUBLE_EQ(layer_points(1), 96 / 1.5 + 1);
  canvas().tick();
  Surface expected = slot(1).bitmap;
  // Read before the commit, while the corner pixel shows the plain background against which the
  // ink is later measured.
  const Colour back = from_qrgb(expected.pixels().pixel(0, 0));
  double_click(box(), QPoint(7, 7));

  // All of it, from the box's place mapped into the layer, uncut.
  const QPoint origin(2 * 136, 2 * 8);
  // The mapped box would be 338 by 126. The far larger rectangle here makes the comparison fail if
  // the commit clips the text to the box.
  draw_text(expected, QStringLiteral("Hello"), QRect(origin, QSize(4000, 4000)), 0);
  EXPECT_EQ(slot(1).bitmap.pixels(), expected.pixels());
  const QRect drawn = ink_bounds(slot(1).bitmap.pixels(), resolve(back),
                                 slot(1).bitmap.pixels().rect());
  // Slightly under twice the height is allowed, since 65 points are a little less than twice 33
  // and edges round to whole pixels.
  EXPECT_GT(drawn.height(), 2 * shown.height() - 6);
  // On the canvas it covers what the box showed.
  const QRect on_canvas = ink_bounds(ws.stack().canvas.image(), resolve(back),
                                     QRect(QPoint(0, 0), canvas_size / 2));
  // Naming std::pair in the first element fixes the list's type; the bare braces after it could
  // not be deduced alone. Each edge may be off by 3 pixels, as the layer is scaled down by half
  // and the two sizes are not exactly in proportion.
  for (const auto& [a, b] : {std::pair{on_canvas.left(), shown.left()},
                             {on_canvas.right(), shown.right()},
                             {on_canvas.top(), shown.top()},
                             {on_canvas.bottom(), shown.bottom()}})
    EXPECT_LE(std::abs(a - b), 3) << rect_text(on_canvas) << " against " << rect_text(shown);
}

TEST_F(TextBoxTest, WithColourEmojiTheBoxShowsWhatACommitDrawsInItsColours) {
  ASSERT_TRUE(testing::colour_emoji_installed());
  ws.set_target_index(0);
  TextWindow& w = text_settings();
  w.set_text()->setPlainText(QStringLiteral("A") + testing::kPizza + QStringLiteral("b") +
                             testing::kFox + QStringLiteral("\n") + testing::kFlag +
                             QStringLiteral("c"));
  type(w.font_size(), QStringLiteral("23"));  // a size no other test draws emoji at
  ws.set_fore_colour(kWindowText);
  canvas().tick();
  // The box lays the text out first, as a user sees it before any commit.
  const QImage preview = box()->preview().copy();
  // A hollow commit outlines the emoji (into layer 2), then a plain one draws them.
  ws.set_target_index(1);
  w.hollow()->setChecked(true);
  double_click(box(), QPoint(7, 7));
  w.hollow()->setChecked(false);
  ws.set_target_index(0);
  const QImage before = slot(1).bitmap.pixels().copy();
  double_click(box(), QPoint(7, 7));
  const QImage& layer = slot(1).bitmap.pixels();
  const QPoint at = box()->pos();
  int shown_pixels = 0;
  QSet<QRgb> colours;
  for (int y = 0; y < preview.height(); ++y)
    for (int x = 0; x < preview.width(); ++x) {
      const QRgb p = preview.pixel(x, y);
      const QRgb l = layer.pixel(at.x() + x, at.y() + y);
      if (qAlpha(p)) {
        // The layer's pixels are opaque, so the preview's colour is compared with its alpha filled
        // in. Comparing with the single text colour, as for plain text, would not do for emoji.
        ASSERT_EQ(l, p | 0xFF000000u) << x << "," << y;
        ++shown_pixels;
        colours.insert(l);
      } else {
        // Outside the glyphs the commit must leave the layer as it was.
        ASSERT_EQ(l, before.pixel(at.x() + x, at.y() + y)) << x << "," << y;
      }
    }
  EXPECT_GT(shown_pixels, 500);
  EXPECT_GE(colours.size(), 20);  // the emoji in their own colours
  // The background is taken from layer 1's corner before its commit; the check relies on layer 2
  // having the same blank colour.
  EXPECT_FALSE(ink_bounds(slot(2).bitmap.pixels(), before.pixel(0, 0), slot(2).bitmap.pixels().rect())
                   .isEmpty());
  // Built again after the commits, the box shows the same.
  box()->set_caption(QString());
  box()->set_caption(w.text());
  EXPECT_EQ(box()->preview(), preview);
}

TEST_F(TextBoxTest, TypingIntoALongTextLaysOutOnlyTheLinesTheBoxShows) {
  QString text;
  for (int i = 1; i <= 2000; ++i) text += QStringLiteral("line %1 of a long text\n").arg(i);
  QTextEdit* field = text_settings().set_text();
  field->setPlainText(text);
  QTextCursor end = field->textCursor();
  end.movePosition(QTextCursor::End);
  // setPlainText leaves the cursor at the start. Typing there would change the first lines, which
  // the box does show.
  field->setTextCursor(end);
  const QImage first = box()->preview().copy();
  QTest::keyClicks(field, QStringLiteral("xyz"));
  // The text ends with a line break, so the typed letters form a line of their own.
  EXPECT_TRUE(text_settings().text().endsWith(QStringLiteral("\r\nxyz")));
  EXPECT_EQ(box()->caption(), text_settings().text());
  const QImage& shown = box()->preview();
  EXPECT_EQ(shown, first);  // the typing is far below the box
  const int pitch = QFontMetrics(drawing_font(box()->font_spec())).height();
  // Lines that fit the box's height, plus those within kGlyphReachEms above and below whose glyphs
  // might reach into it, plus 2 for partly shown lines. Laying out all 2000 would far exceed this.
  EXPECT_LE(box()->lines_laid_out(), box()->height() / pitch + 2 * PreparedText::kGlyphReachEms + 2);
  // The lower bound shows that the counter really counts, so the upper one cannot pass on a zero.
  EXPECT_GE(box()->lines_laid_out(), box()->height() / pitch);
}

TEST_F(TextWindowTest, EveryControlFitsInsideItsContainer) {
  TextWindow& w = text_settings();
  EXPECT_EQ(w.size(), QSize(TextWindow::kClientWidth, TextWindow::kClientHeight));
  for (QWidget* c : w.findChildren<QWidget*>()) {
    // Unnamed widgets are parts that Qt creates inside its own controls, and they are not part of
    // the window's layout.
    if (c->objectName().isEmpty() || c->parentWidget() == nullptr) continue;
    // Keeps to the direct children of the window and its two frames. Deeper widgets, such as the
    // viewport inside the edit field, are placed by their control.
    if (c->parentWidget() != &w && c->parentWidget() != w.frame1() &&
        c->parentWidget() != w.frame2())
      continue;
    EXPECT_TRUE(c->parentWidget()->rect().contains(c->geometry()))
        << c->objectName().toStdString() << " in " << c->parentWidget()->objectName().toStdString();
  }
  // The lower frame ends at 288 + 39 = 327, exactly the window's height; contains() accepts edges
  // that touch.
  EXPECT_TRUE(w.rect().contains(w.frame2()->geometry()));
}

}  // namespace
}  // namespace zorvek
