#include "records.h"
#include "storage_fixture.h"

#include "models/end_score.h"

#include <QDirIterator>

namespace brumora::test {
namespace {

// One data folder with its preferences.
struct Folder {
  QTemporaryDir dir;
  MemoryPreferenceStore prefs;
  std::unique_ptr<LocalStorage> store;
  Folder() : store(std::make_unique<LocalStorage>(GameDiscipline::classic, DataPaths(dir.path()), prefs)) {}

  void fill() {
    store->addTournament(tournament("t1"));
    store->addTournament(tournament("t2"));
    for (int i = 0; i < 6; ++i) {
      const QString id = QStringLiteral("g%1").arg(i);
      std::optional<QString> owner;
      if (i % 3 != 2) owner = QString::fromLatin1(i % 3 == 0 ? "t1" : "t2");
      store->addGame(game(id, owner));
      for (int s = 1; s <= 3; ++s) {
        store->addShot(shot(id, 1, s));
        store->addStonePositions({stone(id, 1, s, 0.1 * s)});
      }
      store->upsertEndScore(EndScore{.gameId = id, .endNumber = 1, .redScore = i, .yellowScore = 1});
      store->saveActiveLineups(id, ClassicLineups{});
    }
  }
  [[nodiscard]] QMap<QString, QByteArray> files() const {
    QMap<QString, QByteArray> out;
    QDirIterator it(dir.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString p = it.next();
      out.insert(QDir(dir.path()).relativeFilePath(p), readBytes(p));
    }
    return out;
  }
  [[nodiscard]] QMap<QString, QString> preferences() const {
    QMap<QString, QString> out;
    for (const QString& key : prefs.keys()) {
      QString value = QStringLiteral("?");
      try {
        if (auto s = prefs.getString(key)) value = *s;
      } catch (const std::exception&) {
        if (auto l = prefs.getStringList(key)) value = l->join(u'|');
      }
      out.insert(key, value);
    }
    return out;
  }
};

TEST(TournamentCascade, OnePassLeavesWhatDeletingTheGamesOneByOneLeaves) {
  Folder batched;
  Folder single;
  batched.fill();
  single.fill();
  batched.store->deleteTournamentWithGames(QStringLiteral("t1"));
  for (const Game& g : single.store->loadGames()) {
    if (g.tournamentId == u"t1") single.store->deleteGame(g.id);
  }
  single.store->deleteTournament(QStringLiteral("t1"));

  EXPECT_EQ(batched.files(), single.files());
  EXPECT_EQ(batched.preferences(), single.preferences());
  ASSERT_EQ(batched.store->loadGames().size(), 4u);
  for (const Game& g : batched.store->loadGames()) EXPECT_NE(g.tournamentId, QStringLiteral("t1"));
  EXPECT_EQ(batched.store->loadShots().size(), 12u);
  EXPECT_EQ(batched.store->loadTournaments().size(), 1u);
  // Read back by a new process.
  LocalStorage again(GameDiscipline::classic, DataPaths(batched.dir.path()), batched.prefs);
  EXPECT_EQ(again.loadGames().size(), 4u);
  EXPECT_EQ(again.loadStonePositions().size(), 12u);
}

}  // namespace
}  // namespace brumora::test
