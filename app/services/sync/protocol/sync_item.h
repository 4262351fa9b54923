#pragma once

#include "json/json.h"
#include "services/sync/protocol/sync_keys.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace brumora {

class LocalEntity;

// Fetched data kept as its compact text until its pass reads it: a parsed value takes about six
// times the bytes of its text, and a first run fetches hundreds of megabytes.
struct HeldSyncData {
  std::string text;
  std::int64_t shots = 0;  // shotsOf the data
};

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
  // The data as text instead of `data` (see fromJson's `holdData`); never both.
  std::shared_ptr<const HeldSyncData> held{};

  // Whether it carries data, parsed or held.
  [[nodiscard]] bool hasData() const { return data.has_value() || held != nullptr; }
  // shotsOf its data; 0 without data.
  [[nodiscard]] std::int64_t dataShots() const;
  // The entity of its data (which it must carry); held data is read on first use, on any thread.
  [[nodiscard]] LocalEntity entity() const;
  // The same, the data moved out of the item.
  [[nodiscard]] LocalEntity takeEntity();

  // {"key","kind","discipline","updated_at","etag","deleted"[,"data"]} in that order.
  [[nodiscard]] json::Object toJson() const;
  // Throws json::TypeError when "key" is not text, "data" is neither an object nor null, "kind",
  // "discipline" or "etag" are present but not text, or "updated_at" is present but not a number
  // (or out of range); json::FormatError "Unknown sync key" when neither "kind" nor the key names
  // a kind.
  // With `holdData`, its "data" is kept as compact text (`held`), read back to the same value.
  [[nodiscard]] static SyncItem fromJson(const json::Object& json, bool holdData = false);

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
  // Data built on first use on any thread by `build`, its etag worked out from it when asked.
  [[nodiscard]] static LocalEntity builtOnUse(QString key, SyncKind kind, QString discipline,
                                              std::int64_t shots, Builder build);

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
