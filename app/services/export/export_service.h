#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <memory>
#include <optional>

namespace brumora {

class Clock;
class DataPaths;
class GameStore;
class LocalStorage;
struct ExportSnapshot;

// Writes one game, one tournament with its games, or a discipline's shots CSV into a new file
// of the private export folder (DataPaths::ensureExportDir: owner-only folder, files 0600) and
// gives back the file's path; callers offer it through the ShareService ("application/json" or
// "text/csv") and show the messages. Synchronous, like the stores, but for the two *Async exports. Lists are read strictly:
// a damaged list raises rather than producing a file that silently lacks data. Failures raise
// (StorageError naming the path for folder and write failures, json errors for damaged lists);
// a failed write leaves no file under the final name.
class ExportService {
 public:
  ExportService(LocalStorage& classicStore, LocalStorage& dmStore, const Clock& clock);

  // "match_<red>_vs_<yellow>_<ms>.json": the game without its tournament id and an empty
  // tournament list. Nothing, and no file, when the discipline's store has no game of that id;
  // StorageError when it holds that id twice.
  [[nodiscard]] std::optional<QString> exportSingleGame(const QString& gameId,
                                                        bool mixedDoubles) const;
  // "tournament_<name>_<ms>.json": the tournament and its games (which keep their tournament id);
  // a tournament without games gives a document holding only the tournament. Nothing, and no
  // file, when the discipline's store has no tournament of that id.
  [[nodiscard]] std::optional<QString> exportTournament(const QString& tournamentId,
                                                        bool mixedDoubles) const;
  // "brumora_shots_<yyyy-MM-ddTHH-mm-ss, local>.csv" holding buildShotsCsv of the discipline;
  // nothing, and no file, when it has no shots.
  [[nodiscard]] std::optional<QString> exportShotsCsv(bool mixedDoubles) const;

  // The two exports of a whole discipline, with the window answering meanwhile: the small lists
  // are read on the calling thread, the shots and stone positions are read and the file encoded
  // and written on a worker thread. The same files and failures as exportAllDataToFile of the
  // discipline's store and exportShotsCsv.
  [[nodiscard]] QCoro::Task<QString> exportAllDataAsync(bool mixedDoubles) const;
  [[nodiscard]] QCoro::Task<std::optional<QString>> exportShotsCsvAsync(bool mixedDoubles) const;

  // The program is closing: a whole-data or shots export still at work, whose file nobody will
  // see, stops at its next step and removes what it wrote (it fails with StorageError); so do
  // later ones.
  void callOffRunningExports() { _calledOff->store(true); }

  // Every UTF-16 code unit that is not an ASCII letter or digit becomes "_", one for one.
  [[nodiscard]] static QString safeName(const QString& text);

 private:
  // The store of one discipline and the folders of its files.
  struct Source {
    GameStore& store;
    const DataPaths& paths;
  };
  [[nodiscard]] Source sourceOf(bool mixedDoubles) const;
  QString _write(const QString& baseName, const ExportSnapshot& document, const DataPaths& paths) const;

  LocalStorage& _classicStore;
  LocalStorage& _dmStore;
  const Clock& _clock;
  std::shared_ptr<std::atomic<bool>> _calledOff = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace brumora
