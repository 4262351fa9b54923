#pragma once

#include "tutorial/tutorial_anchor.h"
#include "tutorial/tutorial_controller.h"
#include "tutorial/placement/tutorial_placement.h"

#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace brumora {

class AppRoot;
class TutorialBubble;
class TutorialPill;
class TutorialScope;
class WindowMetrics;

// What the overlay is drawn from; worked out after every frame while a run exists.
struct TutorialFocus {
  // The step's control, in root coordinates; none when it is not shown.
  std::optional<QRectF> target;
  // The control's card, which the bubble leaves uncovered.
  std::optional<QRectF> keepFree;
  TutorialCover cover = TutorialCover::none;
  // A dialog or bottom sheet is open on top.
  bool dialogOnTop = false;
  bool canGoBack = false;
  // The step wants its bubble below the control.
  bool preferBelow = false;
  // It wants it below, but there is too little room under the control.
  bool cramped = false;

  // Where a bubble without a target goes: to the bottom when the control is on a page further
  // back, to the top while a dialog or popup is open, else to the middle.
  [[nodiscard]] TutorialEdge edge() const;

  friend bool operator==(const TutorialFocus&, const TutorialFocus&) = default;
};

// Draws a running lesson over the whole window, above every route: a dimmed scrim with a lit
// hole around the control of the current step, an arrow, and the bubble (or, collapsed, the
// pill). The scrim and the arrow take no input, so the user acts on the real controls through
// them; only the bubble and the pill are interactive (they are the root's children, kept right
// above the layer). Idle while the controller has no run: nothing drawn, no work done.
class TutorialLayer : public QWidget {
  Q_OBJECT

 public:
  // Lies over `root` as its overlay and shows the lessons of `scope`'s controller (the window's
  // tutorial, which must have one), finding their controls with the scope's anchors; the done
  // card opens the hub and the next lesson through the controller's entry points. `metrics`: the
  // window's metrics (none: the root's own, without system bars or keyboard); kept, not owned.
  TutorialLayer(AppRoot& root, TutorialScope& scope, WindowMetrics* metrics = nullptr);
  ~TutorialLayer() override;

  [[nodiscard]] const TutorialFocus& focus() const { return _focus; }
  // The user's collapse choice for the current step: none while unset.
  [[nodiscard]] std::optional<bool> collapseChoice() const { return _collapsed; }
  void setCollapsed(std::optional<bool> collapsed);

  // What is drawn now.
  [[nodiscard]] bool isShowing() const { return _showing; }
  [[nodiscard]] bool isCollapsed() const { return _drawnCollapsed; }
  [[nodiscard]] bool pillShowsText() const { return _pillShowsText; }
  [[nodiscard]] bool scrimShown() const { return _scrim; }
  // The lit hole: the target inflated by 6 on every side.
  [[nodiscard]] std::optional<QRectF> hole() const;
  // The arrow shown (pointing down when the bubble is above the control), or none.
  [[nodiscard]] std::optional<QRectF> arrowRect() const;
  [[nodiscard]] bool arrowPointsDown() const { return _arrowDown; }
  [[nodiscard]] TutorialBubble* bubble() const;
  [[nodiscard]] TutorialPill* pill() const;

  // The focus is worked out now (the after-frame check does this on its own).
  void checkFocus();
  // How often the focus was worked out and the view rebuilt since the layer was made.
  [[nodiscard]] int focusChecks() const { return _focusChecks; }
  [[nodiscard]] int viewBuilds() const { return _viewBuilds; }
  // Restarted when a keyboard opens; scrolls the control into view when it fires.
  [[nodiscard]] QTimer* keyboardTimer() const { return _keyboardTimer; }

  static constexpr qreal kHoleInflate = 6;
  static constexpr qreal kHoleRadius = 12;
  static constexpr int kKeyboardDelayMs = 350;
  static constexpr int kScrollMs = 250;
  static constexpr qreal kScrollAlignment = 0.3;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private Q_SLOTS:
  void onPopupCount();

 private:
  void onRun();
  void scheduleCheck();
  void followFrames(bool follow);
  [[nodiscard]] TutorialFocus computeFocus() const;
  void revealStep();
  void scrollToAnchor();
  void onMetrics();
  void rebuildView();
  void raiseCards();

  QPointer<TutorialScope> _scope;
  QPointer<TutorialController> _controller;
  WindowMetrics* _metrics;
  std::unique_ptr<WindowMetrics> _ownMetrics;
  TutorialFocus _focus;
  std::optional<bool> _collapsed;
  bool _checkScheduled = false;
  bool _followingFrames = false;
  QPointer<QWidget> _frameSource;
  const TutorialStep* _revealedStep = nullptr;
  QTimer* _keyboardTimer;
  qreal _lastBottomInset = 0;

  QPointer<TutorialBubble> _bubble;
  QPointer<TutorialPill> _pill;
  bool _showing = false;
  bool _drawnCollapsed = false;
  bool _pillShowsText = false;
  bool _scrim = false;
  bool _arrowDown = false;
  std::optional<QRectF> _arrow;
  int _focusChecks = 0;
  int _viewBuilds = 0;
};

}  // namespace brumora
