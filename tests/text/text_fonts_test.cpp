// The font sizes of the text settings and apply_text_font over a plain layer stack: the
// whole-text number rule, the box and layer sizes, the setter's limit and where a failing
// step leaves things.
#include <gtest/gtest.h>

#include "platform/font_points.h"
#include "text/text_fonts.h"
#include "text/text_number.h"

namespace zorvek {
namespace {

TEST(WholeNumber, TheWholeTextMustBeTheNumber) {
  const struct {
    const char* text;
    std::optional<double> value;
  } cases[] = {
      {"20", 20}, {" 20 ", 20}, {"\t-7.5", -7.5}, {"+3", 3},     {".5", 0.5},  {"5.", 5},
      {"0", 0},   {"", {}},     {"  ", {}},       {"abc", {}},   {"20pt", {}}, {"2 0", {}},
      {"-", {}},  {".", {}},    {"1e3", {}},      {"1.2.3", {}}, {"--1", {}},  {"20\r\n", {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(whole_number(QString::fromLatin1(c.text)), c.value) << '"' << c.text << '"';
}

// The limit itself is accepted, and a refused size leaves the old one in place. NaN needs its own
// care: every ordering comparison with it is false, so a plain "greater than the limit" test would
// let it through.
TEST(FontPoints, TheSetterRefusesSizesAboveItsLimitAndNonFiniteOnes) {
  FontSpec f;
  f.size_points = 12;
  EXPECT_TRUE(set_font_points(f, 2161));
  EXPECT_EQ(f.size_points, 2161);
  EXPECT_TRUE(set_font_points(f, 1));
  for (double refused : {2161.0001, 1e300, std::numeric_limits<double>::infinity(),
                         std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_FALSE(set_font_points(f, refused)) << refused;
    EXPECT_EQ(f.size_points, 1);
  }
}

// The size's sign is dropped, then points = size / 1.5 + 1: -30 gives 30 / 1.5 + 1 = 21. A layer's
// scale multiplies the size but not the added 1, so 0.5 and -30 give 15 / 1.5 + 1 = 11.
TEST(TextFonts, BoxAndLayerSizes) {
  EXPECT_DOUBLE_EQ(text_box_points(20), 20 / 1.5 + 1);
  EXPECT_DOUBLE_EQ(text_box_points(-30), 21);
  EXPECT_DOUBLE_EQ(text_box_points(3240), 2161);  // the largest the field holds fits
  // A frame half as wide as the canvas shows the layer shrunk by 2: twice the size.
  const Frame half{0, 0, 433, 553};
  EXPECT_EQ(layer_scale_x(866, half), 2.0f);
  EXPECT_DOUBLE_EQ(layer_text_points(2, 20), 40 / 1.5 + 1);
  EXPECT_DOUBLE_EQ(layer_text_points(1, 20), text_box_points(20));
  EXPECT_DOUBLE_EQ(layer_text_points(0.5f, -30), 11);
  // Single precision, as the frame itself.
  EXPECT_EQ(layer_scale_x(872, Frame{0, 0, 3, 1}), 872.0f / 3.0f);
  // A frame without width gives an infinite scale instead of an error; the font setter is what
  // refuses the resulting size.
  EXPECT_TRUE(std::isinf(layer_scale_x(866, Frame{})));
}

// The index runs left, right, centre while the format runs left, centre, right, so 1 and 2 change
// places.
TEST(TextFonts, AlignmentIndexToFormat) {
  EXPECT_EQ(alignment_format(0), 0);
  EXPECT_EQ(alignment_format(1), 2);
  EXPECT_EQ(alignment_format(2), 1);
  EXPECT_EQ(alignment_format(-1), std::nullopt);
  EXPECT_EQ(alignment_format(3), std::nullopt);
}

class ApplyTextFont : public ::testing::Test {
 protected:
  // Frames as large as the canvas give every layer a scale of 1. The old sizes, 10 for layers and
  // 7 for the box, match no size the tests compute, so an untouched font can be recognised.
  void SetUp() override {
    stack.canvas.set_outer_size(QSize(866, 553));
    for (LayerSlot& slot : stack.layer_slots) {
      slot.frame = {0, 0, 866, 553};
      slot.bitmap.pen.font.size_points = 10;
      slot.bitmap.pen.font.name = QStringLiteral("Before");
    }
    box.font.size_points = 7;
    settings = {QStringLiteral("one\r\ntwo"), QStringLiteral("20"), true, true,
                QStringLiteral("Nimbus Sans")};
  }
  double layer(int k) { return stack.slot(k).bitmap.pen.font.size_points; }
  const FontSpec& layer_font(int k) { return stack.slot(k).bitmap.pen.font; }

  LayerStack stack;
  TextBoxFont box;
  FontSpec editor;
  TextFontSettings settings;
};

TEST_F(ApplyTextFont, SetsEveryFontAtItsLayersScale) {
  stack.slot(2).frame.width = 433;   // shown shrunk by 2
  stack.slot(4).frame.width = 1732;  // shown enlarged by 2
  EXPECT_TRUE(apply_text_font(settings, box, editor, stack));
  EXPECT_EQ(box.caption, settings.text);
  EXPECT_DOUBLE_EQ(box.font.size_points, 20 / 1.5 + 1);
  EXPECT_DOUBLE_EQ(layer(1), 20 / 1.5 + 1);
  EXPECT_DOUBLE_EQ(layer(2), 40 / 1.5 + 1);
  EXPECT_DOUBLE_EQ(layer(4), 10 / 1.5 + 1);
  for (const FontSpec* f :
       std::initializer_list<const FontSpec*>{&box.font, &editor, &layer_font(1), &layer_font(5)}) {
    EXPECT_TRUE(f->bold);
    EXPECT_TRUE(f->italic);
    EXPECT_EQ(f->name, "Nimbus Sans");
  }
  // The text field keeps its own size.
  EXPECT_EQ(editor.size_points, FontSpec().size_points);
}

// The empty text counts as 0 for the box, giving 0 / 1.5 + 1 = 1, and then fails the whole-number
// rule that guards the layers. Bold, italic and name come after all sizes, so they stay unset.
TEST_F(ApplyTextFont, AnEmptySizeGivesTheBoxSizeOneAndStopsBeforeTheLayers) {
  settings.size_text = QString();
  EXPECT_FALSE(apply_text_font(settings, box, editor, stack));
  EXPECT_EQ(box.caption, settings.text);
  EXPECT_EQ(box.font.size_points, 1);
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(layer(k), 10) << k;
  EXPECT_FALSE(box.font.bold);
  EXPECT_FALSE(editor.italic);
  EXPECT_EQ(layer_font(1).name, "Before");
}

// The box takes the leading number, 30 / 1.5 + 1 = 21, while the layers need the whole text to be
// one.
TEST_F(ApplyTextFont, ASizeThatIsNoWholeNumberStillSetsTheBox) {
  settings.size_text = QStringLiteral("30pt");
  EXPECT_FALSE(apply_text_font(settings, box, editor, stack));
  EXPECT_DOUBLE_EQ(box.font.size_points, 21);
  EXPECT_EQ(layer(1), 10);
}

// Layers are set in order and nothing is rolled back: 1 and 2 keep 3000 / 1.5 + 1 = 2001, while
// layer 3 at scale 2 would need 6000 / 1.5 + 1 = 4001, above 2161.
TEST_F(ApplyTextFont, ARefusalAtLayerKLeavesTheLayersBeforeItChanged) {
  settings.size_text = QStringLiteral("3000");  // box 2001 pt: accepted
  stack.slot(3).frame.width = 433;              // layer 3: 4001 pt, refused
  EXPECT_FALSE(apply_text_font(settings, box, editor, stack));
  EXPECT_DOUBLE_EQ(box.font.size_points, 2001);
  EXPECT_DOUBLE_EQ(layer(1), 2001);
  EXPECT_DOUBLE_EQ(layer(2), 2001);
  for (int k = 3; k <= 5; ++k) EXPECT_EQ(layer(k), 10) << k;
  EXPECT_FALSE(box.font.bold);
  EXPECT_EQ(box.font.name, FontSpec().name);
}

// Size 20 times an infinite scale is infinite, and 0 times infinity is NaN; the setter refuses
// both, so layer 1 keeps its size.
TEST_F(ApplyTextFont, AFrameOfWidthZeroRefusesEverySize) {
  stack.slot(1).frame.width = 0;
  EXPECT_FALSE(apply_text_font(settings, box, editor, stack));
  EXPECT_EQ(layer(1), 10);
  settings.size_text = QStringLiteral("0");  // 0 x infinity
  EXPECT_FALSE(apply_text_font(settings, box, editor, stack));
  EXPECT_EQ(layer(1), 10);
}

// The caption is set before the size is tried, so it changes even though the box keeps its 7
// points.
TEST_F(ApplyTextFont, TheBoxRefusesASizeBeyondTheLimitFirst) {
  settings.size_text = QStringLiteral("3242");  // 2162.3 pt
  EXPECT_FALSE(apply_text_font(settings, box, editor, stack));
  EXPECT_EQ(box.caption, settings.text);
  EXPECT_EQ(box.font.size_points, 7);
  EXPECT_EQ(layer(1), 10);
}

}  // namespace
}  // namespace zorvek
