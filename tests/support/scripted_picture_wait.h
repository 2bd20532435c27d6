#pragma once
// Stand-ins for what surrounds a picture read in tests: a PictureWait that answers as
// scripted, the stand-in reader program with its misbehaviour, and read limits, each
// installed while it lives.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/picture_file.h"
#include "platform/picture_wait.h"

namespace zorvek::testing {

class ScriptedPictureWait : public PictureWait {
 public:
  // Cancels at the `cancel_at`th question (1-based); never when 0.
  explicit ScriptedPictureWait(int cancel_at = 0)
      : cancel_at_(cancel_at), previous_(picture_wait()) {
    set_picture_wait(this);
  }
  ~ScriptedPictureWait() override { set_picture_wait(previous_); }
  ScriptedPictureWait(const ScriptedPictureWait&) = delete;
  ScriptedPictureWait& operator=(const ScriptedPictureWait&) = delete;

  bool keep_waiting(const QString& path, qint64 elapsed_ms) override {
    ++asked;
    paths.append(path);
    last_elapsed_ms = elapsed_ms;
    if (on_question) on_question();
    return cancel_at_ == 0 || asked < cancel_at_;
  }
  void finished() override { ++finishes; }

  int asked = 0;
  int finishes = 0;
  qint64 last_elapsed_ms = -1;
  QStringList paths;
  std::function<void()> on_question;

 private:
  int cancel_at_;
  PictureWait* previous_;
};

// The picture reader is the stand-in built with the tests, misbehaving as `mode` says
// (see support/fake_picture_reader.cpp).
class FakeReader {
 public:
  explicit FakeReader(const char* mode) : previous_(picture_reader()) {
    qputenv("ZORVEK_FAKE_READER_MODE", mode);
    set_picture_reader(QStringLiteral(ZORVEK_FAKE_PICTURE_READER));
  }
  ~FakeReader() {
    qunsetenv("ZORVEK_FAKE_READER_MODE");
    set_picture_reader(previous_);
  }
  FakeReader(const FakeReader&) = delete;
  FakeReader& operator=(const FakeReader&) = delete;

 private:
  QString previous_;
};

class ReadLimits {
 public:
  explicit ReadLimits(const PictureReadLimits& limits) : previous_(picture_read_limits()) {
    set_picture_read_limits(limits);
  }
  ~ReadLimits() { set_picture_read_limits(previous_); }
  ReadLimits(const ReadLimits&) = delete;
  ReadLimits& operator=(const ReadLimits&) = delete;

 private:
  PictureReadLimits previous_;
};

// The reader's heap starts filled with the complement of `byte` (glibc's
// MALLOC_PERTURB_) while this lives.
class PerturbedReader {
 public:
  explicit PerturbedReader(int byte)
      : had_(qEnvironmentVariableIsSet("MALLOC_PERTURB_")), old_(qgetenv("MALLOC_PERTURB_")) {
    qputenv("MALLOC_PERTURB_", QByteArray::number(byte));
  }
  ~PerturbedReader() {
    if (had_)
      qputenv("MALLOC_PERTURB_", old_);
    else
      qunsetenv("MALLOC_PERTURB_");
  }
  PerturbedReader(const PerturbedReader&) = delete;
  PerturbedReader& operator=(const PerturbedReader&) = delete;

 private:
  bool had_;
  QByteArray old_;
};

}  // namespace zorvek::testing
