#pragma once

#include "models/game.h"
#include "models/shot_record.h"
#include "models/stone_position.h"
#include "storage/data_paths.h"
#include "storage/json_file_preference_store.h"
#include "storage/local_storage.h"
#include "storage/memory_preference_store.h"
#include "storage/preference_keys.h"

#include <QDir>
#include <QString>

#include <vector>

namespace brumora::test {

// Writes `games` classic games of 160 shots, each with its stone snapshot, into the data folder
// `folder`, for the real program to start over. Stones in metres come with the mark that the
// conversion is done, as this version's first start leaves them (without it every start would
// show the conversion's page first); with `oldFormat` they have fractions of the board only, as an
// older version stored them.
inline void fillGamesFolder(const QString& folder, int games, bool oldFormat = false) {
  QDir().mkpath(folder);
  MemoryPreferenceStore preferences;
  LocalStorage store(GameDiscipline::classic, DataPaths(folder, folder + QStringLiteral("/fill-prefs.json")),
                     preferences);
  std::vector<Game> list;
  std::vector<ShotRecord> shots;
  std::vector<StonePosition> stones;
  for (int i = 0; i < games; ++i) {
    Game g;
    g.id = QStringLiteral("game-%1").arg(i);
    g.redTeamName = QStringLiteral("Red");
    g.yellowTeamName = QStringLiteral("Yellow");
    g.createdAt = DateTime::local(2026, 1, 1);
    list.push_back(g);
    for (int n = 0; n < 160; ++n) {
      ShotRecord shot;
      shot.gameId = g.id;
      shot.endNumber = 1 + n / 16;
      shot.shotNumber = 1 + n % 16;
      shot.scorePercent = 75;
      shots.push_back(shot);
      StonePosition p;
      p.gameId = g.id;
      p.endNumber = shot.endNumber;
      p.shotNumber = shot.shotNumber;
      p.x = 0.1 * (n % 10);
      p.y = 0.2;
      if (!oldFormat) {
        p.xm = 0.4 * (n % 10) - 2.0;
        p.ym = 30.0;
      }
      stones.push_back(p);
    }
  }
  store.games().save(list);
  store.deliveries().saveShots(shots);
  store.deliveries().saveStonePositions(stones);
  if (!oldFormat) {
    JsonFilePreferenceStore(DataPaths(folder).preferencesFile())
        .setBool(QString::fromLatin1(prefkey::kCoordsMetersMigrated), true);
  }
}

}  // namespace brumora::test
