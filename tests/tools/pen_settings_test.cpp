// What the canvas timer derives from the palette fields: outline, mix mode, pen width.
#include "tools/pen_settings.h"

#include <gtest/gtest.h>

namespace zorvek {
namespace {

// Baseline that the table rows edit one field at a time. The four "10" texts are the size, radius,
// width and height, "13" is the mix mode and "5" the separate spray size, so a changed result can
// be traced to the edited text.
PenInputs start_values(std::optional<Tool> tool) {
  return {tool, "10", "10", "10", "10", "13", "5"};
}

// Outline values are listed as border width, width, height. They are in scaled units, while
// draw_width stays in unscaled ones.
struct Case {
  const char* what;
  PenInputs in;
  DisplayScale scale;
  int shape_kind;
  Outline outline;
  int draw_width;
};

// Sizes follow |n| / scale + 1, rounded half to even after the one is added: size 11 at scale 2
// gives 6.5, hence 6, and size 13 gives 7.5, hence 8. Circle, box and ellipse double their half
// sizes first: height 4 at sy 0.5 gives 2 * 4 / 0.5 + 1 = 17. Their border takes the pen size over
// sx alone, here 10 / 2 + 1 = 6.
TEST(PenSettings, TableOfCases) {
  // Takes the inputs by value and returns the edited copy, so no row can affect another.
  auto with = [](std::optional<Tool> tool, auto edit) {
    PenInputs in = start_values(tool);
    edit(in);
    return in;
  };
  const Case cases[] = {
      {"pencil at start", start_values(Tool::pencil), {1, 1}, 2, {1, 11, 11}, 11},
      {"circle at start", start_values(Tool::circle), {1, 1}, 2, {11, 21, 21}, 11},
      {"box at start", start_values(Tool::box), {1, 1}, 0, {11, 21, 21}, 11},
      {"ellipse at start", start_values(Tool::ellipse), {1, 1}, 2, {11, 21, 21}, 11},
      {"no tool", start_values(std::nullopt), {1, 1}, 2, {1, 11, 11}, 11},
      {"pencil, frame half as wide", start_values(Tool::pencil), {2, 1}, 2, {1, 6, 11}, 11},
      {"circle radius 25", with(Tool::circle, [](PenInputs& p) { p.radius = "25"; }), {1, 1},
       2, {11, 51, 51}, 11},
      {"box half sizes per axis", with(Tool::box, [](PenInputs& p) { p.height = "4"; }),
       {2, 0.5f}, 0, {6, 11, 17}, 11},
      {"spray size 5", start_values(Tool::spray), {1, 1}, 2, {1, 11, 11}, 5},
      {"spray size empty", with(Tool::spray, [](PenInputs& p) { p.size_s = ""; }), {1, 1}, 2,
       {1, 11, 11}, 1},
      {"halves to even down", with(Tool::pencil, [](PenInputs& p) { p.size = "11"; }), {2, 2},
       2, {1, 6, 6}, 12},
      {"halves to even up", with(Tool::pencil, [](PenInputs& p) { p.size = "13"; }), {2, 2},
       2, {1, 8, 8}, 14},
      {"size -5 pencil", with(Tool::pencil, [](PenInputs& p) { p.size = "-5"; }), {1, 1}, 2,
       {1, 6, 6}, 6},
      {"size -5 box", with(Tool::box, [](PenInputs& p) { p.size = "-5"; }), {1, 1}, 0,
       {6, 21, 21}, 6},
      {"negative half sizes", with(Tool::ellipse, [](PenInputs& p) { p.width = "-5"; }),
       {1, 1}, 2, {11, 11, 21}, 11},
      {"size abc", with(Tool::circle, [](PenInputs& p) { p.size = "abc"; p.radius = "x"; }),
       {1, 1}, 2, {1, 1, 1}, 1},
      {"size 99999", with(Tool::pencil, [](PenInputs& p) { p.size = "99999"; }), {1, 1}, 2,
       {1, kMaxPenSize, kMaxPenSize}, kMaxPenSize},
      {"huge radius", with(Tool::circle, [](PenInputs& p) { p.radius = "99999"; }), {1, 1}, 2,
       {11, kMaxPenSize, kMaxPenSize}, 11},
      {"leading number", with(Tool::pencil, [](PenInputs& p) { p.size = " 25px"; }), {1, 1},
       2, {1, 26, 26}, 26},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PenSettings s = pen_settings(c.in, c.scale);
    EXPECT_EQ(s.shape_kind, c.shape_kind);
    // Must stay fatal, because the next lines dereference the optional.
    ASSERT_TRUE(s.outline.has_value());
    EXPECT_EQ(s.outline->border_width, c.outline.border_width);
    EXPECT_EQ(s.outline->width, c.outline.width);
    EXPECT_EQ(s.outline->height, c.outline.height);
    EXPECT_EQ(s.draw_width, c.draw_width);
    // No row edits the mix mode, so the starting "13" has to come through for every tool.
    EXPECT_EQ(s.draw_mode, 13);
  }
}

// The draw width needs no scale, so it is still 10 + 1 without one.
TEST(PenSettings, NoScaleLeavesTheOutlineAlone) {
  const PenSettings s = pen_settings(start_values(Tool::circle), std::nullopt);
  EXPECT_FALSE(s.outline.has_value());
  EXPECT_EQ(s.draw_width, 11);
}

// Text without a number counts as 0 and is raised to 1. Halves round to even, so "6.5" gives 6 but
// "7.5" gives 8.
TEST(PenSettings, MixModeIsClampedIntoTheSixteenOperations) {
  const std::pair<const char*, int> cases[] = {
      {"6", 6}, {"13", 13}, {"1", 1}, {"16", 16}, {"0", 1}, {"17", 16},
      {"99", 16}, {"-3", 1}, {"abc", 1}, {"", 1}, {"6.5", 6}, {"7.5", 8}};
  for (const auto& [text, mode] : cases) EXPECT_EQ(mix_mode(text), mode) << text;
}

// The cast relies on the Tool values running from 0 to kToolCount - 1 without gaps.
TEST(PenSettings, RubberBandForTheStraightLineToolsOnly) {
  for (int i = 0; i < kToolCount; ++i) {
    const Tool t = Tool(i);
    EXPECT_EQ(rubber_band_visible(t), t == Tool::joined_lines || t == Tool::line_then_pencil) << i;
  }
  EXPECT_FALSE(rubber_band_visible(std::nullopt));
}

// The frame's position plays no part: only 864 / 432 and 550 / 275 count.
TEST(LayerDisplayScale, CanvasOverFramePerAxis) {
  const auto s = layer_display_scale(QSize(864, 550), Frame{100, 50, 432, 275});
  ASSERT_TRUE(s.has_value());
  EXPECT_FLOAT_EQ(s->sx, 2.0f);
  EXPECT_FLOAT_EQ(s->sy, 2.0f);

  const auto odd = layer_display_scale(QSize(864, 550), Frame{0, 0, 300, 550});
  ASSERT_TRUE(odd.has_value());
  EXPECT_EQ(odd->sx, 864.0f / 300.0f);  // single precision, not rounded
  EXPECT_EQ(odd->sy, 1.0f);
}

// One zero extent is enough to refuse both factors. A zero frame side would be a divisor here, and
// a zero canvas side would give a factor of 0 that pen sizes are later divided by.
TEST(LayerDisplayScale, NoExtentGivesNoScale) {
  EXPECT_FALSE(layer_display_scale(QSize(864, 550), Frame{0, 0, 0, 550}));
  EXPECT_FALSE(layer_display_scale(QSize(864, 550), Frame{0, 0, 864, 0}));
  EXPECT_FALSE(layer_display_scale(QSize(0, 550), Frame{0, 0, 864, 550}));
}

}  // namespace
}  // namespace zorvek
