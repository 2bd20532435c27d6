#include "shell/recent_files.h"

#include <QMenu>

namespace zorvek {

RecentFiles::RecentFiles(QMenu* menu, std::function<void(const QString&, RecentKind)> open)
    : menu_(menu), open_(std::move(open)) {}

void RecentFiles::add(const QString&, RecentKind) {}

}  // namespace zorvek
