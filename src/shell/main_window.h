#pragma once
#include <QMainWindow>

class QMdiArea;

namespace zorvek {

// The main window: caption "Zorvek :", an MDI area in the application-workspace colour.
class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  MainWindow();
  QMdiArea* area() const { return area_; }

 signals:
  // The client area changed size (the maximized size arrives after show on X11).
  void area_resized();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QMdiArea* area_;
};

}  // namespace zorvek
