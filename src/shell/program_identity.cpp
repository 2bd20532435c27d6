#include "shell/program_identity.h"

#include <QApplication>
#include <QSettings>

static void init_app_icon_resources() { Q_INIT_RESOURCE(app_icon); }

namespace zorvek {

QIcon program_icon() {
  init_app_icon_resources();
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64, 128, 256})
    icon.addFile(QStringLiteral(":/app/%1.png").arg(size), QSize(size, size));
  return icon;
}

QString program_version() { return QStringLiteral(ZORVEK_VERSION); }

QString licence_text() {
  QString id = QString::fromLatin1(kLicenceId);
  id.remove(QStringLiteral("LicenseRef-"));
  return id;
}

std::unique_ptr<QSettings> program_settings() {
  const QString app = QCoreApplication::applicationName();
  const QString organisation = QCoreApplication::organizationName();
  return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                     organisation.isEmpty() ? app : organisation, app);
}

void set_program_identity() {
  // The name stays lower case: it is the X11 window class the desktop entry names, and
  // the name of the folder the program keeps its scratch picture in.
  QApplication::setApplicationName(QStringLiteral("zorvek"));
  QApplication::setApplicationVersion(program_version());
  QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopId));
  QApplication::setWindowIcon(program_icon());
}

}  // namespace zorvek
