#include "net/http_call.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace brumora {

namespace {

// Errors that Qt reports for a complete answer with an HTTP error status.
bool isStatusError(QNetworkReply::NetworkError error) {
  const int code = static_cast<int>(error);
  return (code >= 201 && code <= 299) || (code >= 401 && code <= 499) ||
         error == QNetworkReply::ProtocolInvalidOperationError;
}

HttpErrorKind kindOf(QNetworkReply::NetworkError error) {
  switch (error) {
    case QNetworkReply::ConnectionRefusedError: return HttpErrorKind::refused;
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::OperationCanceledError: return HttpErrorKind::closed;
    case QNetworkReply::TimeoutError: return HttpErrorKind::timeout;
    case QNetworkReply::SslHandshakeFailedError: return HttpErrorKind::tls;
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError: return HttpErrorKind::redirect;
    case QNetworkReply::ProtocolFailure:
    case QNetworkReply::ProtocolUnknownError: return HttpErrorKind::protocol;
    default: return HttpErrorKind::network;
  }
}

// A body shorter than its declared length was cut off: Qt's HTTP stack finishes such a reply
// without an error when the peer closes the connection some time after the last bytes. Lengths of
// compressed bodies are not compared (Qt drops the header when it decompresses).
bool isCutShort(const QNetworkReply& reply, int status, qint64 received) {
  if (reply.operation() == QNetworkAccessManager::HeadOperation ||
      reply.request().attribute(QNetworkRequest::CustomVerbAttribute).toByteArray() == "HEAD") {
    return false;
  }
  if (status < 200 || status == 204 || status == 304) return false;
  const QByteArray encoding = reply.rawHeader("Content-Encoding").trimmed().toLower();
  if (!encoding.isEmpty() && encoding != "identity") return false;
  if (!reply.hasRawHeader("Content-Length")) return false;
  bool ok = false;
  const qint64 declared = reply.rawHeader("Content-Length").trimmed().toLongLong(&ok);
  return ok && received < declared;
}

}  // namespace

HttpCall::HttpCall(QNetworkReply* reply, std::chrono::milliseconds pauseLimit,
                   std::chrono::milliseconds totalLimit, qint64 maxBodyBytes)
    : _reply(reply), _maxBodyBytes(maxBodyBytes) {
  for (QTimer* timer : {&_pause, &_total}) {
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
  }
  connect(&_pause, &QTimer::timeout, this, [this] { fail(HttpErrorKind::timeout); });
  connect(&_total, &QTimer::timeout, this, [this] { fail(HttpErrorKind::timeout); });
  connect(reply, &QNetworkReply::metaDataChanged, this, &HttpCall::onHeaders);
  connect(reply, &QNetworkReply::readyRead, this, &HttpCall::onReadyRead);
  connect(reply, &QNetworkReply::uploadProgress, this, &HttpCall::onProgress);
  connect(reply, &QNetworkReply::downloadProgress, this, &HttpCall::onProgress);
  connect(reply, &QNetworkReply::finished, this, &HttpCall::onFinished);
  // The manager going away takes its replies with it; the caller must still resume.
  connect(reply, &QObject::destroyed, this, [this] {
    _reply = nullptr;
    fail(HttpErrorKind::closed);
  });
  _pause.start(pauseLimit);
  _total.start(totalLimit);
  if (reply->isFinished()) onFinished();
}

HttpCall::~HttpCall() {
  if (_reply) {
    _reply->disconnect(this);
    if (!_reply->isFinished()) _reply->abort();
    _reply->deleteLater();
  }
}

void HttpCall::onProgress() {
  if (_done || !_reply) return;
  // Every signal of the reply is a sign of life; the pause starts again.
  _pause.start();
}

void HttpCall::onHeaders() {
  if (_done || !_reply) return;
  const QVariant length = _reply->header(QNetworkRequest::ContentLengthHeader);
  if (length.isValid() && length.toLongLong() > _maxBodyBytes) {
    fail(HttpErrorKind::tooLarge);
    return;
  }
  _pause.start();
}

void HttpCall::onReadyRead() {
  if (_done || !_reply) return;
  if (_response.body.size() + _reply->bytesAvailable() > _maxBodyBytes) {
    fail(HttpErrorKind::tooLarge);
    return;
  }
  _response.body += _reply->readAll();
  _pause.start();
}

void HttpCall::onFinished() {
  if (_done || !_reply) return;
  const QNetworkReply::NetworkError error = _reply->error();
  const QVariant status = _reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (error != QNetworkReply::NoError && !(status.isValid() && isStatusError(error))) {
    fail(kindOf(error));
    return;
  }
  if (!status.isValid()) {
    fail(HttpErrorKind::protocol);
    return;
  }
  if (_response.body.size() + _reply->bytesAvailable() > _maxBodyBytes) {
    fail(HttpErrorKind::tooLarge);
    return;
  }
  _response.body += _reply->readAll();
  if (isCutShort(*_reply, status.toInt(), _response.body.size())) {
    fail(HttpErrorKind::closed);
    return;
  }
  _response.status = status.toInt();
  for (const auto& pair : _reply->rawHeaderPairs()) _response.headers.append(pair);
  finish();
}

void HttpCall::abort() { fail(HttpErrorKind::closed); }

void HttpCall::fail(HttpErrorKind kind) {
  if (_done) return;
  _error = kind;
  _response = {};
  if (_reply) {
    _reply->disconnect(this);
    if (!_reply->isFinished()) _reply->abort();
  }
  finish();
}

void HttpCall::finish() {
  _done = true;
  _pause.stop();
  _total.stop();
  Q_EMIT done();
}

}  // namespace brumora
