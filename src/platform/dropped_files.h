#pragma once
// Files dragged onto the program from a file manager. A drop opens one file: the first
// local file it carries (links to other machines and other kinds of data are passed
// over; the files after the first are left alone, since each open replaces what the one
// before it put there). A layered picture file is told by its name.
#include <QString>
#include <optional>

class QDropEvent;
class QMimeData;

namespace zorvek {

struct DroppedFile {
  QString path;
  bool layered = false;  // a layered picture file (.ora), which opens as the picture
};

// The file a drop of `data` opens; nothing when it carries no local file.
std::optional<DroppedFile> dropped_file(const QMimeData* data);

// Takes a drag or drop as a copy, whatever the source proposes (a move would let a file
// manager delete the file once it is dropped). False, leaving it refused, when the source
// does not offer to copy.
bool take_as_copy(QDropEvent& event);

}  // namespace zorvek
