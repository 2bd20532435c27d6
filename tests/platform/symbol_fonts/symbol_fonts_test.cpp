// Font fallbacks on a system whose font matching answers missing families with a symbol
// font: through the real windows, the effects window's numbers and frame caption, the
// text settings' start-up family, a typed family the system lacks and a chosen family
// that lacks the letters all draw in the plain sans-serif; the symbol font itself, chosen
// by name, stays.
#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <gtest/gtest.h>

#include "effects/effects_window.h"
#include "platform/program_font.h"
#include "support/pointer_events.h"
#include "support/scripted_dialogs.h"
#include "symbol_fonts.h"
#include "text/text_box.h"
#include "text/text_settings.h"
#include "tools/tool_palette.h"
#include "shell/canvas_window.h"
#include "shell/workspace.h"

namespace zorvek {
namespace {

using testing::drawing_faces;
using testing::kPicturesFamily;

// Written out so that the expected face does not come from the code under test; the first test
// asserts that it equals plain_family().
const QStringList kPlain = {QStringLiteral("DejaVu Sans")};

// Each comparison adds 0 or 1. QColor::rgb() leaves out alpha, so only red, green and blue have to
// match, and a null image gives 0.
int pixels_of(const QImage& image, QColor colour) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += image.pixelColor(x, y).rgb() == colour.rgb();
  return n;
}

// Checks the ground the other tests stand on. The fonts are built straight from the names, without
// set_font_family, so the answer is the system's own; if it were not the pictures font, the window
// tests could pass without any fallback.
TEST(SymbolFontSystem, AnswersEveryMissingNameWithPictures) {
  ASSERT_EQ(kPlain, QStringList{plain_family()});
  for (const QString& family : testing::kAnsweredWithPictures) {
    // An installed family may answer with itself. This also passes over the digits font, whose
    // missing letters are checked after the loop.
    if (family_installed(family)) continue;
    const QFont asked(family);
    EXPECT_EQ(QFontInfo(asked).family(), kPicturesFamily) << family.toStdString();
    EXPECT_EQ(drawing_faces(asked, QStringLiteral("0123 Text")), QStringList{kPicturesFamily});
  }
  EXPECT_EQ(drawing_faces(QFont(testing::kDigitsFamily), QStringLiteral("Text")),
            QStringList{kPicturesFamily});
}

class SymbolFontWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    ws.start();
    palette().tick();
  }
  ToolPalette& palette() { return *ws.tools().get(); }
  CanvasWindow& canvas() { return *ws.canvas().get(); }
  TextWindow& text_settings() { return *ws.text_settings().get(); }
  TextBox* box() { return canvas().label1(); }

  // Declared before the workspace, so it is destroyed after it and still exists while the windows
  // are taken down.
  testing::ScriptedDialogs dialogs;
  Workspace ws;
};

TEST_F(SymbolFontWindows, TheEffectsNumbersAndFrameCaptionDrawInThePlainSansSerif) {
  ASSERT_TRUE(ws.effects().loaded());
  EffectsWindow& fx = *ws.effects().get();
  for (const char* name : {"Label3", "Label4", "Label5", "Label6", "Label1"}) {
    auto* label = fx.findChild<QLabel*>(QString::fromLatin1(name));
    ASSERT_NE(label, nullptr) << name;
    EXPECT_EQ(drawing_faces(label->font(), label->text()), kPlain) << name;
    // As the label shows: its caption's pixels in the plain sans-serif, size and weight
    // as the layout gives them.
    const QImage shown = label->grab().toImage();
    const QFont own = label->font();
    QFont plain = own;
    // Replaces the family list alone; size, weight and the rest stay as the label had them, so any
    // difference between the two grabs comes from the face.
    plain.setFamilies(kPlain);
    label->setFont(plain);
    const QImage expected = label->grab().toImage();
    // Put back so that the bold check at the end reads the font the window gave the label, not the
    // one set here.
    label->setFont(own);
    // Guards the comparison below: two grabs without any text would be equal too.
    EXPECT_GT(pixels_of(expected, label->palette().color(QPalette::WindowText)), 10) << name;
    EXPECT_EQ(shown, expected) << name;
  }
  EXPECT_TRUE(QFontInfo(fx.findChild<QLabel*>(QStringLiteral("Label3"))->font()).bold());
}

class SymbolFontText : public SymbolFontWindows {
 protected:
  void SetUp() override {
    SymbolFontWindows::SetUp();
    palette().tool(Tool::text)->click();
    palette().tick();
    canvas().tick();
    // Drawn output is read from this slot's layer, so the tests need the text tool to have given
    // the workspace a target first.
    ASSERT_GT(ws.target_slot(), 0);
  }
  // A typed family takes effect with the next apply: "Blod" on and off again.
  void type_family(const QString& family) {
    text_settings().font_name()->setEditText(family);
    text_settings().bold()->click();
    text_settings().bold()->click();
    // Two clicks cancel out only if the box began unchecked; had it been checked, the drawings
    // would differ in weight and not just in family.
    ASSERT_FALSE(text_settings().bold()->isChecked());
  }
  struct Drawn {
    QImage committed;
    QImage preview;
    QStringList editor_faces;
  };
  Drawn draw() {
    Surface& layer = ws.stack().slot(ws.target_slot()).bitmap;
    // The layer is cleared first, so the committed image holds this text alone and drawings in
    // different families can be compared whole.
    layer.cls();
    testing::double_click(box(), QPointF(7, 7));
    return {layer.image().copy(), box()->preview().copy(),
            drawing_faces(text_settings().set_text()->font(), text_settings().text().trimmed())};
  }
};

// The text drawn with the plain family typed in is the reference. The start-up family, a missing
// family and the digits font must each give the same committed pixels, preview and editor face.
TEST_F(SymbolFontText, FamiliesTheSystemLacksOrThatLackTheLettersDrawInThePlainSansSerif) {
  ASSERT_EQ(text_settings().font_name()->currentText(), "Stencil Std");
  const Drawn start = draw();
  type_family(plain_family());
  const Drawn plain = draw();
  // A default Drawn holds a null image, so this rules out an empty result; the next line then
  // requires more than 10 pixels in the text colour. Without both, the equalities below could hold
  // between blank images.
  ASSERT_NE(plain.committed, Drawn().committed);
  ASSERT_GT(pixels_of(plain.committed, QColor::fromRgb(resolve(ws.fore_colour()))), 10);
  EXPECT_EQ(plain.editor_faces, kPlain);

  EXPECT_EQ(start.committed, plain.committed);
  EXPECT_EQ(start.preview, plain.preview);
  EXPECT_EQ(start.editor_faces, kPlain);
  for (const QString& family : {testing::kTypedMissing, testing::kDigitsFamily}) {
    type_family(family);
    // The setting keeps the name as typed; only the drawing falls back to the plain face.
    ASSERT_EQ(box()->font_spec().name, family);
    const Drawn d = draw();
    EXPECT_EQ(d.committed, plain.committed) << family.toStdString();
    EXPECT_EQ(d.preview, plain.preview) << family.toStdString();
    EXPECT_EQ(d.editor_faces, kPlain) << family.toStdString();
  }
}

TEST_F(SymbolFontText, TheSymbolFontChosenFromTheListIsKept) {
  type_family(plain_family());
  const Drawn plain = draw();
  const int i = text_settings().font_name()->findText(kPicturesFamily);
  ASSERT_GE(i, 0);
  text_settings().font_name()->setCurrentIndex(i);
  // QComboBox emits activated only when a user picks an entry, not on setCurrentIndex, so the test
  // sends the signal itself to act as that choice.
  emit text_settings().font_name()->activated(i);
  ASSERT_EQ(box()->font_spec().name, kPicturesFamily);
  const Drawn d = draw();
  // Both images must differ from the plain drawing, so a fallback that also replaced a symbol font
  // chosen on purpose would be noticed here.
  EXPECT_NE(d.committed, plain.committed);
  EXPECT_NE(d.preview, plain.preview);
  EXPECT_EQ(d.editor_faces, QStringList{kPicturesFamily});
  EXPECT_EQ(drawing_faces(drawing_font(box()->font_spec()), QStringLiteral("Text")),
            QStringList{kPicturesFamily});
}

}  // namespace
}  // namespace zorvek
