/*
 * Saves screenshots of the review screen as PNG files beside the test binary, three per pass for
 * each mix of language, theme and window size. Both games are stored once and shared by the eight
 * passes, while the theme and window are rebuilt in each.
 */
#include "review_screen_support.h"

#include <QDir>
#include <QFile>

namespace brumora {
namespace {

using namespace review_screen_test;

// Both screens in both themes, both languages, narrow and wide:
// build/tests/screens/review/review_screen_*.png
TEST(ReviewGallery, RendersBothScreens) {
  const QString out = QCoreApplication::applicationDirPath();
  QDir().mkpath(out);
  ReviewData classic(false);
  ReviewData dm(true);
  for (const char* lang : {"ru", "en"}) {
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
      for (const QSize size : {QSize(360, 760), QSize(1200, 800)}) {
        testing::ScopedTheme theme(brightness);
        ReviewWindow window(QString::fromLatin1(lang), size);
        theme.on(window.root());
        const QString suffix = QStringLiteral("%1_%2_%3")
                                   .arg(QLatin1String(lang))
                                   .arg(brightness == Brightness::dark ? "dark" : "light")
                                   .arg(size.width());
        const auto shoot = [&](const char* name) {
          // Moves the pointer to the last pixel column, away from the tapped cell, before the
          // grab.
          QTest::mouseMove(&window.root(), QPoint(size.width() - 1, 1));
          settle();
          // A failed save ends just this lambda, so the test is marked failed but goes on to the
          // next picture.
          ASSERT_TRUE(window.root().grab().save(
              out + QStringLiteral("/review_screen_%1_%2.png").arg(QLatin1String(name), suffix)));
        };
        GameReviewScreen* screen = window.open(classic);
        ASSERT_NE(screen, nullptr);
        ReviewWindow::tap(screen->shotRow(), 2);
        shoot("classic");
        ReviewWindow::tap(screen->endRow(), 2);
        ReviewWindow::tap(screen->shotRow(), 3);
        shoot("classic_note");
        screen = window.open(dm);
        ASSERT_NE(screen, nullptr);
        ReviewWindow::tap(screen->shotRow(), 2);
        shoot("dm");
      }
    }
  }
  // This name comes from the last pass of the loops.
  EXPECT_TRUE(QFile::exists(out + "/review_screen_dm_en_dark_1200.png"));
}

}  // namespace
}  // namespace brumora
