/*
 * Holds all end scores as one text under a single preference key, so changing one score means
 * reading the whole list, editing a copy and writing everything back: upsert and the remove
 * methods go through stored() and then save(). Two members carry state between calls. _readable is
 * the text last read or written without damage, handed to setDamagedAside before the value is
 * replaced or removed. _parsed pairs a text with its records, so that an unchanged value is not
 * parsed twice.
 */
#include "storage/end_scores_table.h"

#include "storage/list_decoder.h"
#include "storage/preference_list.h"
#include "storage/store_layout.h"
#include "storage/store_notices.h"

#include <algorithm>

namespace brumora {

std::vector<EndScore> EndScoresTable::load() {
  if (!_store.prefs.containsKey(_store.layout.endScoresKey)) {
    preference_list::reportLost(_store.prefs, _store.layout.endScoresKey);
  }
  return stored();
}

std::vector<EndScore> EndScoresTable::stored() {
  const std::optional<QString> text = _store.prefs.getString(_store.layout.endScoresKey);
  if (!text || text->isEmpty()) return {};
  // The same text is read again for every change detection: its records are kept.
  if (_parsed && _parsed->first == *text) {
    _readable = text;
    return _parsed->second;
  }
  std::vector<EndScore> out = preference_list::recordsOf<EndScore>(
      preference_list::parse(*text, _store.layout.endScoresKey));
  // Reached only when the parse succeeded: a damaged text raises above and leaves both members as
  // they were.
  _readable = text;
  _parsed.emplace(*text, out);
  return out;
}

void EndScoresTable::save(const std::vector<EndScore>& scores) {
  preference_list::setDamagedAside<EndScore>(_store.prefs, _store.layout.endScoresKey, _readable);
  std::string text = encodeRecordList(scores);
  preference_list::write(_store, StoreList::endScores, _store.layout.endScoresKey, text);
  // _parsed is left alone: stored() compares the texts before using it, so outdated records are
  // not served for the new text.
  _readable = QString::fromStdString(text);
}

std::optional<std::string_view> EndScoresTable::utf8() const {
  if (!_store.prefs.containsKey(_store.layout.endScoresKey)) return std::string_view();
  return _store.prefs.stringUtf8(_store.layout.endScoresKey);
}

std::string EndScoresTable::encode(const std::vector<EndScore>& scores) {
  return encodeRecordList(scores);
}

// An optional without a value is unequal even to an empty view, so a stored text that utf8()
// cannot give also ends in false.
bool EndScoresTable::saveOver(std::string_view stored, std::vector<EndScore> scores, QString text,
                              std::string_view utf8) {
  // Still the text read without damage: nothing to set aside.
  if (this->utf8() != stored) return false;
  _store.prefs.setStringUtf8(_store.layout.endScoresKey, utf8);
  _store.notices.announce(StoreList::endScores, _store.notices.touching());
  // Copied here because text is moved from just below.
  _readable = text;
  // The next read of the list finds its records without parsing the text again.
  _parsed.emplace(std::move(text), std::move(scores));
  return true;
}

void EndScoresTable::upsert(const EndScore& score) {
  // Lives until the method returns, so the game's id still counts as touched while save() runs.
  const StoreNotices::Touching touching(_store.notices, {score.gameId});
  std::vector<EndScore> scores = stored();
  const auto it = std::find_if(scores.begin(), scores.end(), [&](const EndScore& s) {
    return s.gameId == score.gameId && s.endNumber == score.endNumber;
  });
  // With ends 1, 2 and 3 of a game stored, a new score for end 2 takes the old one's place in the
  // list, while one for end 4 goes last.
  if (it != scores.end()) {
    *it = score;
  } else {
    scores.push_back(score);
  }
  save(scores);
}

void EndScoresTable::remove(const QString& gameId, std::int64_t endNumber) {
  const StoreNotices::Touching touching(_store.notices, {gameId});
  std::vector<EndScore> scores = stored();
  std::erase_if(scores,
                [&](const EndScore& s) { return s.gameId == gameId && s.endNumber == endNumber; });
  save(scores);
}

void EndScoresTable::removeOfGame(const QString& gameId) {
  const StoreNotices::Touching touching(_store.notices, {gameId});
  std::vector<EndScore> scores = stored();
  std::erase_if(scores, [&](const EndScore& s) { return s.gameId == gameId; });
  save(scores);
}

void EndScoresTable::removeOfGames(const QSet<QString>& gameIds) {
  // No Touching is opened here, unlike in removeOfGame: ids to be announced must already be set by
  // the caller.
  std::vector<EndScore> scores = stored();
  std::erase_if(scores, [&](const EndScore& e) { return gameIds.contains(e.gameId); });
  save(scores);
}

void EndScoresTable::clear() {
  // Must come before the removal, which would otherwise destroy the only copy of a damaged value.
  preference_list::setDamagedAside<EndScore>(_store.prefs, _store.layout.endScoresKey, _readable);
  _store.prefs.remove(_store.layout.endScoresKey);
}

}  // namespace brumora
