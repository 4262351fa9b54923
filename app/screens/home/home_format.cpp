#include "screens/home/home_format.h"

#include "l10n/app_strings.h"

namespace brumora {

QString formatDate(const DateTime& date) { return date.dayMonthYear(); }

namespace {
QString vs(const Game& game) { return game.redTeamName + QStringLiteral(" vs ") + game.yellowTeamName; }
}  // namespace

HomeGameRow homeGameRow(const Game& game, const AppStrings& s) {
  HomeGameRow row{.title = vs(game), .subtitle = {}};
  if (game.status == GameStatus::completed) {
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
  if (tournament.location && !tournament.location->isEmpty()) {
    return *tournament.location + QStringLiteral(" • ") + date;
  }
  return date;
}

QString homeGreeting(const std::optional<QString>& username, const AppStrings& s) {
  if (username && !username->isEmpty()) return s.greetingHello() + QStringLiteral(", ") + *username;
  return s.greetingHello();
}

}  // namespace brumora
