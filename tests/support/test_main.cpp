// Shared main of the window test binaries: a QApplication on the offscreen platform with
// the program's pinned fonts, so layouts and text pixels are the same on every machine,
// and a cache folder of its own.
#include <QApplication>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/picture_file.h"
#include "platform/program_font.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // The program keeps its scratch picture and its recovery records in the cache folder:
  // each test binary has one of its own, gone when it ends, so no test sees another's.
  QTemporaryDir cache;
  if (cache.isValid()) qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
  QApplication app(argc, argv);
  // What the program keeps between runs (the recent files) goes to a folder of this run,
  // never to the user's settings.
  QTemporaryDir settings;
  if (!settings.isValid()) return 2;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
  zorvek::set_picture_allocation_limit();
  zorvek::set_picture_reader(QStringLiteral(ZORVEK_TEST_PICTURE_READER));
  QApplication::setFont(zorvek::program_font());
  QApplication::setFont(zorvek::control_font(), "QWidget");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
