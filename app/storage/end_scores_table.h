#pragma once

#include "models/end_score.h"
#include "storage/table_context.h"

#include <QSet>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brumora {

// The end scores of a device store, held as one preference value (the layout's key); every
// damage raises. A value that does not read is kept aside before it is replaced.
class EndScoresTable {
 public:
  explicit EndScoresTable(const TableContext& store) : _store(store) {}
  EndScoresTable(const EndScoresTable&) = delete;
  EndScoresTable& operator=(const EndScoresTable&) = delete;

  std::vector<EndScore> load();
  void save(const std::vector<EndScore>& scores);
  // The stored text's bytes, to tell whether the list changed since it was read; valid until the
  // preferences change. Empty when none is stored; nothing when the preferences do not hold it as
  // plain ASCII bytes (PreferenceStore::stringUtf8).
  [[nodiscard]] std::optional<std::string_view> utf8() const;
  // The text `save` stores for `scores`; any thread.
  [[nodiscard]] static std::string encode(const std::vector<EndScore>& scores);
  // `save` with that text made ahead (`utf8`, and `text` the same as text), only while the
  // stored text's bytes are still `stored`, which `load` read without damage; false, storing
  // nothing, when they are not.
  bool saveOver(std::string_view stored, std::vector<EndScore> scores, QString text,
                std::string_view utf8);
  // Replaces the score of the same game and end, else appends.
  void upsert(const EndScore& score);
  void remove(const QString& gameId, std::int64_t endNumber);
  void removeOfGame(const QString& gameId);
  // The scores of these games removed, announced with the ids being touched.
  void removeOfGames(const QSet<QString>& gameIds);
  // The stored scores for a change of them (a missing value is an empty list).
  std::vector<EndScore> stored();
  // Removes the value, keeping it aside first when it does not read.
  void clear();

  // Forgets what was read, so that the next access reads the value again.
  void forget() {
    _readable.reset();
    _parsed.reset();
  }

 private:
  TableContext _store;
  std::optional<QString> _readable;
  // The records of the text last parsed.
  std::optional<std::pair<QString, std::vector<EndScore>>> _parsed;
};

}  // namespace brumora
