// compose_canvas runs on every pointer move: once its scratch has grown it allocates
// nothing more.
#include <gtest/gtest.h>

#include <QImage>
#include <atomic>
#include <cstdlib>
#include <new>

#include "platform/blit_kernels.h"
#include "model/compositor.h"
#include "model/layer_stack.h"

namespace {
// Counts calls to the replaced global operator new while compose_canvas redraws a scene that it
// has already drawn once in full and once clipped. The flag limits counting to those redraws, so
// setup and the test framework stay out of the total.
std::atomic<bool> counting{false};
std::atomic<int> allocations{0};
}  // namespace

void* operator new(std::size_t size) {
  if (counting) ++allocations;
  // A request for zero bytes must still yield a valid pointer, hence the minimum of one.
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace zorvek {
namespace {

TEST(ComposeAllocation, SteadyStateComposeAllocatesNothing) {
  LayerStack stack;
  stack.canvas.set_outer_size(QSize(300, 120));
  QImage background(151, 61, QImage::Format_ARGB32);  // stretched, blended by its alpha
  background.fill(qRgba(10, 200, 30, 90));
  stack.background = background;
  for (int k = 1; k <= LayerStack::kSlots; ++k) {
    LayerSlot& slot = stack.slot(k);
    slot.bitmap.set_outer_size(QSize(250 + 10 * k, 100 + k));
    slot.frame = {float(k) - 3.5f, 2, 300.0f - 7 * k, 118};
    slot.preview = 1;
    // Odd slots are drawn keyed and even ones blended, so both paths are measured.
    slot.transparent = k % 2;
    slot.opacity = 50 * k;
  }
  // Both kinds of call run first to grow the scratch before counting starts.
  compose_canvas(stack);
  compose_canvas(stack, QRect(10, 10, 50, 50));
  const uchar* canvas_pixels = stack.canvas.image().constBits();
  allocations = 0;
  counting = true;
  for (int i = 0; i < 3; ++i) {
    compose_canvas(stack);
    compose_canvas(stack, QRect(10, 10, 50, 50));
  }
  // Stops before the checks, which may allocate themselves.
  counting = false;
  EXPECT_EQ(allocations.load(), 0);
  EXPECT_EQ(stack.canvas.image().constBits(), canvas_pixels);  // drawn in place
}

// Large composes are drawn in bands on the pool's threads, whose scratch lives with the
// caller's: they allocate nothing either, whichever thread draws which band.
TEST(ComposeAllocation, BandedComposeAllocatesNothingOnAnyThread) {
  blit::set_thread_count(4);
  LayerStack stack;
  stack.canvas.set_outer_size(QSize(900, 400));
  for (int k = 1; k <= LayerStack::kSlots; ++k) {
    LayerSlot& slot = stack.slot(k);
    // Slots 2 and 3 share a column map that zooms in, so the source lines are used.
    slot.bitmap.set_outer_size(k == 2 || k == 3 ? QSize(454, 204) : QSize(700 + k, 380));
    slot.frame = {k == 5 ? -10.5f : 0, 0, 900, 400};
    slot.preview = 1;
    slot.transparent = k % 2;
    slot.opacity = 50 * k;
  }
  for (int i = 0; i < 3; ++i) compose_canvas(stack);
  allocations = 0;
  counting = true;
  for (int i = 0; i < 20; ++i) compose_canvas(stack);
  counting = false;
  blit::set_thread_count(0);
  EXPECT_EQ(allocations.load(), 0);
}

}  // namespace
}  // namespace zorvek
