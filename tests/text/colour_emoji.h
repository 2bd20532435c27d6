#pragma once
// Colour emoji for the text tests: the font that draws them is one of the program's test
// dependencies (scripts/deps.sh installs fonts-noto-color-emoji).
#include <QFontDatabase>
#include <QImage>
#include <QSet>
#include <QString>
#include <gtest/gtest.h>

namespace zorvek::testing {

inline const QString kColourEmojiFamily = QStringLiteral("Noto Color Emoji");

// Pizza, fox and a flag: glyphs no plain font on the test machine has.
inline const QString kPizza = QString::fromUtf8("\xF0\x9F\x8D\x95");
inline const QString kFox = QString::fromUtf8("\xF0\x9F\xA6\x8A");
inline const QString kFlag = QString::fromUtf8("\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7");

inline ::testing::AssertionResult colour_emoji_installed() {
  if (QFontDatabase::families().contains(kColourEmojiFamily))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "the colour emoji font is missing: run scripts/deps.sh (fonts-noto-color-emoji)";
}

// The colours of the pixels that differ from `background` and from every colour in
// `except`.
inline QSet<QRgb> other_colours(const QImage& image, QRgb background, const QSet<QRgb>& except = {}) {
  QSet<QRgb> out;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb c = image.pixel(x, y) | 0xFF000000u;
      if (c != (background | 0xFF000000u) && !except.contains(c)) out.insert(c);
    }
  return out;
}

}  // namespace zorvek::testing
