#pragma once

#include <QProcessEnvironment>

namespace brumora::test {

// Passes this run's leak suppressions and undefined-behaviour settings on to a program a test
// starts with an environment of its own. The address checks keep their defaults there: the strict
// string checks of a sanitized test run report the X keyboard library's own reads while the
// program connects to the display.
inline void passSanitizerSettings(QProcessEnvironment& environment) {
  for (const char* name : {"LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
    if (qEnvironmentVariableIsSet(name)) environment.insert(QString::fromLatin1(name), qEnvironmentVariable(name));
  }
}

}  // namespace brumora::test
