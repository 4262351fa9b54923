#pragma once

// A fresh data folder for one input, and the bytes of every file in it.

#include "storage/data_paths.h"
#include "storage/local_storage.h"
#include "storage/memory_preference_store.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <map>

namespace brumora::fuzz {

inline QByteArray readFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

inline bool writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// File name to content, for every file of the folder.
inline std::map<QString, QByteArray> folderContent(const QString& dir) {
  std::map<QString, QByteArray> content;
  for (const QString& name : QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
    content[name] = readFile(dir + "/" + name);
  }
  return content;
}

// Whether some file of the folder holds exactly these bytes.
inline bool folderKeeps(const QString& dir, const QByteArray& bytes) {
  for (const auto& [name, content] : folderContent(dir)) {
    if (content == bytes) return true;
  }
  return false;
}

// Stores three games' shots and stone positions (two deliveries each, two stones a delivery) and
// two of the games in the data folder, always as the same bytes.
inline void storeThreeGames(const QString& dataDir) {
  MemoryPreferenceStore prefs;
  LocalStorage store(GameDiscipline::classic, DataPaths(dataDir), prefs);
  const DateTime at = DateTime::utc(2024, 5, 1, 10, 0, 0);
  std::vector<ShotRecord> shots;
  std::vector<StonePosition> stones;
  for (const char* id : {"g1", "g2", "g3"}) {
    for (std::int64_t shot = 1; shot <= 2; ++shot) {
      shots.push_back({.gameId = id, .shotNumber = shot, .playerName = "P"});
      for (double x : {0.25, 0.5}) stones.push_back({.gameId = id, .shotNumber = shot, .x = x});
    }
  }
  store.games().save({Game{.id = "g1", .createdAt = at}, Game{.id = "g2", .createdAt = at}});
  store.deliveries().saveShots(std::move(shots));
  store.deliveries().saveStonePositions(std::move(stones));
}

}  // namespace brumora::fuzz
