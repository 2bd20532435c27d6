/*
 * Pins down how colour values become pixels, using expected values written out by hand. A value
 * with top byte 0x80 is looked up in a fixed table by its low bits, and other values are read as
 * plain colours with red in the low byte. The last test builds a surface while a dark application
 * palette is set, so a lookup that followed the desktop theme would show up.
 */
#include <QGuiApplication>
#include <QPalette>
#include <gtest/gtest.h>

#include "platform/colour.h"
#include "platform/surface.h"

namespace zorvek {
namespace {

struct SystemCase {
  Colour value;
  Colour expected;
};

TEST(Colour, SystemColoursComeFromTheClassicTable) {
  const SystemCase cases[] = {
      {0x80000000u, 0x00C0C0C0u},  // scroll bar
      {0x80000001u, 0x00808000u},  // desktop (teal)
      {0x80000002u, 0x00800000u},  // active caption (navy)
      {kWindowBackground, 0x00FFFFFFu},
      {kWindowText, 0x00000000u},
      {kCaptionText, 0x00FFFFFFu},
      {kAppWorkspace, rgb_colour(171, 171, 171)},
      {0x8000000Du, 0x00800000u},  // highlight
      {0x8000000Fu, 0x00C0C0C0u},  // button face
      {0x80000010u, 0x00808080u},  // button shadow
      {0x80000014u, 0x00FFFFFFu},  // button highlight
      {0x80000018u, rgb_colour(255, 255, 225)},  // tool tip background
      {0x8000001Eu, 0x00C0C0C0u},  // menu bar, last entry
      {0x8000001Fu, 0},            // past the table
      {0x800000FFu, 0},
      {0x80FFFFFFu, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(resolve_colour(c.value), c.expected) << std::hex << c.value;
    // The two layouts hold red and blue at opposite ends. Desktop 0x00808000 has red 0x00, green
    // 0x80 and blue 0x80, so the pixel must be qRgb(0, 128, 128).
    const Colour e = c.expected;
    EXPECT_EQ(resolve(c.value), qRgb(int(e & 0xFF), int((e >> 8) & 0xFF), int(e >> 16)))
        << std::hex << c.value;
  }
}

TEST(Colour, PlainValuesAreRedLowBlueHigh) {
  EXPECT_EQ(resolve(0x000000FFu), 0xFFFF0000u);  // red
  EXPECT_EQ(resolve(0x00FF0000u), 0xFF0000FFu);  // blue
  // Low byte 0x56 is red, 0x34 green and 0x12 blue; with opaque alpha in front that reads
  // 0xFF563412.
  EXPECT_EQ(resolve(0x00123456u), 0xFF563412u);
  EXPECT_EQ(resolve_colour(0x12345678u), 0x00345678u);  // not a system value: top byte dropped
  EXPECT_EQ(from_qrgb(0x80563412u), 0x00123456u);       // alpha dropped
  EXPECT_EQ(from_qrgb(resolve(0x00ABCDEFu)), 0x00ABCDEFu);
  EXPECT_EQ(rgb_colour(1, 2, 3), 0x00030201u);
}

TEST(Colour, BlankSurfaceIsWhiteUnderADarkTheme) {
  const QPalette saved = QGuiApplication::palette();
  QPalette dark(QColor(20, 20, 20), QColor(30, 30, 30));
  dark.setColor(QPalette::Base, QColor(10, 10, 10));
  dark.setColor(QPalette::Window, QColor(10, 10, 10));
  QGuiApplication::setPalette(dark);
  const Surface s(QSize(3, 3), BorderKind::sunken, kWindowBackground);
  // The palette belongs to the whole application, so it is put back before the checks and later
  // tests don't inherit the dark one.
  QGuiApplication::setPalette(saved);
  EXPECT_EQ(s.image().pixel(1, 1), 0xFFFFFFFFu);
  EXPECT_EQ(resolve(kAppWorkspace), qRgb(171, 171, 171));
}

}  // namespace
}  // namespace zorvek
