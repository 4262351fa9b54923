/*
 * Turns stored teams into editable text rows and back, decides ids and name clashes, and builds
 * the texts shown for teams. Rows start in initialPlayerRows, which pairs each text with its
 * stored player; playerFromRow later uses that pair to tell an untouched row from a typed one.
 * Finished edits become functions that carry only the changed parts and are applied to a team
 * later. The functions keep no state between calls.
 */
#include "screens/teams/core/team_rules.h"

#include "models/legacy_team_id.h"
#include "stats/shot_categories.h"

#include <QUuid>

#include <algorithm>

namespace brumora::team_rules {

QString playerRowText(const Player& player) {
  return (player.lastName + u' ' + player.firstName).trimmed();
}

// Sorts a copy, so the given team keeps its order. Five players give five rows and no filler;
// filler rows have no original, so playerFromRow splits whatever is typed there.
std::vector<PlayerRowSeed> initialPlayerRows(const std::optional<Team>& team) {
  std::vector<PlayerRowSeed> rows;
  if (team) {
    QList<Player> players = team->players;
    std::stable_sort(players.begin(), players.end(), [](const Player& a, const Player& b) {
      return a.positionNumber < b.positionNumber;
    });
    for (const Player& p : players) rows.push_back({playerRowText(p), p});
  }
  while (rows.size() < static_cast<std::size_t>(kRegularPlayers)) rows.push_back({});
  return rows;
}

Player splitPlayerRow(const QString& text, int positionNumber) {
  // Splitting keeps empty pieces, so even an empty text yields one piece and takeFirst() has
  // something to take. "Smith John Paul" gives last name "Smith" and first name "John Paul".
  QStringList pieces = text.trimmed().split(u' ');
  Player player;
  player.lastName = pieces.takeFirst();
  player.firstName = pieces.join(u' ');
  player.positionNumber = positionNumber;
  return player;
}

Player playerFromRow(const QString& text, const PlayerRowSeed& seed, int positionNumber) {
  // Splitting cannot recover a last name with a blank: "van Dyk Anna" would become "van" and "Dyk
  // Anna". An unchanged row therefore returns the stored player, with only the position renewed.
  if (seed.original && text.trimmed() == seed.text) {
    Player kept = *seed.original;
    kept.positionNumber = positionNumber;
    return kept;
  }
  return splitPlayerRow(text, positionNumber);
}

QString builtTeamId(const std::optional<Team>& edited, const std::function<QString()>& newId) {
  // newId is called only for a new team. The legacy id is derived from the name, so `edited` must
  // still hold the name from before editing.
  if (!edited) return newId();
  if (edited->id) return *edited->id;
  return legacyTeamId(kClassicDisciplineWord, edited->name);
}

QString newTeamUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

bool teamNameTaken(const QString& name, const std::optional<QString>& ownName, const QStringList& otherNames) {
  const QString key = teamNameKeyTrimmedLowered(name);
  // Must come before the search: otherNames may hold the team's own name, and changing only its
  // case, "Reds" to "reds", has to pass.
  if (ownName && teamNameKeyTrimmedLowered(*ownName) == key) return false;
  return std::any_of(otherNames.begin(), otherNames.end(),
                     [&key](const QString& other) { return teamNameKeyTrimmedLowered(other) == key; });
}

QList<PredefinedTeam> suggestTeams(const QList<PredefinedTeam>& teams, const QString& query) {
  const QString needle = query.trimmed().toLower();
  QList<PredefinedTeam> found;
  // Every string contains the empty string, so without this return a blank query would suggest the
  // whole list.
  if (needle.isEmpty()) return found;
  for (const PredefinedTeam& t : teams) {
    if (t.name.toLower().contains(needle)) found.append(t);
  }
  return found;
}

QString suggestionPlayersLine(const PredefinedTeam& team) {
  QStringList names;
  names.reserve(team.players.size());
  for (const PredefinedPlayer& p : team.players) names.append(p.fullName);
  return names.join(QStringLiteral(", "));
}

QStringList rowsFromPredefined(const PredefinedTeam& team) {
  QStringList rows;
  // first() requires a count no larger than the list, hence the minimum: three players give three
  // names and one empty row, seven give five names.
  for (const PredefinedPlayer& p : team.players.first(std::min<qsizetype>(kMaxRows, team.players.size())))
    rows.append(p.fullName);
  while (rows.size() < kRegularPlayers) rows.append(QString());
  return rows;
}

QString addPlayerTooltip(int rowCount, const QString& addPlayer, const QString& alternate) {
  if (rowCount == kRegularPlayers) return addPlayer + QStringLiteral(" (") + alternate + u')';
  return addPlayer;
}

QString playerRowLabel(int index, const QString& playerFullName, const QString& alternate) {
  // The index counts from 0 and positions from 1, so index 4 is position 5.
  if (index + 1 == kFirstAlternatePosition) return playerFullName + QStringLiteral(" (") + alternate + u')';
  return playerFullName;
}

// Removing the row first moves the later slots up by one. From 1 to slot 3 lands on 2, from 3 to
// slot 1 on 1; slots 1 and 2 both leave row 1 in place.
int reorderTarget(int from, int to) { return from < to ? to - 1 : to; }

QString playerLine(const Player& player, const QString& alternate) {
  QString line = QString::number(player.positionNumber) + QStringLiteral(". ") + player.firstName +
                 u' ' + player.lastName;
  if (player.positionNumber >= kFirstAlternatePosition) line += QStringLiteral(" (") + alternate + u')';
  return line;
}

QString dmPlayerLine(const QString& role, const DmPlayer& player) {
  return role + QStringLiteral(": ") + player.fullName();
}

QString deleteTeamTitle(const QString& deleteWord, const QString& name) {
  return deleteWord + QStringLiteral(" «") + name + QStringLiteral("»?");
}

QString classicTeamId(const Team& team) {
  // Uses the same fallback as builtTeamId, so a team without a stored id gets the same id in both
  // places as long as its name is unchanged.
  return team.id ? *team.id : legacyTeamId(kClassicDisciplineWord, team.name);
}

namespace {

QList<Player> byPosition(QList<Player> players) {
  std::stable_sort(players.begin(), players.end(),
                   [](const Player& a, const Player& b) { return a.positionNumber < b.positionNumber; });
  return players;
}

bool samePlayer(const DmPlayer& a, const DmPlayer& b) {
  return a.firstName == b.firstName && a.lastName == b.lastName;
}

}  // namespace

std::function<void(Team&)> teamEdit(const Team& opened, const Team& saved) {
  const std::optional<QString> name = saved.name != opened.name ? std::optional(saved.name) : std::nullopt;
  // Both lists are compared in position order, so a mere difference in stored order is no change.
  // When something differs, the whole list is replaced, in the order `saved` holds it.
  const std::optional<QList<Player>> players =
      byPosition(saved.players) != byPosition(opened.players) ? std::optional(saved.players) : std::nullopt;
  // Captures copies, so the function stays valid after both teams are gone. An empty optional
  // leaves that part of the target untouched.
  return [name, players](Team& team) {
    if (name) team.name = *name;
    if (players) team.players = *players;
  };
}

std::function<void(DmTeam&)> dmTeamEdit(const DmTeam& opened, const DmTeam& saved) {
  const std::optional<QString> name = saved.name != opened.name ? std::optional(saved.name) : std::nullopt;
  // Only first and last name decide whether a player changed, but a changed player is then
  // replaced whole.
  const std::optional<DmPlayer> lead =
      samePlayer(saved.lead, opened.lead) ? std::nullopt : std::optional(saved.lead);
  const std::optional<DmPlayer> second =
      samePlayer(saved.second, opened.second) ? std::nullopt : std::optional(saved.second);
  return [name, lead, second](DmTeam& team) {
    if (name) team.name = *name;
    if (lead) team.lead = *lead;
    if (second) team.second = *second;
  };
}

}  // namespace brumora::team_rules
