#pragma once
// Polling timers that sleep while nothing happens. Activity watches the application's
// input events; on each one (and on wake() for programmatic changes) it is awake for the
// next second. A PollTimer ticks at its interval only while its Activity is awake, so an
// untouched program does not wake up. Tests call tick() directly.
#include <QObject>
#include <QTimer>
#include <functional>

namespace zorvek {

class Activity : public QObject {
  Q_OBJECT
 public:
  explicit Activity(QObject* parent = nullptr, int idle_ms = 1000);
  // Installs the input-event filter on the application.
  void watch_application();
  void wake();
  bool awake() const { return awake_; }
  int idle_ms() const { return idle_ms_; }
  // Tests: fall asleep now, as if the idle time had passed.
  void sleep_now();

 signals:
  void woke();
  void slept();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QTimer idle_;
  int idle_ms_;
  bool awake_ = false;
};

class PollTimer : public QObject {
  Q_OBJECT
 public:
  PollTimer(Activity& activity, int interval_ms, std::function<void()> tick,
            QObject* parent = nullptr);
  void tick() { tick_(); }
  bool running() const { return timer_.isActive(); }
  int interval() const { return timer_.interval(); }

 private:
  QTimer timer_;
  std::function<void()> tick_;
};

}  // namespace zorvek
