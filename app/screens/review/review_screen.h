#pragma once

#include "discipline/discipline.h"
#include "models/game.h"
#include "models/shot_record.h"
#include "models/stone_position.h"
#include "models/team.h"
#include "openers/review_inputs.h"
#include "screens/review/review_selector_row.h"
#include "screens/review/core/review_selection.h"
#include "screens/review/core/review_swipe.h"
#include "ui/route_future.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <any>
#include <memory>
#include <optional>
#include <vector>

class QAbstractButton;

namespace brumora {

class AppNavigator;
class FrameClock;
class GameStore;
class ReviewBoardArea;
class ReviewStepNav;
class SnackBars;
class TutorialHelpButton;

// What the review works with besides its inputs.
struct ReviewScreenEnv {
  SnackBars* snackBars = nullptr;  // required; must outlive the screen
  ReviewPressTiming timing{};
  FrameClock* clock = nullptr;  // drives the replay; none: Qt's animation timer
};

// Steps through a recorded game end by end and shot by shot over the stored stone positions,
// replays a shot and edits its description. The game's discipline (in the inputs) chooses the
// board: mixed doubles shows the pairs' pre-placed stones.
class GameReviewScreen final : public QWidget {
  Q_OBJECT

 public:
  GameReviewScreen(GameReviewInputs inputs, ReviewScreenEnv env, QWidget* parent = nullptr);
  ~GameReviewScreen() override;
  // Pushes the review as a page of `navigator`; it returns nothing.
  static RouteFuture<std::any> open(AppNavigator& navigator, GameReviewInputs inputs,
                                    ReviewScreenEnv env);

  static constexpr const char* kRouteName = kGameReviewRoute;

  [[nodiscard]] const ReviewSelection& selection() const { return _selection; }
  [[nodiscard]] GameDiscipline discipline() const { return _discipline.kind(); }
  [[nodiscard]] QString title() const;
  [[nodiscard]] double bottomSpacer() const { return _bottomSpacer; }
  [[nodiscard]] bool overlayShown() const { return _overlayShown; }
  [[nodiscard]] bool isReadOnly() const { return _readOnly; }

  [[nodiscard]] ReviewBoardArea* boardArea() const { return _boardArea; }
  [[nodiscard]] ReviewSelectorRow* endRow() const { return _endRow; }
  [[nodiscard]] ReviewSelectorRow* shotRow() const { return _shotRow; }
  [[nodiscard]] ReviewStepNav* stepNav() const { return _stepNav; }
  [[nodiscard]] QAbstractButton* replayButton() const { return _replayButton; }
  [[nodiscard]] QAbstractButton* overlayButton() const { return _overlayButton; }
  [[nodiscard]] QAbstractButton* backButton() const { return _backButton; }
  [[nodiscard]] TutorialHelpButton* helpButton() const { return _help; }

  // Opens the shot details dialog on shot `shotNumber` of the selected end and stores the edit.
  QCoro::Task<> editShot(std::int64_t shotNumber);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void _buildLayout();
  void _initPositions(const GameReviewInputs& inputs);
  void _rebuild();
  void _refreshControls();
  void _applyAndAlign();
  void _syncBoardBottomWithLive();
  void _selectEnd(std::int64_t end);
  void _selectShot(std::int64_t number);
  bool _stepShot(int delta);
  bool _stepEnd(int delta);
  void _bindKeys();
  void _toggleReplay();
  void _toggleOverlay();
  [[nodiscard]] QString _currentShotTitle() const;
  [[nodiscard]] ReviewSelectorRowOptions _endRowOptions();
  [[nodiscard]] ReviewSelectorRowOptions _shotRowOptions();
  [[nodiscard]] std::optional<QSizeF> _boardConstraints() const;
  void _showSnack(const QString& message);
  // The edited delivery is no longer stored: the user is told (the game gone, or the delivery) and
  // the review closes.
  void _leaveRemoved(const QString& gameId);

  Discipline _discipline;
  ReviewSelection _selection;
  std::vector<Team> _teams;
  double _targetBoardBottom = 0;
  bool _readOnly = false;
  ReviewScreenEnv _env;
  bool _overlayShown = true;
  double _bottomSpacer = kReviewSpacerStart;
  bool _aligned = false;
  ReviewSwipe _swipe;

  QAbstractButton* _backButton = nullptr;
  class TitleText;
  TitleText* _title = nullptr;
  TutorialHelpButton* _help = nullptr;
  ReviewBoardArea* _boardArea = nullptr;
  QAbstractButton* _replayButton = nullptr;
  ReviewStepNav* _stepNav = nullptr;
  QAbstractButton* _overlayButton = nullptr;
  ReviewSelectorRow* _endRow = nullptr;
  ReviewSelectorRow* _shotRow = nullptr;
  QWidget* _spacer = nullptr;
};

}  // namespace brumora
