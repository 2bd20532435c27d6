#include "platform/picture_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QProcess>
#include <QSaveFile>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "platform/gif_writer.h"
#include "platform/picture_wait.h"

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#endif
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

// The folder of the installed picture reader, seen from the installed program's.
#ifndef ZORVEK_READER_FROM_BIN
#define ZORVEK_READER_FROM_BIN "../libexec/zorvek"
#endif

namespace zorvek {

namespace {

// Opens `path` for reading only when it is a regular file. The type is taken from the
// opened file itself, and the open does not wait for a writer, so a FIFO (or a file
// swapped for one) is refused at once.
bool open_regular(const QString& path, QFile& file) {
#ifdef Q_OS_UNIX
  const int fd = open_regular_file(path);
  if (fd < 0) return false;
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return false;
  }
  return true;
#else
  if (!QFileInfo(path).isFile()) return false;
  file.setFileName(path);
  return file.open(QIODevice::ReadOnly);
#endif
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// The reader process's own program, libraries and stacks, beside what its decode holds.
constexpr qint64 kReaderProgramBytes = qint64(256) << 20;
// How often the read is looked at: the limits, the user's cancel.
constexpr int kStepMs = 50;

PictureReadLimits& limits() {
  static PictureReadLimits l;
  return l;
}

QString& reader_program() {
  static QString program;
  return program;
}

// The resident memory of process `pid`, -1 when unknown.
qint64 resident_bytes(qint64 pid) {
  QFile statm(QStringLiteral("/proc/%1/statm").arg(pid));
  if (!statm.open(QIODevice::ReadOnly)) return -1;
  const QList<QByteArray> fields = statm.readAll().split(' ');
  bool ok = false;
  const qint64 pages = fields.value(1).toLongLong(&ok);
  return ok ? pages * qint64(sysconf(_SC_PAGESIZE)) : -1;
}

#ifdef Q_OS_UNIX
// A file of its own for the reader's answer, in memory, open only here: a sealable
// memory file where the system has them, else a temporary file removed at once.
int answer_file() {
#ifdef Q_OS_LINUX
  const int memory = ::memfd_create("zorvek-picture", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (memory >= 0) return memory;
#endif
  QByteArray name = QFile::encodeName(QDir::tempPath()) + "/zorvek-picture-XXXXXX";
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return -1;
  ::unlink(name.constData());
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  return fd;
}

void unmap_answer(void* info) {
  const auto* mapping = static_cast<const std::pair<void*, size_t>*>(info);
  ::munmap(mapping->first, mapping->second);
  delete mapping;
}

// The picture the reader left in `fd`, when the file has exactly the answer's form:
// mapped, not copied, and sealed first so that nothing can change its size or its
// pixels any more.
QImage take_answer(int fd) {
  struct stat st {};
  char h[kPictureStreamHeaderBytes];
  if (::fstat(fd, &st) != 0 || ::pread(fd, h, sizeof h, 0) != qint64(sizeof h)) return QImage();
  if (std::memcmp(h, kPictureStreamMagic, 4) != 0) return QImage();
  const quint32 width = qFromLittleEndian<quint32>(h + 4);
  const quint32 height = qFromLittleEndian<quint32>(h + 8);
  const quint32 format = qFromLittleEndian<quint32>(h + 12);
  if (width < 1 || height < 1 || width > quint32(kMaxPictureSide) ||
      height > quint32(kMaxPictureSide))
    return QImage();
  if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32) return QImage();
  const qint64 size = kPictureStreamHeaderBytes + qint64(width) * height * 4;
  if (st.st_size != size) return QImage();
#ifdef Q_OS_LINUX
  if (::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0)
    return QImage();
#endif
  // Private: the program may draw into its picture; the file stays as it was.
  void* base = ::mmap(nullptr, size_t(size), PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0);
  if (base == MAP_FAILED) return QImage();
  auto* mapping = new std::pair<void*, size_t>(base, size_t(size));
  QImage picture(static_cast<uchar*>(base) + kPictureStreamHeaderBytes, int(width),
                 int(height), qsizetype(width) * 4, QImage::Format(format), unmap_answer,
                 mapping);
  if (picture.isNull()) unmap_answer(mapping);
  return picture;
}
#endif

}  // namespace

void set_picture_allocation_limit() { QImageReader::setAllocationLimit(kPictureAllocationLimitMb); }

void set_picture_read_limits(const PictureReadLimits& l) { limits() = l; }
PictureReadLimits picture_read_limits() { return limits(); }

void set_picture_reader(const QString& program) { reader_program() = program; }

QString picture_reader() {
  if (!reader_program().isEmpty()) return reader_program();
  const QString dir = QCoreApplication::applicationDirPath();
  for (const QString& candidate :
       {dir + QStringLiteral("/zorvek-reader"),
        dir + QStringLiteral("/" ZORVEK_READER_FROM_BIN "/zorvek-reader")}) {
    const QFileInfo info(candidate);
    if (info.isFile() && info.isExecutable()) return info.absoluteFilePath();
  }
  return QString();
}

namespace {

#ifdef Q_OS_UNIX
// One decode in the picture reader's process: the regular file open as `fd` (read from
// its start) becomes the reader's standard input, its answer comes back in a memory file.
class ReaderRun {
 public:
  ReaderRun() = default;
  ReaderRun(const ReaderRun&) = delete;
  ReaderRun& operator=(const ReaderRun&) = delete;
  ~ReaderRun() {
    if (child_.state() != QProcess::NotRunning) stop();
    if (answer_ >= 0) ::close(answer_);
  }

  // False when the reader could not be started (then the decode gives nothing).
  bool start(int fd) {
    const QString program = picture_reader();
    if (program.isEmpty()) return false;
    const PictureReadLimits l = limits();
    const qint64 available = l.available_bytes >= 0 ? l.available_bytes : available_memory();
    answer_ = answer_file();
    if (answer_ < 0) return false;
    time_ms_ = l.time_ms;
    resident_limit_ = l.decode_bytes + (qint64(256) << 20);
    child_.setProgram(program);
    child_.setArguments({QString::number(l.decode_bytes), QString::number(available)});
    // What the decoders say about a broken file goes where the program's own messages go.
    child_.setProcessChannelMode(QProcess::ForwardedChannels);
    child_.setStandardInputFile(QProcess::nullDevice());  // replaced by the file below
    // In the child, before the reader starts: the opened file becomes its standard input
    // (so it reads the file checked here, not whatever the name leads to by then), the
    // answer file its descriptor 3, and the limits are set. Only async-signal-safe calls.
    const int answer = answer_;
    const rlim_t address_space = rlim_t(kReaderProgramBytes + l.decode_bytes);
    const rlim_t cpu_seconds = rlim_t(l.time_ms / 1000 + 2);
    child_.setChildProcessModifier([fd, answer, address_space, cpu_seconds] {
      // Through descriptors above both, so that neither is overwritten before it is moved.
      const int in = ::fcntl(fd, F_DUPFD, 10), out = ::fcntl(answer, F_DUPFD, 10);
      if (in < 0 || out < 0 || ::dup2(in, STDIN_FILENO) < 0 || ::dup2(out, kPictureAnswerFd) < 0)
        ::_exit(127);
      ::close(in);
      ::close(out);
      // The address sanitizer reserves far more address space than any limit allows.
      if (!kAddressSanitizer) {
        const rlimit as{address_space, address_space};
        ::setrlimit(RLIMIT_AS, &as);
      }
      const rlimit cpu{cpu_seconds, cpu_seconds};
      ::setrlimit(RLIMIT_CPU, &cpu);
      const rlimit none{0, 0};
      ::setrlimit(RLIMIT_CORE, &none);
      // The most an answer takes.
      constexpr rlim_t kAnswerBytes = rlim_t(kPictureStreamHeaderBytes) +
                                      rlim_t(kMaxPictureSide) * rlim_t(kMaxPictureSide) * 4;
      const rlimit written{kAnswerBytes, kAnswerBytes};
      ::setrlimit(RLIMIT_FSIZE, &written);
#ifdef Q_OS_LINUX
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
    });
    child_.start(QIODevice::ReadOnly);
    if (!child_.waitForStarted()) return false;
    clock_.start();
    return true;
  }

  // True while the reader runs within its time and memory.
  bool running() {
    if (child_.state() == QProcess::NotRunning) return false;
    if (clock_.elapsed() >= time_ms_ || resident_bytes(child_.processId()) > resident_limit_) {
      stop();
      return false;
    }
    return true;
  }
  // Waits up to `ms` for the reader to end.
  void wait(int ms) { child_.waitForFinished(ms); }
  void stop() {
    stopped_ = true;
    child_.kill();
    child_.waitForFinished(5000);
  }
  // The picture, once the reader has ended; null when it failed or was stopped.
  QImage take() {
    if (stopped_ || answer_ < 0 || child_.state() != QProcess::NotRunning ||
        child_.exitStatus() != QProcess::NormalExit || child_.exitCode() != 0)
      return QImage();
    return take_answer(answer_);
  }

 private:
  QProcess child_;
  int answer_ = -1;
  QElapsedTimer clock_;
  qint64 time_ms_ = 0;
  qint64 resident_limit_ = 0;
  bool stopped_ = false;
};

// Decodes each of the regular files open as `fds` in a reader process of its own, up to
// `at_once` at a time; `label` names the whole read to the PictureWait, whose cancel stops
// every one of them (then all come back null).
std::vector<QImage> read_in_readers(const std::vector<int>& fds, const QString& label, int at_once) {
  std::vector<QImage> pictures(fds.size());
  std::vector<std::pair<std::size_t, std::unique_ptr<ReaderRun>>> running;
  PictureWait* wait = picture_wait();
  QElapsedTimer clock;
  clock.start();
  std::size_t next = 0;
  bool cancelled = false;
  while (next < fds.size() || !running.empty()) {
    while (int(running.size()) < std::max(1, at_once) && next < fds.size()) {
      auto run = std::make_unique<ReaderRun>();
      if (fds[next] >= 0 && run->start(fds[next])) running.emplace_back(next, std::move(run));
      ++next;
    }
    std::erase_if(running, [&](auto& r) {
      if (r.second->running()) return false;
      pictures[r.first] = r.second->take();
      return true;
    });
    if (running.empty()) continue;
    if (wait && !wait->keep_waiting(label, clock.elapsed())) {
      cancelled = true;
      break;
    }
    // The first still running is waited on; the others are looked at after it.
    running.front().second->wait(running.size() > 1 ? kStepMs / 5 : kStepMs);
  }
  running.clear();  // stops what still runs
  if (wait) wait->finished();
  if (cancelled) std::fill(pictures.begin(), pictures.end(), QImage());
  return pictures;
}
#endif

}  // namespace

QImage load_picture(const QString& path) {
#ifdef Q_OS_UNIX
  QFile file;
  if (!open_regular(path, file)) return QImage();
  return read_in_readers({file.handle()}, path, 1).front();
#else
  (void)path;
  return QImage();  // the reader process needs a Unix system
#endif
}

int open_regular_file(const QString& path) {
#ifdef Q_OS_UNIX
  const QByteArray name = QFile::encodeName(path);
  if (name.isEmpty()) return -1;
  const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  // Reads wait for the file's data from here on, as for any regular file.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
#else
  (void)path;
  return -1;
#endif
}

std::vector<QImage> PictureBytes::load_all(const std::vector<PictureBytes*>& pictures,
                                           const QString& label, int at_once) {
#ifdef Q_OS_UNIX
  std::vector<int> fds;
  for (PictureBytes* p : pictures)
    fds.push_back(p && p->fd_ >= 0 && !p->failed_ && ::lseek(p->fd_, 0, SEEK_SET) == 0 ? p->fd_ : -1);
  std::vector<QImage> out = read_in_readers(fds, label, at_once);
  return out;
#else
  (void)label;
  (void)at_once;
  return std::vector<QImage>(pictures.size());
#endif
}

PictureBytes::PictureBytes() {
#ifdef Q_OS_UNIX
  fd_ = answer_file();
#endif
}

PictureBytes::~PictureBytes() {
#ifdef Q_OS_UNIX
  if (fd_ >= 0) ::close(fd_);
#endif
}

bool PictureBytes::append(const char* data, qint64 size) {
#ifdef Q_OS_UNIX
  while (fd_ >= 0 && !failed_ && size > 0) {
    const ssize_t n = ::write(fd_, data, size_t(std::min<qint64>(size, qint64(1) << 30)));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failed_ = true;
      break;
    }
    data += n;
    size -= n;
    size_ += n;
  }
  return fd_ >= 0 && !failed_;
#else
  (void)data;
  (void)size;
  return false;
#endif
}

QImage PictureBytes::decode_here(const DecodeBudget& budget) {
#ifdef Q_OS_UNIX
  if (fd_ < 0 || failed_) return QImage();
  QFile file;
  if (!file.open(fd_, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) return QImage();
  return decode_picture(file, budget);
#else
  (void)budget;
  return QImage();
#endif
}

QImage PictureBytes::load(const QString& label) {
#ifdef Q_OS_UNIX
  if (fd_ < 0 || failed_ || ::lseek(fd_, 0, SEEK_SET) != 0) return QImage();
  return read_in_readers({fd_}, label, 1).front();
#else
  (void)label;
  return QImage();
#endif
}

namespace {

// Hands every byte on to `target`. A file write that meets a full disk part way writes
// what fits and reports no error; the rest is written again here, so that the write that
// fails is one for which the target keeps the system's reason. A writer that goes back
// to patch what it wrote (TIFF's directory offsets) moves the target with it.
class WholeWrites : public QIODevice {
 public:
  explicit WholeWrites(QIODevice& target) : target_(target), origin_(target.pos()) {
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
  }
  bool isSequential() const override { return target_.isSequential(); }
  qint64 size() const override { return std::max<qint64>(0, target_.size() - origin_); }
  bool seek(qint64 pos) override { return target_.seek(origin_ + pos) && QIODevice::seek(pos); }

 protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* data, qint64 size) override {
    qint64 done = 0;
    while (done < size) {
      const qint64 n = target_.write(data + done, size - done);
      if (n <= 0) return -1;
      done += n;
    }
    return done;
  }

 private:
  QIODevice& target_;
  qint64 origin_;
};

const char* qt_format_name(PictureFormat format) {
  switch (format) {
    case PictureFormat::bmp: return "bmp";
    case PictureFormat::jpeg: return "jpeg";
    case PictureFormat::gif: return "gif";
    case PictureFormat::icon: return "ico";
    case PictureFormat::tiff: return "tiff";
    case PictureFormat::png: return "png";
  }
  return "bmp";
}

}  // namespace

QString picture_refusal(const QImage& image, PictureFormat format) {
  if (format == PictureFormat::icon &&
      (image.width() > kMaxIconSide || image.height() > kMaxIconSide))
    return QStringLiteral(
               "An icon file holds a picture of at most %1 x %1 pixels; this one is %2 x %3. "
               "Save it as another type, or make the picture smaller.")
        .arg(kMaxIconSide)
        .arg(image.width())
        .arg(image.height());
  return QString();
}

bool write_picture(const QImage& image, QIODevice& device, PictureFormat format,
                   QString* reason) {
  if (reason) reason->clear();
  if (image.isNull()) return false;
  const QString refusal = picture_refusal(image, format);
  if (!refusal.isEmpty()) {
    if (reason) *reason = refusal;
    return false;
  }
  WholeWrites whole(device);
  QString error;
  bool written = false;
  if (format == PictureFormat::gif) {
    written = write_gif(image, whole, &error);
  } else {
    QImageWriter writer(&whole, qt_format_name(format));
    if (format == PictureFormat::jpeg) writer.setQuality(kJpegQuality);
    if (format == PictureFormat::tiff) writer.setCompression(1);  // LZW
    written = writer.write(image);
    error = writer.errorString();
  }
  if (written) return true;
  if (reason) {
    // The device knows what the system said; the writer only that it failed.
    const auto* file = qobject_cast<const QFileDevice*>(&device);
    *reason = file && file->error() != QFileDevice::NoError ? file->errorString() : error;
  }
  return false;
}

bool write_picture(const QImage& image, QIODevice& device, QString* reason) {
  return write_picture(image, device, PictureFormat::bmp, reason);
}

bool save_picture(const QImage& image, const QString& path, PictureFormat format,
                  QString* reason) {
  if (reason) reason->clear();
  if (image.isNull()) return false;
  // Refused before the file is opened, so that nothing is made for it.
  const QString refusal = picture_refusal(image, format);
  if (!refusal.isEmpty()) {
    if (reason) *reason = refusal;
    return false;
  }
  QSaveFile file(path);
  // Unbuffered, so that every write reaches the file at once and its failure is seen:
  // commit() ignores a buffered tail that fails to flush, and would put a truncated file
  // in place of the old one.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
    if (reason) *reason = file.errorString();
    return false;
  }
  if (!write_picture(image, file, format, reason)) {
    file.cancelWriting();
    return false;
  }
  if (file.commit()) return true;
  if (reason) *reason = file.errorString();
  return false;
}

bool save_picture(const QImage& image, const QString& path, QString* reason) {
  return save_picture(image, path, PictureFormat::bmp, reason);
}

}  // namespace zorvek
