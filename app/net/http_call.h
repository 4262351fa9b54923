#pragma once

#include "net/http_body.h"
#include "net/http_client.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <exception>
#include <memory>

class QNetworkReply;

namespace brumora {

// What becomes of one reply's body.
struct HttpCallBody {
  QByteArray method;
  // The cap of a body kept in the response, once decoded.
  qint64 maxBytes = 0;
  // Takes the body of a 200 answer instead of the response (see HttpRequest::bodySink).
  HttpBodySink sink{};
  qint64 maxStreamedBytes = 0;
};

// Watches one reply to its end: decodes the body as it arrives (HttpBodyDecoder) under its cap,
// restarts the pause timer on every sign of progress, and ends at the latest when the total limit
// runs out. Emits `done` exactly once.
class HttpCall : public QObject {
  Q_OBJECT

 public:
  HttpCall(QNetworkReply* reply, std::chrono::milliseconds pauseLimit,
           std::chrono::milliseconds totalLimit, HttpCallBody body);
  ~HttpCall() override;

  [[nodiscard]] bool isDone() const { return _done; }
  [[nodiscard]] const std::optional<HttpErrorKind>& error() const { return _error; }
  // What the body sink threw, which ended the call.
  [[nodiscard]] const std::exception_ptr& sinkError() const { return _sinkError; }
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
  // Starts decoding once the final answer's head is known; false when the call ended.
  bool startBody();
  // Decodes what arrived; false when the call ended.
  bool take(QByteArrayView raw);

  QPointer<QNetworkReply> _reply;
  // Precise, children of the call: a coarse timer may end a request up to 5 % before its limit.
  QTimer _pause{this};
  QTimer _total{this};
  HttpCallBody _body;
  std::unique_ptr<HttpBodyDecoder> _decoder;
  HttpBodyPieces _pieces;
  bool _streaming = false;
  bool _done = false;
  std::optional<HttpErrorKind> _error;
  std::exception_ptr _sinkError;
  HttpResponse _response;
};

}  // namespace brumora
