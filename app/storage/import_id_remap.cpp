/*
 * Gives imported games ids of this installation's own and carries the change through the records
 * that name a game. A first pass over the games builds a table from old id to new, and a second
 * rewrites the game ids in the lists through it, so that a game and its records stay joined. The
 * new id is computed from a stored salt and the old id, so the salt has to stay the same from one
 * import to the next.
 */
#include "storage/import_id_remap.h"

#include "storage/preference_store.h"
#include "storage/store_layout.h"

#include <QHash>
#include <QUuid>

#include <algorithm>

namespace brumora {

namespace {

const QUuid kUrlNamespace(QStringLiteral("6ba7b811-9dad-11d1-80b4-00c04fd430c8"));

}  // namespace

QString ImportIdRemap::installSalt(PreferenceStore& preferences) {
  if (const auto salt = preferences.getString(kImportSaltKey); salt && !salt->isEmpty()) return *salt;
  const QString salt = QUuid::createUuid().toString(QUuid::WithoutBraces);
  preferences.setString(kImportSaltKey, salt);
  return salt;
}

QString ImportIdRemap::newGameId(const QString& salt, const QString& oldId) {
  // The same salt and old id give the same UUID, so importing a file again leads to the new ids it
  // got before.
  const QString name = QStringLiteral("brumora-import:") + salt + QLatin1Char(':') + oldId;
  return QUuid::createUuidV5(kUrlNamespace, name.toUtf8()).toString(QUuid::WithoutBraces);
}

ExportSnapshot ImportIdRemap::apply(const ExportSnapshot& document, const QSet<QString>& storedIds,
                                    const QString& salt) {
  ExportSnapshot out = document;
  applyInPlace(out, storedIds, salt);
  return out;
}

void ImportIdRemap::applyInPlace(ExportSnapshot& out, const QSet<QString>& storedIds,
                                 const QString& salt) {
  QHash<QString, QString> mapped;
  for (const Game& g : out.games) {
    if (g.id.isEmpty() || storedIds.contains(g.id) || mapped.contains(g.id)) continue;
    mapped.insert(g.id, newGameId(salt, g.id));
  }
  // Synchronisation refuses an empty id: a game without one, and every record of an empty game
  // id, comes in under an id of its own, the same at each import on this device.
  const auto emptyGameId = [](const auto& r) { return r.gameId.isEmpty(); };
  if (std::any_of(out.games.begin(), out.games.end(), [](const Game& g) { return g.id.isEmpty(); }) ||
      std::any_of(out.shots.begin(), out.shots.end(), emptyGameId) ||
      std::any_of(out.stones.begin(), out.stones.end(), emptyGameId) ||
      std::any_of(out.endScores.begin(), out.endScores.end(), emptyGameId) ||
      std::any_of(out.lineups.begin(), out.lineups.end(), emptyGameId)) {
    // The null QString used as the key equals an empty one, so the lookup below finds this entry
    // for both.
    mapped.insert(QString(), newGameId(salt, QString()));
  }
  if (mapped.isEmpty()) return;
  // An id without an entry comes back unchanged: that of a stored game, or of a shot whose game
  // the file lacks.
  const auto idOf = [&](const QString& id) { return mapped.value(id, id); };

  for (Game& g : out.games) g.id = idOf(g.id);
  for (ShotRecord& s : out.shots) s.gameId = idOf(s.gameId);
  for (StonePosition& p : out.stones) p.gameId = idOf(p.gameId);
  for (EndScore& e : out.endScores) e.gameId = idOf(e.gameId);
  for (ExportSnapshot::Lineup& l : out.lineups) l.gameId = idOf(l.gameId);
}

}  // namespace brumora
