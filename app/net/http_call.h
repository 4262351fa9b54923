#pragma once

#include "net/http_client.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QNetworkReply;

namespace brumora {

// Watches one reply to its end: drains the body as it arrives under the byte cap, restarts the
// pause timer on every sign of progress, and ends at the latest when the total limit runs out.
// Emits `done` exactly once.
class HttpCall : public QObject {
  Q_OBJECT

 public:
  HttpCall(QNetworkReply* reply, std::chrono::milliseconds pauseLimit,
           std::chrono::milliseconds totalLimit, qint64 maxBodyBytes);
  ~HttpCall() override;

  [[nodiscard]] bool isDone() const { return _done; }
  [[nodiscard]] const std::optional<HttpErrorKind>& error() const { return _error; }
  [[nodiscard]] HttpResponse takeResponse() { return std::move(_response); }
  // Ends the request now, as a closed connection.
  void abort();

 Q_SIGNALS:
  void done();

 private:
  void onProgress();
  void onHeaders();
  void onReadyRead();
  void onFinished();
  void fail(HttpErrorKind kind);
  void finish();

  QPointer<QNetworkReply> _reply;
  // Precise, children of the call: a coarse timer may end a request up to 5 % before its limit.
  QTimer _pause{this};
  QTimer _total{this};
  qint64 _maxBodyBytes;
  bool _done = false;
  std::optional<HttpErrorKind> _error;
  HttpResponse _response;
};

}  // namespace brumora
