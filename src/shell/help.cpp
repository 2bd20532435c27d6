#include "shell/help.h"

namespace zorvek {

void show_keyboard_shortcuts(QWidget*) {}

void show_about(QWidget*) {}

}  // namespace zorvek
