#pragma once

#include <QString>
#include <QWidget>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;

namespace brumora {

class Clock;
class ClockTimer;

struct SnackBarOptions {
  QString message{};
  // Shown as a text button at the right when not empty; pressing it runs `onAction` and hides the bar.
  QString actionLabel{};
  std::function<void()> onAction{};
  std::chrono::milliseconds duration{4000};
};

// What screens get to show short notices; tests may pass a fake.
class SnackBars {
 public:
  virtual ~SnackBars() = default;
  virtual void showSnackBar(SnackBarOptions options) = 0;
  virtual void hideCurrentSnackBar() = 0;
  // The shown bar's text; empty when none is shown (or the bars cannot tell).
  [[nodiscard]] virtual QString currentMessage() const { return {}; }
};

// Marks a widget that snack bars float above while it is visible: a navigation bar, a page's
// bottom actions.
void markAsSnackBarAnchor(QWidget* widget);

// Floating snack bars at the bottom of the window, above every visible anchor, one at a time: a new one waits until the
// shown one has had its duration (or was hidden). The layer sizes itself to the bar; AppRoot
// places it above the routes.
class SnackBarLayer : public QWidget, public SnackBars {
  Q_OBJECT

 public:
  explicit SnackBarLayer(Clock& clock, QWidget* parent = nullptr);
  ~SnackBarLayer() override;

  void showSnackBar(SnackBarOptions options) override;
  void hideCurrentSnackBar() override;
  // Drops the shown bar and every waiting one.
  void clearSnackBars();

  [[nodiscard]] bool isShowingSnackBar() const { return _current.has_value(); }
  [[nodiscard]] QString currentMessage() const override;
  [[nodiscard]] int queuedCount() const { return static_cast<int>(_queue.size()); }
  [[nodiscard]] QPushButton* actionButton() const { return _action; }

  // Places the bar in `area` (the window's content rectangle).
  void placeIn(const QRect& area);
  // An anchor under the same root appeared, disappeared, moved or changed size.
  void followAnchors();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void showNext();
  void updateGeometryInArea();
  [[nodiscard]] int bottomAboveAnchors() const;

  Clock& _clock;
  std::deque<SnackBarOptions> _queue;
  std::optional<SnackBarOptions> _current;
  std::unique_ptr<ClockTimer> _timer;
  QLabel* _label;
  QPushButton* _action;
  QRect _area;
};

}  // namespace brumora
