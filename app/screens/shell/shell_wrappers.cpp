#include "screens/shell/shell_wrappers.h"

#include "services/sync/sync_notifiers.h"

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

LocalDataRefresh::LocalDataRefresh(SyncNotifiers* notices, std::function<void()> onRefresh,
                                   std::function<void()> onRebuild, QWidget* parent)
    : WrapperWidget(parent), _onRefresh(std::move(onRefresh)), _onRebuild(std::move(onRebuild)) {
  if (notices == nullptr) return;
  connect(notices, &SyncNotifiers::revisionChanged, this, [this] {
    if (_onRefresh) _onRefresh();
  });
  connect(notices, &SyncNotifiers::resetChanged, this, [this] {
    if (_onRefresh) _onRefresh();
    if (_onRebuild) _onRebuild();
  });
}

}  // namespace brumora
