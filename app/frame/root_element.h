#pragma once

#include "frame/app_root_page.h"

#include <QPointer>
#include <QWidget>

namespace brumora {

class AppContext;
class AppRoot;
class AppTheme;

// The root element: language provider, theme listener and the application frame (navigator,
// snack bars, tutorial layer) whose first page is AppRootPage. Nothing below it is built until
// the stored language has been read, so the first screen already speaks the right language.
class TessivoLiteApp : public QWidget {
  Q_OBJECT

 public:
  explicit TessivoLiteApp(AppContext& context, QWidget* parent = nullptr);
  ~TessivoLiteApp() override;

  // Nothing until the language is known.
  [[nodiscard]] AppRoot* appRoot() const { return _appRoot; }
  [[nodiscard]] AppRootPage* rootPage() const { return _rootPage; }
  [[nodiscard]] AppTheme& appTheme() const { return *_theme; }

 private:
  void buildFrame();
  void applyTheme();

  AppContext& _context;
  // The theme of the window this element lies in.
  AppTheme* _theme;
  AppRoot* _appRoot = nullptr;
  QPointer<AppRootPage> _rootPage;
  bool _sawFirstActivation = false;
};

}  // namespace brumora
