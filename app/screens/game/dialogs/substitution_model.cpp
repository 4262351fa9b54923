/*
 * Holds the working lineups of two teams and applies the choices made in the sheet. Each lineup
 * starts from the pending list if there is one, else from the active one, and both are kept when
 * the shown side changes; swaps go to the side selected. Swaps and reserves match players by full
 * name, and reserves and drop-down rows are computed afresh from roster and lineup on each call.
 */
#include "screens/game/dialogs/substitution_model.h"

#include "l10n/app_strings.h"

#include <QStringList>

namespace brumora {
namespace {

// One more than the four positions, so a lineup of four leaves at least one roster player in
// reserve.
constexpr int kMinRosterForSwitch = 5;

int indexByName(const QList<Player>& players, const Player& player) {
  const QString name = substitutionPlayerName(player);
  for (int i = 0; i < players.size(); ++i)
    if (substitutionPlayerName(players[i]) == name) return i;
  return -1;
}

}  // namespace

QString substitutionPlayerName(const Player& player) {
  return player.firstName + QLatin1Char(' ') + player.lastName;
}

QString reserveChipText(const AppStrings& strings, const QList<Player>& reserves) {
  QStringList names;
  // Without a last name the joined form ends in a blank, which trimmed() removes: "Ivan " becomes
  // "Ivan".
  for (const Player& p : reserves)
    names << (p.lastName.isEmpty() ? substitutionPlayerName(p).trimmed() : p.lastName);
  return strings.roleAlternate() + QStringLiteral(": ") + names.join(QStringLiteral(", "));
}

// A side to throw other than "red" starts on yellow.
SubstitutionModel::SubstitutionModel(const SubstitutionDialogOptions& options)
    : _selectedTeamColor(options.sideToThrow == QLatin1String("red") ? QStringLiteral("red")
                                                                      : QStringLiteral("yellow")),
      _redLineup(options.pendingRedLineup.value_or(options.activeRedLineup)),
      _yellowLineup(options.pendingYellowLineup.value_or(options.activeYellowLineup)),
      _redTeam(options.redTeam),
      _yellowTeam(options.yellowTeam),
      _redUsed(options.redAlreadySubstituted),
      _yellowUsed(options.yellowAlreadySubstituted) {}

bool SubstitutionModel::showsTeamSwitch() const {
  return _redTeam.players.size() >= kMinRosterForSwitch &&
         _yellowTeam.players.size() >= kMinRosterForSwitch;
}

void SubstitutionModel::selectTeam(const QString& side) {
  if (!showsTeamSwitch()) return;
  if (side == QLatin1String("red") || side == QLatin1String("yellow")) _selectedTeamColor = side;
}

const Team& SubstitutionModel::currentTeam() const { return isRed() ? _redTeam : _yellowTeam; }

const QList<Player>& SubstitutionModel::currentLineup() const {
  return isRed() ? _redLineup : _yellowLineup;
}

bool SubstitutionModel::isCurrentTeamAlreadySubstituted() const {
  return isRed() ? _redUsed : _yellowUsed;
}

QList<Player> SubstitutionModel::reservePlayers() const {
  QList<Player> reserves;
  for (const Player& p : currentTeam().players)
    if (indexByName(currentLineup(), p) < 0) reserves << p;
  return reserves;
}

SubstitutionModel::PositionChoice SubstitutionModel::positionChoice(int positionIndex) const {
  PositionChoice choice{.entries = currentTeam().players, .current = -1};
  const QList<Player>& players = currentLineup();
  if (positionIndex < 0 || positionIndex >= players.size()) return choice;
  const Player& atPosition = players[positionIndex];
  // An equal roster entry wins; the name is the fallback for one that differs in other data.
  choice.current = static_cast<int>(choice.entries.indexOf(atPosition));
  if (choice.current < 0) choice.current = indexByName(choice.entries, atPosition);
  if (choice.current < 0) {
    // He plays but is not on the roster: listed, so the drop-down shows who really plays.
    choice.entries << atPosition;
    choice.current = static_cast<int>(choice.entries.size()) - 1;
  }
  return choice;
}

void SubstitutionModel::swapPlayer(int positionIndex, const Player& newPlayer) {
  if (isCurrentTeamAlreadySubstituted() || positionIndex < 0 || positionIndex >= kLineupPositions)
    return;
  QList<Player>& players = lineup();
  const int other = indexByName(players, newPlayer);
  // With three players, position 3 appends and the newcomer lands at index 3. With two he lands at
  // 2, so the lineup has no holes. A player already in the lineup stays where he is.
  if (positionIndex >= players.size()) {
    if (other < 0) players << newPlayer;
    return;
  }
  // For A, B, C, D, choosing D at position 0 gives D, B, C, A; choosing a reserve E gives E, B, C,
  // D, and A becomes a reserve if he is on the roster.
  if (other >= 0) {
    players.swapItemsAt(positionIndex, other);
  } else {
    players[positionIndex] = newPlayer;
  }
}

ClassicLineups SubstitutionModel::result() const {
  return {{QStringLiteral("red"), _redLineup}, {QStringLiteral("yellow"), _yellowLineup}};
}

}  // namespace brumora
