#include "screens/shell/shell_wrappers.h"

#include "services/sync/service/cloud_sync_service.h"
#include "ui/app_navigator.h"
#include "ui/route.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace brumora {

WrapperWidget::WrapperWidget(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
}

void WrapperWidget::setChild(QWidget* child) {
  if (_child == child) return;
  delete _child;
  _child = child;
  if (child) layout()->addWidget(child);
}

LocalDataRefresh::LocalDataRefresh(CloudSyncService* sync, std::function<void()> onRebuild, QWidget* parent)
    : WrapperWidget(parent), _onRebuild(std::move(onRebuild)) {
  if (sync == nullptr) return;
  connect(&sync->reset, &ObservableSignal::changed, this, &LocalDataRefresh::_onReset);
  connect(&sync->emptying, &ObservableSignal::changed, this, &LocalDataRefresh::_onEmptying);
}

void LocalDataRefresh::_onEmptying() {
  // Synchronously, before the data goes: a page closed later could store what it holds into
  // the emptied device, and the next run would send it to the other account.
  _closeRoutesAbove();
  _rebuildPending = false;
  // The emptying follows this notice at once; the tabs read the empty device afterwards.
  QTimer::singleShot(0, this, [this] {
    if (_onRebuild) _onRebuild();
  });
}

void LocalDataRefresh::_onReset() {
  if (_covered()) {
    // A page above the tabs (a live game, a builder) stays as it is; the tabs are rebuilt when
    // the shell shows again.
    Route* own = Route::of(this);
    if (!_rebuildPending) {
      connect(own->navigator(), &AppNavigator::currentRouteChanged, this, &LocalDataRefresh::_onRouteChanged,
              Qt::UniqueConnection);
    }
    _rebuildPending = true;
    return;
  }
  _rebuildPending = false;
  if (_onRebuild) _onRebuild();
}

void LocalDataRefresh::_onRouteChanged() {
  if (!_rebuildPending || _covered()) return;
  _rebuildPending = false;
  if (_onRebuild) _onRebuild();
}

bool LocalDataRefresh::_covered() const {
  Route* own = Route::of(this);
  AppNavigator* navigator = own != nullptr ? own->navigator() : nullptr;
  return navigator != nullptr && navigator->routes().contains(own) && navigator->currentRoute() != own;
}

void LocalDataRefresh::_closeRoutesAbove() {
  Route* own = Route::of(this);
  AppNavigator* navigator = own != nullptr ? own->navigator() : nullptr;
  if (navigator == nullptr) return;
  // Top first, as the back action would close them.
  while (navigator->currentRoute() != nullptr && navigator->currentRoute() != own &&
         navigator->routes().contains(own)) {
    navigator->removeRoute(navigator->currentRoute());
  }
}

}  // namespace brumora
