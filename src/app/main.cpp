#include <QApplication>
#include <QFont>

#include "platform/common_dialog_qt.h"
#include "workspace/workspace.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("zorvek"));
  // The window layouts are tight: a small, narrow font keeps every caption inside its control.
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(10);
  QApplication::setFont(font);
  zorvek::QtDialogProvider dialogs;
  zorvek::set_dialog_provider(&dialogs);
  zorvek::Workspace workspace;
  workspace.start();
  return QApplication::exec();
}
