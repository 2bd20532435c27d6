#include "shell/program_identity.h"

#include <QApplication>

static void init_app_icon_resources() { Q_INIT_RESOURCE(app_icon); }

namespace zorvek {

QIcon program_icon() {
  init_app_icon_resources();
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64, 128, 256})
    icon.addFile(QStringLiteral(":/app/%1.png").arg(size), QSize(size, size));
  return icon;
}

void set_program_identity() {
  // The name stays lower case: it is the X11 window class the desktop entry names, and
  // the name of the folder the program keeps its scratch picture in.
  QApplication::setApplicationName(QStringLiteral("zorvek"));
  QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopId));
  QApplication::setWindowIcon(program_icon());
}

}  // namespace zorvek
