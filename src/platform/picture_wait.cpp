/*
 * Shares one PictureWait through a plain global pointer, without owning it.
 */
#include "platform/picture_wait.h"

namespace zorvek {

namespace {
// Null means none installed.
PictureWait* g_wait = nullptr;
}  // namespace

void set_picture_wait(PictureWait* wait) { g_wait = wait; }
PictureWait* picture_wait() { return g_wait; }

}  // namespace zorvek
