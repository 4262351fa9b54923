/*
 * Answers HTTP/1.1 requests on a loopback port with scripted replies, faults included, and records
 * requests and traffic. Bytes arrive in readFrom, which cuts complete requests out of a per-socket
 * buffer and hands them to answer; that picks a handler, and write turns its reply into bytes, a
 * stall, a cut or a reset. Per-connection state lives in the socket's dynamic properties:
 * "connection", "buffer", "busy" and "route". "busy" is set before a request is answered and
 * cleared once its reply has been sent in full, which keeps replies on a connection in order.
 * Delayed work holds sockets through QPointer, because a client may disconnect first.
 */
#include "support/fake_http_server.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <sys/socket.h>
#include <time.h>

namespace brumora::test {

namespace {

const char* reasonOf(int status) {
  switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 307: return "Temporary Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 413: return "Payload Too Large";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

// The method is part of the key, as in "GET /sync/pull", so a handler for GET does not catch a
// POST to the same path. Traffic is counted under the same key.
QString routeKey(const QByteArray& method, const QString& path) {
  return QString::fromLatin1(method) + u' ' + path;
}

// Linger 0 turns the close into a reset.
void resetConnection(QTcpSocket* socket) {
  const qintptr fd = socket->socketDescriptor();
  if (fd >= 0) {
    linger option{1, 0};
    ::setsockopt(static_cast<int>(fd), SOL_SOCKET, SO_LINGER, &option, sizeof option);
  }
  // The option must be set before this call, which drops unsent data and closes the descriptor.
  socket->abort();
}

}  // namespace

// The first match wins. An absent header and one with an empty value both give an empty result;
// hasHeader tells them apart.
QByteArray FakeRequest::header(const QByteArray& name) const {
  for (const auto& [key, value] : headers) {
    if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
  }
  return {};
}

bool FakeRequest::hasHeader(const QByteArray& name) const {
  for (const auto& [key, value] : headers) {
    if (key.compare(name, Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

FakeReply FakeReply::json(QByteArray body, int status) {
  return {.status = status, .headers = {{"Content-Type", "application/json"}}, .body = std::move(body)};
}

FakeReply FakeReply::redirect(int status, QByteArray location) {
  return {.status = status, .headers = {{"Location", std::move(location)}}};
}

FakeHttpServer::FakeHttpServer() : _server(new QTcpServer(this)) {
  // Port 0 lets the system pick a free port, which port() then reports, so servers running side by
  // side do not collide.
  _server->listen(QHostAddress::LocalHost, 0);
  connect(_server, &QTcpServer::newConnection, this, &FakeHttpServer::accept);
}

FakeHttpServer::~FakeHttpServer() = default;

quint16 FakeHttpServer::port() const { return _server->serverPort(); }

QString FakeHttpServer::baseAddress() const {
  return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

void FakeHttpServer::on(const QByteArray& method, const QString& path, FakeHandler handler) {
  _routes.insert(routeKey(method, path), std::move(handler));
}

void FakeHttpServer::onPrefix(const QByteArray& method, const QString& prefix, FakeHandler handler) {
  _prefixRoutes.insert(routeKey(method, prefix), std::move(handler));
}

QList<FakeRequest> FakeHttpServer::requestsUnder(const QString& prefix) const {
  QList<FakeRequest> found;
  for (const FakeRequest& r : _requests) {
    if (r.path.startsWith(prefix)) found.append(r);
  }
  return found;
}

void FakeHttpServer::on(const QByteArray& method, const QString& path, FakeReply reply) {
  on(method, path, [reply](const FakeRequest&) { return reply; });
}

void FakeHttpServer::setFallback(FakeHandler handler) { _fallback = std::move(handler); }

// Matches the path alone, whatever the method; the query was split off in readFrom. Requests are
// recorded before they are answered, so those left without a reply are found too.
QList<FakeRequest> FakeHttpServer::requestsTo(const QString& path) const {
  QList<FakeRequest> found;
  for (const FakeRequest& r : _requests) {
    if (r.path == path) found.append(r);
  }
  return found;
}

void FakeHttpServer::accept() {
  // One newConnection signal can stand for several waiting sockets, hence the loop.
  while (QTcpSocket* socket = _server->nextPendingConnection()) {
    socket->setParent(this);
    socket->setProperty("connection", ++_connections);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
    // Deletion waits for the event loop, so readFrom can still use the socket after a reply has
    // reset it.
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
  }
}

void FakeHttpServer::readFrom(QTcpSocket* socket) {
  // Bytes left from earlier calls come first. While the connection is busy they are just stored
  // again, unparsed.
  QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
  // One request at a time per connection; the client does not pipeline.
  while (!socket->property("busy").toBool()) {
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0) break;
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    FakeRequest request;
    request.method = requestLine.value(0);
    const QByteArray target = requestLine.value(1);
    const qsizetype mark = target.indexOf('?');
    request.path = QString::fromUtf8(mark < 0 ? target : target.left(mark));
    if (mark >= 0) request.query = target.mid(mark + 1);
    qint64 length = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
      const QByteArray line = lines[i].trimmed();
      const qsizetype colon = line.indexOf(':');
      if (colon <= 0) continue;
      const QByteArray name = line.left(colon).trimmed();
      const QByteArray value = line.mid(colon + 1).trimmed();
      request.headers.append({name, value});
      if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) length = value.toLongLong();
    }
    // The 4 is the blank line's "\r\n\r\n". With 100 bytes before it and a Content-Length of 20,
    // 124 bytes are needed; until then nothing is consumed and the headers are parsed afresh on
    // the next call.
    if (buffer.size() < end + 4 + length) break;
    request.body = buffer.mid(end + 4, length);
    buffer.remove(0, end + 4 + length);
    request.connection = socket->property("connection").toInt();
    // Must come before answer, since a reply written at once clears the flag again and lets this
    // loop take the next buffered request.
    socket->setProperty("busy", true);
    const QString route = routeKey(request.method, request.path);
    socket->setProperty("route", route);
    ++_traffic[route].requests;
    _traffic[route].bytesIn += end + 4 + length;
    _requests.append(request);
    answer(socket, request);
  }
  socket->setProperty("buffer", buffer);
}

namespace {

qint64 threadCpuNs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<qint64>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

}  // namespace

// An exact route beats a prefix, the longest matching prefix beats shorter ones, and the fallback
// comes before the built-in 404. Handlers run synchronously here, so their elapsed and CPU time
// can be measured separately: a handler that sleeps adds to the first but hardly to the second.
void FakeHttpServer::answer(QTcpSocket* socket, const FakeRequest& request) {
  const qint64 cpuAtStart = threadCpuNs();
  FakeReply reply;
  const QString key = routeKey(request.method, request.path);
  QElapsedTimer timer;
  timer.start();
  const FakeHandler* prefixed = nullptr;
  qsizetype longest = -1;
  for (auto it = _prefixRoutes.cbegin(); it != _prefixRoutes.cend(); ++it) {
    if (key.startsWith(it.key()) && it.key().size() > longest) {
      prefixed = &it.value();
      longest = it.key().size();
    }
  }
  if (auto route = _routes.find(key); route != _routes.end()) {
    reply = (*route)(request);
  } else if (prefixed != nullptr) {
    reply = (*prefixed)(request);
  } else if (_fallback) {
    reply = _fallback(request);
  } else {
    reply = FakeReply::json(R"({"error":"not_found"})", 404);
  }
  _traffic[key].handlerNs += timer.nsecsElapsed();
  _traffic[key].handlerCpuNs += threadCpuNs() - cpuAtStart;
  // Replaces the status alone; the handler has already run, and its headers and body stay.
  if (_forcedStatus) reply.status = *_forcedStatus;
  // "busy" stays set, so later requests on this connection are buffered but not parsed.
  if (reply.neverAnswer) return;
  QPointer<QTcpSocket> guard(socket);
  if (reply.delayBeforeHeadersMs > 0) {
    QTimer::singleShot(reply.delayBeforeHeadersMs, this, [this, guard, reply] {
      if (guard) write(guard, reply);
    });
  } else {
    write(socket, reply);
  }
}

// The order of the checks sets precedence: reset, early close, stall, stream, trickle, then the
// whole reply at once.
void FakeHttpServer::write(QTcpSocket* socket, FakeReply reply) {
  if (reply.reset) {
    resetConnection(socket);
    return;
  }
  QByteArray head;
  QByteArray text;
  if (reply.raw) {
    text = *reply.raw;
  } else {
    head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonOf(reply.status) + "\r\n";
    if (reply.bodyStream && !reply.contentLength) {
      head += "Transfer-Encoding: chunked\r\n";
    } else {
      // A set contentLength may differ from the real body size, which lets a reply announce more
      // or fewer bytes than it sends.
      head += "Content-Length: " + QByteArray::number(reply.contentLength.value_or(reply.body.size())) + "\r\n";
    }
    head += "Connection: keep-alive\r\n";
    for (const auto& [name, value] : reply.headers) head += name + ": " + value + "\r\n";
    head += "\r\n";
    text = head + reply.body;
  }
  // The limit counts header bytes as well as the body; 0 closes without sending anything.
  if (reply.closeAfterBytes >= 0) {
    send(socket, text.left(reply.closeAfterBytes));
    if (reply.closeDelayMs > 0) {
      QPointer<QTcpSocket> later(socket);
      QTimer::singleShot(reply.closeDelayMs, this, [later] {
        if (later) later->disconnectFromHost();
      });
    } else {
      socket->disconnectFromHost();
    }
    return;
  }
  if (reply.stallAfterHeaders) {
    send(socket, head);
    return;
  }
  QPointer<QTcpSocket> guard(socket);
  auto done = [this, guard] {
    if (!guard) return;
    guard->setProperty("busy", false);
    // A request that came in meanwhile waits in the buffer.
    QTimer::singleShot(0, this, [this, guard] {
      if (guard) readFrom(guard);
    });
  };
  if (reply.bodyStream && !reply.raw) {
    send(socket, head);
    stream(socket, std::move(reply.bodyStream), !reply.contentLength, done);
    return;
  }
  if (reply.trickleBytes > 0 && !reply.raw) {
    send(socket, head);
    auto rest = std::make_shared<QByteArray>(reply.body);
    // Owned by the socket, so it stops when the socket is deleted. A 10-byte body in pieces of 4
    // goes out as 4, 4 and 2 over three ticks.
    auto timer = new QTimer(socket);
    const int piece = reply.trickleBytes;
    connect(timer, &QTimer::timeout, socket, [this, guard, rest, timer, piece, done] {
      if (!guard) return;
      send(guard, rest->left(piece));
      rest->remove(0, piece);
      if (rest->isEmpty()) {
        timer->deleteLater();
        done();
      }
    });
    timer->start(reply.trickleIntervalMs);
    return;
  }
  send(socket, text);
  done();
}

void FakeHttpServer::stream(QTcpSocket* socket, FakeBodyStream body, bool chunked, std::function<void()> done) {
  // Topped up whenever the socket has written some: never more than a few pieces are held.
  constexpr qint64 kAhead = qint64(1) << 20;
  // Shared because pump must disconnect itself, yet the handle exists only after connect returns.
  auto connection = std::make_shared<QMetaObject::Connection>();
  QPointer<QTcpSocket> guard(socket);
  auto pump = [this, guard, body = std::move(body), chunked, done, connection](qint64) {
    if (!guard) return;
    while (guard->bytesToWrite() < kAhead) {
      const QByteArray piece = body();
      // An empty piece marks the end of the body. Disconnecting before done keeps later writes on
      // this socket from calling the finished stream again.
      if (piece.isEmpty()) {
        if (chunked) send(guard, "0\r\n\r\n");
        QObject::disconnect(*connection);
        done();
        return;
      }
      // Chunk sizes are in hexadecimal: a 26-byte piece is preceded by "1a".
      send(guard, chunked ? QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n" : piece);
    }
  };
  *connection = connect(socket, &QTcpSocket::bytesWritten, this, pump);
  // Runs after the handle is stored, so a body short enough to end in this first call can still
  // disconnect.
  pump(0);
}

// Counts the bytes the socket accepted, headers and chunk framing included, under the route
// readFrom noted; a failed write adds nothing.
void FakeHttpServer::send(QTcpSocket* socket, const QByteArray& bytes) {
  const qint64 written = socket->write(bytes);
  if (written > 0) _traffic[socket->property("route").toString()].bytesOut += written;
}

}  // namespace brumora::test
