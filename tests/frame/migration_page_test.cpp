// The page shown while stored games are converted at the first start of a new version.
#include "frame/migration_page.h"
#include "l10n/app_strings.h"
#include "storage/legacy_coords_migration.h"
#include "support/test_theme.h"

#include <QDir>
#include <QProgressBar>

#include <gtest/gtest.h>

namespace brumora {
namespace {

// The bar runs to 1000 and follows the fraction, not the games: 340 of 1000 games with a fraction
// of 0.501 puts it at 501. The count text stays empty while the total is 0. One page takes all the
// cases in turn, so each also checks that the state before it is replaced.
TEST(MigrationPageTest, ShowsTheWorkDoneAndTheGamesCount) {
  struct Case {
    LegacyCoordsProgress progress;
    int bar;
    const char* count;
  };
  const std::vector<Case> cases = {
      {{}, 0, ""},  // before the games are known
      {{.gamesDone = 0, .gamesTotal = 1000, .fraction = 0.45}, 450, "Games done: 0 of 1000"},
      {{.gamesDone = 340, .gamesTotal = 1000, .fraction = 0.501}, 501, "Games done: 340 of 1000"},
      {{.gamesDone = 1000, .gamesTotal = 1000, .fraction = 1.0}, 1000, "Games done: 1000 of 1000"},
  };
  MigrationPage page(AppStrings::english());
  for (const Case& c : cases) {
    page.setProgress(c.progress);
    EXPECT_EQ(page.bar()->value(), c.bar);
    EXPECT_EQ(page.countText(), QString::fromUtf8(c.count));
  }
  MigrationPage russian(AppStrings::russian());
  russian.setProgress({.gamesDone = 2, .gamesTotal = 5, .fraction = 0.5});
  EXPECT_EQ(russian.countText(), QStringLiteral("Обработано игр: 2 из 5"));
}

// build/tests/frame/screens/migration_<language>_<theme>_<width>.png: both themes and languages,
// narrow and wide, part of the way through.
TEST(MigrationPageGallery, RendersTheProgressState) {
  const QString out = QDir::current().filePath(QStringLiteral("screens"));
  QDir().mkpath(out);
  for (const char* lang : {"ru", "en"}) {
    const AppStrings s = QByteArray(lang) == "en" ? AppStrings::english() : AppStrings::russian();
    for (Brightness b : {Brightness::light, Brightness::dark}) {
      TestTheme theme(b);
      QWidget window;
      theme.on(window);
      for (const QSize size : {QSize(420, 760), QSize(1600, 1000)}) {
        const QString name = QStringLiteral("/migration_%1_%2_%3.png")
                                 .arg(QLatin1String(lang),
                                      b == Brightness::dark ? QStringLiteral("dark")
                                                            : QStringLiteral("light"))
                                 .arg(size.width());
        // A new page for each size, as a child of the themed window. It is destroyed at the end of
        // the round, before its parent. grab() paints it without the window ever being shown.
        MigrationPage page(s, &window);
        page.setProgress({.gamesDone = 342, .gamesTotal = 1000, .fraction = 0.52});
        page.resize(size);
        page.grab().save(out + name);
      }
    }
  }
  // English, dark and 1600 wide is the last picture the loops write.
  EXPECT_TRUE(QFile::exists(out + QStringLiteral("/migration_en_dark_1600.png")));
}

}  // namespace
}  // namespace brumora
