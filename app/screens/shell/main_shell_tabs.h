#pragma once

#include <QObject>

namespace brumora {

// The shell's current tab, process-wide so the tutorial can switch tabs:
// 0 Home, 1 Tactics, 2 Teams, 3 Settings.
class MainShellTabs : public QObject {
  Q_OBJECT

 public:
  enum Tab { home = 0, tactics = 1, teams = 2, settings = 3 };
  static constexpr int kCount = 4;

  [[nodiscard]] static MainShellTabs& instance();
  [[nodiscard]] static int index() { return instance()._index; }
  // Out-of-range values are ignored.
  static void setIndex(int index);

 Q_SIGNALS:
  void indexChanged(int index);

 private:
  MainShellTabs() = default;
  int _index = 0;
};

}  // namespace brumora
