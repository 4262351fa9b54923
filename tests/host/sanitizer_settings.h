#pragma once

#include <QProcessEnvironment>

namespace brumora::test {

// Passes this run's leak suppressions and undefined-behaviour settings on to a program a test
// starts with an environment of its own. The address checks keep their defaults there: the strict
// string checks of a sanitized test run report the X keyboard library's own reads while the
// program connects to the display. Leaks are recorded with whole stacks: the one leak of libdbus's
// that the suppressions name is told from any other only by a frame that quick stacks miss.
inline void passSanitizerSettings(QProcessEnvironment& environment) {
  if (qEnvironmentVariableIsSet("LSAN_OPTIONS")) {
    environment.insert(QStringLiteral("LSAN_OPTIONS"),
                       qEnvironmentVariable("LSAN_OPTIONS") + QStringLiteral(":fast_unwind_on_malloc=0"));
  }
  if (qEnvironmentVariableIsSet("UBSAN_OPTIONS")) {
    environment.insert(QStringLiteral("UBSAN_OPTIONS"), qEnvironmentVariable("UBSAN_OPTIONS"));
  }
}

}  // namespace brumora::test
