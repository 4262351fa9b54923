/*
 * Drives one QNetworkReply to a single outcome: a response with status, headers and decoded body,
 * or an error kind. Signals of the reply feed the slots; incoming bytes pass from onReadyRead
 * through take into the decoder, whose pieces go to the sink or into the response. onFinished
 * drains what is left and closes the decoder, which then judges whether the body was whole.
 * Errors, timeouts and a destroyed reply meet in fail, and both outcomes leave through finish,
 * which sets _done so that later signals change nothing.
 */
#include "net/http_call.h"

#include <QNetworkReply>
#include <QNetworkRequest>

namespace brumora {

namespace {

// Errors that Qt reports for a complete answer with an HTTP error status.
bool isStatusError(QNetworkReply::NetworkError error) {
  // These are Qt's enum values, not HTTP statuses: a 404 arrives as ContentNotFoundError (203), a
  // 500 as InternalServerError (401). ProtocolInvalidOperationError (302) is Qt's word for a 400
  // and lies outside both ranges.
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

}  // namespace

HttpCall::HttpCall(QNetworkReply* reply, std::chrono::milliseconds pauseLimit,
                   std::chrono::milliseconds totalLimit, HttpCallBody body)
    : _reply(reply), _body(std::move(body)) {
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
  // A reply that finished before the connections were made does not signal it again. done is then
  // emitted inside this constructor, so the creator has to look at isDone() before waiting.
  if (reply->isFinished()) onFinished();
}

HttpCall::~HttpCall() {
  if (_reply) {
    // abort() emits finished at once, so the slots are cut off first; deleteLater lets a signal of
    // the reply that is still being handled return.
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
  // A declared length over the cap fails at once (it counts encoded bytes, and decoding only
  // ever makes more of them).
  const QVariant length = _reply->header(QNetworkRequest::ContentLengthHeader);
  const QVariant status = _reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  const bool streams = _body.sink && status.toInt() == 200;
  if (length.isValid() && length.toLongLong() > (streams ? _body.maxStreamedBytes : _body.maxBytes)) {
    fail(HttpErrorKind::tooLarge);
    return;
  }
  _pause.start();
}

bool HttpCall::startBody() {
  if (_decoder) return true;
  // Read when the first bytes of the body come, or at the end.
  HttpBodyHead head{
      .status = _reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
      .method = _body.method,
      .contentEncoding = _reply->rawHeader("Content-Encoding"),
  };
  // A chunked body carries its own length.
  if (_reply->hasRawHeader("Content-Length") && !_reply->hasRawHeader("Transfer-Encoding"))
    head.contentLength = _reply->rawHeader("Content-Length");
  // The status and headers are filled in before the first piece, since the sink receives _response
  // as its head.
  _streaming = _body.sink && head.status == 200;
  _response.status = head.status;
  for (const auto& pair : _reply->rawHeaderPairs()) _response.headers.append(pair);
  _decoder = std::make_unique<HttpBodyDecoder>(head, _streaming ? _body.maxStreamedBytes : _body.maxBytes);
  if (_streaming) {
    _pieces = [this](QByteArrayView piece) { _body.sink(_response, piece); };
  } else {
    _pieces = [this](QByteArrayView piece) { _response.body += piece; };
  }
  return true;
}

// A null view stands for the end of the body, so callers pass received bytes only when there are
// some. A sink's exception is kept rather than let through Qt's signal delivery; HttpClient::send
// rethrows it.
bool HttpCall::take(QByteArrayView raw) {
  std::optional<HttpErrorKind> error;
  try {
    error = raw.isNull() ? _decoder->finish(_pieces) : _decoder->write(raw, _pieces);
  } catch (...) {
    _sinkError = std::current_exception();
    fail(HttpErrorKind::closed);
    return false;
  }
  if (error) {
    fail(*error);
    return false;
  }
  return true;
}

void HttpCall::onReadyRead() {
  if (_done || !_reply || _reply->bytesAvailable() == 0) return;
  if (!startBody()) return;
  const QByteArray raw = _reply->readAll();
  if (!raw.isEmpty() && !take(raw)) return;
  _pause.start();
}

void HttpCall::onFinished() {
  if (_done || !_reply) return;
  const QNetworkReply::NetworkError error = _reply->error();
  const QVariant status = _reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  const int code = status.isValid() ? status.toInt() : 0;
  // A 404 with ContentNotFoundError goes on to have its body read; a 404 whose connection broke
  // off fails as closed.
  if (error != QNetworkReply::NoError && !(code >= 400 && isStatusError(error))) {
    // Qt's word for a body it could not decode, whatever the status said.
    fail(error == QNetworkReply::UnknownContentError && code > 0 ? HttpErrorKind::undecodable : kindOf(error));
    return;
  }
  if (!status.isValid()) {
    fail(HttpErrorKind::protocol);
    return;
  }
  if (!startBody()) return;
  // Bytes not yet read must reach the decoder before the end is declared, or a whole body would
  // count as cut short.
  const QByteArray raw = _reply->readAll();
  if (!raw.isEmpty() && !take(raw)) return;
  if (!take(QByteArrayView())) return;
  finish();
}

void HttpCall::abort() { fail(HttpErrorKind::closed); }

void HttpCall::fail(HttpErrorKind kind) {
  if (_done) return;
  _error = kind;
  _response = {};
  if (_reply) {
    // Disconnected first, or abort() would run onFinished in the middle of this.
    _reply->disconnect(this);
    if (!_reply->isFinished()) _reply->abort();
  }
  finish();
}

void HttpCall::finish() {
  _done = true;
  _pause.stop();
  _total.stop();
  // Comes last: a receiver may destroy the call, so no member is touched after it.
  Q_EMIT done();
}

}  // namespace brumora
