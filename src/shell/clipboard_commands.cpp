#include "shell/clipboard_commands.h"

#include "shell/workspace.h"

namespace zorvek {

void ClipboardCommands::copy() {}

void ClipboardCommands::paste() {}

}  // namespace zorvek
