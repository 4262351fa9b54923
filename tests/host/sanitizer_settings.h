#pragma once

#include <QProcessEnvironment>

namespace brumora::test {

// Passes this run's sanitizer settings on to a program a test starts with an environment of its
// own, so a sanitized build of it reads the same suppressions and stops the same way.
inline void passSanitizerSettings(QProcessEnvironment& environment) {
  for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
    if (qEnvironmentVariableIsSet(name)) environment.insert(QString::fromLatin1(name), qEnvironmentVariable(name));
  }
}

}  // namespace brumora::test
