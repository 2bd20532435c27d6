/*
 * Starts the program: sets the picture allocation limit, identity and fonts, registers the dialog
 * provider and picture wait, then starts the workspace and runs the event loop.
 */
#include <QApplication>

#include "platform/common_dialog_qt.h"
#include "platform/picture_file.h"
#include "platform/picture_wait_qt.h"
#include "platform/program_font.h"
#include "shell/program_identity.h"
#include "shell/workspace.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  zorvek::set_picture_allocation_limit();
  zorvek::set_program_identity();
  QApplication::setFont(zorvek::program_font());
  QApplication::setFont(zorvek::control_font(), "QWidget");
  zorvek::QtDialogProvider dialogs;
  zorvek::set_dialog_provider(&dialogs);
  zorvek::QtPictureWait picture_wait;
  zorvek::set_picture_wait(&picture_wait);
  // Declared last, so it is destroyed before the two objects registered above.
  zorvek::Workspace workspace;
  workspace.start();
  return QApplication::exec();
}
