#pragma once

// The pieces the statistics screens are made of: section titles, the two teams' overall row and
// one team's per-player table.

#include "stats/player_stats_rows.h"
#include "widgets/stats_card.h"

#include <QColor>
#include <QLabel>
#include <QList>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace brumora {

class StatsTable;

// Gives a chart widget its fixed height and a StatsCard filling it; returns the card's column,
// padded and spaced as given.
QVBoxLayout* fillWithChartCard(QWidget& chart, int height, int padding, int spacing);

// A heading in bold in the main text colour.
class StatsSectionTitle : public QLabel {
  Q_OBJECT

 public:
  explicit StatsSectionTitle(const QString& text, QWidget* parent = nullptr);
};

// The two sides' overall percents in two equal halves: dot, team name (cut when too long) and
// the percent in large bold figures.
class TeamOverallRow : public StatsCard {
  Q_OBJECT

 public:
  struct Side {
    QString name;
    std::optional<double> percent;
    QColor color;
  };
  TeamOverallRow(Side left, Side right, QWidget* parent = nullptr);
  // The percent texts, left then right.
  [[nodiscard]] QStringList percentTexts() const;

 private:
  QList<QLabel*> _percents;
};

// One team's players: a dot in the colour (when given) and the title in bold, then "No shots"
// or a table of the five metrics by player that scrolls sideways when wider than the card.
class PlayerStatsTable : public StatsCard {
  Q_OBJECT

 public:
  PlayerStatsTable(const QString& title, const QList<PlayerGameStatsRow>& rows,
                   std::optional<QColor> color, QWidget* parent = nullptr);
  // Null with no rows.
  [[nodiscard]] StatsTable* table() const { return _table; }
  [[nodiscard]] ColorDot* dot() const { return _dot; }
  [[nodiscard]] QLabel* emptyLabel() const { return _empty; }

 private:
  StatsTable* _table = nullptr;
  ColorDot* _dot = nullptr;
  QLabel* _empty = nullptr;
};

}  // namespace brumora
