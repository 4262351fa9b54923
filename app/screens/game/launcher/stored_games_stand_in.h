#pragma once

#include "models/game.h"
#include "screens/game/launcher/game_launcher.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <vector>

class QLabel;
class QListWidget;
class QPushButton;

namespace brumora {

// The stored games of one discipline, newest first, each opened through the launcher, and
// "New game". The list is read again whenever an opened page has closed.
class StoredGamesStandIn : public QWidget {
  Q_OBJECT

 public:
  StoredGamesStandIn(GameLauncherEnv env, bool isDm, QWidget* parent = nullptr);

  void setDm(bool isDm);
  void reload();
  void retranslate();

  [[nodiscard]] const std::vector<Game>& games() const { return _games; }
  [[nodiscard]] QListWidget* list() const { return _list; }
  [[nodiscard]] QPushButton* newGameButton() const { return _newGame; }
  [[nodiscard]] QLabel* emptyLabel() const { return _empty; }
  // A row's two lines: the teams (and the final score), the status and the date.
  [[nodiscard]] QString rowText(int row) const;

  QCoro::Task<> _openGame(int row);
  QCoro::Task<> _startNewGame();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void fill();
  void fitRows();

  GameLauncherEnv _env;
  bool _isDm;
  // A page opened from here is still open.
  bool _busy = false;
  std::vector<Game> _games;
  QLabel* _heading;
  QPushButton* _newGame;
  QListWidget* _list;
  QLabel* _empty;
};

}  // namespace brumora
