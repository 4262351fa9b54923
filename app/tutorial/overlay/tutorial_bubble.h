#pragma once

#include "tutorial/tutorial_anchor.h"
#include "tutorial/tutorial_controller.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace brumora {

class TutorialCardFill;

class TutorialWrapRow;

// What the done card and the header do besides acting on the controller.
struct TutorialBubbleActions {
  std::function<void()> onToList;      // Back to lessons
  std::function<void()> onNextLesson;  // Next lesson; empty: not offered
  std::function<void()> onCollapse;    // collapse into the pill
};

// The card of the tutorial overlay. While a run goes on it shows the step counter with collapse
// and exit buttons, the step's text (scrolling inside when long), a note when the control is
// hidden, and the buttons that move through the lesson; when the run is finished it is the done
// card. Buttons act on the controller given. Every child exists once and is updated in place, so
// a press that changes the run never deletes the button being pressed.
class TutorialBubble : public QWidget {
  Q_OBJECT

 public:
  explicit TutorialBubble(TutorialController& controller, QWidget* parent = nullptr);

  void setActions(TutorialBubbleActions actions);
  // Shows `run`; `cover` and `canGoBack` come from the overlay's focus.
  void setRun(const TutorialRun& run, TutorialCover cover, bool canGoBack);

  // The bubble's height at `width`, whole text shown; a smaller height makes the text scroll.
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int width) const override;
  [[nodiscard]] QSize sizeHint() const override;
  // Full width, as tall as the content but within `maxSize`.
  [[nodiscard]] QSize preferredSize(QSizeF maxSize) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void refresh();
  [[nodiscard]] int stepHeight(int width) const;
  [[nodiscard]] int doneHeight(int width) const;

  TutorialController& _controller;
  TutorialBubbleActions _actions;
  std::optional<TutorialRun> _run;
  TutorialCover _cover = TutorialCover::none;
  bool _canGoBack = false;

  // Step content.
  QWidget* _step;
  QLabel* _counter;
  QToolButton* _collapse;
  QToolButton* _exit;
  QScrollArea* _scroll;
  QLabel* _text;
  QLabel* _note;
  QLabel* _status;
  QPushButton* _back;
  QPushButton* _next;
  QPushButton* _skip;
  // Done content.
  QWidget* _done;
  QLabel* _doneTitle;
  TutorialWrapRow* _doneButtons;
  QPushButton* _close;
  QPushButton* _toList;
  QPushButton* _nextLesson;
  TutorialCardFill* _fill;
};

}  // namespace brumora
