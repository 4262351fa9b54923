#pragma once

// The tracked team's games as expandable tiles, numbered oldest first: opponent, result and the
// team's mean percent; opening a tile shows that game's full statistics body, built the first
// time it is opened.

#include "screens/stats/core/tournament_figures.h"

#include <QList>
#include <QWidget>

#include <map>
#include <memory>
#include <span>
#include <vector>

class QVBoxLayout;

namespace brumora {

class ElidedLabel;
class GameStatsBody;
class PercentPill;

// One game's statistics body, with the tracked side first.
class TournamentGameBody : public QWidget {
  Q_OBJECT

 public:
  TournamentGameBody(const TournamentGameEntry& entry, std::span<const ShotRecord> tournamentShots,
                     std::span<const Team> teams, QWidget* parent = nullptr);
  [[nodiscard]] GameStatsBody* statsBody() const { return _body; }

 private:
  // The body's rows point into these shots.
  std::unique_ptr<const TournamentGameBodyFigures> _figures;
  GameStatsBody* _body;
};

// An outlined card with a row that opens and closes it (a click, or Enter or Space when it has
// the focus), closed at first. Named "tournament-game-<game id>".
class TournamentGameTile : public QWidget {
  Q_OBJECT

 public:
  // `tournamentShots` and `teams` must outlive the tile.
  TournamentGameTile(TournamentGameEntry entry, std::span<const ShotRecord> tournamentShots,
                     std::span<const Team> teams, QWidget* parent = nullptr);

  [[nodiscard]] const TournamentGameEntry& entry() const { return _entry; }
  [[nodiscard]] bool isExpanded() const { return _expanded; }
  void setExpanded(bool expanded);
  void toggle() { setExpanded(!_expanded); }

  // "<index>. vs <opponent>".
  [[nodiscard]] QString title() const;
  // "<team score>:<opponent score>", empty unless both are known.
  [[nodiscard]] QString subtitle() const;
  [[nodiscard]] PercentPill* pill() const { return _pill; }
  // The row that opens and closes the tile.
  [[nodiscard]] QWidget* header() const { return _header; }
  // Null until the tile is first opened.
  [[nodiscard]] TournamentGameBody* body() const { return _body; }

 private:
  TournamentGameEntry _entry;
  std::span<const ShotRecord> _tournamentShots;
  std::span<const Team> _teams;
  QWidget* _header;
  ElidedLabel* _title;
  ElidedLabel* _subtitle = nullptr;
  PercentPill* _pill;
  QWidget* _chevron;
  QVBoxLayout* _column;
  TournamentGameBody* _body = nullptr;
  bool _expanded = false;
};

// Without entries the section takes no space at all.
class TournamentGamesSection : public QWidget {
  Q_OBJECT

 public:
  // `tournamentShots` and `teams` must outlive the section.
  TournamentGamesSection(std::span<const Game> games, std::span<const ShotRecord> tournamentShots,
                         std::span<const Team> teams, const QString& trackedTeamName,
                         const std::map<QString, GameScoreTotals>& gameScoresById,
                         QWidget* parent = nullptr);
  // In entry order.
  [[nodiscard]] const QList<TournamentGameTile*>& tiles() const { return _tiles; }

 private:
  QList<TournamentGameTile*> _tiles;
};

}  // namespace brumora
