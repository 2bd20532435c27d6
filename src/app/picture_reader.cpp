// The picture reader: decodes the picture file on its standard input and writes the
// picture into the file on its descriptor 3 (the form is in platform/picture_decode.h),
// or nothing, with exit code 1, when the file is refused. The program runs it for every
// picture it opens, with limits on its time and memory, and kills it when they run out.
//
//   zorvek-reader <decode bytes> <available bytes>
//
// <decode bytes> is what the decode may hold, <available bytes> what the system has
// free (-1 when unknown); the program needs as much again for its own copy.
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QtEndian>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/picture_decode.h"
#include "platform/picture_file.h"

namespace {

bool write_all(int fd, const char* data, qint64 n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, data, size_t(std::min<qint64>(n, qint64(1) << 30)));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    data += w;
    n -= w;
  }
  return true;
}

bool send(int fd, const QImage& picture) {
  char header[zorvek::kPictureStreamHeaderBytes] = {};
  std::memcpy(header, zorvek::kPictureStreamMagic, 4);
  qToLittleEndian<quint32>(quint32(picture.width()), header + 4);
  qToLittleEndian<quint32>(quint32(picture.height()), header + 8);
  qToLittleEndian<quint32>(quint32(picture.format()), header + 12);
  if (!write_all(fd, header, sizeof header)) return false;
  // The program's formats have no padding at the ends of rows: the rows are one block.
  return picture.bytesPerLine() == qsizetype(picture.width()) * 4 &&
         write_all(fd, reinterpret_cast<const char*>(picture.constBits()),
                   qint64(picture.sizeInBytes()));
}

qint64 number(const char* text) {
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(text, &end, 10);
  return errno == 0 && end && *end == '\0' && end != text ? qint64(v) : -2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) ::_exit(2);
  const qint64 decode_bytes = number(argv[1]), available = number(argv[2]);
  if (decode_bytes < 0 || available < -1) ::_exit(2);
  struct stat st {};
  if (::fstat(STDIN_FILENO, &st) != 0 || !S_ISREG(st.st_mode)) ::_exit(1);
  struct stat answer {};
  if (::fstat(zorvek::kPictureAnswerFd, &answer) != 0 || !S_ISREG(answer.st_mode)) ::_exit(2);

  // Qt takes out the arguments it knows; ours are read already.
  int app_argc = 1;
  char* app_argv[] = {argv[0], nullptr};
  QCoreApplication app(app_argc, app_argv);
  zorvek::set_picture_allocation_limit();
  QFile file;
  if (!file.open(STDIN_FILENO, QIODevice::ReadOnly)) ::_exit(1);
  zorvek::DecodeBudget budget;
  budget.decode_bytes = decode_bytes;
  budget.available_bytes = available;
  budget.receiver_bytes_per_pixel = 4;
  const QImage picture = zorvek::decode_picture(file, budget);
  if (picture.isNull()) ::_exit(1);
  // _exit: the process ends here, without running the destructors of a big picture
  // and of the libraries' state.
  ::_exit(send(zorvek::kPictureAnswerFd, picture) ? 0 : 1);
}
