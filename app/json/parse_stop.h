#pragma once

#include <atomic>
#include <exception>

namespace brumora::json {

// Thrown by a parse whose reading was called off (see StopParsing). The text was not judged: this
// is no FormatError, and nothing may be concluded about the text from it.
class ParseStopped : public std::exception {
 public:
  [[nodiscard]] const char* what() const noexcept override { return "Reading was called off"; }
};

// While one lives, parses on its thread throw ParseStopped soon after `stop` turns true (it is
// looked at every thousand objects or so), so that a long read can be called off from another
// thread. Scopes nest; the innermost one counts.
class StopParsing {
 public:
  explicit StopParsing(const std::atomic<bool>& stop);
  ~StopParsing();
  StopParsing(const StopParsing&) = delete;
  StopParsing& operator=(const StopParsing&) = delete;

  // Throws ParseStopped when this thread's reading was called off; for long work on parsed values.
  static void check();
  // Whether this thread's reading was called off.
  [[nodiscard]] static bool asked();
  // The stop of this thread's innermost scope (none outside one), for a thread that does part of
  // its work to take on in a scope of its own.
  [[nodiscard]] static const std::atomic<bool>* current();

 private:
  const std::atomic<bool>* _previous;
};

}  // namespace brumora::json
