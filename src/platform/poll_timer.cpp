/*
 * Runs interval timers only around recent input. The event filter passes input events to wake(),
 * which restarts a single-shot idle timer; when that runs out, slept() stops the connected poll
 * timers, and the next wake() emits woke() to start them again.
 */
#include "platform/poll_timer.h"

#include <QCoreApplication>
#include <QEvent>

namespace zorvek {

namespace {

bool is_input_event(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::InputMethod:
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::WindowActivate:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop:
    case QEvent::Shortcut:
      return true;
    default:
      return false;
  }
}

}  // namespace

Activity::Activity(QObject* parent, int idle_ms) : QObject(parent), idle_ms_(idle_ms) {
  idle_.setSingleShot(true);
  idle_.setInterval(idle_ms_);
  connect(&idle_, &QTimer::timeout, this, [this] {
    awake_ = false;
    emit slept();
  });
}

void Activity::watch_application() {
  if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

void Activity::wake() {
  // Restarted even when already awake, so the idle time counts from the latest call: with 1000 ms,
  // calls at 0 and 600 keep it awake until 1600.
  idle_.start();
  if (awake_) return;
  awake_ = true;
  emit woke();
}

void Activity::sleep_now() {
  // Left running, the idle timer would emit slept() a second time.
  idle_.stop();
  if (!awake_) return;
  awake_ = false;
  emit slept();
}

bool Activity::eventFilter(QObject* watched, QEvent* event) {
  if (is_input_event(event->type())) wake();
  // The base filter returns false, so the event still reaches its target.
  return QObject::eventFilter(watched, event);
}

PollTimer::PollTimer(Activity& activity, int interval_ms, std::function<void()> tick,
                     QObject* parent)
    : QObject(parent), tick_(tick ? std::move(tick) : [] {}) {
  timer_.setInterval(interval_ms);
  connect(&timer_, &QTimer::timeout, this, [this] { tick_(); });
  connect(&activity, &Activity::woke, &timer_, qOverload<>(&QTimer::start));
  connect(&activity, &Activity::slept, &timer_, &QTimer::stop);
  // woke() is emitted only on the change to awake, so a timer made while already awake must start
  // itself.
  if (activity.awake()) timer_.start();
}

}  // namespace zorvek
