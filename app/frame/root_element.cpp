#include "frame/root_element.h"

#include "frame/app_context.h"
#include "frame/app_root_page.h"
#include "l10n/app_locale.h"
#include "l10n/app_locale_provider.h"
#include "l10n/qt_translations.h"
#include "platform/system_appearance.h"
#include "services/sync/service/cloud_sync_service.h"
#include "services/theme_service.h"
#include "tutorial/overlay/tutorial_layer.h"
#include "tutorial/tutorial_scope.h"
#include "ui/app_navigator.h"
#include "ui/app_root.h"
#include "ui/snack_bar.h"
#include "ui/theme.h"

#include "ui/motion.h"

#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace brumora {

namespace {
constexpr int kThemeChangeMs = 200;

// Says in the log, once per process, when the program's font family is missing. Asking reads the
// system's font configuration (a few hundred milliseconds on a cold start), so it is asked as the
// first texts are laid out, which read it anyway.
void warnOnceIfAppFontMissing() {
  static bool checked = false;
  if (checked) return;
  checked = true;
  if (!appFontFamilyInstalled()) {
    qWarning("[Theme] the font family %s is not installed (scripts/install-deps.sh installs it)",
             kAppFontFamily);
  }
}
}  // namespace

TessivoLiteApp::TessivoLiteApp(AppContext& context, QWidget* parent, FrameBuild build)
    : QWidget(parent), _context(context), _theme(new AppTheme(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);

  // The window's theme: every widget in it (and in the windows it owns) paints in it.
  AppTheme::setOn(window(), _theme);
  connect(&_context.theme(), &ThemeService::themeModeChanged, this, [this] { applyTheme(); });
  connect(&_context.appearance(), &SystemAppearance::changed, this, [this] { applyTheme(); });
  applyTheme();

  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    if (state != Qt::ApplicationActive) return;
    // The first activation is the start itself, not a return to the foreground.
    if (!_sawFirstActivation) {
      _sawFirstActivation = true;
      return;
    }
    _context.cloudSync().startResume();
    if (_context.hooks().onAppResumed) _context.hooks().onAppResumed();
  });

  // Before the frame is built, so Qt's texts already speak the language the first screen does.
  new QtTranslations(_context.locale(), this);
  if (build == FrameBuild::afterFirstPaint) {
    _frameAfterPaint = true;
    return;
  }
  buildFrameWhenLanguageKnown();
}

TessivoLiteApp::~TessivoLiteApp() {
  // Before QWidget's destructor: closing the window moves the focus and so the application's
  // state, and the window's contents going may touch the theme.
  disconnect(qApp, nullptr, this, nullptr);
  disconnect(&_context.theme(), nullptr, this, nullptr);
  disconnect(&_context.appearance(), nullptr, this, nullptr);
}

void TessivoLiteApp::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  if (!_frameAfterPaint || !isVisible()) return;
  _frameAfterPaint = false;
  // Queued: this frame goes to the screen first.
  QMetaObject::invokeMethod(this, &TessivoLiteApp::buildFrameWhenLanguageKnown, Qt::QueuedConnection);
}

void TessivoLiteApp::buildFrameWhenLanguageKnown() {
  AppLocaleProvider& locale = _context.locale();
  if (locale.isLoaded()) {
    buildFrame();
  } else {
    connect(&locale, &AppLocaleProvider::loaded, this, &TessivoLiteApp::buildFrame);
    // An unreadable language is Russian, the default.
    connect(&locale, &AppLocaleProvider::loadFailed, this, &TessivoLiteApp::buildFrame);
    locale.loadLocale();
  }
}

void TessivoLiteApp::applyTheme() {
  const ThemeMode mode = _context.theme().themeMode();
  const bool dark = mode == ThemeMode::dark || (mode == ThemeMode::system && _context.appearance().isDark());
  const Brightness brightness = dark ? Brightness::dark : Brightness::light;
  if (brightness == _theme->brightness()) {
    _theme->apply(brightness);
    return;
  }
  // The old look fades out over the new one; the screens themselves stay as they are.
  QLabel* previous = nullptr;
  if (isVisible() && motion::animationsEnabled() && width() > 0 && height() > 0) {
    previous = new QLabel(this);
    previous->setPixmap(grab());
    previous->setGeometry(rect());
    previous->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  _theme->apply(brightness);
  if (previous == nullptr) return;
  previous->show();
  previous->raise();
  auto* effect = new QGraphicsOpacityEffect(previous);
  previous->setGraphicsEffect(effect);
  auto* fade = new QVariantAnimation(previous);
  fade->setStartValue(1.0);
  fade->setEndValue(0.0);
  fade->setDuration(kThemeChangeMs);
  connect(fade, &QVariantAnimation::valueChanged, effect,
          [effect](const QVariant& v) { effect->setOpacity(v.toDouble()); });
  connect(fade, &QVariantAnimation::finished, previous, &QObject::deleteLater);
  fade->start();
}

void TessivoLiteApp::buildFrame() {
  if (_appRoot != nullptr) return;
  warnOnceIfAppFontMissing();
  _appRoot = new AppRoot(_context.clock(), this);
  layout()->addWidget(_appRoot);
  if (window() != nullptr) window()->setWindowTitle(AppLocale::s().appTitle());
  AppNavigator& navigator = _appRoot->navigator();
  // The window's tutorial: the context's lessons shown over this root's routes.
  auto* tutorial = new TutorialScope(*_appRoot, _context.tutorial(), &navigator);
  // Above every route, dialog and sheet: the running lesson's scrim, arrow and bubble.
  new TutorialLayer(*_appRoot, *tutorial);
  _context.attachShareSheet(navigator, this, &_appRoot->snackBars());

  _rootPage = new AppRootPage(_context, *_appRoot);
  auto route = std::make_unique<PageRoute>(_rootPage.data(), QStringLiteral("/"));
  QPointer<AppRootPage> page = _rootPage;
  route->setBackHandler([page] { return page ? page->handleBack() : false; });
  (void)navigator.push(std::move(route));
  Q_EMIT frameBuilt();
}

}  // namespace brumora
