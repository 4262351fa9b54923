/*
 * Decides what the window shows first and moves it on from there. The constructor puts up a
 * waiting page and queues the flag read; showContent then adds either the shell or the onboarding
 * screen to the same stack and schedules the version check. Finishing onboarding goes another way:
 * openShellAfterOnboarding replaces the whole route, and the shell made there is not stored in
 * _shell. Back presses follow the same split, through handleBack for a shell held here and through
 * the new route's own handler for the other.
 */
#include "frame/app_root_page.h"

#include "frame/app_context.h"
#include "ui/busy_indicator.h"
#include "platform/app_version.h"
#include "screens/onboarding/onboarding_screen.h"
#include "screens/shell/main_shell.h"
#include "storage/local_storage.h"
#include "ui/after_next_frame.h"
#include "ui/app_navigator.h"
#include "ui/app_root.h"
#include "ui/snack_bar.h"

#include <QDebug>
#include <QStackedLayout>
#include <QTimer>

namespace brumora {

MainShell* createMainShell(AppContext& context, AppRoot& root) {
  // The callback may run after the window is gone; the guarded pointer then reads null and nothing
  // is closed.
  QPointer<QWidget> window = root.window();
  MainShellDeps deps = context.shellDeps(&root.snackBars(), [window] {
    if (window) window->close();
  });
  deps.navigator = &root.navigator();
  return new MainShell(std::move(deps));
}

AppRootPage::AppRootPage(AppContext& context, AppRoot& root, QWidget* parent)
    : QWidget(parent), _context(context), _root(root), _stack(new QStackedLayout(this)) {
  auto* waiting = new QWidget(this);
  auto* indicator = new BusyIndicator(waiting);
  auto* centre = new QStackedLayout(waiting);
  centre->addWidget(indicator);
  centre->setAlignment(indicator, Qt::AlignCenter);
  // The first widget added to a stacked layout becomes the current one, so the indicator needs no
  // further call to show.
  _stack->addWidget(waiting);

  // The flag is read once, after the indicator's first frame.
  QTimer::singleShot(0, this, [this] {
    bool done = false;
    try {
      done = _context.classicStore().loadOnboardingDone();
    } catch (const std::exception& e) {
      // Unreadable: show onboarding rather than an endless indicator.
      qWarning().noquote() << "[AppRoot] onboarding flag not read:" << e.what();
    }
    showContent(done);
  });
}

void AppRootPage::showContent(bool onboardingDone) {
  QWidget* content = nullptr;
  if (onboardingDone) {
    _shell = createMainShell(_context, _root);
    content = _shell;
  } else {
    _onboarding = new OnboardingScreen([this] { _context.classicStore().saveOnboardingDone(); },
                                       [this] { openShellAfterOnboarding(); });
    content = _onboarding;
  }
  _stack->addWidget(content);
  // Adding a second widget leaves the waiting page current, so the switch has to be explicit.
  _stack->setCurrentWidget(content);
  // Once the first page is painted, so an update dialog never covers a page not yet seen.
  afterNextFrame(content, [this] { runVersionCheck(); });
}

void AppRootPage::openShellAfterOnboarding() {
  // The shell replaces this page; nothing remains to go back to.
  MainShell* shell = createMainShell(_context, _root);
  auto route = std::make_unique<PageRoute>(shell, QStringLiteral("shell"));
  QPointer<MainShell> guard(shell);
  route->setBackHandler([guard] {
    if (guard) guard->onWillPop();
    return true;
  });
  AppNavigator& navigator = _root.navigator();
  // When this page belongs to no route, the navigator's current route is replaced instead.
  Route* current = Route::of(this);
  (void)navigator.replace(current != nullptr ? current : navigator.currentRoute(), std::move(route));
}

bool AppRootPage::handleBack() {
  // _shell is null during the flag read and on onboarding, so a back press there is swallowed.
  if (_shell) _shell->onWillPop();
  return true;
}

void AppRootPage::runVersionCheck() {
  try {
    const QString versionText = AppVersion::current().text();
    qDebug().noquote() << "[VersionCheck] current version" << versionText;
    if (_context.hooks().checkVersion) _context.hooks().checkVersion(this, versionText);
  } catch (const std::exception& e) {
    qWarning().noquote() << "❌ [VersionCheck] Критическая ошибка: " << e.what();
  }
}

}  // namespace brumora
