#pragma once

// The "Hammer" tab of coach analytics: a card of hammer and steal figures per team of the games
// in scope, and the game selector it shares with the other tab.

#include "screens/stats/coach/core/coach_hammer.h"
#include "ui/card.h"

#include <QScrollArea>
#include <QWidget>

#include <functional>
#include <optional>
#include <span>

class QLabel;

namespace brumora {

struct EndScore;
struct Game;

class CoachComboBox;

class CoachHammerCard : public Surface {
  Q_OBJECT

 public:
  CoachHammerCard(const HammerAnalyticsResult& result, std::optional<std::uint32_t> color,
                  QWidget* parent = nullptr);

  [[nodiscard]] const HammerAnalyticsResult& result() const { return _result; }
  [[nodiscard]] std::optional<std::uint32_t> color() const { return _color; }
  // Labels and values of the ten rows, top to bottom.
  [[nodiscard]] QList<CoachKv> rows() const { return _rows; }

 private:
  QWidget* _Header();
  QWidget* _KvRow(const CoachKv& kv);

  HammerAnalyticsResult _result;
  std::optional<std::uint32_t> _color;
  QList<CoachKv> _rows;
};

class CoachHammerTab : public QScrollArea {
  Q_OBJECT

 public:
  struct Inputs {
    std::span<const Game> games;          // all games of the screen
    std::span<const EndScore> endScores;  // the end scores in use
    QString coachTeamName;
    bool blankTransfersHammer = false;
    bool trackedTeamOnly = false;
    // Sets the selected game (none for "all") on the screen, which rebuilds both tabs.
    std::function<void(std::optional<QString>)> selectGame;
  };
  // The spans must outlive the tab.
  explicit CoachHammerTab(Inputs inputs, QWidget* parent = nullptr);

  // Builds the content for the selected game (none: all games).
  void rebuild(const std::optional<QString>& selectedGameId);
  // Builds it again in the current language, where it was scrolled to.
  void retranslate(const std::optional<QString>& selectedGameId);

  // None with fewer than two games or without any team.
  [[nodiscard]] CoachComboBox* gameSelector() const { return _selector; }
  [[nodiscard]] QList<CoachHammerCard*> cards() const { return _cards; }
  // "No team data available", when there is no team; else none.
  [[nodiscard]] QLabel* emptyMessage() const { return _empty; }

 private:
  QWidget* _GameSelector(QWidget* parent, const std::optional<QString>& selectedGameId);

  Inputs _inputs;
  CoachComboBox* _selector = nullptr;
  QLabel* _empty = nullptr;
  QList<CoachHammerCard*> _cards;
};

}  // namespace brumora
