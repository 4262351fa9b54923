#pragma once

#include "tutorial/tutorial_lesson.h"
#include "ui/route_future.h"

#include <QAbstractButton>
#include <QList>
#include <QSet>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <any>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace brumora {

class AppNavigator;

// One lesson of the hub: a number badge, the title over the subtitle, the minutes and a mark
// (a check when finished, a play icon otherwise). A tap launches the lesson.
class TutorialLessonCard : public QAbstractButton {
  Q_OBJECT

 public:
  TutorialLessonCard(const TutorialLesson& lesson, TutorialEnv env, bool done, QWidget* parent = nullptr);

  [[nodiscard]] const TutorialLesson& lesson() const { return _lesson; }
  [[nodiscard]] bool done() const { return _done; }
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  struct Layout;
  [[nodiscard]] Layout layoutFor(int width) const;

  const TutorialLesson& _lesson;
  TutorialEnv _env;
  bool _done;
  bool _hovered = false;
};

// The list of every lesson with its finished mark, in two sections (basics, advanced), and a
// button that clears the marks after asking. Marks are read when the hub opens.
class TutorialHubScreen : public QWidget {
  Q_OBJECT

 public:
  explicit TutorialHubScreen(QWidget* parent = nullptr);

  // Pushes the hub as a page.
  static RouteFuture<std::any> open(AppNavigator& navigator);

  [[nodiscard]] const QList<TutorialLessonCard*>& cards() const { return _cards; }
  [[nodiscard]] QPushButton* resetButton() const { return _reset; }
  [[nodiscard]] QToolButton* backButton() const { return _back; }
  [[nodiscard]] const QSet<QString>& doneIds() const { return _done; }

  // Asks, then clears every mark and shows the cards again.
  QCoro::Task<> resetProgress();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void _load();
  void rebuild();

  QSet<QString> _done;
  bool _loaded = false;
  QToolButton* _back;
  QLabel* _title;
  QVBoxLayout* _column;
  QWidget* _content;
  QPushButton* _reset = nullptr;
  QList<TutorialLessonCard*> _cards;
};

}  // namespace brumora
