/*
 * Builds the application's root inside a plain widget and drives it with simulated mouse events.
 * Both constructors size the window, build the root, show it and settle; one builds directly, the
 * other through the runRoot step of a startup sequence. The accessors look up the current route or
 * root page on each call, so they follow navigation.
 */
#include "support/shell_window.h"

#include "frame/app_root_page.h"
#include "frame/root_element.h"
#include "frame/startup.h"
#include "screens/shell/animated_tab_body.h"
#include "screens/shell/main_shell.h"
#include "support/event_loop.h"
#include "ui/app_navigator.h"
#include "ui/app_root.h"
#include "ui/route.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace brumora::test {

ShellWindow::ShellWindow(AppContext& context, QSize size) {
  window.resize(size);
  buildRoot(context, size);
  window.show();
  settle();
}

ShellWindow::ShellWindow(AppContext& context, QSize size, StartupSequence startup) {
  window.resize(size);
  startup.runRoot = [this, &context, size] { buildRoot(context, size); };
  startupFailures = runStartup(startup);
  window.show();
  settle();
}

void ShellWindow::buildRoot(AppContext& context, QSize size) {
  app = new TessivoLiteApp(context, &window);
  app->setGeometry(QRect(QPoint(), size));
}

AppNavigator& ShellWindow::navigator() const { return app->appRoot()->navigator(); }

QWidget* ShellWindow::top() const { return navigator().currentRoute()->view(); }

MainShell* ShellWindow::shell() const {
  AppRootPage* page = app->rootPage();
  return page != nullptr ? page->shell() : nullptr;
}

QWidget* ShellWindow::tab(MainShellTabs::Tab tab) const {
  MainShell* s = shell();
  return s != nullptr ? s->tabBody()->tab(tab) : nullptr;
}

void ShellWindow::click(QAbstractButton* button) const {
  // On null this ends only click itself: the test is marked failed but its caller runs on.
  ASSERT_NE(button, nullptr);
  QTest::mouseClick(button, Qt::LeftButton);
  settle();
}

QPushButton* ShellWindow::popupButton(const QString& text) const {
  // The whole text must match, including any & that marks a shortcut key.
  for (auto* b : top()->findChildren<QPushButton*>())
    if (b->text() == text) return b;
  return nullptr;
}

}  // namespace brumora::test
