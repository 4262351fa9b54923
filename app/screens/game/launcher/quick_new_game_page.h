#pragma once

#include "models/game.h"
#include "screens/game/launcher/game_launcher.h"
#include "screens/stats/stats_page.h"

#include <qcoro/qcorotask.h>

class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace brumora {

// A short new-game form: the two team names, the number of ends, the side with the hammer and,
// in mixed doubles, the guard placement. "Start game" closes its page with the new game.
class QuickNewGamePage : public StatsPage {
  Q_OBJECT

 public:
  explicit QuickNewGamePage(bool isDm, QWidget* parent = nullptr);

  // The game the fields describe, with a new id and the current time.
  [[nodiscard]] Game game() const;
  [[nodiscard]] bool isDm() const { return _isDm; }

  [[nodiscard]] QLineEdit* redName() const { return _red; }
  [[nodiscard]] QLineEdit* yellowName() const { return _yellow; }
  [[nodiscard]] QSpinBox* endsBox() const { return _ends; }
  [[nodiscard]] QComboBox* hammerBox() const { return _hammer; }
  // None in classic curling.
  [[nodiscard]] QComboBox* guardBox() const { return _guard; }
  [[nodiscard]] QPushButton* startButton() const { return _start; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void update();

  const bool _isDm;
  QLineEdit* _red;
  QLineEdit* _yellow;
  QSpinBox* _ends;
  QComboBox* _hammer;
  QComboBox* _guard = nullptr;
  QPushButton* _start;
};

// Opens the form; a game started there is stored with addGame in the store of its discipline
// and opened live through the launcher. Completes when the form is left or the live page has
// closed. A failed store write is shown in a snack bar and opens nothing.
QCoro::Task<> startQuickNewGame(GameLauncherEnv env, bool isDm);

}  // namespace brumora
