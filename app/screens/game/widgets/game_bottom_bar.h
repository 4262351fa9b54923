#pragma once

#include "l10n/app_strings.h"

#include <QWidget>

#include <functional>
#include <optional>

class QPushButton;

namespace brumora {

class GameBarButton;

// What the live screen hands to its bottom bar (both disciplines).
struct GameBottomBarValues {
  bool hasBroom = false;
  bool hasTarget = false;
  bool hasShotCall = false;
  std::function<void()> onPreview;
  std::function<void()> onNextShot;
  std::function<void()> onResetShotCall;
  std::function<void()> onUndo;
  bool canUndo = false;
  bool isRotated = false;
  std::function<void()> onRotate;
};

// The bottom bar: preview, rotate, "Next shot", reset of the shot call, undo. New values update
// it in place, so focus and hover survive a delivery.
class GameBottomBar : public QWidget {
  Q_OBJECT

 public:
  explicit GameBottomBar(GameBottomBarValues values, QWidget* parent = nullptr);

  void setValues(GameBottomBarValues values);
  [[nodiscard]] const GameBottomBarValues& values() const { return _values; }
  void setStrings(std::optional<AppStrings> strings);

  [[nodiscard]] GameBarButton* previewButton() const { return _preview; }
  [[nodiscard]] GameBarButton* rotateButton() const { return _rotate; }
  [[nodiscard]] QPushButton* nextShotButton() const { return _nextShot; }
  [[nodiscard]] GameBarButton* resetButton() const { return _reset; }
  [[nodiscard]] GameBarButton* undoButton() const { return _undo; }

 private:
  void refresh();

  GameBottomBarValues _values;
  std::optional<AppStrings> _strings;
  GameBarButton* _preview;
  GameBarButton* _rotate;
  QPushButton* _nextShot;
  GameBarButton* _reset;
  GameBarButton* _undo;
};

}  // namespace brumora
