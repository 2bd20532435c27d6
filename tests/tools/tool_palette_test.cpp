// The tool palette on the real workspace: its layout and initial values, the fields its
// timer shows per tool, frame-edit mode, and the pen settings the canvas timer copies.
#include <QLineEdit>
#include <QTest>
#include <map>
#include <memory>
#include <vector>
#include <gtest/gtest.h>

#include "tools/pen_settings.h"
#include "tools/tool_palette.h"
#include "tools/tool_table.h"
#include "shell/canvas_window.h"
#include "shell/workspace.h"
#include "support/window_test.h"

namespace zorvek {
namespace {

// Runs the palette and the canvas window together in a started workspace, with the tests calling
// the ticks by hand instead of waiting for the timers. A click on a tool changes the selection at
// once, while the visible fields follow on the palette's tick, and the pen settings and the
// pointer's outline on the canvas's tick. Tests therefore click or type first, tick next and only
// then read widgets, overlays and pens. The "resize layers" box on the canvas and the move tool on
// the palette are tied to each other in both directions.
class ToolPaletteTest : public testing::WindowTest {
 protected:
  // Before the timers' first tick.
  void SetUp() override { ws.start(); }
  // Looks a child up by type and object name together, so a right name with the wrong T also
  // fails. It uses EXPECT because ASSERT can't be used in a function that returns a value.
  template <class T = QWidget>
  T* find(const char* name) {
    T* w = palette().findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  void click_tool(const char* name) { find<QToolButton>(name)->click(); }
  // Every drawing surface: the canvas and the five layer bitmaps.
  std::vector<const PenState*> pens() {
    // The pointers lead to the live pens, so a list taken after a tick shows what that tick wrote.
    // Slots count from 1 to kSlots.
    std::vector<const PenState*> all{&ws.stack().canvas.pen};
    for (int k = 1; k <= LayerStack::kSlots; ++k) all.push_back(&ws.stack().slot(k).bitmap.pen);
    return all;
  }
};

TEST_F(ToolPaletteTest, LayoutAndInitialValues) {
  EXPECT_EQ(palette().objectName(), "tools");
  EXPECT_EQ(palette().caption(), "  tools");
  EXPECT_EQ(palette().size(), QSize(1018, 87));
  EXPECT_EQ(palette().outer_height(), 87);

  EXPECT_EQ(find<QGroupBox>("tools_frame")->geometry(), QRect(8, 0, 593, 57));
  EXPECT_EQ(find<QGroupBox>("brush_frame")->geometry(), QRect(608, 0, 153, 57));
  EXPECT_EQ(find<QGroupBox>("properties_frame")->geometry(), QRect(8, 56, 1001, 33));
  EXPECT_EQ(find<QGroupBox>("color")->title(), "color :");
  EXPECT_EQ(find<QGroupBox>("color")->geometry(), QRect(768, 0, 241, 57));

  // Fourteen graphical tools in one exclusive group, the pencil selected.
  QButtonGroup* group = palette().tool_group();
  // Exclusive means that checking one tool unchecks the one before, which the click-driven tests
  // rely on.
  EXPECT_TRUE(group->exclusive());
  EXPECT_EQ(group->buttons().size(), kToolCount);
  EXPECT_EQ(group->checkedButton(), find<QToolButton>("line_1"));
  for (const ToolEntry& e : tool_table()) {
    const QString& name = e.name;
    auto* b = palette().findChild<QToolButton*>(name);
    ASSERT_NE(b, nullptr) << name.toStdString();
    EXPECT_EQ(b->group(), group);
    EXPECT_EQ(b->y(), 16);
    if (name == "copy_picture_o") {
      EXPECT_EQ(b->text(), "copy");
    } else {
      EXPECT_FALSE(b->icon().isNull()) << name.toStdString();
      EXPECT_TRUE(b->text().isEmpty());
    }
  }
  EXPECT_EQ(find<QToolButton>("set_brush_o")->geometry(), QRect(432, 16, 41, 33));
  EXPECT_EQ(find<QToolButton>("move_o")->toolTip(), "resize & move  layer");
  // These three act at once rather than becoming the current tool, so they can't stay checked.
  for (const char* name : {"open", "save", "clean"}) {
    EXPECT_FALSE(find<QToolButton>(name)->icon().isNull()) << name;
    EXPECT_FALSE(find<QToolButton>(name)->isCheckable()) << name;
  }

  // Lists and their start items.
  struct List {
    const char* name;
    int count;
    int index;
    const char* text;
    bool editable;
  };
  // The index counts from 0 while the items start at "1": index 9 shows "10", and mode index 12
  // shows "13".
  for (const List& l : {List{"mode", 16, 12, "13", false}, List{"size", 500, 9, "10", true},
                        List{"radius", 500, 9, "10", true}, List{"width_c", 500, 9, "10", true},
                        List{"height_c", 500, 9, "10", true}, List{"size_s", 10, 4, "5", false}}) {
    auto* c = find<QComboBox>(l.name);
    EXPECT_EQ(c->count(), l.count) << l.name;
    EXPECT_EQ(c->currentIndex(), l.index) << l.name;
    EXPECT_EQ(c->currentText(), l.text) << l.name;
    EXPECT_EQ(c->isEditable(), l.editable) << l.name;
    if (l.editable) {
      // Typed text stays in the edit field and isn't added as an item, so the list keeps its 500
      // entries.
      EXPECT_EQ(c->insertPolicy(), QComboBox::NoInsert) << l.name;
    }
  }
  EXPECT_EQ(find<QComboBox>("size")->itemText(0), "1");
  EXPECT_EQ(find<QComboBox>("size")->itemText(499), "500");
  EXPECT_EQ(find<QLabel>("Label1")->text(), "Brush Size :");
  EXPECT_EQ(find<QLabel>("Label2")->text(), "Mode :");
  EXPECT_FALSE(find<QCheckBox>("Fill")->isChecked());
  EXPECT_EQ(find<QCheckBox>("Fill")->text(), "Fill mode");

  // Colours.
  EXPECT_EQ(find<QPushButton>("Command1")->text(), "Fore color >");
  EXPECT_EQ(find<QPushButton>("Command2")->text(), "Back color >");
  EXPECT_EQ(find<QPushButton>("Command3")->text(), "@");
  EXPECT_EQ(find<ColourSample>("color_for")->colour(), 0x00000000u);
  EXPECT_EQ(find<ColourSample>("color_for")->geometry(), QRect(80, 16, 25, 25));
  EXPECT_EQ(find<ColourSample>("color_back")->colour(), kWindowBackground);
  EXPECT_EQ(find<ColourSample>("getcolor")->colour(), kWindowBackground);

  EXPECT_EQ(palette().timer1()->interval(), 10);
}

TEST_F(ToolPaletteTest, FirstTicksHideThePencilsFieldsAndAllFrames) {
  // isHidden tells whether a widget itself was hidden, whatever its parents' state, so the checks
  // don't depend on the window being on screen.
  ticks();
  for (const char* name : {"Label3", "radius", "Fill", "Label4", "Label5", "width_c",
                           "height_c", "Label6", "size_s", "Label7", "getcolor"})
    EXPECT_TRUE(find(name)->isHidden()) << name;
  EXPECT_TRUE(find("size")->isEnabled());
  for (int k = 1; k <= LayerStack::kSlots; ++k) {
    EXPECT_TRUE(canvas().frame_label(k)->isHidden()) << k;
    EXPECT_TRUE(canvas().handle_label(k)->isHidden()) << k;
  }
  for (const PenState* pen : pens()) {
    // The pen is one wider than the brush size: "10" gives 11. The mode is the number in the list,
    // 13, not its index.
    EXPECT_EQ(pen->draw_width, 11);
    EXPECT_EQ(pen->draw_mode, 13);
    EXPECT_EQ(pen->fore_colour, 0x00000000u);
  }
  const ShapeOverlay* shape1 = canvas().paint_bord()->shape1();
  EXPECT_EQ(shape1->kind(), 2);
  EXPECT_EQ(shape1->geometry().size(), QSize(11, 11));
  EXPECT_EQ(shape1->border_width(), 1);
  EXPECT_FALSE(canvas().paint_bord()->line1()->is_visible());
}

TEST_F(ToolPaletteTest, EachToolShowsItsOwnFields) {
  click_tool("rect");
  ticks();
  EXPECT_FALSE(find("Label4")->isHidden());
  EXPECT_FALSE(find("width_c")->isHidden());
  EXPECT_FALSE(find("height_c")->isHidden());
  EXPECT_FALSE(find("Fill")->isHidden());
  EXPECT_TRUE(find("radius")->isHidden());
  // Kept before the switch to the circle, because the comparison below is with where the box's
  // fields stood.
  const QRect width_label = find("Label4")->geometry();
  const QRect width_field = find("width_c")->geometry();
  const ShapeOverlay* shape1 = canvas().paint_bord()->shape1();
  EXPECT_EQ(shape1->kind(), 0);
  // The outline covers the whole box: 10 to each side plus the centre pixel makes 21. Its border
  // is the pen's width, 10 + 1.
  EXPECT_EQ(shape1->geometry().size(), QSize(21, 21));
  EXPECT_EQ(shape1->border_width(), 11);

  // The circle's radius takes the place where the box's width stood.
  click_tool("cricle");
  ticks();
  EXPECT_EQ(find<QLabel>("Label3")->text(), "Radius :");
  EXPECT_FALSE(find("Label3")->isHidden());
  EXPECT_FALSE(find("radius")->isHidden());
  EXPECT_EQ(find("Label3")->geometry(), width_label);
  EXPECT_EQ(find("radius")->geometry(), width_field);
  EXPECT_TRUE(find("Label4")->isHidden());
  EXPECT_TRUE(find("width_c")->isHidden());
  EXPECT_EQ(shape1->kind(), 2);

  click_tool("pixel");
  ticks();
  EXPECT_FALSE(find("Label7")->isHidden());
  EXPECT_FALSE(find("getcolor")->isHidden());
  EXPECT_TRUE(find("radius")->isHidden());

  click_tool("line_2");
  ticks();
  EXPECT_TRUE(canvas().paint_bord()->line1()->is_visible());
  click_tool("line_3");
  ticks();
  EXPECT_TRUE(canvas().paint_bord()->line1()->is_visible());
  click_tool("line_1");
  ticks();
  EXPECT_FALSE(canvas().paint_bord()->line1()->is_visible());
}

TEST_F(ToolPaletteTest, SprayShowsItsSizeGreysBrushSizeAndSetsThePenWidth) {
  click_tool("spray");
  ticks();
  EXPECT_EQ(find<QLabel>("Label6")->text(), "size :");
  EXPECT_FALSE(find("Label6")->isHidden());
  EXPECT_FALSE(find("size_s")->isHidden());
  EXPECT_FALSE(find("size")->isEnabled());
  // The spray's size is used as it is, 5 for "5", without the extra one that the brush size gets.
  for (const PenState* pen : pens()) EXPECT_EQ(pen->draw_width, 5);

  click_tool("line_1");
  ticks();
  EXPECT_TRUE(find("size")->isEnabled());
  EXPECT_TRUE(find("size_s")->isHidden());
  // The greyed field kept its "10", so leaving the spray brings 11 back.
  for (const PenState* pen : pens()) EXPECT_EQ(pen->draw_width, 11);
}

TEST_F(ToolPaletteTest, MoveToolAndResizeLayersGoTogether) {
  ticks();
  QCheckBox* resize = canvas().resize_box();
  click_tool("move_o");
  // The palette's tick checks the box; the frame and handle appear only with the canvas's tick
  // that follows, so the two are called one by one instead of through ticks().
  palette().tick();
  EXPECT_TRUE(resize->isChecked());
  canvas().tick();
  EXPECT_FALSE(canvas().frame_label(1)->isHidden());
  EXPECT_FALSE(canvas().handle_label(1)->isHidden());
  for (int k = 2; k <= LayerStack::kSlots; ++k) EXPECT_TRUE(canvas().frame_label(k)->isHidden());

  // The user's click on "resize layers" leaves no tool selected.
  QTest::mouseClick(resize, Qt::LeftButton);
  EXPECT_FALSE(resize->isChecked());
  EXPECT_FALSE(palette().selected(Tool::move));
  EXPECT_EQ(palette().selected_tool(), std::nullopt);
  // An exclusive group doesn't let its checked button be unchecked by an ordinary click, so an
  // empty group is a state the box's handler has to bring about.
  EXPECT_EQ(palette().tool_group()->checkedButton(), nullptr);
  // With no tool selected, further ticks must not check the box again.
  ticks();
  EXPECT_FALSE(resize->isChecked());
  EXPECT_TRUE(canvas().frame_label(1)->isHidden());
  EXPECT_TRUE(canvas().handle_label(1)->isHidden());

  // ... and clicking it on again selects the move tool.
  QTest::mouseClick(resize, Qt::LeftButton);
  // No tick lies between the click and these checks: the box selects the move tool directly.
  EXPECT_TRUE(resize->isChecked());
  EXPECT_TRUE(palette().selected(Tool::move));

  // A drawing tool turns the box off at once, and that does not bring the move tool back.
  click_tool("line_2");
  EXPECT_FALSE(resize->isChecked());
  EXPECT_EQ(palette().selected_tool(), Tool::joined_lines);
}

TEST_F(ToolPaletteTest, PenFieldsReachEverySurfaceWithinOneCanvasTick) {
  QLineEdit* size_edit = find<QComboBox>("size")->lineEdit();
  // Selecting the text first makes the keys replace the "10" instead of adding to it.
  size_edit->selectAll();
  QTest::keyClicks(size_edit, "25");
  EXPECT_EQ(find<QComboBox>("size")->currentText(), "25");
  find<QComboBox>("mode")->setCurrentIndex(5);
  ws.set_fore_colour(0x000000FF);
  // The sample shows the new colour before any tick; the pens get it from the tick below.
  EXPECT_EQ(find<ColourSample>("color_for")->colour(), 0x000000FFu);
  canvas().tick();
  for (const PenState* pen : pens()) {
    // 25 + 1, and index 5 stands for mode 6.
    EXPECT_EQ(pen->draw_width, 26);
    EXPECT_EQ(pen->draw_mode, 6);
    EXPECT_EQ(pen->fore_colour, 0x000000FFu);
  }
  EXPECT_EQ(canvas().paint_bord()->shape1()->geometry().size(), QSize(26, 26));

  // Text that is no sound number never breaks a tick.
  for (const char* text : {"-5", "abc", "99999"}) {
    find<QComboBox>("size")->setEditText(QString::fromLatin1(text));
    canvas().tick();
  }
  // "99999" comes last, so the pens end at the upper limit. For the two texts before it, the loop
  // asks only that the tick completes.
  for (const PenState* pen : pens()) EXPECT_EQ(pen->draw_width, kMaxPenSize);
}

TEST_F(ToolPaletteTest, OutlineFollowsTheTargetFramesScale) {
  // Sets up the full 11 by 11 outline first, so the next tick shows the effect of the narrower
  // frame alone.
  canvas().tick();
  ws.stack().slot(1).frame.width /= 2;  // sx = 2
  canvas().tick();
  const ShapeOverlay* shape1 = canvas().paint_bord()->shape1();
  // Only the width is divided: 11 / 2 = 5.5 becomes 6, while the height keeps its 11.
  EXPECT_EQ(shape1->geometry().size(), QSize(6, 11));

  // A frame without width keeps the last outline.
  ws.stack().slot(1).frame.width = 0;
  canvas().tick();
  EXPECT_EQ(shape1->geometry().size(), QSize(6, 11));
}

TEST_F(ToolPaletteTest, LatchesFollowTheTextAndBrushTools) {
  palette().tick();
  click_tool("settext");
  palette().tick();
  // A second tick with the same tool must leave the latch set.
  palette().tick();
  EXPECT_TRUE(palette().text_window_opened());
  click_tool("set_brush_o");
  // One tick both clears the text latch and sets the brush one.
  palette().tick();
  EXPECT_FALSE(palette().text_window_opened());
  EXPECT_TRUE(palette().brush_window_opened());
  click_tool("line_1");
  palette().tick();
  EXPECT_FALSE(palette().brush_window_opened());
}

}  // namespace
}  // namespace zorvek
