// Main of the core test binary: a QGuiApplication (fonts and images need one, widgets do
// not) on the offscreen platform with the program's pinned font.
#include <QGuiApplication>
#include <gtest/gtest.h>

#include "platform/picture_file.h"
#include "platform/program_font.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  zorvek::set_picture_allocation_limit();
  zorvek::set_picture_reader(QStringLiteral(ZORVEK_TEST_PICTURE_READER));
  QGuiApplication::setFont(zorvek::program_font());
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
