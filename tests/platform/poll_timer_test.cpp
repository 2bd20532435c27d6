/*
 * Checks that polling timers follow one shared activity: waking it starts the timers attached to
 * it, and putting it to sleep stops them. The wake and sleep signals are counted with spies, since
 * a repeated call must not report a second change. The activity can be woken by hand or by input
 * events seen through the application, and it falls asleep by hand or after its idle time.
 */
#include "platform/poll_timer.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QSignalSpy>
#include <QTimerEvent>
#include <QWidget>
#include <gtest/gtest.h>

namespace zorvek {
namespace {

TEST(PollTimer, RunsOnlyWhileTheActivityIsAwake) {
  Activity activity;
  EXPECT_FALSE(activity.awake());
  EXPECT_EQ(activity.idle_ms(), 1000);
  int ticks = 0;
  PollTimer fast(activity, 10, [&] { ++ticks; });
  PollTimer slow(activity, 100, [&] { ticks += 10; });
  EXPECT_EQ(fast.interval(), 10);
  EXPECT_FALSE(fast.running());
  EXPECT_FALSE(slow.running());

  QSignalSpy woke(&activity, &Activity::woke);
  QSignalSpy slept(&activity, &Activity::slept);
  activity.wake();
  activity.wake();
  EXPECT_TRUE(activity.awake());
  EXPECT_EQ(woke.count(), 1);
  EXPECT_TRUE(fast.running());
  EXPECT_TRUE(slow.running());

  // A timer made while awake runs at once.
  PollTimer late(activity, 1, [] {});
  EXPECT_TRUE(late.running());

  activity.sleep_now();
  activity.sleep_now();
  EXPECT_FALSE(activity.awake());
  EXPECT_EQ(slept.count(), 1);
  EXPECT_FALSE(fast.running());
  EXPECT_FALSE(slow.running());
  EXPECT_FALSE(late.running());

  // Calling tick() by hand runs the callback even though the timers are stopped. The sum is 1 + 10
  // = 11 only if each callback ran once, because no event loop pass has let a timer fire before
  // this.
  fast.tick();
  slow.tick();
  EXPECT_EQ(ticks, 11);
}

TEST(PollTimer, IdleTimeEndsTheWakefulness) {
  Activity activity(nullptr, 0);  // idle at the next pass of the event loop
  PollTimer timer(activity, 10, [] {});
  QSignalSpy slept(&activity, &Activity::slept);
  activity.wake();
  EXPECT_TRUE(timer.running());
  QCoreApplication::processEvents();
  EXPECT_FALSE(activity.awake());
  EXPECT_EQ(slept.count(), 1);
  EXPECT_FALSE(timer.running());
}

TEST(Activity, InputEventsWakeOthersDoNot) {
  Activity activity;
  activity.watch_application();
  QWidget widget;

  QPaintEvent paint(QRect(0, 0, 1, 1));
  QApplication::sendEvent(&widget, &paint);
  QTimerEvent timer(1);
  QApplication::sendEvent(&widget, &timer);
  EXPECT_FALSE(activity.awake());

  QMouseEvent move(QEvent::MouseMove, QPointF(1, 1), QPointF(1, 1), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&widget, &move);
  EXPECT_TRUE(activity.awake());

  // Back to sleep first, or the key press would find the activity still awake from the mouse move
  // and prove nothing.
  activity.sleep_now();
  QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
  QApplication::sendEvent(&widget, &key);
  EXPECT_TRUE(activity.awake());
}

}  // namespace
}  // namespace zorvek
