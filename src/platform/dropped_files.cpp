/*
 * Picks the first usable local path out of a drop's URL list and, separately, settles a drag event
 * as a copy or refuses it; the two functions share no state.
 */
#include "platform/dropped_files.h"

#include <QDropEvent>
#include <QMimeData>
#include <QSysInfo>
#include <QUrl>

namespace zorvek {

namespace {

// A file URL naming another machine would read as a path of this one.
bool on_this_machine(const QUrl& url) {
  const QString host = url.host();
  return host.isEmpty() || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
         host.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) == 0;
}

}  // namespace

std::optional<DroppedFile> dropped_file(const QMimeData* data) {
  if (!data || !data->hasUrls()) return std::nullopt;
  for (const QUrl& url : data->urls()) {
    if (!url.isLocalFile() || !on_this_machine(url)) continue;
    QUrl here = url;
    // With host localhost and path /a.ora, toLocalFile would give the network path
    // //localhost/a.ora; with the host cleared it gives /a.ora.
    here.setHost(QString());
    const QString path = here.toLocalFile();
    if (path.isEmpty()) continue;
    return DroppedFile{path, path.endsWith(QLatin1String(".ora"), Qt::CaseInsensitive)};
  }
  return std::nullopt;
}

bool take_as_copy(QDropEvent& event) {
  if (!(event.possibleActions() & Qt::CopyAction)) {
    event.ignore();
    return false;
  }
  event.setDropAction(Qt::CopyAction);
  event.accept();
  return true;
}

}  // namespace zorvek
