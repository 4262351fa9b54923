#include "screens/shell/shell_wrappers.h"

#include "services/sync/service/cloud_sync_service.h"
#include "ui/app_navigator.h"
#include "ui/route.h"

#include <QPointer>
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
}

void LocalDataRefresh::_onReset() {
  _closeRoutesAbove();
  if (_onRebuild) _onRebuild();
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
