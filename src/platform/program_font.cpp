#include "platform/program_font.h"

#include <QFontDatabase>
#include <QRawFont>
#include <QStringList>

namespace zorvek {

QFont program_font() {
  QFont font(plain_family());
  font.setPixelSize(10);
  return font;
}

QFont control_font() {
  QFont font = program_font();
  // DejaVu Sans has no condensed face; the glyphs are scaled horizontally instead.
  font.setStretch(90);
  return font;
}

QString plain_family() { return QStringLiteral("DejaVu Sans"); }

bool family_installed(const QString& family) {
  if (family.trimmed().isEmpty()) return false;
  // The list holds the generic names ("Sans Serif") that hasFamily does not know;
  // hasFamily knows a family listed only with its foundries ("Nimbus Sans [URW ]").
  return QFontDatabase::families().contains(family, Qt::CaseInsensitive) ||
         QFontDatabase::hasFamily(family);
}

void set_font_family(QFont& font, const QString& family) {
  const QString plain = plain_family();
  if (!family_installed(family)) {
    font.setFamilies({plain});
    font.setStyleHint(QFont::SansSerif);
  } else if (family.compare(plain, Qt::CaseInsensitive) == 0) {
    font.setFamilies({family});
  } else {
    font.setFamilies({family, plain});
  }
}

bool face_has_glyphs(const QFont& font, const QString& text) {
  const QRawFont face = QRawFont::fromFont(font);
  if (!face.isValid()) return false;
  for (const char32_t c : text.toUcs4())
    if (QChar::isPrint(c) && !face.supportsCharacter(c)) return false;
  return true;
}

void set_caption_family(QFont& font, const QString& family, const QString& caption) {
  set_font_family(font, family);
  if (!face_has_glyphs(font, caption)) set_font_family(font, plain_family());
}

}  // namespace zorvek
