#pragma once

#include <qcoro/qcorotask.h>

#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace brumora {

class AppNavigator;
class DataSharingService;
class DialogRoute;
class UrlLauncher;

struct DataSharingDialogOptions {
  // Opens the privacy policy in the browser; without one the link does nothing.
  UrlLauncher* launcher = nullptr;
  // The web site's privacy page; opened only when it is https.
  QUrl privacyUrl{};
};

// The consent question: what would be shared (error and crash reports, the activity log, game
// statistics and line-ups), where to change it later, the privacy policy, and Not now / Allow.
// A tap outside does not close it; the back action closes it without an answer.
class DataSharingDialog : public QWidget {
  Q_OBJECT

 public:
  DataSharingDialog(DataSharingDialogOptions options, std::function<void(bool allowed)> answer,
                    QWidget* parent = nullptr);

  [[nodiscard]] static std::unique_ptr<DialogRoute> route(DataSharingDialogOptions options);
  // True for Allow, false for Not now, none when closed without an answer.
  [[nodiscard]] static QCoro::Task<std::optional<bool>> ask(AppNavigator& navigator,
                                                            DataSharingDialogOptions options);
  // Asks, and hands an answer to the service; without one nothing changes.
  static QCoro::Task<> showAndApply(AppNavigator& navigator, DataSharingService& service,
                                    DataSharingDialogOptions options);

 private:
  void openPrivacyPolicy();

  DataSharingDialogOptions _options;
};

}  // namespace brumora
