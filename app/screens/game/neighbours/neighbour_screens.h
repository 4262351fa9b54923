#pragma once

// The statistics menu the live game opens, with the inputs it takes: a titled page with a back
// button until the menu can be linked beside the game dialogs.

#include "models/end_score.h"
#include "models/game.h"
#include "models/shot_record.h"
#include "models/stone_position.h"
#include "models/team.h"

#include <QString>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;

namespace brumora {

class GameStorageFns;

// The statistics menu of one game.
struct StatsMenuScreenArgs {
  std::vector<ShotRecord> shots;
  std::vector<Team> teams;
  std::vector<Game> games;
  QString redTeamName;
  QString yellowTeamName;
  QString titleSuffix;  // red name + " vs " + yellow name
  bool isMixedDoubles = false;
  bool isTournament = false;
  std::map<QString, std::vector<EndScore>> scoresByGame;
  // A practice game's end scores, used instead of the stored ones.
  std::optional<std::vector<EndScore>> endScoresOverride;
};

[[nodiscard]] QWidget* createStatsMenuScreen(StatsMenuScreenArgs args);

// A page with a title and a back button that closes its route.
class NeighbourStandInPage : public QWidget {
  Q_OBJECT

 public:
  explicit NeighbourStandInPage(const QString& title, QWidget* parent = nullptr);
  [[nodiscard]] QPushButton* backButton() const { return _back; }
  [[nodiscard]] QString title() const;

 private:
  QLabel* _title;
  QPushButton* _back;
};

}  // namespace brumora
