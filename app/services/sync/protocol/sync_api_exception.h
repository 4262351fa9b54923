#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <stdexcept>

namespace brumora {

// A failure of the synchronisation protocol: `status` is the HTTP status when the back end
// answered, `message` the reason ("timeout", "get made no progress") or the answer's body. Only the
// body's first 4 KiB are kept, and the text form shows a body's length, never its content:
// "SyncApiException(500, body of 37 bytes)", "SyncApiException(null, timeout)".
class SyncApiException : public std::runtime_error {
 public:
  static constexpr qsizetype kKeptBodyBytes = 4096;

  SyncApiException(std::optional<int> status, std::optional<QString> message);
  // A non-200 answer with its body.
  [[nodiscard]] static SyncApiException fromResponse(int status, const QByteArray& body);

  [[nodiscard]] const std::optional<int>& status() const { return _status; }
  [[nodiscard]] const std::optional<QString>& message() const { return _message; }
  // Length of the whole body of the answer (0 when none).
  [[nodiscard]] qsizetype bodyLength() const { return _bodyLength; }
  [[nodiscard]] QString toString() const;

 private:
  SyncApiException(std::optional<int> status, std::optional<QString> message, qsizetype bodyLength,
                   bool fromBody);
  std::optional<int> _status;
  std::optional<QString> _message;
  qsizetype _bodyLength = 0;
};

}  // namespace brumora
