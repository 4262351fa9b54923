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

// Keeps the tabs showing what the stores hold after an account decision. When the device's data
// is about to be emptied for another account, it closes the pages and dialogs above the shell
// at once, before anything they hold can be written, and rebuilds every tab (`onRebuild`) once
// the device is empty. An answer that changes no data on the device (a transfer, a sign-out)
// leaves the pages above as they are: the tabs are rebuilt then, or when the shell shows again.
// (What a run receives or deletes reaches the lists through the stores' change notices.)
class LocalDataRefresh : public WrapperWidget {
  Q_OBJECT

 public:
  // Without the service it only shows its child.
  LocalDataRefresh(CloudSyncService* sync, std::function<void()> onRebuild, QWidget* parent = nullptr);

  // A rebuild waits for the pages above the shell to close.
  [[nodiscard]] bool rebuildPending() const { return _rebuildPending; }

 private:
  void _onReset();
  void _onEmptying();
  void _onRouteChanged();
  void _closeRoutesAbove();
  // Whether a route lies above the shell's own.
  [[nodiscard]] bool _covered() const;

  std::function<void()> _onRebuild;
  bool _rebuildPending = false;
};

}  // namespace brumora
