#pragma once

#include "platform/share_service.h"

#include <QPointer>
#include <QString>

namespace brumora {

class AppNavigator;
class FileDialogs;
class SnackBars;
class UrlLauncher;

struct ShareSheetTexts {
  QString saveAs;
  QString openFolder;
  QString copyText;
  QString copied;  // the notice after "Copy text"

  // Russian for every code but "en", like the interface.
  [[nodiscard]] static ShareSheetTexts forLocale(const QString& localeCode);
};

// The share choice on desktops without a system share sheet: a bottom sheet offering
// "Save as…" (native save dialog), "Open folder" (the file's folder in the file manager) and
// "Copy text" (followed by a "Copied" snack bar where the service has snack bars). A failed copy
// or save reaches the caller as ShareError.
class DesktopShareService : public ShareService {
 public:
  DesktopShareService(AppNavigator& navigator, FileDialogs& fileDialogs, UrlLauncher& urlLauncher,
                      SnackBars* snackBars = nullptr);

  QCoro::Task<> shareFile(ShareFileRequest request) override;
  QCoro::Task<> shareText(ShareTextRequest request) override;

 private:
  QPointer<AppNavigator> _navigator;
  FileDialogs& _fileDialogs;
  UrlLauncher& _urlLauncher;
  SnackBars* _snackBars;
};

class ShareError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace brumora
