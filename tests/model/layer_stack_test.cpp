#include "model/layer_stack.h"

#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>

namespace zorvek {
namespace {

TEST(LayerStack, SlotsAreNumberedOneToFive) {
  LayerStack stack;
  const LayerStack& view = stack;
  for (int k = 1; k <= LayerStack::kSlots; ++k) {
    EXPECT_EQ(&stack.slot(k), &stack.layer_slots[std::size_t(k - 1)]);
    EXPECT_EQ(&view.slot(k), &stack.layer_slots[std::size_t(k - 1)]);
  }
}

TEST(LayerStack, SlotOutsideOneToFiveThrows) {
  LayerStack stack;
  const LayerStack& view = stack;
  for (int k : {0, 6, -1, INT_MIN, INT_MAX}) {
    SCOPED_TRACE(k);
    EXPECT_THROW(stack.slot(k), std::out_of_range);
    EXPECT_THROW(view.slot(k), std::out_of_range);
  }
}

}  // namespace
}  // namespace zorvek
