#pragma once
// The system clipboard: Edit > Copy puts the copy frame's region of the target layer on it,
// Edit > Paste makes its image the held copy.
namespace zorvek {

class Workspace;

class ClipboardCommands {
 public:
  explicit ClipboardCommands(Workspace& ws) : ws_(ws) {}
  void copy();
  void paste();

 private:
  Workspace& ws_;
};

}  // namespace zorvek
