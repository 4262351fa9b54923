/*
 * Checks that deleting a tournament together with its games in one call leaves the same data as
 * deleting each game and then the tournament. Two folders are filled alike, one is treated each
 * way, and then all their files and preferences are compared. Fixed counts follow, since two
 * equally wrong results would also match, and a second store on the same folder confirms them from
 * disk.
 */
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
  // Declared last so that it is destroyed first, before the preferences and the folder it was
  // built on.
  std::unique_ptr<LocalStorage> store;
  Folder() : store(std::make_unique<LocalStorage>(GameDiscipline::classic, DataPaths(dir.path()), prefs)) {}

  void fill() {
    store->tournaments().add(tournament("t1"));
    store->tournaments().add(tournament("t2"));
    for (int i = 0; i < 6; ++i) {
      const QString id = QStringLiteral("g%1").arg(i);
      std::optional<QString> owner;
      // Games 0 and 3 belong to t1, 1 and 4 to t2, while 2 and 5 have no tournament and must
      // survive.
      if (i % 3 != 2) owner = QString::fromLatin1(i % 3 == 0 ? "t1" : "t2");
      store->gameStore().addGame(game(id, owner));
      for (int s = 1; s <= 3; ++s) {
        store->deliveries().addShot(shot(id, 1, s));
        store->deliveries().addStonePositions({stone(id, 1, s, 0.1 * s)});
      }
      store->endScores().upsert(EndScore{.gameId = id, .endNumber = 1, .redScore = i, .yellowScore = 1});
      store->lineups().saveClassic(id, ClassicLineups{});
    }
  }
  [[nodiscard]] QMap<QString, QByteArray> files() const {
    QMap<QString, QByteArray> out;
    QDirIterator it(dir.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString p = it.next();
      // Keyed by relative path, as the two temporary folders have different absolute ones.
      out.insert(QDir(dir.path()).relativeFilePath(p), readBytes(p));
    }
    return out;
  }
  [[nodiscard]] QMap<QString, QString> preferences() const {
    QMap<QString, QString> out;
    for (const QString& key : prefs.keys()) {
      // A value is tried as a string, then as a list if that throws. The question mark stays when
      // neither gives a value, so the key still counts in the comparison.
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
  batched.store->gameStore().deleteTournamentWithGames(QStringLiteral("t1"));
  for (const Game& g : single.store->games().load()) {
    if (g.tournamentId == u"t1") single.store->gameStore().deleteGame(g.id);
  }
  single.store->tournaments().remove(QStringLiteral("t1"));

  EXPECT_EQ(batched.files(), single.files());
  EXPECT_EQ(batched.preferences(), single.preferences());
  ASSERT_EQ(batched.store->games().load().size(), 4u);
  for (const Game& g : batched.store->games().load()) EXPECT_NE(g.tournamentId, QStringLiteral("t1"));
  // Four games are left with 3 shots each.
  EXPECT_EQ(batched.store->deliveries().loadShots().size(), 12u);
  EXPECT_EQ(batched.store->tournaments().load().size(), 1u);
  // Read back by a new process.
  LocalStorage again(GameDiscipline::classic, DataPaths(batched.dir.path()), batched.prefs);
  EXPECT_EQ(again.games().load().size(), 4u);
  EXPECT_EQ(again.deliveries().loadStonePositions().size(), 12u);
}

}  // namespace
}  // namespace brumora::test
