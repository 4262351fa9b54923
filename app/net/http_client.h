#pragma once

#include "net/backend_settings.h"

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>

class QNetworkAccessManager;

namespace brumora {

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;
struct HttpResponse;

// Takes the body of a 200 answer piece by piece as it arrives, decoded; `head` holds the status and
// the headers (no body). What it throws ends the request and leaves HttpClient::send as it is.
using HttpBodySink = std::function<void(const HttpResponse& head, QByteArrayView piece)>;

// One request to the back end. The URL is the base address followed by `path` (already
// percent-encoded where it carries ids, see HttpClient::pathSegment), with `query` added through
// QUrlQuery. Callers give every header: the services send different sets.
struct HttpRequest {
  QByteArray method = "GET";
  QString path{};
  QList<QPair<QString, QString>> query{};
  HttpHeaders headers{};
  std::optional<QByteArray> body{};
  // Covers the wait for the response to start and every pause while it arrives.
  std::chrono::milliseconds timeout{std::chrono::seconds(30)};
  // The longest the whole request may take; four times `timeout` when not given.
  std::optional<std::chrono::milliseconds> totalLimit{};
  // When given, the request ends with `closed` as soon as this object is destroyed.
  const QObject* abortWith = nullptr;
  // When given, the body of a 200 answer goes here instead of into the response, for answers too
  // large to hold; the answer returned then has an empty body. Other answers keep theirs.
  HttpBodySink bodySink{};
  // The cap of a body given to `bodySink`, once decoded (the client's cap when not given).
  std::optional<qint64> maxStreamedBytes{};
};

struct HttpResponse {
  int status = 0;
  HttpHeaders headers{};
  QByteArray body{};

  // The first header of that name (case-insensitive), empty when missing.
  [[nodiscard]] QByteArray header(const QByteArray& name) const;
};

enum class HttpErrorKind {
  timeout,   // no start of a response, a pause in the body, or the whole limit ran out
  refused,   // the connection was refused
  tls,       // the secure channel could not be set up (the peer's certificate included)
  closed,    // the peer closed or reset the connection before the response was whole
  tooLarge,  // the body is over the client's cap once decoded
  undecodable,  // the body's content encoding is unknown, or its bytes do not decode
  redirect,  // a redirect to another origin, or too many of them
  insecure,  // the address is neither https nor allowed loopback http; nothing was sent
  protocol,  // the peer's answer is not HTTP
  network,   // any other failure of the network (name not found, no route)
};

[[nodiscard]] const char* httpErrorKindName(HttpErrorKind kind);

// A request that got no complete HTTP response. Its text names the kind, the method and the path,
// never the query, headers, bodies or the network stack's own message.
class HttpError : public std::runtime_error {
 public:
  HttpError(HttpErrorKind kind, QByteArray method, QString path);
  [[nodiscard]] HttpErrorKind kind() const { return _kind; }
  [[nodiscard]] const QByteArray& method() const { return _method; }
  [[nodiscard]] const QString& path() const { return _path; }

 private:
  HttpErrorKind _kind;
  QByteArray _method;
  QString _path;
};

struct HttpClientOptions {
  // Bodies over this many bytes once decoded fail with `tooLarge` (unless the request streams its
  // body and sets its own cap).
  qint64 maxBodyBytes = qint64(64) * 1024 * 1024;
  // Ignore the system's proxy settings (tests talking to 127.0.0.1).
  bool noProxy = false;
};

// The one HTTP client of the process. Redirects are followed only within the same origin, so a
// token never leaves its host; TLS checks are never turned off. It asks for gzip or deflate and
// decodes bodies itself, so that a body cut short, damaged or too large once decoded fails the
// request instead of passing for a whole one.
class HttpClient : public QObject {
  Q_OBJECT

 public:
  explicit HttpClient(BackendSettings settings, HttpClientOptions options = {},
                      QObject* parent = nullptr);
  ~HttpClient() override;

  [[nodiscard]] const BackendSettings& settings() const { return _settings; }

  // Any HTTP status is a response; failures to get one throw HttpError.
  [[nodiscard]] QCoro::Task<HttpResponse> send(HttpRequest request);

  // `id` percent-encoded for use as one segment of a path.
  [[nodiscard]] static QString pathSegment(const QString& id);

 private:
  BackendSettings _settings;
  HttpClientOptions _options;
  QNetworkAccessManager* _manager;
};

}  // namespace brumora
