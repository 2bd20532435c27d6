#pragma once
// A fixed set of threads that draw the bands of one large job together with the thread
// that asks for it. The threads are made once and sleep between jobs; a job is handed
// over through atomics, so running one allocates nothing. One job runs at a time: a
// second caller while one runs, or a call from inside a band, draws its bands alone.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace zorvek {

class BandPool {
 public:
  // Draws band `band` of the job with `context`; `worker` (0 .. threads() - 1) is the
  // same for every band that one thread draws in one job, so each thread can keep its
  // own scratch in a slot of the caller's.
  using Work = void (*)(void* context, int band, int worker);

  // Threads counting the caller: 1 draws everything on the calling thread.
  explicit BandPool(int threads);
  ~BandPool();
  BandPool(const BandPool&) = delete;
  BandPool& operator=(const BandPool&) = delete;

  int threads() const { return int(workers_.size()) + 1; }
  // Runs every band 0 .. bands - 1 once and returns when all are drawn. The calling
  // thread draws bands too, as worker 0.
  void run(int bands, Work work, void* context);

  // The processors this process may run on (at least 1).
  static int processor_count();

 private:
  void serve(int worker);
  // Takes bands of the current job until none is left.
  void take_bands(int worker);

  std::vector<std::thread> workers_;
  std::mutex in_use_;
  // Job number (high 16 bits), band count (next 16) and next band to take (low 32): one
  // word, so a thread that takes a band sees the band count of the job it belongs to.
  std::atomic<std::uint64_t> ticket_{0};
  std::atomic<int> done_{0};
  std::atomic<std::uint32_t> wake_{0};
  std::atomic<bool> stopping_{false};
  Work work_ = nullptr;
  void* context_ = nullptr;
  std::uint64_t job_ = 0;  // counts jobs handed to the workers
};

}  // namespace zorvek
