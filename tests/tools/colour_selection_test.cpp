// The fore and back colours on the real workspace: the two colour dialog buttons and the
// swap button of the tool palette, the swatches of the colour palette, the layers panel's
// key colour buttons, and system colour values once they become drawing colours.
#include <QTest>
#include <gtest/gtest.h>

#include "layers/layers_panel.h"
#include "platform/surface.h"
#include "support/scripted_dialogs.h"
#include "tools/tool_palette.h"
#include "shell/canvas_window.h"
#include "tools/colour_palette.h"
#include "shell/workspace.h"

namespace zorvek {
namespace {

constexpr Colour kBlack = 0x00000000;
constexpr Colour kWhite = 0x00FFFFFF;
constexpr Colour kRed = 0x000000FF;
constexpr Colour kBlue = 0x00FF0000;
constexpr Colour kOrange = 0x000080FF;

class ColourSelectionTest : public ::testing::Test {
 protected:
  void SetUp() override { ws.start(); }
  ToolPalette& tools() { return *ws.tools().get(); }
  ColourPalette& palette() { return *ws.colours().get(); }
  LayersPanel& layers() { return *ws.layers().get(); }
  template <class T = QPushButton>
  T* find(QWidget& parent, const char* name) {
    T* w = parent.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  void click(const char* name) { find(tools(), name)->click(); }
  Colour fore() { return ws.fore_colour(); }
  Colour back() { return ws.back_colour(); }
  Colour picked() { return tools().getcolor()->colour(); }

  Workspace ws;
  testing::ScriptedDialogs dialogs;
};

TEST_F(ColourSelectionTest, ColourButtonsSetTheirColourFromOneSharedDialog) {
  dialogs.answer_colour(kRed);
  click("Command1");
  EXPECT_EQ(fore(), kRed);
  EXPECT_EQ(back(), kWindowBackground);

  dialogs.answer_colour(kOrange);
  click("Command2");
  EXPECT_EQ(fore(), kRed);
  EXPECT_EQ(back(), kOrange);

  // One dialog: the second use opens on the colour chosen in the first.
  ASSERT_EQ(dialogs.requests().size(), 2);
  EXPECT_EQ(dialogs.requests()[0].kind, DialogKind::colour);
  EXPECT_EQ(dialogs.requests()[0].colour, kBlack);
  EXPECT_EQ(dialogs.requests()[1].colour, kRed);
  EXPECT_EQ(tools().color_dialog().color, kOrange);
}

TEST_F(ColourSelectionTest, BlackFromTheDialogMeansNoChoice) {
  ws.set_fore_colour(kBlue);
  for (const char* button : {"Command1", "Command2"}) {
    dialogs.answer_colour(kBlack);
    click(button);
    EXPECT_EQ(fore(), kBlue) << button;
    EXPECT_EQ(back(), kWindowBackground) << button;
  }
}

// A cancel must not hand on the colour accepted earlier through the shared dialog.
TEST_F(ColourSelectionTest, CancelAfterAnEarlierChoiceChangesNothing) {
  struct Case {
    const char* chosen_with;
    const char* cancelled_with;
  };
  for (const Case c : {Case{"Command1", "Command2"}, Case{"Command2", "Command1"}}) {
    ws.set_fore_colour(kBlack);
    ws.set_back_colour(kWindowBackground);
    dialogs.answer_colour(kOrange);
    click(c.chosen_with);
    const Colour fore_before = fore();
    const Colour back_before = back();
    dialogs.cancel();
    click(c.cancelled_with);
    EXPECT_EQ(fore(), fore_before) << c.cancelled_with;
    EXPECT_EQ(back(), back_before) << c.cancelled_with;
  }
  EXPECT_EQ(dialogs.pending(), 0);
}

TEST_F(ColourSelectionTest, KeyColourCancelAfterAnEarlierChoiceChangesNothing) {
  const Colour key2 = ws.stack().slot(2).key;
  ASSERT_NE(key2, kOrange);
  dialogs.answer_colour(kOrange);
  layers().key_button(1)->click();
  EXPECT_EQ(ws.stack().slot(1).key, kOrange);

  dialogs.cancel();
  layers().key_button(2)->click();
  EXPECT_EQ(ws.stack().slot(2).key, key2);
  EXPECT_EQ(layers().key_button(2)->face_colour(), key2);
  EXPECT_EQ(dialogs.pending(), 0);
}

TEST_F(ColourSelectionTest, SwapAtStartUpMakesTheSystemColourTheForeColour) {
  click("Command3");
  EXPECT_EQ(fore(), kWindowBackground);
  EXPECT_EQ(back(), kBlack);
  EXPECT_EQ(picked(), kWindowBackground);
}

TEST_F(ColourSelectionTest, SwapTwiceRestoresBothAndThePickedSampleShowsTheForeColour) {
  ws.set_fore_colour(kRed);
  ws.set_back_colour(kBlue);
  click("Command3");
  EXPECT_EQ(fore(), kBlue);
  EXPECT_EQ(back(), kRed);
  EXPECT_EQ(picked(), kBlue);
  click("Command3");
  EXPECT_EQ(fore(), kRed);
  EXPECT_EQ(back(), kBlue);
  EXPECT_EQ(picked(), kRed);
}

// Each swatch, clicked, makes its face colour the fore colour; the back colour stays.
TEST_F(ColourSelectionTest, EverySwatchGivesItsFaceColour) {
  const Colour faces[6][8] = {
      {0x00FFFFFF, 0x00C0C0FF, 0x00C0E0FF, 0x00C0FFFF, 0x00C0FFC0, 0x00FFFFC0, 0x00FFC0C0, 0x00FFC0FF},
      {0x00E0E0E0, 0x008080FF, 0x0080C0FF, 0x0080FFFF, 0x0080FF80, 0x00FFFF80, 0x00FF8080, 0x00FF80FF},
      {0x00C0C0C0, 0x000000FF, 0x000080FF, 0x0000FFFF, 0x0000FF00, 0x00FFFF00, 0x00FF0000, 0x00FF00FF},
      {0x00808080, 0x000000C0, 0x000040C0, 0x0000C0C0, 0x0000C000, 0x00C0C000, 0x00C00000, 0x00C000C0},
      {0x00404040, 0x00000080, 0x00004080, 0x00008080, 0x00008000, 0x00FFFF00, 0x00FF0000, 0x00FF00FF},
      {0x00000000, 0x00000040, 0x00404080, 0x00004040, 0x00004000, 0x00404000, 0x00400000, 0x00800080},
  };
  ws.set_back_colour(kOrange);
  for (int n = ColourPalette::kSwatches; n >= 1; --n) {
    const Colour face = faces[(n - 1) / 8][(n - 1) % 8];
    const QByteArray name = QStringLiteral("Option%1").arg(n).toLatin1();
    QToolButton* swatch = find<QToolButton>(palette(), name.constData());
    ASSERT_NE(swatch, nullptr);
    EXPECT_EQ(ColourPalette::swatch_colour(n), face) << n;
    QTest::mouseClick(swatch, Qt::LeftButton);
    EXPECT_EQ(fore(), face) << n;
    EXPECT_EQ(back(), kOrange) << n;
    EXPECT_TRUE(swatch->isChecked()) << n;
  }
  // Row 4 ends with the last three colours of row 2.
  for (int n : {38, 39, 40})
    EXPECT_EQ(ColourPalette::swatch_colour(n), ColourPalette::swatch_colour(n - 16)) << n;
}

TEST_F(ColourSelectionTest, Option23IsBlueAndOption41SetsBlackUnlikeTheDialog) {
  QTest::mouseClick(palette().swatch(23), Qt::LeftButton);
  EXPECT_EQ(fore(), kBlue);

  // Black from the palette is a choice: it replaces a colour from the dialog.
  dialogs.answer_colour(kRed);
  click("Command1");
  ASSERT_EQ(fore(), kRed);
  QTest::mouseClick(palette().swatch(41), Qt::LeftButton);
  EXPECT_EQ(fore(), kBlack);
  EXPECT_EQ(back(), kWindowBackground);
}

// A system colour value that becomes a drawing colour draws with the fixed table's colour
// for its role: window background is white.
TEST(SystemDrawingColour, PenWithWindowBackgroundDrawsWhite) {
  struct Case {
    const char* name;
    void (*draw)(Surface&);
  };
  const Case cases[] = {
      {"pset", [](Surface& s) { s.pset(QPointF(10, 10)); }},
      {"line", [](Surface& s) { s.line(QPointF(4, 10), QPointF(16, 10)); }},
  };
  for (const Case& c : cases) {
    Surface s(QSize(20, 20), BorderKind::none, kBlack);
    s.cls();
    s.pen.fore_colour = kWindowBackground;
    s.pen.draw_width = 3;
    c.draw(s);
    EXPECT_EQ(s.pixel(QPoint(10, 10)), kWhite) << c.name;
    EXPECT_EQ(s.pixel(QPoint(0, 0)), kBlack) << c.name;
  }
}

TEST_F(ColourSelectionTest, CanvasTickHandsTheSystemValueToThePensWhichDrawWhite) {
  click("Command3");
  ws.canvas().get()->tick();
  for (int k = 1; k <= LayerStack::kSlots; ++k)
    EXPECT_EQ(ws.stack().slot(k).bitmap.pen.fore_colour, kWindowBackground) << k;

  Surface& bitmap = ws.stack().slot(1).bitmap;
  bitmap.box_fill(QPointF(0, 0), QPointF(40, 40), kBlack);
  bitmap.pset(QPointF(20, 20));
  EXPECT_EQ(bitmap.pixel(QPoint(20, 20)), kWhite);
  EXPECT_EQ(bitmap.pixel(QPoint(1, 1)), kBlack);
}

}  // namespace
}  // namespace zorvek
