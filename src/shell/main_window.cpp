#include "shell/main_window.h"

#include <QCloseEvent>
#include <QDropEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMenuBar>
#include <QSessionManager>
#include <QVBoxLayout>

#include "platform/colour.h"
#include "platform/dropped_files.h"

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
  view_menu_ = menus->addMenu(QStringLiteral("&View"));
  view_menu_->setObjectName(QStringLiteral("view_menu"));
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
  // Drags over every window inside that does not take them come here.
  setAcceptDrops(true);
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

namespace {

// The layered file a drag of `event` brings, taken as a copy; empty when it brings none.
QString layered_drop(QDropEvent& event, bool wanted) {
  const std::optional<DroppedFile> file = dropped_file(event.mimeData());
  if (!wanted || !file || !file->layered || !take_as_copy(event)) {
    event.ignore();
    return QString();
  }
  return file->path;
}

}  // namespace

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  layered_drop(*event, bool(open_layered_));
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event) {
  layered_drop(*event, bool(open_layered_));
}

void MainWindow::dropEvent(QDropEvent* event) {
  const QString path = layered_drop(*event, bool(open_layered_));
  if (path.isEmpty()) return;
  // The open may ask questions or show messages: not while the dragging program waits.
  QMetaObject::invokeMethod(
      this, [this, path] { if (open_layered_) open_layered_(path); }, Qt::QueuedConnection);
}

}  // namespace zorvek
