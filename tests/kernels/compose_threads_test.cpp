// The band pool that large composes share out among threads, and what a banded compose
// still promises: one announcement of its write, from the calling thread, before any
// pixel changes.
#include <gtest/gtest.h>

#include <QImage>
#include <array>
#include <atomic>
#include <thread>
#include <vector>

#include "platform/band_pool.h"
#include "platform/blit_kernels.h"
#include "model/compositor.h"
#include "model/layer_stack.h"

namespace zorvek {
namespace {

struct Tally {
  std::array<std::atomic<int>, 64> runs{};
  std::atomic<int> bad_worker{0};
  int threads = 1;
};

void count_band(void* context, int band, int worker) {
  auto& t = *static_cast<Tally*>(context);
  ++t.runs[std::size_t(band)];
  if (worker < 0 || worker >= t.threads) ++t.bad_worker;
}

TEST(BandPool, EveryBandRunsOnceOnEveryPoolSizeJobAfterJob) {
  for (int threads : {1, 2, 3, 8}) {
    BandPool pool(threads);
    EXPECT_EQ(pool.threads(), threads);
    for (int job = 0; job < 300; ++job) {
      Tally t;
      t.threads = threads;
      const int bands = 1 + job % 64;
      pool.run(bands, &count_band, &t);
      for (int b = 0; b < 64; ++b) ASSERT_EQ(t.runs[std::size_t(b)], b < bands ? 1 : 0);
      ASSERT_EQ(t.bad_worker, 0);
    }
  }
}

TEST(BandPool, EachWorkerNumberIsOneThreadWithinAJob) {
  BandPool pool(4);
  struct Owners {
    std::array<std::atomic<std::thread::id>, 4> owner{};
    std::atomic<int> clashes{0};
  } owners;
  pool.run(
      400,
      [](void* context, int, int worker) {
        auto& o = *static_cast<Owners*>(context);
        std::thread::id none;
        const std::thread::id me = std::this_thread::get_id();
        auto& slot = o.owner[std::size_t(worker)];
        if (!slot.compare_exchange_strong(none, me) && none != me) ++o.clashes;
      },
      &owners);
  EXPECT_EQ(owners.clashes, 0);
  // The caller is worker 0 (when the others left it any band).
  const std::thread::id first = owners.owner[0].load();
  EXPECT_TRUE(first == std::thread::id() || first == std::this_thread::get_id());
}

// Two callers at once, and a job started from inside a band: each draws what the other
// holds up on its own thread, and everything is drawn once.
TEST(BandPool, ConcurrentAndNestedJobsAllFinish) {
  BandPool pool(3);
  struct Nested {
    BandPool* pool;
    std::atomic<int> outer{0};
    std::atomic<int> inner_wrong{0};
  } nested{&pool};
  std::thread other([&] {
    for (int i = 0; i < 200; ++i) {
      Tally t;
      t.threads = 3;
      pool.run(16, &count_band, &t);
      for (int b = 0; b < 16; ++b) ASSERT_EQ(t.runs[std::size_t(b)], 1);
    }
  });
  for (int i = 0; i < 50; ++i) {
    nested.outer = 0;
    pool.run(
        8,
        [](void* context, int, int) {
          auto& n = *static_cast<Nested*>(context);
          ++n.outer;
          Tally t;
          t.threads = 3;
          n.pool->run(4, &count_band, &t);
          for (int b = 0; b < 4; ++b) n.inner_wrong += t.runs[std::size_t(b)] != 1;
        },
        &nested);
    ASSERT_EQ(nested.outer, 8);
  }
  other.join();
  EXPECT_EQ(nested.inner_wrong, 0);
}

// Records the canvas's announcements, with the thread and the canvas as it was then.
struct CanvasWatch : SurfaceObserver {
  int writes = 0;
  int replaces = 0;
  QRect rect;
  std::thread::id thread;
  QRgb pixel_then = 0;
  void before_write(Surface& s, const QRect& r) override {
    ++writes;
    rect = r;
    thread = std::this_thread::get_id();
    pixel_then = s.image().pixel(s.image().width() - 1, s.image().height() - 1);
  }
  void before_replace(Surface&) override { ++replaces; }
};

TEST(BandedCompose, AnnouncesItsWriteOnceFromTheCallingThreadBeforeWriting) {
  blit::set_thread_count(4);
  LayerStack stack;
  stack.canvas.set_outer_size(QSize(802, 502));  // 800 x 500, banded
  for (int k = 1; k <= LayerStack::kSlots; ++k) {
    LayerSlot& slot = stack.slot(k);
    slot.bitmap.set_outer_size(QSize(404, 254));
    slot.bitmap.image_for_write().fill(0xFF000000u | QRgb(0x102030 * k));
    slot.frame = {0, 0, 802, 502};
    slot.preview = 1;
    slot.opacity = 40 * k;
  }
  stack.canvas.image_for_write().fill(0xFF123456u);
  CanvasWatch watch;
  stack.canvas.set_observer(&watch);
  compose_canvas(stack);
  stack.canvas.set_observer(nullptr);
  blit::set_thread_count(0);
  EXPECT_EQ(watch.writes, 1);
  EXPECT_EQ(watch.replaces, 0);
  EXPECT_EQ(watch.rect, stack.canvas.image().rect());
  EXPECT_EQ(watch.thread, std::this_thread::get_id());
  EXPECT_EQ(watch.pixel_then, 0xFF123456u);
  EXPECT_NE(stack.canvas.image().pixel(799, 499), 0xFF123456u);
}

}  // namespace
}  // namespace zorvek
