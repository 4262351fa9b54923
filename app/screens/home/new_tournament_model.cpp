/*
 * Holds the rules of the new-tournament form without any widgets. The form changes its fields as
 * the user types and taps, submit() turns them into a checked result, and a free function copies
 * that result into a tournament with an id and time given by the caller.
 */
#include "screens/home/new_tournament_model.h"

#include <QTextBoundaryFinder>

namespace brumora {

void NewTournamentForm::setName(const QString& text) {
  nameText = text;
  nameError.reset();
}

void NewTournamentForm::tapColor(Side side, const QString& color) {
  QString& own = side == Side::team1 ? team1Color : team2Color;
  QString& other = side == Side::team1 ? team2Color : team1Color;
  if (color == own) return;
  // The other side must take the old colour before it is overwritten. With red against yellow,
  // tapping yellow for team 1 gives yellow against red, so a tap never leaves both sides alike.
  if (color == other) other = own;
  own = color;
}

std::optional<NewTournamentResult> NewTournamentForm::submit(const QString& enterNameText) {
  // Only the result is trimmed; the form keeps the typed text. A name of spaces alone counts as
  // empty.
  const QString name = nameText.trimmed();
  if (name.isEmpty()) {
    nameError = enterNameText;
    return std::nullopt;
  }
  const QString place = locationText.trimmed();
  return NewTournamentResult{.name = name,
                             .location = place.isEmpty() ? std::nullopt : std::optional<QString>(place),
                             .trackedTeamName = trackedTeam,
                             .buttonRadiusFeet = buttonRadiusFeet,
                             .team1Color = team1Color,
                             .team2Color = team2Color};
}

Tournament tournamentFromResult(const NewTournamentResult& result, QString id, DateTime createdAt) {
  Tournament t;
  t.id = std::move(id);
  t.name = result.name;
  t.createdAt = createdAt;
  t.location = result.location;
  t.trackedTeamName = result.trackedTeamName;
  t.defaultButtonRadiusFeet = result.buttonRadiusFeet;
  t.defaultTeam1Color = result.team1Color;
  t.defaultTeam2Color = result.team2Color;
  return t;
}

QString tournamentInitial(const QString& name) {
  if (name.isEmpty()) return QStringLiteral("T");
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
  const qsizetype end = finder.toNextBoundary();
  // A grapheme can span several UTF-16 units, so the cut is made at the boundary found, or at the
  // full length if there is none.
  return name.left(end > 0 ? end : name.size()).toUpper();
}

}  // namespace brumora
