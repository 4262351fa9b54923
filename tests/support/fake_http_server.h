#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>

#include <functional>
#include <optional>

class QTcpServer;
class QTcpSocket;

namespace brumora::test {

// One request as the server read it.
struct FakeRequest {
  QByteArray method;
  QString path;
  QByteArray query;  // raw, as sent (percent-encoded)
  QList<QPair<QByteArray, QByteArray>> headers;
  QByteArray body;
  int connection = 0;  // which accepted connection carried it

  [[nodiscard]] QByteArray header(const QByteArray& name) const;
  [[nodiscard]] bool hasHeader(const QByteArray& name) const;
};

// Makes a body piece by piece; an empty piece ends it.
using FakeBodyStream = std::function<QByteArray()>;

// A scripted answer, with the faults a test can switch on.
struct FakeReply {
  int status = 200;
  QList<QPair<QByteArray, QByteArray>> headers{};
  QByteArray body{};
  std::optional<QByteArray> raw{};  // written as it is, instead of an HTTP answer

  int delayBeforeHeadersMs = 0;         // silence before anything is written
  bool stallAfterHeaders = false;       // headers, then nothing more
  int trickleBytes = 0;                 // body in pieces of this size...
  int trickleIntervalMs = 0;            // ...this far apart
  qint64 closeAfterBytes = -1;          // close (FIN) after this many bytes of the whole answer...
  int closeDelayMs = 0;                 // ...this long after writing them
  bool reset = false;                   // reset the connection (RST) instead of answering
  std::optional<qint64> contentLength{};  // declared length, when it must differ from the body
  bool neverAnswer = false;             // keep the connection open and say nothing
  // The body made while the socket drains, instead of `body`: sent chunked (or with
  // `contentLength` when given), so that a test never holds a large body.
  FakeBodyStream bodyStream{};

  [[nodiscard]] static FakeReply json(QByteArray body, int status = 200);
  [[nodiscard]] static FakeReply redirect(int status, QByteArray location);
};

using FakeHandler = std::function<FakeReply(const FakeRequest&)>;

// What went over the sockets for one route, for benchmarks.
struct FakeTraffic {
  int requests = 0;
  qint64 bytesIn = 0;   // requests as read: head and body
  qint64 bytesOut = 0;  // answers as written
  qint64 handlerNs = 0;     // spent making the answers
  qint64 handlerCpuNs = 0;  // of it, the thread's processor time
};

// An HTTP/1.1 server on 127.0.0.1 and a port of the system's choice, for tests: keep-alive,
// Content-Length bodies, every request recorded, answers scripted per route (method and path) or by
// a fallback; unrouted requests get 404.
class FakeHttpServer : public QObject {
  Q_OBJECT

 public:
  FakeHttpServer();
  ~FakeHttpServer() override;

  [[nodiscard]] quint16 port() const;
  // "http://127.0.0.1:<port>"
  [[nodiscard]] QString baseAddress() const;

  void on(const QByteArray& method, const QString& path, FakeHandler handler);
  void on(const QByteArray& method, const QString& path, FakeReply reply);
  // Every path that begins with `prefix` (after exact routes; the longest prefix wins).
  void onPrefix(const QByteArray& method, const QString& prefix, FakeHandler handler);
  void setFallback(FakeHandler handler);
  // Every answer gets this status (its body kept) until cleared.
  void forceStatus(std::optional<int> status) { _forcedStatus = status; }

  [[nodiscard]] const QList<FakeRequest>& requests() const { return _requests; }
  [[nodiscard]] QList<FakeRequest> requestsTo(const QString& path) const;
  // Requests whose raw path begins with `prefix`, in the order they came.
  [[nodiscard]] QList<FakeRequest> requestsUnder(const QString& prefix) const;
  [[nodiscard]] int connectionCount() const { return _connections; }
  void clearRequests() { _requests.clear(); }
  // By route ("GET /path").
  [[nodiscard]] const QMap<QString, FakeTraffic>& traffic() const { return _traffic; }
  void clearTraffic() { _traffic.clear(); }

 private:
  struct Connection;
  void accept();
  void readFrom(QTcpSocket* socket);
  void answer(QTcpSocket* socket, const FakeRequest& request);
  void write(QTcpSocket* socket, FakeReply reply);
  void send(QTcpSocket* socket, const QByteArray& bytes);
  void stream(QTcpSocket* socket, FakeBodyStream body, bool chunked, std::function<void()> done);

  QTcpServer* _server;
  QHash<QString, FakeHandler> _routes;
  QMap<QString, FakeHandler> _prefixRoutes;  // "METHOD prefix"
  FakeHandler _fallback;
  std::optional<int> _forcedStatus;
  QList<FakeRequest> _requests;
  int _connections = 0;
  QMap<QString, FakeTraffic> _traffic;
};

}  // namespace brumora::test
