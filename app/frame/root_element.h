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
  // When the frame is built. `afterFirstPaint`: the element, its theme and its language provider
  // exist at once, but the frame (and with it every text, which makes the toolkit read the
  // system's font configuration) waits until the window has painted its first, empty frame in the
  // theme's background; for a window not yet shown, so that it appears without waiting for that.
  enum class FrameBuild { now, afterFirstPaint };

  explicit TessivoLiteApp(AppContext& context, QWidget* parent = nullptr,
                          FrameBuild build = FrameBuild::now);
  ~TessivoLiteApp() override;

  // Nothing until the language is known.
  [[nodiscard]] AppRoot* appRoot() const { return _appRoot; }
  [[nodiscard]] AppRootPage* rootPage() const { return _rootPage; }
  [[nodiscard]] AppTheme& appTheme() const { return *_theme; }

 Q_SIGNALS:
  // The frame exists: appRoot() and rootPage() answer from now on.
  void frameBuilt();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void buildFrameWhenLanguageKnown();
  void buildFrame();
  void applyTheme();

  AppContext& _context;
  // The theme of the window this element lies in.
  AppTheme* _theme;
  AppRoot* _appRoot = nullptr;
  QPointer<AppRootPage> _rootPage;
  bool _sawFirstActivation = false;
  // Set while the frame waits for the window's first paint.
  bool _frameAfterPaint = false;
};

}  // namespace brumora
