// Main of the symbol font tests: before the application starts, the system's font
// matching is given a configuration of its own (the system's, and aliases that put the
// pictures font first for every name of kAnsweredWithPictures); the application then
// installs the pictures and digits fonts, with the program's pinned fonts as the test
// main does.
#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>

#include "platform/picture_file.h"
#include "platform/program_font.h"
#include "symbol_fonts.h"

namespace {

QByteArray font_configuration() {
  QByteArray conf =
      "<?xml version=\"1.0\"?>\n"
      "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
      "<fontconfig>\n"
      "  <include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>\n";
  for (const QString& family : zorvek::testing::kAnsweredWithPictures)
    conf += "  <alias binding=\"strong\"><family>" + family.toUtf8() +
            "</family><prefer><family>" + zorvek::testing::kPicturesFamily.toUtf8() +
            "</family></prefer></alias>\n";
  return conf + "</fontconfig>\n";
}

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir dir;
  QFile conf(dir.filePath(QStringLiteral("fonts.conf")));
  if (!dir.isValid() || !conf.open(QIODevice::WriteOnly) ||
      conf.write(font_configuration()) < 0 || !conf.flush()) {
    std::fprintf(stderr, "cannot write the font configuration\n");
    return 1;
  }
  conf.close();
  qputenv("FONTCONFIG_FILE", QFile::encodeName(conf.fileName()));
  qputenv("QT_QPA_PLATFORM", "offscreen");

  QApplication app(argc, argv);
  zorvek::set_picture_allocation_limit();
  QApplication::setFont(zorvek::program_font());
  QApplication::setFont(zorvek::control_font(), "QWidget");
  QList<int> fonts;
  for (const QByteArray& font : {zorvek::testing::pictures_font(), zorvek::testing::digits_font()})
    fonts.append(QFontDatabase::addApplicationFontFromData(font));
  if (fonts.contains(-1)) {
    std::fprintf(stderr, "cannot install the test fonts (is fonts-dejavu-core installed?)\n");
    return 1;
  }
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  for (const int id : fonts) QFontDatabase::removeApplicationFont(id);
  return result;
}
