#pragma once

#include "l10n/app_locale_provider.h"
#include "platform/fake_clock.h"
#include "support/event_loop.h"
#include "ui/app_navigator.h"
#include "ui/app_root.h"
#include "ui/motion.h"
#include "ui/popup_route.h"
#include "ui/theme.h"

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
  GameDialogFixture() : root(clock) {
    motion::setAnimationsEnabled(false);
    AppTheme::instance().apply(Brightness::light);
    root.resize(800, 600);
    root.navigator().push(std::make_unique<PageRoute>(new QLabel(QStringLiteral("game"))));
    root.show();
  }
  ~GameDialogFixture() override { motion::setAnimationsEnabled(true); }

  // "en" or "ru" as the active interface language.
  void useLanguage(const char* code) {
    const QString c = QString::fromLatin1(code);
    locale = std::make_unique<AppLocaleProvider>(
        LocaleStorageFns{.loadLocale = [c] { return c; }, .saveLocale = [](const QString&) {}});
    locale->loadLocale();
  }

  [[nodiscard]] PopupRoute* popup() const {
    return qobject_cast<PopupRoute*>(root.navigator().currentRoute());
  }
  template <class W>
  [[nodiscard]] W* find(const QString& name) const {
    return popup() ? popup()->view()->findChild<W*>(name) : nullptr;
  }
  [[nodiscard]] QPushButton* button(const QString& text) const {
    if (popup() == nullptr) return nullptr;
    for (auto* b : popup()->view()->findChildren<QPushButton*>())
      if (b->text() == text) return b;
    return nullptr;
  }
  void click(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
  }
  void clickButton(const QString& text) { click(button(text)); }
  void tapOutside() { QTest::mouseClick(popup()->view(), Qt::LeftButton, {}, QPoint(3, 3)); }
  void pressEscape() { QTest::keyClick(popup()->view(), Qt::Key_Escape); }

  // build/tests/screens/game/dialogs/screens/<name>.png
  void saveScreenshot(const QString& name) {
    settle();
    const QString dir = QDir::current().filePath(QStringLiteral("screens"));
    QDir().mkpath(dir);
    root.grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
  }

  FakeClock clock;
  AppRoot root;
  std::unique_ptr<AppLocaleProvider> locale;
};

}  // namespace brumora::test
