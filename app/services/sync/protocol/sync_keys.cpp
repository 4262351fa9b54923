/*
 * Builds and reads the text keys that name synchronised entities. Reading goes in steps: the word
 * before the first colon gives the kind, the kind gives the full prefix, and what follows the
 * prefix is the id. A bad key throws on the way, and the holdable check turns that throw into
 * false.
 */
#include "services/sync/protocol/sync_keys.h"

#include "json/json.h"

#include <array>

namespace brumora {

namespace {

// The list that name lookup searches: a kind left out here would have a name but would not be
// recognised in a key.
constexpr std::array<SyncKind, 4> kKinds{SyncKind::game, SyncKind::team, SyncKind::tournament,
                                         SyncKind::tactic};

const QString kDmTeamPrefix = QStringLiteral("team:dm:");
const QString kClassicTeamPrefix = QStringLiteral("team:classic:");

[[noreturn]] void fail(const char* message, QStringView key) {
  throw json::FormatError(message, key.toString().toStdString());
}

}  // namespace

QString syncKindName(SyncKind kind) {
  switch (kind) {
    case SyncKind::game: return QStringLiteral("game");
    case SyncKind::team: return QStringLiteral("team");
    case SyncKind::tournament: return QStringLiteral("tournament");
    case SyncKind::tactic: return QStringLiteral("tactic");
  }
  return {};
}

std::optional<SyncKind> syncKindFromName(QStringView name) {
  for (SyncKind kind : kKinds) {
    if (name == syncKindName(kind)) return kind;
  }
  return std::nullopt;
}

QString toString(SyncKind kind) { return QStringLiteral("SyncKind.") + syncKindName(kind); }

SyncKind SyncKeys::kindOf(QStringView key) {
  const qsizetype colon = key.indexOf(u':');
  // A key without a colon is taken whole, so "game" passes here and is refused later by idOf,
  // which needs "game:" and an id.
  const QStringView word = colon < 0 ? key : key.left(colon);
  if (auto kind = syncKindFromName(word)) return *kind;
  fail("Unknown sync key", key);
}

QString SyncKeys::game(const QString& id) { return QStringLiteral("game:") + id; }

QString SyncKeys::tournament(const QString& id) { return QStringLiteral("tournament:") + id; }

bool SyncKeys::isDmTeamKey(QStringView key) { return key.startsWith(kDmTeamPrefix); }

QString SyncKeys::idOf(QStringView key) {
  const SyncKind kind = kindOf(key);
  QString prefix;
  if (kind == SyncKind::team) {
    // A team key with neither prefix, such as "team:7", gets the classic one here and so fails the
    // check below.
    prefix = isDmTeamKey(key) ? kDmTeamPrefix : kClassicTeamPrefix;
  } else {
    prefix = syncKindName(kind) + u':';
  }
  // Equal sizes mean an empty id, as in "game:". Later colons belong to the id: "game:a:b" gives
  // "a:b".
  if (!key.startsWith(prefix) || key.size() == prefix.size()) fail("Malformed sync key", key);
  return key.mid(prefix.size()).toString();
}

bool SyncKeys::isHoldable(QStringView key) noexcept {
  try {
    (void)idOf(key);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

QString disciplineOfKey(QStringView key) {
  if (key.startsWith(kDmTeamPrefix)) return QString::fromLatin1(kDisciplineDoubleMixed);
  if (key.startsWith(kClassicTeamPrefix)) return QString::fromLatin1(kDisciplineClassic);
  return {};
}

}  // namespace brumora
