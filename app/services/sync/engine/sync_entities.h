/*
 * Keeps the entities in a vector for ordered iteration and a hash from key to position for
 * look-up. Entities are added or replaced but not removed, so a stored position stays right.
 */
#pragma once

#include "services/sync/protocol/sync_item.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

namespace brumora {

// The device's entities by sync key, in insertion order. Putting an entity under a key already
// present replaces it there.
class SyncEntities {
 public:
  void put(LocalEntity entity) {
    const auto it = _index.constFind(entity.key);
    if (it != _index.cend()) {
      // Replaced in place: putting A, B and then A again leaves the order A, B.
      _entities[*it] = std::move(entity);
      return;
    }
    // The size before the append is the new entity's position.
    _index.insert(entity.key, _entities.size());
    _entities.push_back(std::move(entity));
  }

  // The pointer is good only until the next `put`, which may move the entities.
  [[nodiscard]] const LocalEntity* find(const QString& key) const {
    const auto it = _index.constFind(key);
    return it == _index.cend() ? nullptr : &_entities[*it];
  }
  [[nodiscard]] bool contains(const QString& key) const { return _index.contains(key); }
  [[nodiscard]] qsizetype size() const { return static_cast<qsizetype>(_entities.size()); }
  [[nodiscard]] bool empty() const { return _entities.empty(); }
  [[nodiscard]] QStringList keys() const {
    QStringList out;
    out.reserve(size());
    for (const LocalEntity& e : _entities) out.append(e.key);
    return out;
  }

  [[nodiscard]] auto begin() const { return _entities.cbegin(); }
  [[nodiscard]] auto end() const { return _entities.cend(); }

 private:
  std::vector<LocalEntity> _entities;
  QHash<QString, std::size_t> _index;
};

}  // namespace brumora
