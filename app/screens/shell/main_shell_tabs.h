#pragma once

#include <QObject>

class QWidget;

namespace brumora {

// The shell's current tab, one per shell (the shell owns it), so the tutorial can switch tabs:
// 0 Home, 1 Tactics, 2 Teams, 3 Settings. A new shell starts on Home.
class MainShellTabs : public QObject {
  Q_OBJECT

 public:
  enum Tab { home = 0, tactics = 1, teams = 2, settings = 3 };
  static constexpr int kCount = 4;

  explicit MainShellTabs(QObject* parent = nullptr);

  // The tabs of the shell under `root` (a window's navigator or root), or none.
  [[nodiscard]] static MainShellTabs* under(const QWidget* root);

  [[nodiscard]] int index() const { return _index; }
  // Out-of-range values are ignored.
  void setIndex(int index);

 Q_SIGNALS:
  void indexChanged(int index);

 private:
  int _index = home;
};

}  // namespace brumora
