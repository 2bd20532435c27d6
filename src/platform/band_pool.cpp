/*
 * Splits a job into numbered bands drawn by the calling thread and a set of waiting workers. run()
 * publishes the job in one atomic ticket, threads take band numbers from it until none are left,
 * and run() returns once the done count reaches the band count.
 */
#include "platform/band_pool.h"

#include <sched.h>

#include <algorithm>

namespace zorvek {

namespace {

constexpr std::uint64_t kBandMask = 0xFFFFFFFFu;
constexpr int kBandCountShift = 32;
constexpr int kJobShift = 48;
constexpr int kMaxBands = 0xFFFF;

// The pool whose bands the current thread is drawing, so that a job started from inside
// a band draws alone instead of waiting for itself.
thread_local const BandPool* drawing_for = nullptr;

}  // namespace

int BandPool::processor_count() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1, int(std::thread::hardware_concurrency()));
}

BandPool::BandPool(int threads) {
  // The caller of run() draws too, as worker 0, so 4 threads means 3 started here, numbered 1 to
  // 3.
  const int extra = std::max(0, threads - 1);
  workers_.reserve(std::size_t(extra));
  for (int i = 0; i < extra; ++i) workers_.emplace_back([this, i] { serve(i + 1); });
}

BandPool::~BandPool() {
  // Set before the wake count rises; otherwise a woken worker could miss it and sleep again,
  // leaving join() waiting.
  stopping_.store(true);
  wake_.fetch_add(1, std::memory_order_release);
  wake_.notify_all();
  for (std::thread& t : workers_) t.join();
}

void BandPool::take_bands(int worker) {
  const BandPool* outer = drawing_for;
  drawing_for = this;
  for (;;) {
    // With 3 bands, the takers get 0, 1 and 2; a 3 or higher ends the loop.
    const std::uint64_t t = ticket_.fetch_add(1, std::memory_order_acq_rel);
    const int band = int(t & kBandMask);
    const int bands = int((t >> kBandCountShift) & 0xFFFF);
    if (band >= bands) break;
    // The job cannot end before this band is done, so its work and context stay put.
    work_(context_, band, worker);
    if (done_.fetch_add(1, std::memory_order_acq_rel) + 1 == bands) done_.notify_all();
  }
  drawing_for = outer;
}

void BandPool::serve(int worker) {
  std::uint32_t seen = 0;
  for (;;) {
    wake_.wait(seen, std::memory_order_acquire);
    seen = wake_.load(std::memory_order_acquire);
    if (stopping_.load()) return;
    take_bands(worker);
  }
}

void BandPool::run(int bands, Work work, void* context) {
  if (bands <= 0) return;
  std::unique_lock<std::mutex> lock(in_use_, std::defer_lock);
  // The ticket has 16 bits for the count, hence the limit. The nested case is tested before
  // try_lock, which a thread must not call on a std::mutex it already holds.
  if (bands == 1 || bands > kMaxBands || workers_.empty() || drawing_for == this ||
      !lock.try_lock()) {
    for (int b = 0; b < bands; ++b) work(context, b, 0);
    return;
  }
  work_ = work;
  context_ = context;
  done_.store(0, std::memory_order_relaxed);
  ++job_;
  // Stored after the work, context and zeroed count, so a thread that takes a band from this
  // ticket sees all three.
  ticket_.store((job_ << kJobShift) | (std::uint64_t(bands) << kBandCountShift),
                std::memory_order_release);
  wake_.fetch_add(1, std::memory_order_release);
  wake_.notify_all();
  take_bands(0);
  for (int d = done_.load(std::memory_order_acquire); d != bands;
       d = done_.load(std::memory_order_acquire)) {
    done_.wait(d, std::memory_order_acquire);
  }
}

}  // namespace zorvek
