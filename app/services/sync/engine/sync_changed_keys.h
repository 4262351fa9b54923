#pragma once

#include "json/json.h"
#include "services/sync/protocol/sync_keys.h"

#include <QSet>
#include <QString>

namespace brumora {

struct StoreChange;

// What the user's writes touched on the device since some point, as the stores' change notices
// tell it: the sync keys of single entities, and whole lists ("games:classic", "teams:double_mixed",
// "tournaments:classic", "tactics" and so on) where a write replaced a list as a whole.
class SyncChangedKeys {
 public:
  // Adds what one store write touched.
  void add(const StoreChange& change);
  void addKey(const QString& key) { _keys.insert(key); }
  void addList(const QString& list) { _lists.insert(list); }
  void merge(const SyncChangedKeys& other);
  void clear();

  // Whether the entity of `key` (of that kind and discipline, "" when not known) may have changed.
  [[nodiscard]] bool covers(const QString& key, SyncKind kind, const QString& discipline) const;
  // Whether every game of the discipline may have changed.
  [[nodiscard]] bool coversAllGames(const QString& discipline) const;
  // Whether some entity of that kind may have changed.
  [[nodiscard]] bool touches(SyncKind kind) const;
  // The ids of the games named by key.
  [[nodiscard]] QSet<QString> gameIds() const;

  [[nodiscard]] bool empty() const { return _keys.isEmpty() && _lists.isEmpty(); }
  [[nodiscard]] const QSet<QString>& keys() const { return _keys; }
  [[nodiscard]] const QSet<QString>& lists() const { return _lists; }

  // {"keys": [...], "lists": [...]}, each sorted.
  [[nodiscard]] json::Object toJson() const;
  // Throws json::JsonError when `o` is not of that form.
  [[nodiscard]] static SyncChangedKeys fromJson(const json::Object& o);

  // The name of the whole list of that kind and discipline.
  [[nodiscard]] static QString listOf(SyncKind kind, const QString& discipline);

  friend bool operator==(const SyncChangedKeys&, const SyncChangedKeys&) = default;

 private:
  QSet<QString> _keys;
  QSet<QString> _lists;
};

}  // namespace brumora
