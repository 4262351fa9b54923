// A user's page of the inspector: the tactics tab and the board viewer, and the look of the page:
// build/tests/screens/admin/screens/admin_user_*.png

#include "admin_user_page_fixture.h"

namespace brumora::admin_page_test {
namespace {

// --- tactics ------------------------------------------------------------------------------------

TEST_F(AdminUserPage, TacticCardsShowCountsDatesAndFallBackToTheBrushForUnusablePreviews) {
  // Only the last card's preview decodes to a picture. The first has none at all, the third is not
  // Base64, and the fourth is valid Base64 of plain text, so it passes the decoding and fails only
  // as an image.
  backend.adminTactics[kUser] = json::Array{
      tacticJson("Полная", 8, 8, 0, std::nullopt),
      tacticJson("С линиями", 2, 1, 3, QString(), 2),
      tacticJson("Мусор", 1, 0, 0, QStringLiteral("not base64 at all!")),
      tacticJson("Не картинка", 1, 0, 0, QString::fromLatin1(QByteArray("plain text").toBase64())),
      tacticJson("Картинка", 0, 1, 1, pngBase64(Qt::red)),
  };
  AdminUserGamesSheet* page = openLoaded();
  page->showTab(AdminUserGamesSheet::tacticsTab);
  // The texts are indexed by tab, and tactics is the fourth tab. The number in brackets counts the
  // schemes, including those with unusable previews.
  EXPECT_EQ(tabTexts(page)[3], QStringLiteral("Тактика (5)"));
  AdminUserTacticsTab* tab = page->tacticsTabWidget();
  ASSERT_EQ(tab->rows()->rowCount(), 5);
  // The entry for lines appears only when a scheme has some: 0 lines leave two entries, 3 lines
  // add "Линий: 3" as a third.
  EXPECT_EQ(tab->rowLook(0).counts, (QStringList{"Красных: 8", "Желтых: 8"}));
  EXPECT_EQ(tab->rowLook(1).counts, (QStringList{"Красных: 2", "Желтых: 1", "Линий: 3"}));
  EXPECT_EQ(tab->rowLook(0).date, QStringLiteral("Создано: 05.03.2026"));
  EXPECT_EQ(tab->rowLook(4).name, QStringLiteral("Картинка"));
  QList<bool> previews;
  for (int row = 0; row < 5; ++row) previews << tab->showsPreview(row);
  // One flag per row, in row order. False means the card does not show its saved preview, so a
  // single broken preview must not affect the cards around it.
  EXPECT_EQ(previews, (QList<bool>{false, false, false, false, true}));
}

// Opens a scheme from its card, disturbs the stones, resizes the window and goes back. The resize
// is the step under test: the viewer has to lay out the saved board again at the new size, not
// keep what was on screen.
TEST_F(AdminUserPage, TheViewerShowsTheSavedBoardAndRestoresItAfterAResize) {
  // Two red stones, one yellow and two lines, which the viewer's subtitle adds up to 3 stones and
  // 2 lines.
  backend.adminTactics[kUser] = json::Array{tacticJson("Схема", 2, 1, 2, std::nullopt)};
  // The data folder is read before the page opens and compared again at the end, because looking
  // at another user's scheme must leave the local files as they were.
  const QMap<QString, QByteArray> before = folderBytes(DataPaths::standard().dataDir());
  AdminUserGamesSheet* page = openLoaded();
  page->showTab(AdminUserGamesSheet::tacticsTab);
  settle();
  PaintedRowList* rows = page->tacticsTabWidget()->rows();
  // A tap anywhere on the card opens the board.
  QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->rowRect(0).topLeft() + QPoint(rows->rowRect(0).width() / 2, 6));
  auto* viewer = waitForTop<AdminTacticViewerScreen>();
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(viewer->subtitle(), QStringLiteral("Сохранено: 05.03.2026 • Камней: 3 • Линий: 2"));
  settle();
  // The saved stones take the board's first places, in order.
  const auto sameAsSaved = [viewer] {
    // The board may export more stones than were saved, so only the first ones are compared. A
    // shorter export is refused first, which keeps the index below within both lists.
    const QList<TacticStone> shown = viewer->boardWidget()->exportStones();
    const QList<TacticStone>& saved = viewer->board().stones;
    if (shown.size() < saved.size()) return false;
    for (qsizetype i = 0; i < saved.size(); ++i)
      if (std::abs(shown[i].x - saved[i].x) > 1e-6 || std::abs(shown[i].y - saved[i].y) > 1e-6) return false;
    return true;
  };
  EXPECT_TRUE(sameAsSaved());
  EXPECT_EQ(viewer->controller()->paths().size(), 2);
  // The viewer opens with drawing off, although the saved lines are already on the board.
  EXPECT_FALSE(viewer->controller()->drawingMode());
  // Stones moved by the administrator go back to the saved situation at the next size.
  QList<TacticStone> moved = viewer->board().stones;
  // Every stone gets the same x, far enough from the saved places to go past the 1e-6 tolerance.
  // The check after loading proves that the move took effect, so the later match can only come
  // from the restore.
  for (TacticStone& stone : moved) stone.x = 0.9;
  viewer->boardWidget()->loadStones(moved);
  EXPECT_FALSE(sameAsSaved());
  // The viewer reacts to its size, so the events have to be settled before lastSize() and the
  // stones are read.
  root.resize(900, 700);
  settle();
  EXPECT_EQ(viewer->lastSize(), QSize(900, 700));
  EXPECT_TRUE(sameAsSaved());
  ASSERT_EQ(viewer->controller()->paths().size(), 2);
  // The controller keeps points in pixels of the current size, while the saved point is a fraction
  // of the width: 0.5 of 900 gives 450. A path left at the old size would miss this.
  EXPECT_NEAR(viewer->controller()->paths()[0].points.last().x(), 0.5 * 900, 1e-6);
  QTest::mouseClick(viewer->backButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(top(), page);
  EXPECT_EQ(folderBytes(DataPaths::standard().dataDir()), before);
}

// --- the look -----------------------------------------------------------------------------------

TEST_F(AdminUserPage, RendersTheFourTabsAndTheViewer) {
  // Long names on both sides show how a game card cuts or wraps them at 420 pixels wide.
  backend.store(kUser, gameItem({.id = QStringLiteral("c1"), .red = QStringLiteral("Сборная Москвы по кёрлингу"),
                                 .yellow = QStringLiteral("Очень длинное название соперника"), .finalScore = std::pair{7, 5}}));
  backend.store(kUser, gameItem({.id = QStringLiteral("c2"), .deleted = true, .withDate = false}));
  backend.store(kUser, gameItem({.id = QStringLiteral("d1"), .red = QStringLiteral("Пара"), .dm = true,
                                 .tournamentId = QStringLiteral("t1")}));
  backend.adminTeams[kUser] = json::Array{
      obj(R"({"name":"Ледокол","players":["Иван Петров","Пётр Сидоров","Анна Иванова","Мария Кузнецова","Олег Смирнов","Ирина Волкова"]})"),
      obj(R"({"name":"Пара","discipline":"double_mixed","players":["Максим","Виктория"]})"),
      obj(R"({"name":"Без игроков"})"),
  };
  // The first tournament gets games in both ways, c1 through its own list and d1 through the
  // game's tournament id. The second has none, so the pictures show both looks.
  backend.adminTournaments[kUser] = json::Array{
      obj(R"({"id":"t1","name":"Первенство России среди смешанных пар","discipline":"double_mixed","date":"2026-02-01T10:00:00","teams":["Пара","Соперники","Третья команда"],"gameIds":["c1"]})"),
      obj(R"({"id":"t2","name":"Кубок","gameIds":[]})"),
  };
  // One card without a preview and one with a picture, so that both kinds stand in the same image.
  backend.adminTactics[kUser] = json::Array{
      tacticJson("Защита дома с длинным названием схемы", 8, 8, 0, std::nullopt),
      tacticJson("Розыгрыш", 2, 3, 3, pngBase64(QColor(0x30, 0x60, 0xA0))),
  };
  // The path is relative to the working directory of the test run, and the folder is created if
  // needed.
  const QString out = QDir::current().filePath(QStringLiteral("screens"));
  QDir().mkpath(out);
  AdminUserGamesSheet* page = openLoaded();
  QTest::mouseClick(page->gamesTabWidget()->showDeletedChip(), Qt::LeftButton);
  // Saves the current view in two languages, two themes and two sizes, eight files a call, then
  // returns to the light theme and Russian so that each call starts alike.
  const auto shoot = [&](const QString& what) {
    for (const char* language : {"ru", "en"}) {
      locale.changeLocale(QString::fromLatin1(language));
      // The two texts of the page that follow the language.
      QTest::mouseClick(page->gamesTabWidget()->showDeletedChip(), Qt::LeftButton);
      // The second click undoes the first, so the filter stays as it was before the pictures.
      QTest::mouseClick(page->gamesTabWidget()->showDeletedChip(), Qt::LeftButton);
      for (Brightness brightness : {Brightness::light, Brightness::dark}) {
        theme.apply(brightness);
        for (const auto& [size, label] : {std::pair{QSize(420, 760), "narrow"}, std::pair{QSize(1600, 1000), "wide"}}) {
          root.resize(size);
          settle();
          settle();
          // For the games in Russian, light and narrow, this gives
          // admin_user_games_ru_light_narrow.png.
          const QString name = QStringLiteral("admin_user_%1_%2_%3_%4.png")
                                   .arg(what, QLatin1String(language),
                                        brightness == Brightness::light ? QStringLiteral("light") : QStringLiteral("dark"),
                                        QLatin1String(label));
          root.grab().save(out + QLatin1Char('/') + name);
        }
      }
    }
    theme.apply(Brightness::light);
    locale.changeLocale(QStringLiteral("ru"));
  };
  shoot(QStringLiteral("games"));
  // The keyboard on the first game's Replay (the chip's text read again in Russian first).
  QTest::mouseClick(page->gamesTabWidget()->showDeletedChip(), Qt::LeftButton);
  QTest::mouseClick(page->gamesTabWidget()->showDeletedChip(), Qt::LeftButton);
  // A widget has the keyboard focus only while its window is active, so the focus pictures depend
  // on this wait.
  root.activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowActive(&root));
  PaintedRowList* gameRows = page->gamesTabWidget()->rows();
  gameRows->setFocus();
  QTest::keyClick(gameRows, Qt::Key_Right);
  EXPECT_EQ(gameRows->currentAction(), AdminUserGamesTab::replayAction);
  for (Brightness brightness : {Brightness::light, Brightness::dark}) {
    theme.apply(brightness);
    for (const auto& [size, label] : {std::pair{QSize(420, 760), "narrow"}, std::pair{QSize(1600, 1000), "wide"}}) {
      root.resize(size);
      settle();
      // Neither the new theme nor the new size may take the focus away, or the picture would not
      // show the keyboard's place.
      EXPECT_TRUE(gameRows->hasFocus());
      root.grab().save(out + QStringLiteral("/admin_user_games_focus_%1_%2.png")
                                 .arg(brightness == Brightness::light ? QStringLiteral("light") : QStringLiteral("dark"),
                                      QLatin1String(label)));
    }
  }
  theme.apply(Brightness::light);
  page->showTab(AdminUserGamesSheet::teamsTab);
  shoot(QStringLiteral("teams"));
  page->showTab(AdminUserGamesSheet::tournamentsTab);
  shoot(QStringLiteral("tournaments"));
  page->showTab(AdminUserGamesSheet::tacticsTab);
  shoot(QStringLiteral("tactics"));
  // Row 1 is the scheme with a picture. The viewer must be on top before the pictures are taken,
  // or they would show the tab again.
  ASSERT_TRUE(clickRowAction(page->tacticsTabWidget()->rows(), 1, AdminUserTacticsTab::kViewAction));
  ASSERT_NE(waitForTop<AdminTacticViewerScreen>(), nullptr);
  shoot(QStringLiteral("viewer"));
}

}  // namespace
}  // namespace brumora::admin_page_test
