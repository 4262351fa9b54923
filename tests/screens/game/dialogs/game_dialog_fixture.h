#pragma once

#include "l10n/app_locale_provider.h"
#include "platform/fake_clock.h"
#include "support/event_loop.h"
#include "tutorial/tutorial_controller.h"
#include "tutorial/tutorial_scope.h"
#include "ui/app_navigator.h"
#include "ui/app_root.h"
#include "ui/motion.h"
#include "ui/popup_route.h"
#include "support/test_theme.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <memory>

namespace brumora::test {

// A window with a page, ready for a game dialog or sheet to be pushed over it; animations off.
class GameDialogFixture : public ::testing::Test {
 protected:
  GameDialogFixture();
  ~GameDialogFixture() override;

  // "en" or "ru" as the active interface language.
  void useLanguage(const char* code);

  [[nodiscard]] PopupRoute* popup() const;
  template <class W>
  [[nodiscard]] W* find(const QString& name) const {
    return popup() ? popup()->view()->findChild<W*>(name) : nullptr;
  }
  [[nodiscard]] QPushButton* button(const QString& text) const;
  void click(QWidget* widget);
  void clickButton(const QString& text) { click(button(text)); }
  void tapOutside();
  void pressEscape();

  // build/tests/screens/game/dialogs/screens/<name>.png
  void saveScreenshot(const QString& name);

  FakeClock clock;
  TestTheme theme{Brightness::light};
  // The window's tutorial: the dialogs report their lesson events to `tutorial`.
  TutorialController tutorial;
  AppRoot root;
  TutorialScope* tutorialScope = nullptr;
  std::unique_ptr<AppLocaleProvider> locale;
};

}  // namespace brumora::test
