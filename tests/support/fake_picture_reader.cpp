// A stand-in for the picture reader that misbehaves as ZORVEK_FAKE_READER_MODE says, so
// the loader's tests can check how the program takes each misbehaviour:
//   hang        never answers                 hog        takes memory until stopped
//   good        a 3 x 2 picture               short      stops half-way through it
//   long        sends more than it             bad_magic  a header of another form
//   too_wide    a picture of 16385 x 1        indexed    an 8-bit format
//   fails       a whole picture, exit code 1   crash      a whole picture, then aborts
//   file        a 1 x 1 picture of the first four bytes of its standard input
//   limits      a 3 x 1 picture: its address space limit in MiB (0 for none), its CPU
//               time limit in seconds, its core file limit
#include <QImage>
#include <QtEndian>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "platform/picture_decode.h"

namespace {

void put(const void* data, size_t n) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    const ssize_t w = ::write(zorvek::kPictureAnswerFd, p, n);
    if (w <= 0) ::_exit(3);
    p += w;
    n -= size_t(w);
  }
}

void header(quint32 width, quint32 height, quint32 format = QImage::Format_RGB32,
            const char* magic = zorvek::kPictureStreamMagic) {
  char h[zorvek::kPictureStreamHeaderBytes] = {};
  std::memcpy(h, magic, 4);
  qToLittleEndian<quint32>(width, h + 4);
  qToLittleEndian<quint32>(height, h + 8);
  qToLittleEndian<quint32>(format, h + 12);
  put(h, sizeof h);
}

void pixels(const std::vector<quint32>& values) {
  for (quint32 v : values) {
    char b[4];
    qToLittleEndian<quint32>(v, b);
    put(b, 4);
  }
}

const std::vector<quint32> kGood = {0xFF102030u, 0xFF405060u, 0xFF708090u,
                                    0xFFA0B0C0u, 0xFFD0E0F0u, 0xFF000000u};

quint32 limit_of(int resource, rlim_t unit) {
  rlimit l{};
  getrlimit(resource, &l);
  return l.rlim_cur == RLIM_INFINITY ? 0u : quint32(l.rlim_cur / unit);
}

}  // namespace

int main() {
  const char* env = std::getenv("ZORVEK_FAKE_READER_MODE");
  const std::string mode = env ? env : "";
  if (mode == "hang") {
    for (;;) ::pause();
  } else if (mode == "hog") {
    for (;;) {
      char* block = static_cast<char*>(std::malloc(1 << 20));
      if (!block) std::abort();
      std::memset(block, 1, 1 << 20);
    }
  } else if (mode == "good") {
    header(3, 2);
    pixels(kGood);
  } else if (mode == "short") {
    header(3, 2);
    pixels({kGood.begin(), kGood.begin() + 3});
  } else if (mode == "long") {
    header(3, 2);
    pixels(kGood);
    pixels({1});
  } else if (mode == "bad_magic") {
    header(3, 2, QImage::Format_RGB32, "ZPIX");
    pixels(kGood);
  } else if (mode == "too_wide") {
    header(16385, 1);
    pixels(std::vector<quint32>(16385, 0xFF000000u));
  } else if (mode == "indexed") {
    header(3, 2, QImage::Format_Indexed8);
    pixels(kGood);
  } else if (mode == "fails") {
    header(3, 2);
    pixels(kGood);
    return 1;
  } else if (mode == "crash") {
    header(3, 2);
    pixels(kGood);
    std::abort();
  } else if (mode == "file") {
    char b[4] = {};
    if (::read(STDIN_FILENO, b, 4) != 4) return 1;
    header(1, 1);
    put(b, 4);
  } else if (mode == "limits") {
    header(3, 1);
    pixels({limit_of(RLIMIT_AS, rlim_t(1) << 20), limit_of(RLIMIT_CPU, 1),
            limit_of(RLIMIT_CORE, 1)});
  } else {
    return 2;
  }
  return 0;
}
