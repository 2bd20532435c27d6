#include "platform/picture_file.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QProcess>
#include <QSaveFile>
#include <QtEndian>
#include <cstring>

#include "platform/picture_wait.h"

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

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
  const QByteArray name = QFile::encodeName(path);
  if (name.isEmpty()) return false;
  const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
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

// Takes the reader's answer as it comes: the header, then the rows straight into the
// picture. Anything that does not follow the stream's form spoils it.
class Answer {
 public:
  // Reads what `child` has; false once the answer is spoilt.
  bool take(QProcess& child) {
    while (ok_ && child.bytesAvailable() > 0) {
      if (header_.size() < kPictureStreamHeaderBytes) {
        header_ += child.read(kPictureStreamHeaderBytes - header_.size());
        if (header_.size() == kPictureStreamHeaderBytes) ok_ = start();
        continue;
      }
      const qint64 left = qint64(picture_.sizeInBytes()) - filled_;
      if (left <= 0) return ok_ = false;  // more than the picture
      const qint64 n = child.read(reinterpret_cast<char*>(picture_.bits()) + filled_, left);
      if (n <= 0) return ok_ = false;
      filled_ += n;
    }
    return ok_;
  }
  bool complete() const {
    return ok_ && !picture_.isNull() && filled_ == qint64(picture_.sizeInBytes());
  }
  QImage take_picture() { return std::move(picture_); }

 private:
  bool start() {
    const char* h = header_.constData();
    if (std::memcmp(h, kPictureStreamMagic, 4) != 0) return false;
    const quint32 width = qFromLittleEndian<quint32>(h + 4);
    const quint32 height = qFromLittleEndian<quint32>(h + 8);
    const quint32 format = qFromLittleEndian<quint32>(h + 12);
    if (width < 1 || height < 1 || width > quint32(kMaxPictureSide) ||
        height > quint32(kMaxPictureSide))
      return false;
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32) return false;
    picture_ = QImage(int(width), int(height), QImage::Format(format));
    // Rows without padding, as the reader sends them.
    return !picture_.isNull() && picture_.bytesPerLine() == qsizetype(width) * 4;
  }
  QByteArray header_;
  QImage picture_;
  qint64 filled_ = 0;
  bool ok_ = true;
};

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

QImage load_picture(const QString& path) {
  QFile file;
  if (!open_regular(path, file)) return QImage();
  const QString program = picture_reader();
  if (program.isEmpty()) return QImage();
  const PictureReadLimits l = limits();
  const qint64 available = l.available_bytes >= 0 ? l.available_bytes : available_memory();

  QProcess child;
  child.setProgram(program);
  child.setArguments({QString::number(l.decode_bytes), QString::number(available)});
  // What the decoders say about a broken file goes where the program's own messages go.
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
#ifdef Q_OS_UNIX
  child.setStandardInputFile(QProcess::nullDevice());  // replaced by the file below
  // In the child, before the reader starts: the opened file becomes its standard input
  // (so it reads the file checked here, not whatever the name leads to by then), and
  // the limits are set. Only async-signal-safe calls here.
  const int fd = file.handle();
  const rlim_t address_space = rlim_t(kReaderProgramBytes + l.decode_bytes);
  const rlim_t cpu_seconds = rlim_t(l.time_ms / 1000 + 2);
  child.setChildProcessModifier([fd, address_space, cpu_seconds] {
    if (::dup2(fd, STDIN_FILENO) < 0) ::_exit(127);
    // The address sanitizer reserves far more address space than any limit allows.
    if (!kAddressSanitizer) {
      const rlimit as{address_space, address_space};
      ::setrlimit(RLIMIT_AS, &as);
    }
    const rlimit cpu{cpu_seconds, cpu_seconds};
    ::setrlimit(RLIMIT_CPU, &cpu);
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
    ::setrlimit(RLIMIT_FSIZE, &none);
#ifdef Q_OS_LINUX
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
  });
#else
  child.setStandardInputFile(file.fileName());
#endif
  child.start(QIODevice::ReadOnly);
  if (!child.waitForStarted()) return QImage();
  file.close();

  Answer answer;
  PictureWait* wait = picture_wait();
  QElapsedTimer clock;
  clock.start();
  qint64 looked_at = -kStepMs;
  const qint64 resident_limit = l.decode_bytes + (qint64(256) << 20);
  bool stopped = false;
  for (;;) {
    if (!answer.take(child)) {
      stopped = true;
      break;
    }
    if (child.state() == QProcess::NotRunning) break;
    const qint64 elapsed = clock.elapsed();
    if (elapsed - looked_at >= kStepMs) {
      looked_at = elapsed;
      if (elapsed >= l.time_ms || resident_bytes(child.processId()) > resident_limit ||
          (wait && !wait->keep_waiting(path, elapsed))) {
        stopped = true;
        break;
      }
    }
    child.waitForReadyRead(kStepMs);
  }
  if (stopped) {
    child.kill();
    child.waitForFinished(5000);
  } else {
    child.waitForFinished(5000);
    answer.take(child);
  }
  if (wait) wait->finished();
  if (stopped || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0 ||
      !answer.complete())
    return QImage();
  return answer.take_picture();
}

bool save_picture(const QImage& image, const QString& path) {
  if (image.isNull()) return false;
  QSaveFile file(path);
  // Unbuffered, so that every write reaches the file at once and its failure is seen:
  // commit() ignores a buffered tail that fails to flush, and would put a truncated file
  // in place of the old one.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return false;
  QImageWriter writer(&file, "bmp");
  if (!writer.write(image)) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

}  // namespace zorvek
