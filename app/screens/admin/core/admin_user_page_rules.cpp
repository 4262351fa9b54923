/*
 * Pure functions that turn fetched admin data into what the user page shows: Russian labels,
 * filtered game lists, the two sides for the statistics and a subtitle. Each works on its
 * arguments alone and returns a new value, so they can be called in any order. The list filters
 * keep the order of their input.
 */
#include "screens/admin/core/admin_user_page_rules.h"

namespace brumora {

QString disciplineChipLabel(DisciplineFilter filter, qsizetype count) {
  const QString n = QString::number(count);
  switch (filter) {
    case DisciplineFilter::all: return QStringLiteral("Все (") + n + u')';
    case DisciplineFilter::classic: return QStringLiteral("Классика (") + n + u')';
    case DisciplineFilter::dm: return QStringLiteral("Дабл-микст (") + n + u')';
  }
  // Reached only by a value outside the three enumerators, which then gets the bare number.
  return n;
}

QString disciplineName(bool isDoubleMixed) {
  return isDoubleMixed ? QStringLiteral("Дабл-микст") : QStringLiteral("Классика");
}

QString playerRole(bool isDoubleMixed, int index) {
  if (!isDoubleMixed) {
    switch (index) {
      case 0: return QStringLiteral("Скип");
      case 1: return QStringLiteral("Вице");
      case 2: return QStringLiteral("Второй");
      case 3: return QStringLiteral("Лид");
      case 4: return QStringLiteral("Запасной");
      default: break;
    }
  }
  // Classic index 5 gives "Игрок 6"; in mixed doubles index 0 already gives "Игрок 1".
  return QStringLiteral("Игрок ") + QString::number(index + 1);
}

QList<AdminGame> visibleGames(const QList<AdminGame>& games, bool showDeleted) {
  if (showDeleted) return games;
  QList<AdminGame> kept;
  for (const AdminGame& game : games)
    if (!game.deleted) kept.append(game);
  return kept;
}

QList<AdminGame> gamesOfTournament(const AdminTournament& tournament, const QList<AdminGame>& games) {
  QList<AdminGame> kept;
  for (const AdminGame& game : games) {
    if (game.deleted) continue;
    // Either link is enough, and a game that has both is still added once. The optional is tested
    // before it is read.
    if (tournament.gameIds.contains(game.id) || (game.tournamentId && *game.tournamentId == tournament.id))
      kept.append(game);
  }
  return kept;
}

QString datePart(const QString& iso) {
  const qsizetype t = iso.indexOf(u'T');
  // A text without a "T" comes back whole.
  return t < 0 ? iso : iso.left(t);
}

TournamentSides tournamentSides(const AdminTournament& tournament, const Game& firstGame) {
  // Each side falls back on its own: with one team listed, red is that team and yellow comes from
  // the first game.
  return {.red = !tournament.teams.isEmpty() ? tournament.teams.at(0) : firstGame.redTeamName,
          .yellow = tournament.teams.size() >= 2 ? tournament.teams.at(1) : firstGame.yellowTeamName};
}

qsizetype stonesOfColor(const TacticBoard& board, QStringView color) {
  qsizetype n = 0;
  for (const TacticStone& stone : board.stones) n += stone.color == color ? 1 : 0;
  return n;
}

QString userPageSubtitle(const AdminUser& user) {
  if (!user.teamNames.isEmpty())
    return QStringLiteral("Команды: ") + user.teamNames.join(QStringLiteral(", ")) + QStringLiteral(" • ") +
           (user.isApple() ? QStringLiteral("Apple") : QStringLiteral("ID: ") + user.tgUserId);
  return user.isApple() ? QStringLiteral("Apple ID") : QStringLiteral("TG ID: ") + user.tgUserId;
}

}  // namespace brumora
