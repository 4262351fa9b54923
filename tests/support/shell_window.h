#pragma once

// The program's root in a plain window, as the entry point builds it: for tests that drive the
// whole application through its screens.

#include "screens/shell/main_shell_tabs.h"

#include <QSize>
#include <QString>
#include <QWidget>

#include <vector>

class QAbstractButton;
class QPushButton;
class QString;

namespace brumora {

class AppContext;
class AppNavigator;
class MainShell;
class TessivoLiteApp;
struct StartupSequence;

namespace test {

class ShellWindow {
 public:
  // Builds the root over `context` at `size`, shows the window and lets the first page come up.
  ShellWindow(AppContext& context, QSize size);
  // As the program starts: the steps of `startup` run with building the root as their root step
  // (one it had is replaced), then the window shows; `startupFailures` names the steps that failed.
  ShellWindow(AppContext& context, QSize size, StartupSequence startup);
  ShellWindow(const ShellWindow&) = delete;
  ShellWindow& operator=(const ShellWindow&) = delete;

  [[nodiscard]] AppNavigator& navigator() const;
  // The view of the route on top.
  [[nodiscard]] QWidget* top() const;
  // The tabbed shell of the root page; none while onboarding shows.
  [[nodiscard]] MainShell* shell() const;
  // A tab's screen; none without a shell.
  [[nodiscard]] QWidget* tab(MainShellTabs::Tab tab) const;
  template <class Screen>
  [[nodiscard]] Screen* tab(MainShellTabs::Tab which) const {
    return qobject_cast<Screen*>(tab(which));
  }

  // A mouse click, then what it started settles.
  void click(QAbstractButton* button) const;
  // A button of the page or popup on top, by its text.
  [[nodiscard]] QPushButton* popupButton(const QString& text) const;

  QWidget window;
  TessivoLiteApp* app = nullptr;
  std::vector<QString> startupFailures;

 private:
  void buildRoot(AppContext& context, QSize size);
};

}  // namespace test
}  // namespace brumora
