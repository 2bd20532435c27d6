#pragma once
// Child windows of the main window. A form is loaded at its first use (shown, hidden or
// one of its controls touched), which runs its load handler once; hiding a form that is
// not loaded loads it hidden; closing a form unloads it, and its next use builds it afresh.
#include <QMdiArea>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>
#include <functional>

class QMdiSubWindow;

namespace zorvek {

enum class FrameKind {
  none,        // no border, no caption
  fixed_tool,  // fixed tool-window border with caption, no minimise or maximise box
  sizable,     // sizable border with caption and minimise and maximise boxes
};

// The layout's frame: what a window's outer size adds to its client area, whatever
// frame the Qt style actually draws.
constexpr QSize layout_frame(FrameKind k) {
  return k == FrameKind::fixed_tool ? QSize(6, 24)
         : k == FrameKind::sizable  ? QSize(8, 30)
                                    : QSize(0, 0);
}

class Form : public QWidget {
  Q_OBJECT
 public:
  // `client` is the client area; the form's widget is exactly that size.
  Form(const QString& name, const QString& caption, FrameKind frame, QSize client,
       QWidget* parent = nullptr);
  ~Form() override;

  FrameKind frame_kind() const { return frame_; }
  QString caption() const;
  void set_caption(const QString& caption);

  // Outer geometry as the program reads and writes it, in whole pixels, relative to the
  // main window's client area: client area + the layout's frame. Positions are those of
  // the area's contents, so they stay put while the area scrolls.
  int left() const;
  int top() const;
  int outer_width() const;
  int outer_height() const;
  void set_left(int left);
  void set_top(int top);
  void move_to(int left, int top);
  void set_outer_size(int width, int height);
  // The outer size as the style really draws it: the sub-window's frame geometry, whose
  // border and caption may differ from the layout's frame. Windows placed against one
  // another on screen use this; before the form is attached it is the layout's outer size.
  QSize drawn_outer_size() const;

  // A window of a fixed tool-window frame whose size the user may still change by
  // dragging its edges; the program sets its size as before.
  void set_user_resizable(bool resizable);
  bool user_resizable() const { return user_resizable_; }

  // Start-up windows get no close box and ignore close requests.
  void set_closable(bool closable);
  bool closable() const { return closable_; }
  // The program closes the form, even one the user cannot close: it unloads as closing
  // would unload it.
  void unload();

  // The MDI sub-window that frames this form (null before it is attached).
  QMdiSubWindow* sub_window() const;
  // Puts the form into `area` inside a sub-window framed per frame_kind(), hidden.
  void attach(QMdiArea* area);

  // Load handler: runs once, right after the form is attached.
  virtual void load() {}

  // Shows or hides the sub-window only when that changes its state: showing a form that
  // is already shown neither raises nor activates it. A form hidden while it is the
  // active window hands the activation back to the window the user was in before.
  void show_form();
  void hide_form();
  bool form_visible() const;
  // Shows the form if needed, raises it over the other windows and activates it: what a
  // command does that shows a window the user must see, open already or not.
  void show_in_front();

  // A side window opens inside the visible part of the area: when it is shown it is
  // moved (and, if sizable, shrunk) as far as needed to keep its caption, its close box
  // and as much of it as fits in view. Start-up windows keep the places they are given.
  void set_kept_in_view(bool kept);
  bool kept_in_view() const { return kept_in_view_; }
  // The same for a shown window whose bounds the program has just changed.
  void bring_into_view();

 signals:
  // Emitted when the form is closed and is about to be destroyed (deleteLater).
  void unloaded();

 protected:
  void closeEvent(QCloseEvent* event) override;
  // Follows the sub-window when the user drags it.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  FrameKind frame_;
  QString caption_;
  bool closable_ = true;
  bool user_resizable_ = false;
  QPointer<QMdiSubWindow> sub_;
  int left_ = 0;
  int top_ = 0;
  bool unloading_ = false;
  bool kept_in_view_ = false;

  void hand_activation_back();
};

// Holds one form lazily. The factory builds the form; the slot attaches it to the area
// and runs its load handler. After the form is closed the slot is empty again. The form
// reports its closing to this very slot, so a slot is neither copied nor moved; the
// report's connection ends with the slot, even when the form outlives it.
template <class T>
class FormSlot {
 public:
  FormSlot(QMdiArea* area, std::function<T*()> factory)
      : area_(area), factory_(std::move(factory)) {}
  FormSlot(const FormSlot&) = delete;
  FormSlot& operator=(const FormSlot&) = delete;
  FormSlot(FormSlot&&) = delete;
  FormSlot& operator=(FormSlot&&) = delete;

  bool loaded() const { return form_ != nullptr; }
  T* peek() const { return form_.data(); }

  // Loads the form if needed (hidden) and returns it.
  T* get() {
    if (!form_) {
      T* f = factory_();
      form_ = f;
      QObject::connect(f, &Form::unloaded, &receiver_, [this, f] {
        if (form_ == f) form_ = nullptr;
      });
      f->attach(area_);
      f->load();
    }
    return form_.data();
  }
  void show() { get()->show_form(); }
  void show_in_front() { get()->show_in_front(); }
  void hide() { get()->hide_form(); }
  bool visible() const { return form_ && form_->form_visible(); }

 private:
  QMdiArea* area_;
  std::function<T*()> factory_;
  QPointer<T> form_;
  // Context of the unload connection: destroyed first, so no report reaches a dead slot.
  QObject receiver_;
};

}  // namespace zorvek
