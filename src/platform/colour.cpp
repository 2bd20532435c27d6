#include "platform/colour.h"

#include <array>

namespace zorvek {

namespace {

// The classic default scheme, by system colour index, as 0x00BBGGRR. One fixed table so
// that a picture drawn with system colours looks the same whatever the desktop theme.
constexpr std::array<Colour, 31> kSystemColours = {
    rgb_colour(192, 192, 192),  // 0 scroll bar
    rgb_colour(0, 128, 128),    // 1 desktop
    rgb_colour(0, 0, 128),      // 2 active caption
    rgb_colour(128, 128, 128),  // 3 inactive caption
    rgb_colour(192, 192, 192),  // 4 menu
    rgb_colour(255, 255, 255),  // 5 window background
    rgb_colour(0, 0, 0),        // 6 window frame
    rgb_colour(0, 0, 0),        // 7 menu text
    rgb_colour(0, 0, 0),        // 8 window text
    rgb_colour(255, 255, 255),  // 9 active caption text
    rgb_colour(192, 192, 192),  // 10 active border
    rgb_colour(192, 192, 192),  // 11 inactive border
    rgb_colour(171, 171, 171),  // 12 application workspace
    rgb_colour(0, 0, 128),      // 13 highlight
    rgb_colour(255, 255, 255),  // 14 highlight text
    rgb_colour(192, 192, 192),  // 15 button face
    rgb_colour(128, 128, 128),  // 16 button shadow
    rgb_colour(128, 128, 128),  // 17 grey text
    rgb_colour(0, 0, 0),        // 18 button text
    rgb_colour(192, 192, 192),  // 19 inactive caption text
    rgb_colour(255, 255, 255),  // 20 button highlight
    rgb_colour(64, 64, 64),     // 21 dark 3D shadow
    rgb_colour(223, 223, 223),  // 22 3D light
    rgb_colour(0, 0, 0),        // 23 tool tip text
    rgb_colour(255, 255, 225),  // 24 tool tip background
    rgb_colour(0, 0, 0),        // 25 unused
    rgb_colour(0, 0, 255),      // 26 hot-tracked item
    rgb_colour(16, 132, 208),   // 27 active caption gradient
    rgb_colour(181, 181, 181),  // 28 inactive caption gradient
    rgb_colour(0, 0, 128),      // 29 menu highlight
    rgb_colour(192, 192, 192),  // 30 menu bar
};

}  // namespace

Colour resolve_colour(Colour c) {
  if (is_system_colour(c)) {
    const Colour index = c & 0x00FFFFFFu;
    return index < kSystemColours.size() ? kSystemColours[index] : 0;
  }
  return c & 0x00FFFFFFu;
}

QRgb resolve(Colour c) {
  const Colour v = resolve_colour(c);
  return qRgb(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

Colour from_qrgb(QRgb rgb) { return rgb_colour(qRed(rgb), qGreen(rgb), qBlue(rgb)); }

}  // namespace zorvek
