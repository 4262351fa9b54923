/*
 * Keeps the tournament list by rewriting it whole: add, update and remove load it leniently, alter
 * the copy and pass it to save. Load remembers the last text that parsed, and save hands it on so
 * that damaged text can be told apart. Add and remove adjust the deletion records before the list.
 */
#include "storage/tournaments_table.h"

#include "storage/deletion_records.h"
#include "storage/list_decoder.h"
#include "storage/preference_list.h"
#include "storage/store_layout.h"
#include "storage/store_notices.h"

#include <algorithm>

namespace brumora {

std::vector<Tournament> TournamentsTable::load(bool strict) {
  const QString& key = _store.layout.tournamentsKey;
  const std::optional<QString> text = _store.prefs.getString(key);
  if (!text && strict) preference_list::reportLost(_store.prefs, key);
  if (!text || text->isEmpty()) return {};
  // Compares the whole text, so a value changed by anyone else is parsed again.
  if (_parsed && _parsed->text == *text) {
    _readable = text;
    return _parsed->records;
  }
  try {
    std::vector<Tournament> out =
        preference_list::recordsOf<Tournament>(preference_list::parse(*text, key));
    // Set only once parsing succeeded; after a failure the older text stays and no longer matches
    // the stored one.
    _readable = text;
    _parsed = Parsed{*text, out};
    return out;
  } catch (const json::JsonError&) {
    if (strict) throw;
    return {};
  }
}

void TournamentsTable::save(const std::vector<Tournament>& tournaments) {
  preference_list::setDamagedAside<Tournament>(_store.prefs, _store.layout.tournamentsKey,
                                               _readable);
  const std::string text = encodeRecordList(tournaments);
  preference_list::write(_store, StoreList::tournaments, _store.layout.tournamentsKey, text);
  _readable = QString::fromStdString(text);
}

void TournamentsTable::add(const Tournament& tournament) {
  const StoreNotices::Touching touching(_store.notices, {tournament.id});
  _store.deletions.unmarkTournamentDeleted(tournament.id);
  // A damaged value loads as empty, so the list saved then holds just this tournament.
  std::vector<Tournament> list = load(false);
  list.push_back(tournament);
  save(list);
}

void TournamentsTable::update(const Tournament& tournament) {
  const StoreNotices::Touching touching(_store.notices, {tournament.id});
  std::vector<Tournament> list = load(false);
  const auto it = std::find_if(list.begin(), list.end(),
                               [&](const Tournament& t) { return t.id == tournament.id; });
  if (it == list.end()) return;
  *it = tournament;
  save(list);
}

void TournamentsTable::remove(const QString& tournamentId) {
  const StoreNotices::Touching touching(_store.notices, {tournamentId});
  _store.deletions.markTournamentDeleted(tournamentId);
  std::vector<Tournament> list = load(false);
  // Drops every entry with the id, where update replaces the first; an unknown id is still
  // recorded as deleted.
  std::erase_if(list, [&](const Tournament& t) { return t.id == tournamentId; });
  save(list);
}

}  // namespace brumora
