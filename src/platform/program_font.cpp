#include "platform/program_font.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QPointer>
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

namespace {

enum class FamilyKind { missing, installed, generic };

// Asking the font database costs about 0.1 ms even with few fonts, and fonts are made
// for every piece of text drawn: the answers are kept until the fonts change.
FamilyKind family_kind(const QString& family) {
  static QHash<QString, FamilyKind> kinds;
  static QPointer<QGuiApplication> watched;
  if (watched != qGuiApp) {
    kinds.clear();
    watched = qGuiApp;
    if (qGuiApp)
      QObject::connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, qGuiApp,
                       [] { kinds.clear(); });
  }
  const QString key = family.toCaseFolded();
  if (const auto it = kinds.constFind(key); it != kinds.constEnd()) return *it;
  FamilyKind kind = FamilyKind::missing;
  if (QFontDatabase::hasFamily(family))
    kind = FamilyKind::installed;
  else if (QFontDatabase::families().contains(family, Qt::CaseInsensitive))
    kind = FamilyKind::generic;  // "Serif": only the system's matching gives it a face
  kinds.insert(key, kind);
  return kind;
}

}  // namespace

bool family_installed(const QString& family) {
  return family_kind(family) != FamilyKind::missing;
}

void set_font_family(QFont& font, const QString& family) {
  const QString plain = plain_family();
  switch (family_kind(family)) {
    case FamilyKind::installed:
      if (family.compare(plain, Qt::CaseInsensitive) == 0)
        font.setFamilies({family});
      else
        font.setFamilies({family, plain});
      break;
    case FamilyKind::generic:
      // A second family would be tried before the system's choice for the name.
      font.setFamilies({family});
      break;
    case FamilyKind::missing:
      font.setFamilies({plain});
      font.setStyleHint(QFont::SansSerif);
      break;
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
