#pragma once

// What the inspector's user page shows of the fetched lists: filters, role labels, which games
// belong to a tournament, dates and counts. No widgets.

#include "services/admin/admin_models.h"

#include <QList>
#include <QString>
#include <QStringView>

namespace brumora {

enum class DisciplineFilter { all, classic, dm };
inline constexpr DisciplineFilter kDisciplineFilters[] = {DisciplineFilter::all, DisciplineFilter::classic,
                                                          DisciplineFilter::dm};

[[nodiscard]] inline bool passesDiscipline(DisciplineFilter filter, bool isDoubleMixed) {
  return filter == DisciplineFilter::all || (filter == DisciplineFilter::dm) == isDoubleMixed;
}

// "Все (n)", "Классика (n)", "Дабл-микст (n)".
[[nodiscard]] QString disciplineChipLabel(DisciplineFilter filter, qsizetype count);
// "Дабл-микст" or "Классика".
[[nodiscard]] QString disciplineName(bool isDoubleMixed);

template <class T>
[[nodiscard]] QList<T> filterByDiscipline(const QList<T>& entries, DisciplineFilter filter) {
  QList<T> kept;
  for (const T& entry : entries)
    if (passesDiscipline(filter, entry.isDoubleMixed())) kept.append(entry);
  return kept;
}

template <class T>
[[nodiscard]] qsizetype countDiscipline(const QList<T>& entries, DisciplineFilter filter) {
  qsizetype n = 0;
  for (const T& entry : entries) n += passesDiscipline(filter, entry.isDoubleMixed()) ? 1 : 0;
  return n;
}

// The role of the player at `index` (from 0): "Скип", "Вице", "Второй", "Лид", "Запасной", then
// "Игрок <n>"; every mixed-doubles player is "Игрок <n>".
[[nodiscard]] QString playerRole(bool isDoubleMixed, int index);

// All games, or the ones not deleted.
[[nodiscard]] QList<AdminGame> visibleGames(const QList<AdminGame>& games, bool showDeleted);

// The page's games that belong to the tournament, in listing order: not deleted, and listed in
// its game ids or naming it as their tournament.
[[nodiscard]] QList<AdminGame> gamesOfTournament(const AdminTournament& tournament, const QList<AdminGame>& games);

// The date part of an ISO text: everything before its first "T".
[[nodiscard]] QString datePart(const QString& iso);

// The sides the whole-tournament statistics are shown for: the tournament's first two teams,
// else the first loaded game's sides.
struct TournamentSides {
  QString red;
  QString yellow;
};
[[nodiscard]] TournamentSides tournamentSides(const AdminTournament& tournament, const Game& firstGame);

// Stones of a board whose colour word is exactly `color`.
[[nodiscard]] qsizetype stonesOfColor(const TacticBoard& board, QStringView color);

// The small line under the user's name on the page.
[[nodiscard]] QString userPageSubtitle(const AdminUser& user);

}  // namespace brumora
