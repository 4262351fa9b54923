/*
 * Keeps each game's lineup as one JSON text in the preferences, under the layout's key prefix
 * followed by the game id. The typed loads and saves check the store's discipline first, then go
 * through loadObject and saveObject, which deal in plain JSON objects; bulk writes end in
 * writeTexts. Loads turn failures into nothing, while a failed save reaches the caller. Removing
 * one game and bulk writes announce the games after the preferences have changed; clear announces
 * nothing.
 */
#include "storage/lineups_table.h"

#include "models/export_snapshot.h"
#include "storage/preference_list.h"
#include "storage/store_layout.h"
#include "storage/store_notices.h"

#include <QSet>

#include <exception>

namespace brumora {

std::optional<ClassicLineups> LineupsTable::loadClassic(const QString& gameId) {
  if (_store.layout.discipline != GameDiscipline::classic) return std::nullopt;
  const std::optional<json::Object> object = loadObject(gameId);
  if (!object) return std::nullopt;
  try {
    // An object that parses but lacks the classic shape throws here and so counts as no lineup.
    return classicLineupsFromJson(*object);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

void LineupsTable::saveClassic(const QString& gameId, const ClassicLineups& lineups) {
  if (_store.layout.discipline != GameDiscipline::classic) return;
  saveObject(gameId, classicLineupsToJson(lineups));
}

std::optional<DmActiveLineup> LineupsTable::loadDm(const QString& gameId) {
  if (_store.layout.discipline != GameDiscipline::doubleMixed) return std::nullopt;
  const std::optional<json::Object> object = loadObject(gameId);
  if (!object) return std::nullopt;
  try {
    return DmActiveLineup::fromJson(*object);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

void LineupsTable::saveDm(const QString& gameId, const DmActiveLineup& lineup) {
  if (_store.layout.discipline != GameDiscipline::doubleMixed) return;
  saveObject(gameId, lineup.toJson());
}

std::optional<QString> LineupsTable::loadText(const QString& gameId) const {
  try {
    std::optional<QString> text = _store.prefs.getString(_store.layout.lineupKeyPrefix + gameId);
    if (!text || text->isEmpty()) return std::nullopt;
    return text;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<json::Object> LineupsTable::loadObject(const QString& gameId) const {
  try {
    const std::optional<QString> text = loadText(gameId);
    if (!text) return std::nullopt;
    json::Value value = json::parse(*text, "lineup");
    if (!value.is_object()) return std::nullopt;
    return std::move(value.get_object());
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

void LineupsTable::saveObject(const QString& gameId, const json::Object& lineup) {
  // The guard names the game and lives until the function returns, so it spans the write.
  const StoreNotices::Touching touching(_store.notices, {gameId});
  preference_list::write(_store, StoreList::lineups, _store.layout.lineupKeyPrefix + gameId,
                         json::write(lineup));
}

void LineupsTable::remove(const QString& gameId) {
  // Removal comes first, so one that throws is not announced.
  _store.prefs.remove(_store.layout.lineupKeyPrefix + gameId);
  _store.notices.announce(StoreList::lineups, {gameId});
}

void LineupsTable::writeObjects(const Writes& lineups) {
  TextWrites texts;
  texts.reserve(lineups.size());
  for (const auto& [gameId, lineup] : lineups) {
    std::optional<QString> text;
    if (lineup) text = QString::fromStdString(json::write(*lineup));
    texts.emplace_back(gameId, std::move(text));
  }
  writeTexts(texts);
}

void LineupsTable::writeTexts(const TextWrites& lineups) {
  if (lineups.empty()) return;
  std::vector<PreferenceStringWrite> writes;
  writes.reserve(lineups.size());
  QStringList gameIds;
  QSet<QString> seen;
  for (const auto& [gameId, text] : lineups) {
    // A game listed twice keeps both writes in the given order but is announced once: a, b, a
    // makes three writes and the ids a, b.
    writes.push_back({_store.layout.lineupKeyPrefix + gameId, text});
    if (!seen.contains(gameId)) {
      seen.insert(gameId);
      gameIds.append(gameId);
    }
  }
  _store.prefs.writeStrings(writes);
  _store.notices.announce(StoreList::lineups, std::move(gameIds));
}

int LineupsTable::mergeImported(const ExportSnapshot& document) {
  int unreadable = 0;
  for (const ExportSnapshot::Lineup& entry : document.lineups) {
    // Any stored text counts, so a lineup that does not read is never replaced either.
    const auto stored = _store.prefs.getString(_store.layout.lineupKeyPrefix + entry.gameId);
    // Games passed over here are not in the returned count, which covers only entries the reader
    // rejected.
    if (stored && !stored->isEmpty()) continue;
    json::Object lineup;
    try {
      // Only a json::JsonError is counted and skipped; an exception of another type ends the
      // import, and lineups saved for earlier entries are not taken back here.
      lineup = _store.layout.rereadLineup(entry.value);
    } catch (const json::JsonError& e) {
      qWarning("Imported lineup of a game skipped: %s", e.what());
      ++unreadable;
      continue;
    }
    // A lineup that cannot be written fails the import, as any other list would.
    saveObject(entry.gameId, lineup);
  }
  return unreadable;
}

void LineupsTable::clear() {
  for (const QString& key : _store.prefs.keys()) {
    // Chosen by key alone, so texts that do not parse are removed too.
    if (key.startsWith(_store.layout.lineupKeyPrefix)) _store.prefs.remove(key);
  }
}

}  // namespace brumora
