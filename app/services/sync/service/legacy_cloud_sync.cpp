/*
 * Carries out the two whole-data exchanges with the back end over HTTP: one sends the device's
 * records, the other fetches the account's. Both public calls go through one guard, which reads
 * the session token, refuses while the shared busy flag is set, holds the flag during the work and
 * turns exceptions into failed results. The work sends one request and compares the session count
 * it began with before it changes a store. A wait may outlast the object or the session, so a
 * coroutine has to recheck them after it resumes and before it uses members.
 */
#include "services/sync/service/legacy_cloud_sync.h"

#include "discipline/device_store.h"
#include "net/http_client.h"
#include "services/sync/service/legacy_sync_data.h"
#include "storage/local_storage.h"

#include <QDebug>

#include <cmath>
#include <exception>
#include <limits>
#include <utility>

namespace brumora {

namespace {

// The object went away while a request was on its way.
class ExchangeGone : public std::runtime_error {
 public:
  ExchangeGone() : std::runtime_error("the exchange was closed") {}
};

QString textOf(const std::exception& e) { return QString::fromUtf8(e.what()); }

const QString kSessionEnded = QStringLiteral("the session ended during the exchange");

// A count of the push answer, a fraction cut off; `sent` when the answer has none.
std::int64_t countOf(const json::Object& answer, std::string_view key, std::int64_t sent) {
  const std::optional<double> value = json::optNumber(answer, key);
  if (!value) return sent;
  constexpr double kLimit = 9007199254740992.0;  // 2^53: every integer below it is exact
  // The clamp has to come before the cast, because converting a double outside the 64-bit range is
  // undefined. An answer of 7.9 gives 7, and 1e300 gives 2^53.
  return static_cast<std::int64_t>(std::trunc(std::clamp(*value, -kLimit, kLimit)));
}

json::Object answerOf(const HttpResponse& response, std::string_view source) {
  const json::Value value = json::parse(std::string_view(response.body.constData(),
                                                         static_cast<std::size_t>(response.body.size())),
                                        source);
  // Returned by copy, since the parsed value ends with this call. An answer that is not an object
  // throws, which the guard reports as a failed exchange.
  return json::asObject(value, source);
}

}  // namespace

LegacyCloudSync::LegacyCloudSync(LegacyCloudSyncDeps deps) : _deps(std::move(deps)) {}

LocalStorage& LegacyCloudSync::_store(GameDiscipline kind) const {
  return deviceStoreOf(disciplineOf(_deps.disciplines, kind));
}

LegacyCloudSync::~LegacyCloudSync() {
  // The watches must read null before the scope goes: a request that ends with the scope may
  // resume its coroutine at once, and that coroutine then looks at its watch.
  _lifetime.end();
  _scope.reset();
}

QCoro::Task<SyncPushResult> LegacyCloudSync::syncAllToCloud() {
  QCoro::Task<LegacyExchangeResult> push = _guarded(Exchange::push);
  co_return co_await std::move(push);
}

QCoro::Task<SyncPullResult> LegacyCloudSync::restoreAllFromCloud() {
  QCoro::Task<LegacyExchangeResult> pull = _guarded(Exchange::pull);
  co_return co_await std::move(pull);
}

void LegacyCloudSync::endExchanges() {
  // Counted up before the old scope is destroyed, so that an exchange resumed by the ending of its
  // request already finds a different count. The new scope serves the requests of the next
  // session.
  ++_session;
  _scope = std::make_unique<QObject>();
}

// Each half reads the token and takes the busy flag for itself, so the flag is down between them.
// A failure of either half is logged and gives a default outcome, even when the push before it
// went well.
QCoro::Task<LegacySyncOutcome> LegacyCloudSync::syncV2() {
  const QPointer<const QObject> alive = _lifetime.watch();
  QCoro::Task<SyncPushResult> pushing = syncAllToCloud();
  const SyncPushResult push = co_await std::move(pushing);
  if (!push.success) {
    qWarning().noquote() << "[CloudSync] legacy push failed:" << push.message.value_or(QString());
    co_return LegacySyncOutcome{};
  }
  if (!alive) co_return LegacySyncOutcome{};
  QCoro::Task<SyncPullResult> pulling = restoreAllFromCloud();
  const SyncPullResult pull = co_await std::move(pulling);
  if (!pull.success) {
    qWarning().noquote() << "[CloudSync] legacy pull failed:" << pull.message.value_or(QString());
    co_return LegacySyncOutcome{};
  }
  co_return LegacySyncOutcome{.success = true, .pulled = pull.total()};
}

QCoro::Task<LegacyExchangeResult> LegacyCloudSync::_guarded(Exchange exchange) {
  const QPointer<const QObject> alive = _lifetime.watch();
  std::optional<QString> token;
  try {
    QCoro::Task<std::optional<QString>> reading = _deps.readToken();
    token = co_await std::move(reading);
  } catch (const std::exception& e) {
    // The busy flag has not been taken yet, so this exit leaves it alone.
    co_return LegacyExchangeResult::failure(textOf(e));
  }
  if (!alive) co_return LegacyExchangeResult::failure(textOf(ExchangeGone()));
  if (!token || token->isEmpty()) co_return LegacyExchangeResult::failure(kSignInNeeded);
  // Checked after the wait for the token, not before it: nothing suspends between this test and
  // setting the flag, so two exchanges that read their tokens at the same time cannot both pass.
  if (_deps.syncing()) co_return LegacyExchangeResult::failure(kAlreadyRunning);

  _deps.syncing.set(true);
  LegacyExchangeResult result;
  try {
    QCoro::Task<LegacyExchangeResult> work =
        exchange == Exchange::push ? _push(*token, _session) : _pull(*token, _session);
    result = co_await std::move(work);
  } catch (const std::exception& e) {
    result = LegacyExchangeResult::failure(textOf(e));
  } catch (...) {
    // Whatever else is thrown must end here too, or the flag below would stay set and block later
    // exchanges.
    result = LegacyExchangeResult::failure(QStringLiteral("unknown error"));
  }
  if (alive) _deps.syncing.set(false);
  co_return result;
}

QCoro::Task<HttpResponse> LegacyCloudSync::_send(QByteArray method, QString path, QString token,
                                                 std::optional<QByteArray> body, HttpBodySink sink) {
  // Noted before the sink is moved into the request. With a sink the whole transfer may take
  // pullLimit, 30 minutes by default, while the 30 seconds of timeout still bound the single
  // waits.
  const bool streams = static_cast<bool>(sink);
  HttpHeaders headers;
  if (body) headers.emplaceBack("Content-Type", "application/json");
  headers.emplaceBack("X-Session-Token", token.toUtf8());
  headers.emplaceBack("X-App-Platform", "windows");
  const QPointer<const QObject> alive = _lifetime.watch();
  QCoro::Task<HttpResponse> sending = _deps.http.send(HttpRequest{
      .method = std::move(method),
      .path = std::move(path),
      .headers = std::move(headers),
      .body = std::move(body),
      .timeout = _deps.timeout,
      .totalLimit = streams ? _deps.pullLimit : _deps.timeout,
      .abortWith = _scope.get(),
      .bodySink = std::move(sink),
      .maxStreamedBytes = _deps.maxPullBytes,
  });
  HttpResponse response = co_await std::move(sending);
  // Thrown rather than returned, because the callers read members straight after this call. The
  // guard turns it into a failed result without touching the object.
  if (!alive) throw ExchangeGone();
  co_return response;
}

QCoro::Task<LegacyExchangeResult> LegacyCloudSync::_push(QString token, std::uint64_t session) {
  LegacyPushSnapshot snapshot = readLegacyPush(_store(GameDiscipline::classic), _store(GameDiscipline::doubleMixed));
  QByteArray body = QByteArray::fromStdString(snapshot.body);
  // Frees the text already copied into the body, so that the data set is not held twice while the
  // request runs.
  std::string().swap(snapshot.body);
  QCoro::Task<HttpResponse> sending =
      _send("POST", QStringLiteral("/sync/push"), std::move(token), std::move(body));
  const HttpResponse response = co_await std::move(sending);
  if (session != _session) co_return LegacyExchangeResult::failure(kSessionEnded);
  if (response.status != 200) {
    co_return LegacyExchangeResult::failure(kServerError + QString::number(response.status));
  }
  // Parsed before the pending deletions are cleared: an unreadable answer throws here, and the
  // deletions stay for the next push.
  const json::Object answer = answerOf(response, "push answer");
  LegacyExchangeResult result{
      .success = true,
      .games = countOf(answer, "synced_games", snapshot.games),
      .teams = countOf(answer, "synced_teams", snapshot.teams),
      .tournaments = countOf(answer, "synced_tournaments", snapshot.tournaments),
      .tactics = countOf(answer, "synced_tactics", snapshot.tactics),
  };
  // Only what was sent: a deletion made while the push was on its way stays pending.
  _store(GameDiscipline::classic).deletions().clearPendingDeletions(snapshot.deletions);
  _deps.markSynced();
  co_return result;
}

QCoro::Task<LegacyExchangeResult> LegacyCloudSync::_pull(QString token, std::uint64_t session) {
  // A season of data is far larger than any other answer: it is read as it arrives and never held
  // as one text.
  auto reader = std::make_shared<LegacyPullReader>();
  // The sink shares ownership of the reader, so the reader lives as long as either the request or
  // this coroutine still needs it.
  HttpBodySink sink = [reader](const HttpResponse&, QByteArrayView piece) {
    reader->write(std::string_view(piece.data(), static_cast<std::size_t>(piece.size())));
  };
  QCoro::Task<HttpResponse> sending =
      _send("GET", QStringLiteral("/sync/pull"), std::move(token), std::nullopt, std::move(sink));
  const HttpResponse response = co_await std::move(sending);
  if (session != _session) co_return LegacyExchangeResult::failure(kSessionEnded);
  if (response.status != 200) {
    co_return LegacyExchangeResult::failure(kServerError + QString::number(response.status));
  }
  // finish() throws on an answer that was cut short, and it runs before the merge is entered, so
  // such an answer writes nothing to the stores.
  const LegacyPullCounts added = mergeLegacyPull(reader->finish(), _store(GameDiscipline::classic),
                                                   _store(GameDiscipline::doubleMixed));
  _deps.markSynced();
  co_return LegacyExchangeResult{
      .success = true,
      .games = added.games,
      .teams = added.teams,
      .tournaments = added.tournaments,
      .tactics = added.tactics,
  };
}

}  // namespace brumora
