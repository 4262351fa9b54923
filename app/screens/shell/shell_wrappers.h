#pragma once

#include <QWidget>

#include <functional>

namespace brumora {

class SyncNotifiers;

// Holds one child filling it. The account-level notices (session replaced, account switch,
// data-sharing consent) wrap the shell's content like this; until accounts exist they show their
// child and nothing else.
class WrapperWidget : public QWidget {
  Q_OBJECT

 public:
  explicit WrapperWidget(QWidget* parent = nullptr);
  void setChild(QWidget* child);
  [[nodiscard]] QWidget* child() const { return _child; }

 private:
  QWidget* _child = nullptr;
};

class SessionReplacedNotice : public WrapperWidget {
  Q_OBJECT
 public:
  using WrapperWidget::WrapperWidget;
};

class AccountSwitchPrompt : public WrapperWidget {
  Q_OBJECT
 public:
  using WrapperWidget::WrapperWidget;
};

// Reloads the teams when synchronisation brought new data, and also rebuilds its child from
// scratch when an account change replaced the local data.
class LocalDataRefresh : public WrapperWidget {
  Q_OBJECT

 public:
  // Listens to `notices` (none: never refreshes).
  LocalDataRefresh(SyncNotifiers* notices, std::function<void()> onRefresh,
                   std::function<void()> onRebuild, QWidget* parent = nullptr);

 private:
  std::function<void()> _onRefresh;
  std::function<void()> _onRebuild;
};

}  // namespace brumora
