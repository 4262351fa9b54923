#pragma once

#include "services/sync/protocol/sync_transport.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace brumora {

class HttpClient;

// Reads the stored session token (none when signed out).
using SessionTokenSource = std::function<QCoro::Task<std::optional<QString>>()>;

struct SyncApiV3Options {
  // The wait for an answer to start, and for each pause in it.
  std::chrono::milliseconds timeout{std::chrono::seconds(30)};
  // The whole of `report`, the token read included.
  std::chrono::milliseconds reportLimit{std::chrono::seconds(10)};
};

// The client of the per-entity synchronisation protocol ("/sync/v3/..."). Requests of one call go
// strictly one after another. Answers' items that the device cannot hold (a kind it does not know,
// a key without an id) are left out with one diagnostic line.
class SyncApiV3 final : public SyncTransport {
 public:
  static constexpr int kGetChunk = 50;
  static constexpr int kPushBatchItems = 50;
  static constexpr qsizetype kPushBatchBytes = 1048576;
  static constexpr qsizetype kPushBatchBase = 64;

  SyncApiV3(HttpClient& client, SessionTokenSource sessionToken, SyncApiV3Options options = {});

  [[nodiscard]] QCoro::Task<std::vector<SyncItem>> manifest() override;
  [[nodiscard]] QCoro::Task<std::vector<SyncItem>> get(QStringList keys) override;
  [[nodiscard]] QCoro::Task<std::vector<SyncItem>> getHeld(QStringList keys) override;
  [[nodiscard]] QCoro::Task<std::vector<PushResult>> push(std::vector<SyncItem> items,
                                                          std::int64_t clientNowMs) override;
  QCoro::Task<> report(json::Object body) override;
  void abandonReports() override;
  [[nodiscard]] QCoro::Task<> beginSession() override;
  void cutSession() override;
  void endSession() override;

  // Batches of at most 50 items and 1,048,576 bytes counted as 64 plus each item's compact JSON
  // and one; an item over the limit travels alone.
  [[nodiscard]] static std::vector<std::vector<SyncItem>> pushBatches(const std::vector<SyncItem>& items);

 private:
  // `get`, the items' data held as text when `holdData`.
  [[nodiscard]] QCoro::Task<std::vector<SyncItem>> _get(QStringList keys, bool holdData);
  // Pushes one batch; a 413 halves it (a single item then counts as too large).
  [[nodiscard]] QCoro::Task<std::vector<PushResult>> _pushBatch(std::vector<SyncItem> batch,
                                                                std::int64_t clientNowMs);
  [[nodiscard]] QCoro::Task<QString> _token();
  [[nodiscard]] QCoro::Task<json::Object> _send(QByteArray method, QString path,
                                                std::optional<json::Value> body);
  [[nodiscard]] QCoro::Task<json::Object> _sendWith(QString token, QByteArray method, QString path,
                                                    std::optional<json::Value> body);
  // `_send` up to the answer's bytes, which the caller reads.
  [[nodiscard]] QCoro::Task<QByteArray> _sendForBytes(QByteArray method, QString path,
                                                      std::optional<json::Value> body);
  [[nodiscard]] QCoro::Task<QByteArray> _exchange(QString token, QByteArray method, QString path,
                                                  std::optional<QByteArray> body);

  // The session a run's requests carry.
  struct Session {
    std::optional<QString> token;
    std::exception_ptr readFailure;
    bool cut = false;
    // Its requests end when this goes.
    std::unique_ptr<QObject> scope = std::make_unique<QObject>();
  };

  HttpClient& _client;
  SessionTokenSource _sessionToken;
  SyncApiV3Options _options;
  // Reports on their way end when this goes.
  std::unique_ptr<QObject> _reportScope = std::make_unique<QObject>();
  std::shared_ptr<Session> _session;
};

}  // namespace brumora
