/*
 * Turns saved games, tournaments, the account name and import results into the texts the home
 * screens show. The functions work only from their arguments and keep no state, so a text made in
 * one language has to be made again after the language changes. Both kinds of game row share one
 * title and count a missing final score as 0. The import message joins a sentence on what was
 * added with the reasons for what was skipped.
 */
#include "screens/home/home_format.h"

#include "storage/import_result.h"

#include "l10n/app_strings.h"

namespace brumora {

QString formatDate(const DateTime& date) { return date.dayMonthYear(); }

namespace {
QString vs(const Game& game) { return game.redTeamName + QStringLiteral(" vs ") + game.yellowTeamName; }
}  // namespace

HomeGameRow homeGameRow(const Game& game, const AppStrings& s) {
  HomeGameRow row{.title = vs(game), .subtitle = {}};
  if (game.status == GameStatus::completed) {
    // Only the two numbers go through arg(); the winner's name is appended afterwards, so a "%1"
    // inside a name stays as typed. The stored winner name, not the scores, decides between winner
    // and draw: 5 and 3 without a name gives "5 – 3 • Draw".
    row.subtitle = QStringLiteral("%1 – %2 • ")
                       .arg(game.finalRedScore.value_or(0))
                       .arg(game.finalYellowScore.value_or(0));
    row.subtitle += game.winnerTeamName ? s.winner() + QStringLiteral(": ") + *game.winnerTeamName
                                        : s.draw();
  } else {
    row.subtitle = s.endsCount() + QStringLiteral(": ") + QString::number(game.ends) +
                   QStringLiteral(" • ") + formatDate(game.createdAt);
  }
  return row;
}

GameCardRow gameCardRow(const Game& game, const AppStrings& s) {
  GameCardRow row;
  row.title = vs(game);
  row.meta = formatDate(game.createdAt) + QStringLiteral(" • ") + s.endsWithCount(game.ends);
  row.completed = game.status == GameStatus::completed;
  if (row.completed) {
    row.score = QStringLiteral("%1:%2")
                    .arg(game.finalRedScore.value_or(0))
                    .arg(game.finalYellowScore.value_or(0));
    if (game.winnerTeamName) row.winner = s.winner() + QStringLiteral(": ") + *game.winnerTeamName;
  }
  return row;
}

QString tournamentCardLine(const Tournament& tournament) {
  const QString date = formatDate(tournament.createdAt);
  // An absent and an empty location are treated alike, so the line does not start with a bare
  // bullet.
  if (tournament.location && !tournament.location->isEmpty()) {
    return *tournament.location + QStringLiteral(" • ") + date;
  }
  return date;
}

QString homeGreeting(const std::optional<QString>& username, const AppStrings& s) {
  if (username && !username->isEmpty()) return s.greetingHello() + QStringLiteral(", ") + *username;
  return s.greetingHello();
}

namespace {

// "1 game, 2 end scores": the kinds with a count, in the order of the file's lists.
QString importCounts(const ImportCounts& c, const AppStrings& s) {
  using Kind = AppStrings::ImportedKind;
  QStringList parts;
  const auto add = [&](Kind kind, int n) {
    if (n > 0) parts.append(s.importCount(kind, n));
  };
  add(Kind::teams, c.teams);
  add(Kind::games, c.games);
  add(Kind::shots, c.shots);
  add(Kind::stones, c.stones);
  add(Kind::endScores, c.endScores);
  add(Kind::tournaments, c.tournaments);
  add(Kind::lineups, c.lineups);
  return parts.join(QStringLiteral(", "));
}

}  // namespace

QString importMessage(const ImportResult& r, const AppStrings& s) {
  if (r.skippedNothing()) {
    return r.addedNothing() ? s.noNewData() : s.importedDetails(r.teams, r.games, r.shots, r.tournaments);
  }
  using Skip = AppStrings::ImportSkip;
  using Kind = AppStrings::ImportedKind;
  // Each count above zero gives one reason. A new kind of skipped record needs its own branch
  // here: if skippedNothing() is false and no reason is found, the text ends in an empty list.
  QStringList reasons;
  if (!r.repeated.none()) reasons.append(s.importSkipReason(Skip::repeated, importCounts(r.repeated, s)));
  if (r.stonesOfRecordedDeliveries > 0) {
    reasons.append(s.importSkipReason(Skip::recordedAgain, s.importCount(Kind::stones, r.stonesOfRecordedDeliveries)));
  }
  if (r.lineupsWithoutGame > 0) {
    reasons.append(s.importSkipReason(Skip::withoutGame, s.importCount(Kind::lineups, r.lineupsWithoutGame)));
  }
  if (r.unreadableLineups > 0) {
    reasons.append(s.importSkipReason(Skip::unreadable, s.importCount(Kind::lineups, r.unreadableLineups)));
  }
  if (r.otherDisciplineTeams > 0) {
    reasons.append(s.importSkipReason(Skip::otherDiscipline, s.importCount(Kind::teams, r.otherDisciplineTeams)));
  }
  // With nothing added and two reasons A and B the result reads "<no new records>. <skipped>: A;
  // B".
  const QString added =
      r.addedNothing() ? s.importNoNewRecords() : s.importedDetails(r.teams, r.games, r.shots, r.tournaments);
  return added + QStringLiteral(". ") + s.importSkipped() + QStringLiteral(": ") +
         reasons.join(QStringLiteral("; "));
}

}  // namespace brumora
