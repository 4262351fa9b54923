#pragma once

#include <QScrollArea>

#include <qcoro/qcorotask.h>

#include <functional>

namespace brumora {

class BusyIndicator;

// A vertical scroll area that refreshes its content: a mouse pull downwards while at the top
// (beyond kPullThreshold) or F5 runs `onRefresh`, with an indicator at the top until it ends.
// A refresh asked while one runs is dropped.
class RefreshScrollArea : public QScrollArea {
  Q_OBJECT

 public:
  static constexpr int kPullThreshold = 64;

  explicit RefreshScrollArea(QWidget* parent = nullptr);

  std::function<QCoro::Task<>()> onRefresh;

  // Runs the refresh (as a pull would); completes when it has ended.
  QCoro::Task<> refresh();
  [[nodiscard]] bool isRefreshing() const { return _refreshing; }
  [[nodiscard]] int pullDistance() const { return _pull; }

  // Watches the content for pulls; called by setWidget.
  void watch(QWidget* content);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void placeIndicator();

  BusyIndicator* _indicator;
  bool _refreshing = false;
  bool _pressed = false;
  bool _pulling = false;
  int _pressY = 0;
  int _pull = 0;
};

// Runs `action` on F5 anywhere inside `scope` (its children included).
void addRefreshShortcut(QWidget* scope, std::function<void()> action);

}  // namespace brumora
