/*
 * Builds the exception that carries a sync failure's status, message and body length. Both ways of
 * making one end in the private constructor, which has textOf compose what().
 */
#include "services/sync/protocol/sync_api_exception.h"

namespace brumora {

namespace {

QString textOf(const std::optional<int>& status, const std::optional<QString>& message,
               qsizetype bodyLength, bool fromBody) {
  const QString statusText = status ? QString::number(*status) : QStringLiteral("null");
  QString messageText;
  if (fromBody) {
    messageText = QStringLiteral("body of %1 bytes").arg(bodyLength);
  } else {
    messageText = message ? *message : QStringLiteral("null");
  }
  // The two-argument arg() fills both places in one pass, so a "%1" inside the message stays as it
  // is.
  return QStringLiteral("SyncApiException(%1, %2)").arg(statusText, messageText);
}

}  // namespace

SyncApiException::SyncApiException(std::optional<int> status, std::optional<QString> message)
    : SyncApiException(status, std::move(message), 0, false) {}

// The base is initialised first, so textOf reads `message` before it is moved into `_message`.
SyncApiException::SyncApiException(std::optional<int> status, std::optional<QString> message,
                                   qsizetype bodyLength, bool fromBody)
    : std::runtime_error(textOf(status, message, bodyLength, fromBody).toStdString()),
      _status(status),
      _message(std::move(message)),
      _bodyLength(bodyLength) {}

SyncApiException SyncApiException::fromResponse(int status, const QByteArray& body) {
  // A 10000-byte body keeps 4096 bytes as the message but reports length 10000.
  return {status, QString::fromUtf8(body.left(kKeptBodyBytes)), body.size(), true};
}

QString SyncApiException::toString() const { return QString::fromStdString(what()); }

}  // namespace brumora
