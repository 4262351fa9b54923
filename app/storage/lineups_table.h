#pragma once

#include "json/json.h"
#include "models/dm_active_lineup.h"
#include "storage/lineup_codec.h"
#include "storage/table_context.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace brumora {

struct ExportSnapshot;

// The games' lineups of a device store, a preference value per game (the layout's key prefix
// and the game id), in the form of the store's discipline; the other form is neither stored nor
// found (saving it does nothing). Damage reads as nothing.
class LineupsTable {
 public:
  explicit LineupsTable(const TableContext& store) : _store(store) {}
  LineupsTable(const LineupsTable&) = delete;
  LineupsTable& operator=(const LineupsTable&) = delete;

  std::optional<ClassicLineups> loadClassic(const QString& gameId);
  void saveClassic(const QString& gameId, const ClassicLineups& lineups);
  std::optional<DmActiveLineup> loadDm(const QString& gameId);
  void saveDm(const QString& gameId, const DmActiveLineup& lineup);
  void remove(const QString& gameId);
  // A game's stored lineups text as the loads above read it, not parsed: none when nothing (or
  // an empty or unreadable value) is stored.
  [[nodiscard]] std::optional<QString> loadText(const QString& gameId) const;
  // Stores (an object in the stored form of the store's discipline) or deletes (none) the lineups
  // of many games with one preference write; either all change or, when it fails, none.
  using Writes = std::vector<std::pair<QString, std::optional<json::Object>>>;
  void writeObjects(const Writes& lineups);
  // The same with each object's text made ahead (json::write of the stored form); none deletes.
  using TextWrites = std::vector<std::pair<QString, std::optional<QString>>>;
  void writeTexts(const TextWrites& lineups);
  // Stores the imported lineups of games that have none (any stored text counts, so that a
  // lineup that does not read is never replaced either); one its discipline's reader rejects is
  // skipped and counted: how many.
  int mergeImported(const ExportSnapshot& document);
  // Removes every game's lineups.
  void clear();

 private:
  // A game's stored lineup object; nothing when missing, empty or not a JSON object.
  std::optional<json::Object> loadObject(const QString& gameId) const;
  void saveObject(const QString& gameId, const json::Object& lineup);

  TableContext _store;
};

}  // namespace brumora
