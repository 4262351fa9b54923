#pragma once

#include "screens/home/new_game/new_game_rules.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QPushButton;
class QToolButton;
class QVariantAnimation;

namespace brumora {

class AppNavigator;
class SegmentedControl;

// The running lesson as the preview sheet follows it; the tutorial controller feeds it.
class NewGameRunNotifier : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;
  [[nodiscard]] const std::optional<NewGameLessonRun>& run() const { return _run; }
  void setRun(std::optional<NewGameLessonRun> run) {
    _run = std::move(run);
    Q_EMIT changed();
  }

 Q_SIGNALS:
  void changed();

 private:
  std::optional<NewGameLessonRun> _run;
};

// The house drawn at the chosen button size on the sheet's second page.
class NewGameHousePreview : public QWidget {
  Q_OBJECT

 public:
  explicit NewGameHousePreview(QWidget* parent = nullptr);
  // Repaints only when the radius or the theme differs from the last drawing.
  void setButtonRadiusFeet(double feet);
  [[nodiscard]] double buttonRadiusFeet() const { return _feet; }
  [[nodiscard]] int paintCount() const { return _paints; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double _feet = 1.6;
  bool _dark = false;
  int _paints = 0;
};

// One stone colour swatch of a team card.
class NewGameSwatch : public QAbstractButton {
  Q_OBJECT

 public:
  NewGameSwatch(const QString& colorName, QWidget* parent = nullptr);
  [[nodiscard]] const QString& colorName() const { return _name; }
  [[nodiscard]] QSize sizeHint() const override { return {32, 32}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void checkStateSet() override;
  void nextCheckState() override {}

 private:
  QString _name;
  qreal _selection = 0.0;  // 0 plain, 1 fully marked as chosen
  QVariantAnimation* _animation = nullptr;
};

// The box with the chosen team's name; a tap opens the team picker.
class NewGameNameBox : public QAbstractButton {
  Q_OBJECT

 public:
  explicit NewGameNameBox(QWidget* parent = nullptr);
  void setTeam(const std::optional<QString>& name, const QString& subtitle, const QColor& side);
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::optional<QString> _name;
  QString _subtitle;
  QColor _side;
};

// The two-step new game sheet: teams, colours and hammer, then ends and button size.
class NewGameModal : public QWidget {
  Q_OBJECT

 public:
  NewGameModal(AppNavigator& navigator, NewGameModalArgs args, NewGameRunNotifier* lessonRun = nullptr,
               QWidget* parent = nullptr);

  // Completes with the result on Start, or none when the sheet is left or in preview mode.
  static QCoro::Task<std::optional<NewGameResult>> show(AppNavigator& navigator, NewGameModalArgs args,
                                                        NewGameRunNotifier* lessonRun = nullptr);

  [[nodiscard]] const NewGameModel& model() const { return _model; }
  [[nodiscard]] NewGameNameBox* nameBox(int side) const { return side == 1 ? _name1 : _name2; }
  [[nodiscard]] NewGameSwatch* swatch(int side, int index) const;
  [[nodiscard]] QToolButton* swapButton() const { return _swap; }
  [[nodiscard]] SegmentedControl* hammerControl() const { return _hammer; }
  [[nodiscard]] SegmentedControl* endsControl() const { return _ends; }
  [[nodiscard]] SegmentedControl* sizeControl() const { return _size; }
  [[nodiscard]] QPushButton* nextButton() const { return _next; }
  [[nodiscard]] QPushButton* backButton() const { return _back; }
  [[nodiscard]] QPushButton* startButton() const { return _start; }
  [[nodiscard]] QLabel* errorLabel() const { return _error; }
  [[nodiscard]] QLabel* titleLabel() const { return _title; }
  [[nodiscard]] QLabel* sizeLabel() const { return _sizeLabel; }
  [[nodiscard]] NewGameHousePreview* housePreview() const { return _preview; }

 Q_SIGNALS:
  void submitted(const brumora::NewGameResult& result);
  // Start in preview mode: the sheet closes without a result.
  void previewFinished();

 private:
  QWidget* buildTeamCard(int side);
  QWidget* buildStep1();
  QWidget* buildStep2();
  QCoro::Task<> _openTeamPicker(int side);
  void _goToStep2();
  void _submit();
  void _followLesson();
  void refresh();

  AppNavigator& _navigator;
  NewGameModalArgs _args;
  NewGameModel _model;
  QPointer<NewGameRunNotifier> _lessonRun;
  QLabel* _title = nullptr;
  QLabel* _chip = nullptr;
  QWidget* _page1 = nullptr;
  QWidget* _page2 = nullptr;
  NewGameNameBox* _name1 = nullptr;
  NewGameNameBox* _name2 = nullptr;
  QList<NewGameSwatch*> _swatches1;
  QList<NewGameSwatch*> _swatches2;
  QWidget* _card1 = nullptr;
  QWidget* _card2 = nullptr;
  QToolButton* _swap = nullptr;
  QLabel* _error = nullptr;
  SegmentedControl* _hammer = nullptr;
  QPushButton* _next = nullptr;
  SegmentedControl* _ends = nullptr;
  SegmentedControl* _size = nullptr;
  QLabel* _sizeLabel = nullptr;
  NewGameHousePreview* _preview = nullptr;
  QPushButton* _back = nullptr;
  QPushButton* _start = nullptr;
};

}  // namespace brumora
