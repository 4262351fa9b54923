#include "storage/import_id_remap.h"

#include "storage/preference_store.h"
#include "storage/store_layout.h"

#include <QHash>
#include <QUuid>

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
  if (mapped.isEmpty()) return;
  const auto idOf = [&](const QString& id) { return mapped.value(id, id); };

  for (Game& g : out.games) g.id = idOf(g.id);
  for (ShotRecord& s : out.shots) s.gameId = idOf(s.gameId);
  for (StonePosition& p : out.stones) p.gameId = idOf(p.gameId);
  for (EndScore& e : out.endScores) e.gameId = idOf(e.gameId);
  for (ExportSnapshot::Lineup& l : out.lineups) l.gameId = idOf(l.gameId);
}

}  // namespace brumora
