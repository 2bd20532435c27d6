#include "shell/main_window.h"

#include <QCloseEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMenuBar>
#include <QSessionManager>

#include "platform/colour.h"

namespace zorvek {

MainWindow::MainWindow() : area_(new QMdiArea(this)) {
  setObjectName(QStringLiteral("mine_mdi"));
  setWindowTitle(QStringLiteral("Zorvek :"));
  resize(600, 424);
  edit_menu_ = menuBar()->addMenu(QStringLiteral("&Edit"));
  edit_menu_->setObjectName(QStringLiteral("edit_menu"));
  area_->setObjectName(QStringLiteral("mine_mdi_area"));
  area_->setBackground(QColor::fromRgb(resolve(kAppWorkspace)));
  area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  area_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // A closed window gives the activation back to the window the user came from, not to
  // the next one in creation order (a start-up window, which would rise over it).
  area_->setActivationOrder(QMdiArea::ActivationHistoryOrder);
  setCentralWidget(area_);
  area_->installEventFilter(this);
  // Logging out asks as closing the window does; a cancel keeps the session going.
  connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
    if (!manager.allowsInteraction()) return;
    if (may_close_ && !may_close_()) manager.cancel();
    manager.release();
  });
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == area_ && event->type() == QEvent::Resize) emit area_resized();
  return QMainWindow::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (may_close_ && !may_close_()) {
    event->ignore();
    return;
  }
  QMainWindow::closeEvent(event);
}

}  // namespace zorvek
