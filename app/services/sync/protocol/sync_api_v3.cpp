/*
 * Sends the sync protocol's requests over HTTP and turns the answers into items and verdicts.
 * Apart from reports, a request takes its token from the bound session, or else from the token
 * source, and goes through _exchange, which turns a cut session, a timeout or a non-200 status
 * into SyncApiException. Get answers are parsed and push bodies written on a worker thread.
 * beginSession binds a session, cutSession makes its requests fail with 401, and endSession goes
 * back to the token source. Reports have their own scope object and time limit, and log failures
 * instead of throwing them.
 */
#include "services/sync/protocol/sync_api_v3.h"

#include "net/http_client.h"
#include "services/sync/protocol/sync_answers.h"
#include "services/sync/protocol/sync_api_exception.h"
#include "storage/worker_thread.h"

#include <qcoro/qcorosignal.h>

#include <QDebug>
#include <QDeadlineTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <iterator>
#include <memory>
#include <string>
#include <string_view>

namespace brumora {

namespace {

const QString kManifestPath = QStringLiteral("/sync/v3/manifest");
const QString kGetPath = QStringLiteral("/sync/v3/get");
const QString kPushPath = QStringLiteral("/sync/v3/push");
const QString kReportPath = QStringLiteral("/sync/v3/report");

// What one get answer holds.
struct GetPart {
  SyncAnswerItems read;
  QStringList rest;
};

constexpr std::string_view kGetSource = "/sync/v3/get";
constexpr std::string_view kPushSource = "/sync/v3/push";

// No body stays nullopt, so _exchange leaves the request's body unset, as for the manifest's GET.
std::optional<QByteArray> textOf(const std::optional<json::Value>& body) {
  if (!body) return std::nullopt;
  return QByteArray::fromStdString(json::write(*body));
}

void noteLeftOut(const SyncAnswerItems& read, const char* call) {
  if (read.leftOut > 0) {
    qWarning().noquote() << "[SyncApiV3]" << call << "left out" << read.leftOut
                         << "items with keys this version cannot hold";
  }
}

// Fills in the token when its source answers; the waiting side may have given up by then.
class TokenWait : public QObject {
  Q_OBJECT

 public:
  std::optional<QString> token;
  bool done = false;

 Q_SIGNALS:
  void ready();
};

// Runs detached from `report`, so it takes both arguments by value: the shared `wait` must outlive
// a waiter that has given up.
QCoro::Task<> readTokenInto(SessionTokenSource source, std::shared_ptr<TokenWait> wait) {
  try {
    wait->token = co_await source();
  } catch (const std::exception&) {
    // A failed read counts as no token; `done` is still set below, so the waiter ends at once
    // instead of at its time limit.
    wait->token.reset();
  }
  // Set before the signal, because the waiter resumes on `ready` and then tests `done`.
  wait->done = true;
  Q_EMIT wait->ready();
}

std::chrono::milliseconds remainingOf(const QDeadlineTimer& deadline) {
  return std::chrono::milliseconds(std::max<qint64>(0, deadline.remainingTime()));
}

}  // namespace

SyncApiV3::SyncApiV3(HttpClient& client, SessionTokenSource sessionToken, SyncApiV3Options options)
    : _client(client), _sessionToken(std::move(sessionToken)), _options(options) {}

QCoro::Task<> SyncApiV3::beginSession() {
  auto session = std::make_shared<Session>();
  // Bound before the read, so that a cut during it ends the session too.
  _session = session;
  try {
    // Written to the local `session`, not `_session`, which may be reset or replaced during the
    // read.
    session->token = co_await _sessionToken();
  } catch (...) {
    // Kept rather than thrown: _token rethrows it for each request of this session, and `report`
    // then sends nothing.
    session->readFailure = std::current_exception();
  }
}

void SyncApiV3::cutSession() {
  if (!_session || _session->cut) return;
  // Set before the scope goes, so that _exchange finds the cut when its request is aborted and
  // reports 401. The session stays bound, and _token refuses new requests until endSession or the
  // next beginSession.
  _session->cut = true;
  // Requests on their way end on the next turn of the loop, not inside the caller's.
  _session->scope.release()->deleteLater();
}

// A request on its way holds its own reference to the session, so its scope lives on and the
// request is not aborted by this.
void SyncApiV3::endSession() { _session.reset(); }

// Yields a non-empty token or throws; a missing or empty one counts as status 401. A bound session
// answers from its single read, while without one the source is asked each time.
QCoro::Task<QString> SyncApiV3::_token() {
  if (const std::shared_ptr<Session> session = _session) {
    if (session->cut) throw SyncApiException(401, std::nullopt);
    if (session->readFailure) std::rethrow_exception(session->readFailure);
    if (!session->token || session->token->isEmpty()) throw SyncApiException(401, std::nullopt);
    // A copy: the task takes what it returns.
    QString token = *session->token;
    co_return token;
  }
  const std::optional<QString> token = co_await _sessionToken();
  if (!token || token->isEmpty()) throw SyncApiException(401, std::nullopt);
  co_return *token;
}

QCoro::Task<json::Object> SyncApiV3::_send(QByteArray method, QString path,
                                           std::optional<json::Value> body) {
  const QString token = co_await _token();
  co_return co_await _sendWith(token, std::move(method), std::move(path), std::move(body));
}

QCoro::Task<json::Object> SyncApiV3::_sendWith(QString token, QByteArray method, QString path,
                                               std::optional<json::Value> body) {
  // Taken before `path` is moved into the exchange, as it is needed again for the decoding.
  const std::string source = path.toStdString();
  const QByteArray answer = co_await _exchange(std::move(token), std::move(method), std::move(path),
                                               textOf(body));
  co_return decodeSyncAnswer(answer, source);
}

QCoro::Task<QByteArray> SyncApiV3::_sendForBytes(QByteArray method, QString path,
                                                 std::optional<json::Value> body) {
  const QString token = co_await _token();
  co_return co_await _exchange(token, std::move(method), std::move(path), textOf(body));
}

QCoro::Task<QByteArray> SyncApiV3::_exchange(QString token, QByteArray method, QString path,
                                             std::optional<QByteArray> body) {
  // Held across the await, so the checks below concern the session this request started under even
  // if `_session` changes meanwhile.
  const std::shared_ptr<Session> session = _session;
  HttpRequest request{
      .method = method,
      .path = path,
      .headers = {{"Content-Type", "application/json"},
                  {"X-Session-Token", token.toUtf8()},
                  {"X-App-Platform", "windows"}},
      .timeout = _options.timeout,
      .abortWith = session ? session->scope.get() : nullptr,
  };
  if (body) request.body = std::move(*body);
  HttpResponse response;
  try {
    // The cut is tested first among the failures, since aborting a request also surfaces as an
    // HttpError. A timeout becomes an exception without a status; other kinds pass through
    // unchanged.
    response = co_await _client.send(std::move(request));
  } catch (const HttpError& e) {
    // The session ended while the request was on its way.
    if (session && session->cut) throw SyncApiException(401, std::nullopt);
    if (e.kind() == HttpErrorKind::timeout) throw SyncApiException(std::nullopt, QStringLiteral("timeout"));
    throw;
  }
  // An answer that arrives although the session was cut is dropped, not handed to the caller.
  if (session && session->cut) throw SyncApiException(401, std::nullopt);
  // Keeps the status in the exception; _pushBatch depends on this to recognise 413.
  if (response.status != 200) throw SyncApiException::fromResponse(response.status, response.body);
  co_return std::move(response.body);
}

QCoro::Task<std::vector<SyncItem>> SyncApiV3::manifest() {
  const json::Object response = co_await _send("GET", kManifestPath, std::nullopt);
  SyncAnswerItems read;
  readSyncAnswerItems(response, read);
  noteLeftOut(read, "manifest");
  co_return std::move(read.items);
}

QCoro::Task<std::vector<SyncItem>> SyncApiV3::get(QStringList keys) {
  co_return co_await _get(std::move(keys), false);
}

QCoro::Task<std::vector<SyncItem>> SyncApiV3::getHeld(QStringList keys) {
  co_return co_await _get(std::move(keys), true);
}

QCoro::Task<std::vector<SyncItem>> SyncApiV3::_get(QStringList keys, bool holdData) {
  SyncAnswerItems read;
  // Asks in chunks: 120 keys go as 50, 50 and 20. Each chunk is asked again with the keys the
  // answer names in "rest" until none remain.
  for (qsizetype start = 0; start < keys.size(); start += kGetChunk) {
    QStringList chunk = keys.mid(start, kGetChunk);
    while (!chunk.isEmpty()) {
      json::Array asked;
      for (const QString& key : chunk) asked.push_back(json::str(key));
      json::Object body;
      body["keys"] = std::move(asked);
      QByteArray answer = co_await _sendForBytes("POST", kGetPath, json::Value(std::move(body)));
      // A long answer is read where the window goes on meanwhile.
      auto part = std::make_shared<GetPart>();
      // The lambda shares ownership of `part` and takes the bytes with it, so the worker touches
      // nothing of this coroutine. `part` is read only after the await; a parse error leaves no
      // partial result behind.
      QCoro::Task<> reading = onWorkerThread([part, bytes = std::move(answer), holdData]() mutable {
        const json::Object response = decodeSyncAnswer(bytes, kGetSource);
        // The text is not needed once parsed.
        bytes = QByteArray();
        readSyncAnswerItems(response, part->read, holdData);
        part->rest = readSyncGetRest(response);
      });
      co_await std::move(reading);
      read.leftOut += part->read.leftOut;
      std::move(part->read.items.begin(), part->read.items.end(), std::back_inserter(read.items));
      QStringList rest = std::move(part->rest);
      // The rest must shrink each time, which bounds the loop. After asking 50 keys, a rest of 20
      // is asked next; a rest of 20 again ends the call with an exception.
      if (rest.size() >= chunk.size()) {
        throw SyncApiException(std::nullopt, QStringLiteral("get made no progress"));
      }
      chunk = std::move(rest);
    }
  }
  noteLeftOut(read, "get");
  co_return std::move(read.items);
}

// Asks for the token before anything else, so a signed-out caller fails before the packages are
// measured. Batches then go one after another, and the results are joined in batch order; no items
// means no request and an empty result.
QCoro::Task<std::vector<PushResult>> SyncApiV3::push(std::vector<SyncItem> items,
                                                     std::int64_t clientNowMs) {
  (void)co_await _token();
  // Long packages are measured and cut where the window goes on meanwhile.
  auto batches = std::make_shared<std::vector<std::vector<SyncItem>>>();
  QCoro::Task<> cutting = onWorkerThread([batches, taken = std::move(items)] {
    *batches = pushBatches(taken);
  });
  co_await std::move(cutting);
  std::vector<PushResult> results;
  for (auto& batch : *batches) {
    std::vector<PushResult> part = co_await _pushBatch(std::move(batch), clientNowMs);
    std::move(part.begin(), part.end(), std::back_inserter(results));
  }
  co_return results;
}

std::vector<std::vector<SyncItem>> SyncApiV3::pushBatches(const std::vector<SyncItem>& items) {
  std::vector<std::vector<SyncItem>> batches;
  std::vector<SyncItem> current;
  qsizetype running = kPushBatchBase;
  for (const SyncItem& item : items) {
    const auto size = static_cast<qsizetype>(json::write(item.toJson()).size()) + 1;
    // Closes the batch before adding an item that would break a limit. Items of 600000 and 500000
    // bytes give 64 + 600001 = 600065, then 1100066, over 1048576, so the second starts a new
    // batch. The emptiness test lets an oversized item in alone and avoids empty batches.
    if (!current.empty() &&
        (current.size() >= kPushBatchItems || running + size > kPushBatchBytes)) {
      batches.push_back(std::move(current));
      // Assigned anew because a moved-from vector has no specified content.
      current = {};
      running = kPushBatchBase;
    }
    current.push_back(item);
    running += size;
  }
  if (!current.empty()) batches.push_back(std::move(current));
  return batches;
}

QCoro::Task<std::vector<PushResult>> SyncApiV3::_pushBatch(std::vector<SyncItem> batch,
                                                           std::int64_t clientNowMs) {
  // The batch's text is written where the window goes on meanwhile.
  auto text = std::make_shared<QByteArray>();
  // `batch` may be captured by reference because this coroutine waits for the worker before using
  // it again; it is needed afterwards if the back end refuses the size.
  QCoro::Task<> writing = onWorkerThread([text, &batch, clientNowMs] {
    json::Array items;
    for (const SyncItem& item : batch) items.push_back(item.toJson());
    json::Object body;
    body["client_now_ms"] = clientNowMs;
    body["items"] = std::move(items);
    *text = QByteArray::fromStdString(json::write(body));
  });
  co_await std::move(writing);
  json::Object response;
  // A flag carries the refusal out of the handler, as C++ does not allow co_await inside a catch
  // block.
  bool tooLarge = false;
  try {
    const QString token = co_await _token();
    const QByteArray answer = co_await _exchange(token, "POST", kPushPath, std::move(*text));
    response = decodeSyncAnswer(answer, kPushSource);
  } catch (const SyncApiException& e) {
    // An exception without a status, such as a timeout, also differs from 413 and is rethrown.
    if (e.status() != 413) throw;
    tooLarge = true;
  }
  std::vector<PushResult> results;
  if (tooLarge) {
    // Ends the halving: one item cannot be split, so it gets its verdict here and the remaining
    // batches still go.
    if (batch.size() == 1) {
      results.push_back({.key = batch.front().key, .status = PushStatus::tooLarge});
      co_return results;
    }
    // Five items split into two and three. Both parts have at least one item, and the first is
    // finished before the second is sent, so results keep the item order.
    const auto half = static_cast<std::ptrdiff_t>(batch.size() / 2);
    std::vector<SyncItem> first(batch.begin(), batch.begin() + half);
    std::vector<SyncItem> second(batch.begin() + half, batch.end());
    results = co_await _pushBatch(std::move(first), clientNowMs);
    std::vector<PushResult> rest = co_await _pushBatch(std::move(second), clientNowMs);
    std::move(rest.begin(), rest.end(), std::back_inserter(results));
    co_return results;
  }
  co_return readSyncPushResults(response);
}

// Destroying the old object aborts reports being sent and wakes those waiting for a token; reports
// started later use the new one.
void SyncApiV3::abandonReports() { _reportScope = std::make_unique<QObject>(); }

QCoro::Task<> SyncApiV3::report(json::Object body) {
  // Started before the token read, so that read uses up part of the same limit.
  const QDeadlineTimer deadline(_options.reportLimit, Qt::PreciseTimer);
  try {
    auto wait = std::make_shared<TokenWait>();
    // A guarded pointer: it turns null when abandonReports replaces the object, which is how this
    // coroutine learns of it after an await.
    const QPointer<QObject> scope = _reportScope.get();
    if (const std::shared_ptr<Session> session = _session) {
      // A run's report goes with the run's session, and not at all once that was cut.
      if (session->cut || session->readFailure) co_return;
      wait->token = session->token;
      wait->done = true;
    } else {
      (void)readTokenInto(_sessionToken, wait);
    }
    // The source may have answered already, and then `ready` has been emitted before anyone
    // listened; waiting for it would last until the limit.
    if (!wait->done) {
      // Three events share the one signal: the token's arrival, the scope's end and the time
      // limit. The tests after the wait tell them apart.
      QObject::connect(scope.get(), &QObject::destroyed, wait.get(), &TokenWait::ready);
      // Precise: a coarse timer may fire up to 5 % early.
      QTimer limit;
      limit.setSingleShot(true);
      limit.setTimerType(Qt::PreciseTimer);
      QObject::connect(&limit, &QTimer::timeout, wait.get(), &TokenWait::ready);
      limit.start(remainingOf(deadline));
      co_await qCoro(wait.get(), &TokenWait::ready);
    }
    if (scope.isNull() || !wait->done || !wait->token || wait->token->isEmpty()) co_return;
    // If the token took 3 of 10 seconds, 7 remain for the request, both as its timeout and as its
    // total limit.
    const auto remaining = remainingOf(deadline);
    if (remaining.count() <= 0) co_return;
    HttpRequest request{
        .method = "POST",
        .path = kReportPath,
        .headers = {{"Content-Type", "application/json"},
                    {"X-Session-Token", wait->token->toUtf8()},
                    {"X-App-Platform", "windows"}},
        .body = QByteArray::fromStdString(json::write(body)),
        .timeout = remaining,
        .totalLimit = remaining,
        .abortWith = scope.get(),
    };
    QCoro::Task<HttpResponse> sent = _client.send(std::move(request));
    (void)co_await std::move(sent);
  } catch (const std::exception& e) {
    // A failed report is only noted, so no std::exception reaches the caller.
    qInfo().noquote() << "[SyncApiV3] report not sent:" << e.what();
  }
}

}  // namespace brumora

#include "sync_api_v3.moc"
