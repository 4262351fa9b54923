#pragma once

#include "services/version_check/version_check.h"

#include <QWidget>

#include <functional>
#include <memory>

namespace brumora {

class DialogRoute;
class UrlLauncher;

// Asks the user to update: forced (the version is no longer supported; only "Обновить", and
// neither a tap outside nor the back action closes it) or optional (a newer version exists;
// "Позже" closes it). "Обновить" opens the update address in the browser and leaves the dialog
// open. Its texts are fixed Russian texts in either interface language.
class UpdateDialog : public QWidget {
  Q_OBJECT

 public:
  UpdateDialog(const UpdateOffer& offer, std::function<void()> onUpdate, std::function<void()> onLater,
               QWidget* parent = nullptr);

  [[nodiscard]] static std::unique_ptr<DialogRoute> route(const UpdateOffer& offer, UrlLauncher* launcher);
};

}  // namespace brumora
