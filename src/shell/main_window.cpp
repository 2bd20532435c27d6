#include "shell/main_window.h"

#include <QEvent>
#include <QMdiArea>

#include "platform/colour.h"

namespace zorvek {

MainWindow::MainWindow() : area_(new QMdiArea(this)) {
  setObjectName(QStringLiteral("mine_mdi"));
  setWindowTitle(QStringLiteral("Zorvek :"));
  resize(600, 424);
  area_->setObjectName(QStringLiteral("mine_mdi_area"));
  area_->setBackground(QColor::fromRgb(resolve(kAppWorkspace)));
  area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  area_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // A closed window gives the activation back to the window the user came from, not to
  // the next one in creation order (a start-up window, which would rise over it).
  area_->setActivationOrder(QMdiArea::ActivationHistoryOrder);
  setCentralWidget(area_);
  area_->installEventFilter(this);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == area_ && event->type() == QEvent::Resize) emit area_resized();
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace zorvek
