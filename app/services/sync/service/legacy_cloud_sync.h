#pragma once

#include "net/http_client.h"
#include "discipline/discipline.h"
#include "platform/lifetime.h"
#include "services/sync/protocol/sync_api_v3.h"
#include "services/sync/service/legacy_sync.h"
#include "services/sync/service/observable.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace brumora {

class LocalStorage;

struct LegacyCloudSyncDeps {
  HttpClient& http;
  SessionTokenSource readToken;
  // The device's disciplines, one of each kind, over its stores (Discipline::both).
  std::vector<Discipline> disciplines;
  // The program's busy flag: an exchange refuses to start while it is set, and holds it.
  Observable<bool>& syncing;
  // Marks the time of the last good synchronisation (the observable and its preference).
  std::function<void()> markSynced;
  // The longest one request may take, its whole transfer included; for the pull, which streams
  // the account's whole data set, the longest wait for its start and every pause while it arrives.
  std::chrono::milliseconds timeout{std::chrono::seconds(30)};
  // The longest the pull's whole transfer may take.
  std::chrono::milliseconds pullLimit{std::chrono::minutes(30)};
  // The largest data set a pull takes, once decoded.
  qint64 maxPullBytes = qint64(4) * 1024 * 1024 * 1024;
};

// The whole-data exchange of older back ends: the push uploads every record of both disciplines
// with the pending deletions ("/sync/push"), the pull downloads the account's data set
// ("/sync/pull") and adds to the device what it lacks. Both turn every failure into a failed
// result. The stores, the client and the flag must outlive it; a request in flight ends with it.
class LegacyCloudSync final : public LegacySync {
 public:
  static inline const QString kSignInNeeded = QStringLiteral("Требуется авторизация через Telegram");
  static inline const QString kAlreadyRunning = QStringLiteral("Синхронизация уже выполняется");
  static inline const QString kServerError = QStringLiteral("Ошибка сервера: ");

  explicit LegacyCloudSync(LegacyCloudSyncDeps deps);
  ~LegacyCloudSync() override;
  LegacyCloudSync(const LegacyCloudSync&) = delete;
  LegacyCloudSync& operator=(const LegacyCloudSync&) = delete;

  // Reads every list strictly: a damaged one fails the push and nothing is sent. The pending
  // deletions sent are cleared only after a 200 answer.
  [[nodiscard]] QCoro::Task<SyncPushResult> syncAllToCloud();
  // Reads the answer record by record as it arrives and merges it once it arrived whole, through
  // the stores' ordinary writes (so the next run uploads what it added); what was written before a
  // failure stays.
  [[nodiscard]] QCoro::Task<SyncPullResult> restoreAllFromCloud();
  // The push, then the pull when the push went well.
  [[nodiscard]] QCoro::Task<LegacySyncOutcome> syncV2() override;
  // The session is about to change (sign-out, another account's sign-in): requests on their way
  // end, and an exchange begun before merges nothing it pulled and clears nothing it pushed, so
  // one account's data never lands in another's.
  void endExchanges();

 private:
  enum class Exchange { push, pull };
  [[nodiscard]] QCoro::Task<LegacyExchangeResult> _guarded(Exchange exchange);
  [[nodiscard]] QCoro::Task<LegacyExchangeResult> _push(QString token, std::uint64_t session);
  [[nodiscard]] QCoro::Task<LegacyExchangeResult> _pull(QString token, std::uint64_t session);
  // `sink`, when given, takes the body of a 200 answer as it arrives (the pull).
  [[nodiscard]] QCoro::Task<HttpResponse> _send(QByteArray method, QString path, QString token,
                                                std::optional<QByteArray> body, HttpBodySink sink = {});
  // The device store of that discipline.
  [[nodiscard]] LocalStorage& _store(GameDiscipline kind) const;

  LegacyCloudSyncDeps _deps;
  Lifetime _lifetime;
  // Counts the sessions ended: an exchange keeps the count it began with.
  std::uint64_t _session = 0;
  // Requests on their way end when this goes.
  std::unique_ptr<QObject> _scope = std::make_unique<QObject>();
};

}  // namespace brumora
