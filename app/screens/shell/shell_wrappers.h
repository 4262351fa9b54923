#pragma once

#include <QWidget>

#include <functional>

namespace brumora {

class CloudSyncService;

// Holds one child filling it. The account-level notices (session replaced, account switch,
// data-sharing consent) and the data refresh wrap the shell's content like this.
class WrapperWidget : public QWidget {
  Q_OBJECT

 public:
  explicit WrapperWidget(QWidget* parent = nullptr);
  void setChild(QWidget* child);
  [[nodiscard]] QWidget* child() const { return _child; }

 private:
  QWidget* _child = nullptr;
};

// Keeps the tabs showing what the stores hold after an account decision replaced the device's
// data: it rebuilds every tab (`onRebuild`), after closing the pages and dialogs above the
// shell, which may still show data that is gone. (What a run receives or deletes reaches the
// lists through the stores' change notices.)
class LocalDataRefresh : public WrapperWidget {
  Q_OBJECT

 public:
  // Without the service it only shows its child.
  LocalDataRefresh(CloudSyncService* sync, std::function<void()> onRebuild, QWidget* parent = nullptr);

 private:
  void _onReset();
  void _closeRoutesAbove();

  std::function<void()> _onRebuild;
};

}  // namespace brumora
