#include "screens/home/home_screen.h"

#include "home_test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>

#include <gtest/gtest.h>

namespace brumora {
namespace {

using home_test::completed;
using home_test::game;
using home_test::HomeWindow;
using home_test::settle;
using home_test::shot;
using home_test::Stores;

void choose(HomeScreen* home, const char* value) {
  for (QAction* a : home->dataMenu()->actions()) {
    if (a->data().toString() == QLatin1String(value)) a->trigger();
  }
  settle();
}

QString runImport(HomeWindow& w, const QByteArray& bytes) {
  w.pick(bytes);
  choose(w.home, "import");
  settle();
  return w.snackMessage();
}

class HomeImport : public ::testing::Test {
 protected:
  void SetUp() override { w.open(); }
  HomeWindow w;
  Stores source;
};

TEST_F(HomeImport, AByteOrderMarkAndLineBreaksAreAnEmptyFile) {
  EXPECT_EQ(runImport(w, QByteArray("\xEF\xBB\xBF\r\n\n")), QStringLiteral("File is empty — wrong file selected?"));
}

TEST_F(HomeImport, CancellingTheDialogSaysNothing) {
  w.dialogs.openAnswer.reset();
  choose(w.home, "import");
  EXPECT_TRUE(w.snackMessage().isEmpty());
  ASSERT_EQ(w.dialogs.asked.size(), 1);
  EXPECT_TRUE(w.dialogs.asked[0].nameFilters.join(' ').contains("*.json"));
  EXPECT_TRUE(w.dialogs.asked[0].nameFilters.join(' ').contains("*.txt"));
}

TEST_F(HomeImport, InvalidUtf8IsReadWithReplacements) {
  source.classic->saveTeams({home_test::team("Icebreakers")});
  QByteArray doc = home_test::exportText(*source.classic);
  ASSERT_TRUE(doc.contains("Icebreakers"));
  doc.replace("Icebreakers", "Ice\xff" "breakers");
  EXPECT_EQ(runImport(w, doc), QStringLiteral("Imported: 1 team, 0 games, 0 shots, 0 tournaments"));
  ASSERT_EQ(w.home->teams().size(), 1u);
  EXPECT_EQ(w.home->teams()[0].name, QStringLiteral("Ice\uFFFDbreakers"));
}

TEST_F(HomeImport, AFileAbove256MegabytesIsRefusedUnread) {
  const QString path = w.pick({}, QStringLiteral("huge.json"));
  QFile f(path);
  ASSERT_TRUE(f.resize(HomeScreen::kMaxImportBytes + 1));
  choose(w.home, "import");
  EXPECT_EQ(w.snackMessage(), QStringLiteral("Import error: The file is larger than 256 MB and was not read"));
}

TEST_F(HomeImport, ClassicDataIsListedAndASecondImportFindsNothingNew) {
  source.classic->saveTeams({home_test::team("Ice"), home_test::team("Fire")});
  source.classic->addGame(completed(game("g1", "Fire", "Ice"), 3, 5, QStringLiteral("Ice")));
  source.classic->addShot(shot("g1", 1, 1));
  source.classic->addShot(shot("g1", 1, 2));
  const QByteArray doc = home_test::exportText(*source.classic);
  EXPECT_EQ(runImport(w, doc), QStringLiteral("Imported: 2 teams, 1 game, 2 shots, 0 tournaments"));
  EXPECT_EQ(w.home->games().size(), 1u) << "games read again";
  EXPECT_EQ(w.home->teams().size(), 2u) << "teams read again";
  (void)w.snackMessages();  // clears them
  EXPECT_EQ(runImport(w, doc), QStringLiteral("No new data found (all records already exist)"));
}

TEST_F(HomeImport, OnlyStonePositionsStillGiveTheCounts) {
  source.classic->addGame(game("g1", "Fire", "Ice"));
  runImport(w, home_test::exportText(*source.classic));
  (void)w.snackMessages();  // clears them
  source.classic->addStonePositions({StonePosition{.gameId = "g1", .x = 0.5, .y = 0.25}});
  EXPECT_EQ(runImport(w, home_test::exportText(*source.classic)),
            QStringLiteral("Imported: 0 teams, 0 games, 0 shots, 0 tournaments"));
}

TEST_F(HomeImport, AMixedDoublesDocumentOnClassicLandsInItsOwnStore) {
  source.dm->addGame(game("d1", "P", "Q"));
  const QString message = runImport(w, home_test::exportText(*source.dm));
  EXPECT_TRUE(message.startsWith(QStringLiteral("Imported: 0 teams, 1 game"))) << message.toStdString();
  EXPECT_TRUE(w.home->games().empty()) << "the classic list is unchanged";
  EXPECT_EQ(w.stores.dm->loadGames().size(), 1u);
}

// A damaged file is an error naming where the damage lies, never "nothing new"; nothing is stored.
TEST_F(HomeImport, ADamagedFileIsAnImportErrorAtItsPosition) {
  source.classic->saveTeams({home_test::team("Ice"), home_test::team("Fire")});
  source.classic->addGame(completed(game("g1", "Fire", "Ice"), 3, 5, QStringLiteral("Ice")));
  const QByteArray doc = home_test::exportText(*source.classic);
  const QByteArray cut = doc.left(doc.size() - 10);
  const struct {
    QByteArray bytes;
    QString message;
  } cases[] = {
      {cut, QStringLiteral("Import error: The file is damaged at line 1, column %1").arg(QString::fromUtf8(cut).size() + 1)},
      {"\xEF\xBB\xBF{\n  \"teams\": [}\n", QStringLiteral("Import error: The file is damaged at line 2, column 13")},
      {"[]", QStringLiteral("Import error: The file is not a readable data export")},
  };
  for (const auto& c : cases) {
    (void)w.snackMessages();  // clears them
    EXPECT_EQ(runImport(w, c.bytes), c.message);
  }
  EXPECT_TRUE(w.home->games().empty());
  EXPECT_TRUE(w.stores.classic->loadTeams().empty());
  EXPECT_TRUE(w.stores.classic->loadGames().empty());
}

TEST_F(HomeImport, ABadRecordIsAnImportError) {
  source.classic->addGame(game("g1", "Fire", "Ice"));
  QByteArray doc = home_test::exportText(*source.classic);
  ASSERT_TRUE(doc.contains("\"ends\":8"));
  doc.replace("\"ends\":8", "\"ends\":\"eight\"");
  const QString message = runImport(w, doc);
  EXPECT_TRUE(message.startsWith(QStringLiteral("Import error: "))) << message.toStdString();
  EXPECT_TRUE(w.home->games().empty());
}

TEST(HomeExports, WholeDataExportOffersTheFileAsJson) {
  HomeWindow w;
  w.stores.classic->addGame(game("g1", "Fire", "Ice"));
  HomeScreen* home = w.open();
  choose(home, "export");
  const QString message = w.snackMessage();
  ASSERT_TRUE(message.startsWith(QStringLiteral("Export saved: "))) << message.toStdString();
  QPushButton* share = w.root().snackBars().actionButton();
  ASSERT_EQ(share->text(), QStringLiteral("Share"));
  share->click();
  settle();
  ASSERT_EQ(w.share.files.size(), 1);
  EXPECT_EQ(w.share.files[0].mimeType, QStringLiteral("application/json"));
  EXPECT_EQ(w.share.files[0].subject, QStringLiteral("Brumora — full export"));
  EXPECT_EQ(QFileInfo(w.share.files[0].path).fileName(), message.mid(QStringLiteral("Export saved: ").size()));
  EXPECT_TRUE(QFileInfo::exists(w.share.files[0].path));
}

TEST(HomeExports, ShotsCsvIsSharedAsCsvAndNoShotsWritesNoFile) {
  HomeWindow w;
  HomeScreen* home = w.open();
  choose(home, "csv");
  EXPECT_EQ(w.snackMessage(), QStringLiteral("No shots to export"));
  const QString exportDir = w.stores.classic->paths().ensureExportDir();
  EXPECT_TRUE(QDir(exportDir).entryList(QDir::Files).isEmpty());
  (void)w.snackMessages();  // clears them

  w.stores.classic->addGame(game("g1", "Fire", "Ice"));
  w.stores.classic->addShot(shot("g1", 1, 1));
  choose(home, "csv");
  const QString message = w.snackMessage();
  ASSERT_TRUE(message.startsWith(QStringLiteral("CSV saved: brumora_shots_"))) << message.toStdString();
  w.root().snackBars().actionButton()->click();
  settle();
  ASSERT_EQ(w.share.files.size(), 1);
  EXPECT_EQ(w.share.files[0].mimeType, QStringLiteral("text/csv"));
  EXPECT_EQ(w.share.files[0].subject, QStringLiteral("Brumora — shots export"));
}

TEST(HomeExports, FailuresOfExportAndCsvAreShown) {
  HomeWindow w;
  w.stores.classic->addGame(game("g1", "Fire", "Ice"));
  w.stores.classic->addShot(shot("g1", 1, 1));
  HomeScreen* home = w.open();
  w.stores.breakExports();
  choose(home, "export");
  choose(home, "csv");
  const QStringList messages = w.snackMessages();
  ASSERT_EQ(messages.size(), 2);
  EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Export error: "))) << messages[0].toStdString();
  EXPECT_TRUE(messages[1].startsWith(QStringLiteral("Export error: "))) << messages[1].toStdString();
  EXPECT_TRUE(w.share.files.isEmpty());
}

}  // namespace
}  // namespace brumora
