#include "shell/main_window.h"

#include <QCloseEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMenuBar>
#include <QSessionManager>
#include <QVBoxLayout>

#include "platform/colour.h"

namespace zorvek {

MainWindow::MainWindow() {
  setObjectName(QStringLiteral("mine_mdi"));
  setWindowTitle(QStringLiteral("Zorvek :"));
  // A control's tip shows on hover also while another program has the keyboard.
  setAttribute(Qt::WA_AlwaysShowToolTips);
  resize(600, 424);
  // The menu bar sits in the central widget above the area, not as the main window's own:
  // there a maximized child window would lose its caption and buttons to it.
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* menus = new QMenuBar(central);
  menus->setObjectName(QStringLiteral("menu_bar"));
  file_menu_ = menus->addMenu(QStringLiteral("&File"));
  file_menu_->setObjectName(QStringLiteral("file_menu"));
  edit_menu_ = menus->addMenu(QStringLiteral("&Edit"));
  edit_menu_->setObjectName(QStringLiteral("edit_menu"));
  help_menu_ = menus->addMenu(QStringLiteral("&Help"));
  help_menu_->setObjectName(QStringLiteral("help_menu"));
  area_ = new QMdiArea(central);
  layout->addWidget(menus);
  layout->addWidget(area_);
  area_->setObjectName(QStringLiteral("mine_mdi_area"));
  area_->setBackground(QColor::fromRgb(resolve(kAppWorkspace)));
  area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  area_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // A closed window gives the activation back to the window the user came from, not to
  // the next one in creation order (a start-up window, which would rise over it).
  area_->setActivationOrder(QMdiArea::ActivationHistoryOrder);
  setCentralWidget(central);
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
