#pragma once

#include "models/tactic_board.h"
#include "screens/tactics/tactics_storage.h"

#include <QPointer>
#include <QSize>
#include <QSizeF>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>

class QAbstractButton;

namespace brumora {

class ClockTimer;
class DrawingController;
class DrawingLayer;
class DrawingToolbar;
class TacticsBarButton;
class TacticsBoardWidget;
class TacticsTopBand;
class TutorialHelpButton;

// The Tactics tab: the tactics board under the drawing layer, filling the tab on a black ground,
// the drawing toolbar at the right and a top bar with back, help, saved situations, save and
// reset. Board and drawing are kept in the autosave 2 s after the last change, and at once on
// back, reset, opening a situation, disposal and quitting.
class TacticsScreen : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kTopInsetExtra = 35;  // stones keep below the top bar's buttons
  static constexpr int kToolbarTop = 60;
  static constexpr int kToolbarRight = 8;
  static constexpr int kBarPadding = 4;
  static constexpr int kTacticsLesson = 15;
  static constexpr std::chrono::milliseconds kAutosaveDelay{2000};

  explicit TacticsScreen(std::function<void()> onBack, TacticsServices services = {}, QWidget* parent = nullptr);
  ~TacticsScreen() override;

  void retranslate();

  [[nodiscard]] TacticsBoardWidget* board() const { return _board; }
  [[nodiscard]] DrawingController* controller() const { return _controller; }
  [[nodiscard]] DrawingLayer* drawingLayer() const { return _layer; }
  [[nodiscard]] DrawingToolbar* toolbar() const { return _toolbar; }
  // The preview region: the board with its drawing, without the top bar and the toolbar.
  [[nodiscard]] QWidget* boardArea() const { return _boardArea; }
  [[nodiscard]] QAbstractButton* backButton() const;
  [[nodiscard]] QAbstractButton* savedButton() const;
  [[nodiscard]] QAbstractButton* saveButton() const;
  [[nodiscard]] QAbstractButton* resetButton() const;
  [[nodiscard]] TutorialHelpButton* helpButton() const { return _help; }
  [[nodiscard]] bool autosaveRead() const { return _autosaveRead; }
  [[nodiscard]] QSize lastBoardSize() const { return _lastSize; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  // The operations behind the top bar's buttons.
  QCoro::Task<void> _resetBoard();
  QCoro::Task<void> _showSaveDialog();
  void _openSaved();

  void placeToolbar();
  void boardAreaResized(QSize size);
  void _onBoardChanged();
  // Writes board and drawing now; false when the write failed.
  bool _saveAutoSave();
  // Cancels the pending write and writes now.
  void writeAutosaveNow();
  void _loadAutoSave();
  void applySituation(const QList<TacticStone>& stones, const QList<TacticStroke>& strokes);
  void showFailure(const QString& what, const std::exception& error);
  // The box the stones and strokes are exchanged in: the board's laid-out size.
  [[nodiscard]] QSizeF boardBox() const;
  [[nodiscard]] AppNavigator* navigator() const;
  [[nodiscard]] Clock& clock() const;
  [[nodiscard]] SnackBars* snackBars() const;

  std::function<void()> _onBack;
  TacticsServices _services;
  // Snack bars that are widgets may be gone before this screen at shutdown.
  QPointer<QObject> _snackBarsObject;
  bool _snackBarsIsObject = false;
  DrawingController* _controller;
  QWidget* _boardArea;
  DrawingLayer* _layer;
  TacticsBoardWidget* _board;
  TacticsTopBand* _band;
  TacticsBarButton* _back;
  TutorialHelpButton* _help;
  TacticsBarButton* _saved;
  TacticsBarButton* _save;
  TacticsBarButton* _reset;
  DrawingToolbar* _toolbar;

  QSize _lastSize;
  bool _autosaveRead = false;
  bool _autosaveFailureShown = false;
  std::unique_ptr<ClockTimer> _autosaveTimer;
};

}  // namespace brumora
