#pragma once
#include <QMainWindow>
#include <QString>
#include <functional>

class QMdiArea;
class QMenu;

namespace zorvek {

// The main window: caption "Zorvek :", a menu bar, and an MDI area in the
// application-workspace colour that holds every other window.
class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  MainWindow();
  QMdiArea* area() const { return area_; }
  QMenu* file_menu() const { return file_menu_; }
  QMenu* edit_menu() const { return edit_menu_; }
  QMenu* view_menu() const { return view_menu_; }
  QMenu* help_menu() const { return help_menu_; }

  // Asked before the window closes (its close button, Alt+F4, the end of the session): the
  // window stays open unless it answers true.
  void set_close_check(std::function<bool()> may_close) { may_close_ = std::move(may_close); }
  // Opens a layered picture file dropped anywhere in the window (on any window inside it
  // that does not take the drop itself). Called after the drop has been answered.
  void set_layered_drop(std::function<void(const QString&)> open) {
    open_layered_ = std::move(open);
  }

 signals:
  // The client area changed size (the maximized size arrives after show on X11).
  void area_resized();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  QMdiArea* area_;
  QMenu* file_menu_;
  QMenu* edit_menu_;
  QMenu* view_menu_;
  QMenu* help_menu_;
  std::function<bool()> may_close_;
  std::function<void(const QString&)> open_layered_;
};

}  // namespace zorvek
