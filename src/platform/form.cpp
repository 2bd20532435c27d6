#include "platform/form.h"

#include <QCloseEvent>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <algorithm>
#include <limits>

namespace zorvek {

namespace {

Qt::WindowFlags sub_window_flags(FrameKind kind, bool closable) {
  if (kind == FrameKind::none) return Qt::FramelessWindowHint;
  if (kind == FrameKind::sizable) {
    Qt::WindowFlags flags = Qt::SubWindow | Qt::WindowTitleHint | Qt::CustomizeWindowHint |
                            Qt::WindowMinMaxButtonsHint | Qt::WindowSystemMenuHint;
    if (closable) flags |= Qt::WindowCloseButtonHint;
    return flags;
  }
  Qt::WindowFlags flags = Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint;
  // A sub-window shows its close button only with the system menu hint as well.
  if (closable) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  return flags;
}

// What the style's frame adds around the form: the sub-window keeps the form inside its
// contents margins (border and caption).
QSize style_frame(const QMdiSubWindow* sub) {
  const QMargins m = sub->contentsMargins();
  return QSize(m.left() + m.right(), m.top() + m.bottom());
}

// How far the area has scrolled its contents: a sub-window's place in the contents is its
// place in the viewport plus this.
QPoint area_scroll(const QMdiSubWindow* sub) {
  const QMdiArea* area = sub ? sub->mdiArea() : nullptr;
  if (!area) return QPoint();
  return QPoint(area->horizontalScrollBar()->value(), area->verticalScrollBar()->value());
}

// A window dragged far off an area that has scrolled after it lies beyond int in the
// contents: places are summed in 64 bits and saturated.
int saturated(qint64 v) {
  return int(std::clamp<qint64>(v, std::numeric_limits<int>::min(),
                                std::numeric_limits<int>::max()));
}
QPoint contents_place(QPoint in_viewport, QPoint scroll) {
  return QPoint(saturated(qint64(in_viewport.x()) + scroll.x()),
                saturated(qint64(in_viewport.y()) + scroll.y()));
}
QPoint viewport_place(QPoint in_contents, QPoint scroll) {
  return QPoint(saturated(qint64(in_contents.x()) - scroll.x()),
                saturated(qint64(in_contents.y()) - scroll.y()));
}

}  // namespace

Form::Form(const QString& name, const QString& caption, FrameKind frame, QSize client,
           QWidget* parent)
    : QWidget(parent), frame_(frame), caption_(caption) {
  setObjectName(name);
  setWindowTitle(caption);
  // A sizable window follows its sub-window when that is resized or maximized.
  if (frame == FrameKind::sizable)
    resize(client.expandedTo(QSize(0, 0)));
  else
    setFixedSize(client.expandedTo(QSize(0, 0)));
}

Form::~Form() = default;

QString Form::caption() const { return caption_; }

void Form::set_caption(const QString& caption) {
  caption_ = caption;
  setWindowTitle(caption);
  if (sub_) sub_->setWindowTitle(caption);
}

int Form::left() const { return left_; }
int Form::top() const { return top_; }
int Form::outer_width() const { return width() + layout_frame(frame_).width(); }
int Form::outer_height() const { return height() + layout_frame(frame_).height(); }

void Form::set_left(int left) { move_to(left, top_); }
void Form::set_top(int top) { move_to(left_, top); }

void Form::move_to(int left, int top) {
  left_ = left;
  top_ = top;
  if (!sub_) return;
  const QPoint scroll = area_scroll(sub_);
  sub_->move(viewport_place(QPoint(left_, top_), scroll));
  // A move that changes the area's range can make it scroll its contents, which leaves
  // the strip it uncovered to the next paint. Qt's next fast move of a window over that
  // strip copies it unpainted into the window (a right double-click moves the canvas
  // window twice before any paint), so the area is painted at once.
  if (area_scroll(sub_) != scroll && sub_->isVisible()) sub_->mdiArea()->viewport()->repaint();
}

void Form::set_outer_size(int width, int height) {
  const QSize frame = layout_frame(frame_);
  const QSize client(std::max(0, width - frame.width()), std::max(0, height - frame.height()));
  if (frame_ == FrameKind::sizable || user_resizable_)
    resize(client);
  else
    setFixedSize(client);
  if (sub_) sub_->resize(size() + style_frame(sub_));
}

void Form::set_user_resizable(bool resizable) {
  if (resizable == user_resizable_ || frame_ == FrameKind::sizable) return;
  user_resizable_ = resizable;
  const QSize now = size();
  if (resizable) {
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(now);
  } else {
    setFixedSize(now);
  }
}

QSize Form::drawn_outer_size() const {
  if (!sub_) return QSize(outer_width(), outer_height());
  return sub_->frameGeometry().size();
}

void Form::set_closable(bool closable) {
  if (closable == closable_) return;
  closable_ = closable;
  if (!sub_) return;
  // Changing the flags must not change whether the window shows.
  const bool hidden = sub_->isHidden();
  sub_->setWindowFlags(sub_window_flags(frame_, closable_));
  sub_->setVisible(!hidden);
}

QMdiSubWindow* Form::sub_window() const { return sub_.data(); }

void Form::attach(QMdiArea* area) {
  if (sub_ || !area) return;
  QMdiSubWindow* sub = area->addSubWindow(this, sub_window_flags(frame_, closable_));
  // Closing goes through closeEvent below, which decides whether the form unloads.
  sub->setAttribute(Qt::WA_DeleteOnClose, false);
  sub->setWindowTitle(caption_);
  sub->hide();
  sub_ = sub;
  // Position and size are set explicitly, so the area never places the window itself
  // (it would when it is first shown).
  sub->resize(size() + style_frame(sub));
  sub->move(viewport_place(QPoint(left_, top_), area_scroll(sub)));
  sub->installEventFilter(this);
}

bool Form::eventFilter(QObject* watched, QEvent* event) {
  // The type first: the sub-window also sends events while it is being destroyed, when
  // it is no longer a QMdiSubWindow and sub_ must not be read as one.
  if (event->type() == QEvent::Move && watched == sub_) {
    const QPoint p = contents_place(sub_->pos(), area_scroll(sub_));
    left_ = p.x();
    top_ = p.y();
  }
  return QWidget::eventFilter(watched, event);
}

void Form::show_form() {
  if (!sub_ || !sub_->isHidden()) return;
  sub_->show();
  bring_into_view();
}

void Form::hide_form() {
  if (!sub_ || sub_->isHidden()) return;
  hand_activation_back();
  sub_->hide();
}

void Form::show_in_front() {
  show_form();
  if (!sub_) return;
  sub_->raise();
  if (QMdiArea* area = sub_->mdiArea()) area->setActiveSubWindow(sub_);
}

void Form::set_kept_in_view(bool kept) { kept_in_view_ = kept; }

void Form::bring_into_view() {
  if (!kept_in_view_ || !sub_ || sub_->isHidden()) return;
  // A maximized window fills the area already; a minimized one is a caption at its foot.
  if (sub_->isMaximized() || sub_->isMinimized()) return;
  const QMdiArea* area = sub_->mdiArea();
  // Before the area is shown its viewport has no size of its own yet.
  if (!area || !area->isVisible()) return;
  const QSize view = area->viewport()->size();
  QRect r = sub_->geometry();  // in the viewport
  if (frame_ == FrameKind::sizable && (r.width() > view.width() || r.height() > view.height())) {
    r.setSize(r.size().boundedTo(view).expandedTo(sub_->minimumSize()));
    sub_->resize(r.size());
  }
  // The top left corner last, so that the caption and the close box stay in view when
  // the window cannot fit whole.
  const int x = std::max(0, std::min(r.x(), view.width() - r.width()));
  const int y = std::max(0, std::min(r.y(), view.height() - r.height()));
  if (QPoint(x, y) != r.topLeft()) sub_->move(x, y);
}

void Form::hand_activation_back() {
  QMdiArea* area = sub_ ? sub_->mdiArea() : nullptr;
  if (!area || area->activeSubWindow() != sub_) return;
  // Left alone the area activates the next window in creation order, only once this one
  // is destroyed, and a start-up window would rise over the window the user was in.
  const QList<QMdiSubWindow*> history = area->subWindowList(QMdiArea::ActivationHistoryOrder);
  for (auto it = history.crbegin(); it != history.crend(); ++it) {
    QMdiSubWindow* w = *it;
    if (w != sub_ && !w->isHidden() && !w->isMinimized()) {
      area->setActiveSubWindow(w);
      return;
    }
  }
}

bool Form::form_visible() const { return sub_ && !sub_->isHidden(); }

void Form::closeEvent(QCloseEvent* event) {
  if (!closable_) {
    event->ignore();
    return;
  }
  event->accept();
  unload();
}

void Form::unload() {
  if (unloading_) return;
  unloading_ = true;
  emit unloaded();
  // Deferred: we may be inside the sub-window's own close handling, or a handler of one
  // of the form's controls.
  if (sub_) {
    hand_activation_back();
    sub_->hide();
    sub_->deleteLater();
  } else {
    deleteLater();
  }
}

}  // namespace zorvek
