#pragma once

#include <QHash>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brumora {

// Where each game's records lie in a list file: the runs of consecutive records of one game, as
// byte ranges of the file. The index is this program's own, kept beside the list as
// "<list>.index" and rebuilt at will; it serves only while the list file has the size and the
// last bytes it was built for, so that a game's records can be read without reading the others.
class GameRunsIndex {
 public:
  struct Run {
    std::int64_t begin = 0;  // the record's first byte
    std::int64_t end = 0;    // just after the run's last record
  };

  GameRunsIndex() = default;
  // Moved only: it points into its own runs.
  GameRunsIndex(GameRunsIndex&&) noexcept = default;
  GameRunsIndex& operator=(GameRunsIndex&&) noexcept = default;
  GameRunsIndex(const GameRunsIndex&) = delete;
  GameRunsIndex& operator=(const GameRunsIndex&) = delete;

  [[nodiscard]] static QString pathFor(const QString& listPath);

  // Starts an index of the list file as it is now (its size and a digest of its last bytes).
  // Nothing when the file cannot be read.
  [[nodiscard]] static std::optional<GameRunsIndex> forFile(const QString& listPath);
  // The index beside the list file, when there is one and it fits the file as it is now.
  [[nodiscard]] static std::optional<GameRunsIndex> loadFitting(const QString& listPath);

  [[nodiscard]] std::int64_t listSize() const { return _listSize; }
  [[nodiscard]] bool holds(const QString& gameId) const { return _runs.contains(gameId); }

  // This index for the list file as it is now, which has changed only after the bytes the index
  // describes (records put after them); add() then adds the records there. Nothing when the file
  // cannot be read.
  [[nodiscard]] std::optional<GameRunsIndex> grown(const QString& listPath) const;

  // The runs of the game's records, in file order (none when the file holds no record of it).
  [[nodiscard]] std::vector<Run> runsOf(const QString& gameId) const;

  // Forgets what lies from `at` on, the end of a record: the file keeps its bytes before it and
  // ends with other records from there (see readGames' `grownSince`).
  void cutAt(std::int64_t at);

  // Adds a record of the game lying at [begin, end); records come in file order.
  void add(const QString& gameId, std::int64_t begin, std::int64_t end);

  // Adds the runs of every record found by looking at the list file's bytes alone, without
  // parsing them, to an index started by forFile. It takes only a list of objects whose brackets
  // and texts close, each object with one "gameId" key of its own, written without escapes, whose
  // value is a text without escapes; anything else gives false (the file is then read whole).
  // With `closeAt`, the file's first bytes up to that offset are taken for a list that closes
  // there (a list that records were appended to since); else the whole file as forFile found it.
  // A list at least twice `partLength` long is scanned in up to four parts side by side; the
  // runs found are the same.
  [[nodiscard]] bool scanRuns(const QString& listPath, std::optional<std::int64_t> closeAt = {},
                              std::int64_t partLength = kScanPartLength);

  static constexpr std::int64_t kScanPartLength = std::int64_t{24} << 20;

  // Writes the index beside the list (owner-only; not flushed: a lost or torn index is
  // rebuilt). Throws StorageError.
  void save(const QString& listPath) const;

  // The records of these games as the text of a JSON list, read from the list file; an empty
  // list for games the file holds no record of. Nothing when the file no longer fits, unless
  // `grownSince` tells that it has only grown at its end since (by appends of this program that
  // kept the bytes the index describes).
  [[nodiscard]] std::optional<std::string> readGames(const QString& listPath,
                                                     const std::vector<QString>& gameIds,
                                                     bool grownSince = false) const;

  // The text of each game's first record, in the order of the file; nothing when the file no
  // longer fits or a record does not end where a JSON object would.
  [[nodiscard]] std::optional<std::vector<std::string>> readFirstRecords(
      const QString& listPath) const;

 private:
  std::int64_t _listSize = 0;
  std::uint64_t _tailDigest = 0;
  QHash<QString, std::vector<Run>> _runs;
  QString _lastGame;  // of the record added last, to extend its run
  std::vector<Run>* _lastRuns = nullptr;  // its runs
};

}  // namespace brumora
