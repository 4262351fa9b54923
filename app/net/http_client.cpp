/*
 * Sends one request as a coroutine and follows redirects in a loop, each hop with a
 * QNetworkRequest and an HttpCall of its own. The address is checked against the settings before
 * the first hop and again for each redirect target, and all hops draw on one total time limit. An
 * HttpCall ends with an error, a sink's exception or a response; send turns the first into an
 * HttpError, rethrows the second, and returns the third or goes on to its Location. Diagnostics
 * carry the path without its query.
 */
#include "net/http_client.h"

#include "net/http_call.h"

#include <qcoro/qcorosignal.h>

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>
#include <QUrlQuery>

#include <memory>

namespace brumora {

namespace {

// With 5, a sixth redirect answer fails, so one send makes at most six requests.
constexpr int kMaxRedirects = 5;
constexpr const char* kAcceptEncoding = "gzip, deflate";
// How much of a streamed body Qt may hold before the taker has read it.
constexpr qint64 kStreamReadBuffer = qint64(4) * 1024 * 1024;

std::string errorText(HttpErrorKind kind, const QByteArray& method, const QString& path) {
  return std::string("HTTP request failed (") + httpErrorKindName(kind) + "): " +
         method.toStdString() + ' ' + path.toStdString();
}

bool isRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool sameOrigin(const QUrl& a, const QUrl& b) {
  // The default taken from a serves both, since unequal schemes already differ: an https address
  // without a port matches the same host with port 443.
  const int defaultPort = a.scheme() == QLatin1String("https") ? 443 : 80;
  return a.scheme() == b.scheme() && a.host() == b.host() && a.port(defaultPort) == b.port(defaultPort);
}

// The path alone: a query a caller put into the path never reaches a diagnostic.
QString plainPath(const QString& path) {
  const qsizetype mark = path.indexOf(u'?');
  return mark < 0 ? path : path.left(mark);
}

}  // namespace

const char* httpErrorKindName(HttpErrorKind kind) {
  switch (kind) {
    case HttpErrorKind::timeout: return "timeout";
    case HttpErrorKind::refused: return "refused";
    case HttpErrorKind::tls: return "tls";
    case HttpErrorKind::closed: return "closed";
    case HttpErrorKind::tooLarge: return "too large";
    case HttpErrorKind::undecodable: return "undecodable";
    case HttpErrorKind::redirect: return "redirect";
    case HttpErrorKind::insecure: return "insecure";
    case HttpErrorKind::protocol: return "protocol";
    case HttpErrorKind::network: return "network";
  }
  return "unknown";
}

// The base is built first, so errorText reads method before it is moved from.
HttpError::HttpError(HttpErrorKind kind, QByteArray method, QString path)
    : std::runtime_error(errorText(kind, method, plainPath(path))),
      _kind(kind),
      _method(std::move(method)),
      _path(plainPath(path)) {}

QByteArray HttpResponse::header(const QByteArray& name) const {
  for (const auto& [key, value] : headers) {
    if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
  }
  return {};
}

HttpClient::HttpClient(BackendSettings settings, HttpClientOptions options, QObject* parent)
    : QObject(parent),
      _settings(std::move(settings)),
      _options(options),
      _manager(new QNetworkAccessManager(this)) {
  if (_options.noProxy) _manager->setProxy(QNetworkProxy::NoProxy);
  _manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

HttpClient::~HttpClient() = default;

QString HttpClient::pathSegment(const QString& id) {
  // A slash is encoded too: "a/b" becomes "a%2Fb" and stays one segment.
  return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

QCoro::Task<HttpResponse> HttpClient::send(HttpRequest request) {
  const QString path = plainPath(request.path);
  QUrl url(_settings.baseAddress + request.path, QUrl::StrictMode);
  // A non-empty list replaces a query written in the path; an empty one leaves it. A value "a&b"
  // goes in as "a%26b".
  if (!request.query.isEmpty()) {
    QUrlQuery query;
    for (const auto& [key, value] : request.query) {
      // Encoded here: QUrlQuery would leave "+", "&" and "=" as they are.
      query.addQueryItem(QString::fromLatin1(QUrl::toPercentEncoding(key)),
                         QString::fromLatin1(QUrl::toPercentEncoding(value)));
    }
    url.setQuery(query);
  }
  if (!_settings.allows(url)) throw HttpError(HttpErrorKind::insecure, request.method, path);

  // Redirects are followed here rather than by Qt, which would hand on the headers of every
  // answer on the way merged into one list (so a length or an encoding of a redirect would be
  // taken for the final body's).
  QByteArray method = request.method;
  std::optional<QByteArray> body = std::move(request.body);
  // The QPointer turns null when the object dies, while request.abortWith keeps its old address
  // and so still tells that one was given.
  const QPointer<QObject> abortWith(const_cast<QObject*>(request.abortWith));
  // With the default timeout of 30 s this gives 120 s. The clock runs across redirects: if the
  // first hop took 50 s, the next HttpCall gets 70 s.
  const auto total = request.totalLimit.value_or(request.timeout * 4);
  QElapsedTimer elapsed;
  elapsed.start();
  for (int redirects = 0;; ++redirects) {
    if (request.abortWith != nullptr && abortWith.isNull()) throw HttpError(HttpErrorKind::closed, request.method, path);
    const auto left = total - std::chrono::milliseconds(elapsed.elapsed());
    if (left <= std::chrono::milliseconds::zero()) throw HttpError(HttpErrorKind::timeout, request.method, path);

    QNetworkRequest netRequest(url);
    netRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Zero turns Qt's own transfer timeout off; HttpCall's two timers set the limits.
    netRequest.setTransferTimeout(0);
    for (const auto& [name, value] : request.headers) netRequest.setRawHeader(name, value);
    // Named here, Qt leaves the body as sent: its own decompression hides a damaged or cut body.
    if (!netRequest.hasRawHeader("Accept-Encoding")) netRequest.setRawHeader("Accept-Encoding", kAcceptEncoding);

    QNetworkReply* reply = body ? _manager->sendCustomRequest(netRequest, method, *body)
                                : _manager->sendCustomRequest(netRequest, method);
    if (request.bodySink) reply->setReadBufferSize(kStreamReadBuffer);
    auto call = std::make_unique<HttpCall>(
        reply, request.timeout, left,
        HttpCallBody{.method = method,
                     .maxBytes = _options.maxBodyBytes,
                     .sink = request.bodySink,
                     .maxStreamedBytes = request.maxStreamedBytes.value_or(_options.maxBodyBytes)});
    if (abortWith) connect(abortWith.data(), &QObject::destroyed, call.get(), &HttpCall::abort);
    // A call that ended in its constructor has already emitted done, and waiting for it would
    // never resume.
    if (!call->isDone()) co_await qCoro(call.get(), &HttpCall::done);
    // Looked at first, because a throwing sink also leaves the error closed, which would hide its
    // exception.
    if (call->sinkError()) std::rethrow_exception(call->sinkError());
    if (call->error()) throw HttpError(*call->error(), request.method, path);
    HttpResponse response = call->takeResponse();

    const QByteArray location = response.header("Location");
    if (!isRedirect(response.status) || location.isEmpty()) co_return response;
    // Location may be relative, so it is resolved against the address of this hop, not of the
    // first.
    const QUrl next = url.resolved(QUrl::fromEncoded(location));
    if (redirects >= kMaxRedirects || !sameOrigin(url, next) || !_settings.allows(next))
      throw HttpError(HttpErrorKind::redirect, request.method, path);
    // As browsers do: 303 asks for a GET, and so do 301 and 302 after a POST.
    if ((response.status == 303 && method != "HEAD") ||
        ((response.status == 301 || response.status == 302) && method == "POST")) {
      // 307 and 308 keep method and body, as does a 301 or 302 after a PUT; that is why body is
      // held outside the loop.
      method = "GET";
      body.reset();
    }
    url = next;
  }
}

}  // namespace brumora
