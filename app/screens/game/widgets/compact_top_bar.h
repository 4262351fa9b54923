#pragma once

#include "l10n/app_strings.h"
#include "models/curling_stone_colors.h"

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>

namespace brumora {

class GameBarButton;
class TopBarScore;
class TutorialHelpButton;

// What the live screen hands to its top bar.
struct CompactTopBarValues {
  std::function<void()> onBack;
  std::function<void()> onStats;
  std::function<void()> onReview;
  std::function<void()> onScoreboard;
  std::function<void()> onSubstitution;  // empty: no substitution button
  bool substitutionPending = false;
  int redScore = 0;
  int yellowScore = 0;
  int currentEnd = 1;
  QColor redColor = QColor::fromRgba(CurlingStoneColors::kRed);
  QColor yellowColor = QColor::fromRgba(CurlingStoneColors::kYellow);
};

// The live screen's top bar: back, the running score with the end in play, substitution, the
// help of lesson 4, scoreboard, statistics and review. New values update it in place.
class CompactTopBar : public QWidget {
  Q_OBJECT

 public:
  explicit CompactTopBar(CompactTopBarValues values, QWidget* parent = nullptr);

  void setValues(CompactTopBarValues values);
  [[nodiscard]] const CompactTopBarValues& values() const { return _values; }
  // Texts from `strings` instead of the active language (a host with fixed texts).
  void setStrings(std::optional<AppStrings> strings);

  [[nodiscard]] QString scoreText() const;  // "3 – 2"
  [[nodiscard]] QString endText() const;    // "E3"

  [[nodiscard]] GameBarButton* backButton() const { return _back; }
  [[nodiscard]] GameBarButton* substitutionButton() const { return _substitution; }
  [[nodiscard]] TutorialHelpButton* helpButton() const { return _help; }
  [[nodiscard]] GameBarButton* scoreboardButton() const { return _scoreboard; }
  [[nodiscard]] GameBarButton* statsButton() const { return _stats; }
  [[nodiscard]] GameBarButton* reviewButton() const { return _review; }

 private:
  void refresh();

  CompactTopBarValues _values;
  std::optional<AppStrings> _strings;
  GameBarButton* _back;
  TopBarScore* _score;
  GameBarButton* _substitution;
  TutorialHelpButton* _help;
  GameBarButton* _scoreboard;
  GameBarButton* _stats;
  GameBarButton* _review;
};

}  // namespace brumora
