// Shared main of the window test binaries: a QApplication on the offscreen platform with
// the program's pinned fonts, so layouts and text pixels are the same on every machine.
#include <QApplication>
#include <gtest/gtest.h>

#include "platform/picture_file.h"
#include "platform/program_font.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  zorvek::set_picture_allocation_limit();
  zorvek::set_picture_reader(QStringLiteral(ZORVEK_TEST_PICTURE_READER));
  QApplication::setFont(zorvek::program_font());
  QApplication::setFont(zorvek::control_font(), "QWidget");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
