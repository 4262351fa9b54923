/*
 * Collects which synchronised items local store changes have touched, as two sets of texts: single
 * item keys, and names of whole lists for changes that can't be narrowed to keys. Store changes
 * are fed in through `add` and sets are joined with `merge`; the queries then look at the keys,
 * the list names or both. The two sets can be written to JSON and read back, so the texts built
 * here are also the stored form.
 */
#include "services/sync/engine/sync_changed_keys.h"

#include "storage/store_changes.h"

#include <algorithm>

namespace brumora {

namespace {

QString disciplineWord(GameDiscipline discipline) {
  return QString::fromLatin1(discipline == GameDiscipline::doubleMixed ? kDisciplineDoubleMixed
                                                                       : kDisciplineClassic);
}

// A QSet has no fixed iteration order, so sorting makes equal sets give the same array.
json::Array sortedArray(const QSet<QString>& texts) {
  QStringList list(texts.cbegin(), texts.cend());
  std::sort(list.begin(), list.end());
  json::Array out;
  out.reserve(static_cast<std::size_t>(list.size()));
  for (const QString& t : list) out.push_back(json::str(t));
  return out;
}

// Strict: a missing list or an entry that is not a text throws json::FormatError, while duplicates
// collapse into one.
QSet<QString> textsOf(const json::Object& o, std::string_view key) {
  QSet<QString> out;
  const json::Value* list = o.if_contains(key);
  if (list == nullptr) throw json::FormatError("missing", std::string(key));
  for (const json::Value& v : json::asArray(*list, key)) {
    if (!v.is_string()) throw json::FormatError("not a text", std::string(key));
    out.insert(json::toQString(v.get_string()));
  }
  return out;
}

}  // namespace

// An empty discipline leaves just the prefix, such as "games:", which `touches` matches against
// both disciplines' names; tactics have one list without a discipline.
QString SyncChangedKeys::listOf(SyncKind kind, const QString& discipline) {
  switch (kind) {
    case SyncKind::game:
      return QStringLiteral("games:") + discipline;
    case SyncKind::team:
      return QStringLiteral("teams:") + discipline;
    case SyncKind::tournament:
      return QStringLiteral("tournaments:") + discipline;
    case SyncKind::tactic:
      return QStringLiteral("tactics");
  }
  return {};
}

void SyncChangedKeys::add(const StoreChange& change) {
  const QString discipline = disciplineWord(change.discipline);
  SyncKind kind = SyncKind::game;
  switch (change.list) {
    // Shots, stones, end scores and lineups count as part of their game, so their change keys are
    // taken as game ids.
    case StoreList::games:
    case StoreList::shots:
    case StoreList::stonePositions:
    case StoreList::endScores:
    case StoreList::lineups:
      kind = SyncKind::game;
      break;
    case StoreList::tournaments:
      kind = SyncKind::tournament;
      break;
    case StoreList::teams:
      // Team writes always replace the list.
      _lists.insert(listOf(SyncKind::team, discipline));
      return;
    case StoreList::tacticBoards:
      kind = SyncKind::tactic;
      break;
  }
  // No keys means the extent is unknown, so the whole list counts as changed.
  if (change.keys.isEmpty()) {
    _lists.insert(listOf(kind, discipline));
    return;
  }
  for (const QString& id : change.keys) {
    switch (kind) {
      case SyncKind::game:
        _keys.insert(SyncKeys::game(id));
        break;
      case SyncKind::tournament:
        _keys.insert(SyncKeys::tournament(id));
        break;
      default:
        _keys.insert(QStringLiteral("tactic:") + id);
        break;
    }
  }
}

void SyncChangedKeys::merge(const SyncChangedKeys& other) {
  _keys.unite(other._keys);
  _lists.unite(other._lists);
}

void SyncChangedKeys::clear() {
  _keys.clear();
  _lists.clear();
}

// True for a key recorded itself or lying in a list recorded whole; the latter holds even if the
// key was never named.
bool SyncChangedKeys::covers(const QString& key, SyncKind kind, const QString& discipline) const {
  if (_keys.contains(key)) return true;
  if (kind == SyncKind::tactic) return _lists.contains(listOf(kind, {}));
  // A key whose discipline is not known may belong to any list of its kind.
  if (discipline.isEmpty()) {
    return _lists.contains(listOf(kind, QString::fromLatin1(kDisciplineClassic))) ||
           _lists.contains(listOf(kind, QString::fromLatin1(kDisciplineDoubleMixed)));
  }
  return _lists.contains(listOf(kind, discipline));
}

bool SyncChangedKeys::coversAllGames(const QString& discipline) const {
  return _lists.contains(listOf(SyncKind::game, discipline));
}

bool SyncChangedKeys::touches(SyncKind kind) const {
  const QString prefix = syncKindName(kind) + u':';
  for (const QString& k : _keys) {
    if (k.startsWith(prefix)) return true;
  }
  const QString list = listOf(kind, {});
  for (const QString& l : _lists) {
    if (l.startsWith(list)) return true;
  }
  return false;
}

// Yields just the games recorded by key: a whole "games:" list adds no ids, so an empty result
// doesn't mean no game changed; `coversAllGames` tells that case.
QSet<QString> SyncChangedKeys::gameIds() const {
  QSet<QString> ids;
  const QString prefix = syncKindName(SyncKind::game) + u':';
  for (const QString& k : _keys) {
    if (k.startsWith(prefix)) ids.insert(k.mid(prefix.size()));
  }
  return ids;
}

json::Object SyncChangedKeys::toJson() const {
  json::Object o;
  o["keys"] = sortedArray(_keys);
  o["lists"] = sortedArray(_lists);
  return o;
}

// Throws if either list is malformed, so a half-read set is never returned.
SyncChangedKeys SyncChangedKeys::fromJson(const json::Object& o) {
  SyncChangedKeys out;
  out._keys = textsOf(o, "keys");
  out._lists = textsOf(o, "lists");
  return out;
}

}  // namespace brumora
