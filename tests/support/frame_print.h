#pragma once
// How test failures print frames and handles (found by the test framework through the
// types' namespace).
#include <ostream>

#include "model/layer_stack.h"

namespace zorvek {

inline void PrintTo(const Frame& f, std::ostream* os) {
  *os << f.left << "," << f.top << " " << f.width << "x" << f.height;
}
inline void PrintTo(const Handle& h, std::ostream* os) { *os << h.left << "," << h.top; }

}  // namespace zorvek
