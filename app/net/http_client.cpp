#include "net/http_client.h"

#include "net/http_call.h"

#include <qcoro/qcorosignal.h>

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <QUrlQuery>

#include <memory>

namespace brumora {

namespace {

constexpr int kMaxRedirects = 5;

std::string errorText(HttpErrorKind kind, const QByteArray& method, const QString& path) {
  return std::string("HTTP request failed (") + httpErrorKindName(kind) + "): " +
         method.toStdString() + ' ' + path.toStdString();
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
    case HttpErrorKind::redirect: return "redirect";
    case HttpErrorKind::insecure: return "insecure";
    case HttpErrorKind::protocol: return "protocol";
    case HttpErrorKind::network: return "network";
  }
  return "unknown";
}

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
  _manager->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
}

HttpClient::~HttpClient() = default;

QString HttpClient::pathSegment(const QString& id) {
  return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

QCoro::Task<HttpResponse> HttpClient::send(HttpRequest request) {
  const QString path = plainPath(request.path);
  QUrl url(_settings.baseAddress + request.path, QUrl::StrictMode);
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

  QNetworkRequest netRequest(url);
  netRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                          QNetworkRequest::SameOriginRedirectPolicy);
  netRequest.setMaximumRedirectsAllowed(kMaxRedirects);
  netRequest.setDecompressedSafetyCheckThreshold(_options.maxBodyBytes);
  netRequest.setTransferTimeout(0);
  for (const auto& [name, value] : request.headers) netRequest.setRawHeader(name, value);

  QNetworkReply* reply = request.body
                             ? _manager->sendCustomRequest(netRequest, request.method, *request.body)
                             : _manager->sendCustomRequest(netRequest, request.method);
  const auto total = request.totalLimit.value_or(request.timeout * 4);
  auto call = std::make_unique<HttpCall>(reply, request.timeout, total, _options.maxBodyBytes);
  if (request.abortWith != nullptr)
    connect(request.abortWith, &QObject::destroyed, call.get(), &HttpCall::abort);
  if (!call->isDone()) co_await qCoro(call.get(), &HttpCall::done);
  if (call->error()) throw HttpError(*call->error(), request.method, path);
  co_return call->takeResponse();
}

}  // namespace brumora
