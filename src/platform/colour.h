#pragma once
// Colour values as the program stores them: 0x00BBGGRR. A value whose top byte is
// 0x80 names a system colour (0x800000nn), resolved only when something is drawn.
#include <QRgb>
#include <cstdint>

namespace zorvek {

using Colour = std::uint32_t;

constexpr Colour kSystemFlag = 0x80000000u;
constexpr Colour kWindowBackground = 0x80000005u;  // system colour 5
constexpr Colour kWindowText = 0x80000008u;        // system colour 8
constexpr Colour kCaptionText = 0x80000009u;       // system colour 9
constexpr Colour kAppWorkspace = 0x8000000Cu;      // system colour 12

constexpr bool is_system_colour(Colour c) { return (c & 0xFF000000u) == kSystemFlag; }
constexpr Colour rgb_colour(int r, int g, int b) {
  return Colour(r & 0xFF) | (Colour(g & 0xFF) << 8) | (Colour(b & 0xFF) << 16);
}

// The colour a value stands for, as 0x00BBGGRR: system colours go through the fixed
// table of classic defaults (never the desktop theme); other values lose their top byte.
Colour resolve_colour(Colour c);
// The same as an opaque QRgb (0xFFRRGGBB), for QImage/QPainter.
QRgb resolve(Colour c);
// An opaque colour value from a QRgb (alpha dropped).
Colour from_qrgb(QRgb rgb);

}  // namespace zorvek
