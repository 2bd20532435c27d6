#include "shell/layered_files.h"

#include "shell/workspace.h"
#include "tools/tool_palette.h"

namespace zorvek {

void LayeredFiles::open() {}

bool LayeredFiles::open_file(const QString&) { return false; }

bool LayeredFiles::save() { return save_as(); }

bool LayeredFiles::save_as() { return ws_.tools().get()->save_canvas(); }

}  // namespace zorvek
