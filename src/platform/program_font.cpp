#include "platform/program_font.h"

namespace zorvek {

QFont program_font() {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(10);
  return font;
}

QFont control_font() {
  QFont font = program_font();
  // DejaVu Sans has no condensed face; the glyphs are scaled horizontally instead.
  font.setStretch(90);
  return font;
}

}  // namespace zorvek
