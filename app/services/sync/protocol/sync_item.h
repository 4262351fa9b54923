#pragma once

#include "json/json.h"
#include "services/sync/protocol/sync_keys.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace brumora {

// One entity on the wire. `etag` is the digest of `data`, "deleted" for a deletion this device
// sends, "" when absent; `data` is absent in manifests and deletions.
struct SyncItem {
  QString key{};
  SyncKind kind = SyncKind::game;
  QString discipline{};
  std::int64_t updatedAt = 0;
  QString etag{};
  bool deleted = false;
  std::optional<json::Object> data{};

  // {"key","kind","discipline","updated_at","etag","deleted"[,"data"]} in that order.
  [[nodiscard]] json::Object toJson() const;
  // Throws json::TypeError when "key" is not text, "data" is neither an object nor null, "kind",
  // "discipline" or "etag" are present but not text, or "updated_at" is present but not a number
  // (or out of range); json::FormatError "Unknown sync key" when neither "kind" nor the key names
  // a kind.
  [[nodiscard]] static SyncItem fromJson(const json::Object& json);

  friend bool operator==(const SyncItem&, const SyncItem&) = default;
};

// The number of elements of a game package's "shots" array; 0 when it is no array.
[[nodiscard]] std::int64_t shotsOf(const json::Object& data);

// The device's view of one entity. Its data is either given or built on first use by a function
// that holds what one snapshot read (never later store content); its etag and shot count may be
// known without building the data. Copies share the built data.
class LocalEntity {
 public:
  using Builder = std::function<json::Object()>;

  LocalEntity() = default;
  LocalEntity(QString key, SyncKind kind, QString discipline, json::Object data);
  // `anyThread`: `build` reads only what it holds, so it may run on any thread.
  LocalEntity(QString key, SyncKind kind, QString discipline, QString etag, std::int64_t shots,
              Builder build, bool anyThread = false);

  QString key{};
  SyncKind kind = SyncKind::game;
  QString discipline{};

  [[nodiscard]] const json::Object& data() const;
  // A copy of the data, built afresh and not kept when it is built on use: for data wanted once
  // (sending it), so that a season's packages are never all in memory.
  [[nodiscard]] json::Object dataOnce() const;
  // `dataOnce` may be called on another thread (while nothing else uses the entity).
  [[nodiscard]] bool dataReadableAnywhere() const;
  // etagOf(data()), without building the data when it was given.
  [[nodiscard]] const QString& etag() const;
  // shotsOf(data()), likewise.
  [[nodiscard]] std::int64_t shots() const;

  friend bool operator==(const LocalEntity& a, const LocalEntity& b);

 private:
  struct Content {
    std::optional<json::Object> data;
    std::optional<QString> etag;
    std::optional<std::int64_t> shots;
    Builder build;
    bool buildAnywhere = false;
  };
  std::shared_ptr<Content> _content = std::make_shared<Content>();
};

}  // namespace brumora
