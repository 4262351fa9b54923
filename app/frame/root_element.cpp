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
}  // namespace

TessivoLiteApp::TessivoLiteApp(AppContext& context, QWidget* parent)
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

  AppLocaleProvider& locale = _context.locale();
  // Before the frame is built, so Qt's texts already speak the language the first screen does.
  new QtTranslations(locale, this);
  if (locale.isLoaded()) {
    buildFrame();
  } else {
    connect(&locale, &AppLocaleProvider::loaded, this, &TessivoLiteApp::buildFrame);
    // An unreadable language is Russian, the default.
    connect(&locale, &AppLocaleProvider::loadFailed, this, &TessivoLiteApp::buildFrame);
    locale.loadLocale();
  }
}

TessivoLiteApp::~TessivoLiteApp() = default;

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
}

}  // namespace brumora
