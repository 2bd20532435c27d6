#pragma once
// What every fuzz target sets up once, as the program's main does: a GUI application
// (offscreen, so no display is needed) and the picture allocation limit.
#include <QByteArray>
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>

#include "platform/picture_file.h"

namespace zorvek::fuzz {

// The application gets an argument list of its own: Qt takes out the options it knows,
// and the fuzzer's must stay as they are.
inline void start_application(const char* program) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char* argv[] = {const_cast<char*>(program), nullptr};
  static QGuiApplication app(argc, argv);
  QGuiApplication::setApplicationName(QStringLiteral("zorvek"));
  set_picture_allocation_limit();
}

// A broken invariant is a finding: say which and stop, so the fuzzer keeps the input.
[[noreturn]] inline void fail(const char* what) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

inline void check(bool ok, const char* what) {
  if (!ok) fail(what);
}

}  // namespace zorvek::fuzz
