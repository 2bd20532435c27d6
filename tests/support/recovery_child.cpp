// A program that is killed: it starts the workspace on the offscreen platform, draws the
// recovery tests' picture, has its recovery record written, prints the record's path on a
// line of its own and waits to be killed, so a test can restore what a killed program kept.
//   zorvek_recovery_child <application name>
// The application name (the test's own) and XDG_CACHE_HOME from the environment put the
// record where the test looks for it.
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <cstdio>

#include "platform/picture_file.h"
#include "platform/program_font.h"
#include "shell/recovery_keeper.h"
#include "support/recovery_picture.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc > 1) QApplication::setApplicationName(QString::fromLocal8Bit(argv[1]));
  zorvek::set_picture_allocation_limit();
  QApplication::setFont(zorvek::program_font());
  QApplication::setFont(zorvek::control_font(), "QWidget");
  zorvek::Workspace ws;
  zorvek::testing::start_workspace(ws);
  zorvek::testing::draw_recovery_picture(ws);
  zorvek::RecoveryKeeper* keeper = ws.recovery();
  if (!keeper || !keeper->active()) return 2;
  keeper->write_now();
  std::printf("%s\n", keeper->record_path().toLocal8Bit().constData());
  std::fflush(stdout);
  for (;;) ::pause();
}
