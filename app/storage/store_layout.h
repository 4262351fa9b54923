#pragma once

#include "json/json_fwd.h"
#include "models/game_discipline.h"
#include "storage/preference_keys.h"

#include <QString>
#include <QStringView>

namespace brumora {

// What tells the classic and the mixed-doubles store apart: their file names, preference keys,
// discipline words, lineup reader and the records only one of them keeps. Every name the store
// uses is here.
struct StoreLayout {
  GameDiscipline discipline;
  QString teamsFile;
  QString gamesFile;
  QString shotsFile;
  QString stonesFile;
  QString tacticBoardsFile;  // empty: the store keeps no tactics boards
  QString tournamentsKey;
  QString endScoresKey;
  QString lineupKeyPrefix;  // followed by a game id
  QStringView teamDisciplineWord;  // of legacy team ids
  QString documentDiscipline;      // "discipline" of exchange documents
  QString exportFilePrefix;
  QString importChangeName;  // an import's record is "<name>.journal"
  QString deletionChangeName;  // and a deletion's of games or of a tournament
  bool powerPlayMarkers;     // the shots hold power-play markers
  bool exportsLineups;       // a whole-data export carries the games' lineups
  // Reads a lineup object with the discipline's record reader and writes it back; throws
  // json::JsonError when the reader rejects it.
  json::Object (*rereadLineup)(const json::Object& object);

  [[nodiscard]] static const StoreLayout& classic();
  [[nodiscard]] static const StoreLayout& doubleMixed();
  [[nodiscard]] static const StoreLayout& of(GameDiscipline discipline);
};

// Preference keys of the classic store that no layout shares.
inline const QString kLocaleKey = QString::fromLatin1(prefkey::kAppLocale);
inline const QString kOnboardingDoneKey = QString::fromLatin1(prefkey::kOnboardingDone);
inline const QString kImportSaltKey = QString::fromLatin1(prefkey::kImportIdSalt);

}  // namespace brumora
