#pragma once

// What every fuzz target shares. A target is one function that takes any bytes; under libFuzzer it
// runs millions of times with sanitizers, in the ordinary build fuzz_replay.cpp feeds it the files
// of its corpus. FUZZ_CHECK stops the run the way a crash would when a promise of the reader breaks.

#include <QByteArray>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(cond)                                                                     \
  do {                                                                                       \
    if (!(cond)) {                                                                           \
      std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
      std::abort();                                                                          \
    }                                                                                        \
  } while (0)

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace brumora::fuzz {

// The readers print a diagnostic line for most bad inputs; a run of millions would only drown in
// them.
inline void silenceDiagnostics() {
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
}

inline QByteArray bytesOf(const std::uint8_t* data, std::size_t size) {
  return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

}  // namespace brumora::fuzz
