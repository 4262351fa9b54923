/*
 * Sets up an 800 by 600 window with one page under the navigator, so that a dialog opened by a
 * test becomes the current route. The helpers start from that route: popup() casts it, and
 * button(), tapOutside() and pressEscape() work on its view. Animations are off from the
 * constructor to the destructor, which turns them on again.
 */
#include "game_dialog_fixture.h"

namespace brumora::test {

GameDialogFixture::GameDialogFixture() : root(clock) {
  motion::setAnimationsEnabled(false);
  theme.on(root);
  tutorialScope = new TutorialScope(root, tutorial, &root.navigator());
  root.resize(800, 600);
  root.navigator().push(std::make_unique<PageRoute>(new QLabel(QStringLiteral("game"))));
  root.show();
}

GameDialogFixture::~GameDialogFixture() {
  tutorial.setLessonListener({});
  motion::setAnimationsEnabled(true);
}

void GameDialogFixture::useLanguage(const char* code) {
  const QString c = QString::fromLatin1(code);
  locale = std::make_unique<AppLocaleProvider>(
      LocaleStorageFns{.loadLocale = [c] { return c; }, .saveLocale = [](const QString&) {}});
  locale->loadLocale();
}

PopupRoute* GameDialogFixture::popup() const {
  return qobject_cast<PopupRoute*>(root.navigator().currentRoute());
}

QPushButton* GameDialogFixture::button(const QString& text) const {
  if (popup() == nullptr) return nullptr;
  for (auto* b : popup()->view()->findChildren<QPushButton*>())
    if (b->text() == text) return b;
  return nullptr;
}

void GameDialogFixture::click(QWidget* widget) {
  // A fatal assertion leaves only this function: the test counts as failed, but its caller goes on
  // with the next line.
  ASSERT_NE(widget, nullptr);
  QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// Needs an open popup, as the pointer is used unchecked.
void GameDialogFixture::tapOutside() { QTest::mouseClick(popup()->view(), Qt::LeftButton, {}, QPoint(3, 3)); }
void GameDialogFixture::pressEscape() { QTest::keyClick(popup()->view(), Qt::Key_Escape); }

void GameDialogFixture::saveScreenshot(const QString& name) {
  settle();
  const QString dir = QDir::current().filePath(QStringLiteral("screens"));
  QDir().mkpath(dir);
  root.grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

}  // namespace brumora::test
