#pragma once

#include "screens/onboarding/onboarding_screen.h"
#include "screens/shell/main_shell.h"

#include <QPointer>
#include <QWidget>

class QStackedLayout;

namespace brumora {

class AppContext;
class AppRoot;

// The frame's first page: a progress indicator while the onboarding flag is read, then the
// onboarding screen (first start, or when the flag cannot be read) or the main shell. Runs the
// version check once, after the first frame of that onboarding screen or shell.
class AppRootPage : public QWidget {
  Q_OBJECT

 public:
  AppRootPage(AppContext& context, AppRoot& root, QWidget* parent = nullptr);

  // The back action on this page: the shell's rule, nothing on onboarding. Always taken here.
  bool handleBack();

  [[nodiscard]] MainShell* shell() const { return _shell; }
  [[nodiscard]] OnboardingScreen* onboarding() const { return _onboarding; }
  [[nodiscard]] bool isReading() const { return _shell == nullptr && _onboarding == nullptr; }

 private:
  void showContent(bool onboardingDone);
  void openShellAfterOnboarding();
  void runVersionCheck();

  AppContext& _context;
  AppRoot& _root;
  QStackedLayout* _stack;
  QPointer<MainShell> _shell;
  QPointer<OnboardingScreen> _onboarding;
};

// Makes a main shell for this context inside `root`'s window.
MainShell* createMainShell(AppContext& context, AppRoot& root);

}  // namespace brumora
