// Games whose stored numbers no real game holds ("ends" of 20 million, end numbers of 0, below
// 0, 2^31 - 1 and beyond), imported from a file and opened as the user opens them: the live
// screen, the match summary and the review open at once, in both disciplines, and draw no more
// ends than a game can hold; the records stay as they were imported and are exported unchanged.

#include "launcher_fixture.h"

#include "board/curling_scoreboard.h"
#include "models/game_bounds.h"
#include "screens/match_summary/match_summary_screen.h"
#include "screens/review/review_screen.h"
#include "screens/review/review_selector_row.h"
#include "storage/import_result.h"
#include "support/event_loop.h"

#include <QFile>
#include <QPushButton>
#include <QTest>

namespace brumora::testing {
namespace {

struct Hostile {
  const char* name;
  std::int64_t ends;  // the game's "ends"
  std::int64_t end;   // the end number of a shot, a stone position and an end score
  std::int64_t shot = 2;  // the shot number of that shot and stone position
};

const Hostile kHostile[] = {
    {"ends_20_million", 20'000'000, 2},
    {"ends_zero", 0, 2},
    {"ends_negative", -8, 2},
    {"ends_int_max", 2'147'483'647, 2},
    {"ends_5e9", 5'000'000'000, 2},
    {"end_zero", 10, 0},
    {"end_negative", 10, -3},
    {"end_int_max", 10, 2'147'483'647},
    {"end_2e9", 10, 2'000'000'000},
    {"end_5e9", 10, 5'000'000'000},
    {"shot_zero", 10, 2, 0},
    {"shot_negative", 10, 2, -4},
    {"shot_int_max", 10, 2, 2'147'483'647},
    {"shot_5e9", 10, 2, 5'000'000'000},
};

struct Case {
  Hostile hostile;
  bool isDm;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.hostile.name << (c.isDm ? "_dm" : "_classic"); }

// A completed game and an ongoing one, each with a shot, a stone position and an end score in
// end 1 and in the hostile end.
QByteArray document(const Hostile& h, bool isDm) {
  const QString game = QStringLiteral(
      R"({"id":"%1","redTeamName":"Comets","yellowTeamName":"Meteors","createdAt":"2026-03-05T14:07:09.250",)"
      R"("ends":%2,"status":"%3","finalRedScore":1,"finalYellowScore":1,"hammerTeamColor":"yellow"})");
  const QString shot = QStringLiteral(
      R"({"gameId":"%1","endNumber":%2,"shotNumber":%3,"team":"%4","shotCategory":"draw","difficulty":2,)"
      R"("scorePercent":75,"turn":"in","playerName":"P"})");
  const QString stone =
      QStringLiteral(R"({"gameId":"%1","endNumber":%2,"shotNumber":%3,"team":"yellow","x":0.5,"y":0.3})");
  const QString score = QStringLiteral(R"({"gameId":"%1","endNumber":%2,"redScore":%3,"yellowScore":%4})");
  QStringList games, shots, stones, scores;
  for (const auto& [name, status] : {std::pair{"done", "completed"}, std::pair{"live", "ongoing"}}) {
    const QString id = QString::fromLatin1(name);
    games << game.arg(id).arg(h.ends).arg(QString::fromLatin1(status));
    shots << shot.arg(id).arg(1).arg(1).arg(QStringLiteral("red"))
          << shot.arg(id).arg(h.end).arg(h.shot).arg(QStringLiteral("yellow"));
    stones << stone.arg(id).arg(h.end).arg(h.shot);
    scores << score.arg(id).arg(1).arg(1).arg(0) << score.arg(id).arg(h.end).arg(0).arg(1);
  }
  return QStringLiteral(R"({"version":2,"discipline":"%1","games":[%2],"shots":[%3],"stones":[%4],"endScores":[%5]})")
      .arg(QString::fromLatin1(isDm ? "double_mixed" : "classic"), games.join(','), shots.join(','), stones.join(','), scores.join(','))
      .toUtf8();
}

class HostileNumbersTest : public LauncherFixture, public ::testing::WithParamInterface<Case> {
 protected:
  LocalStorage& store() { return GetParam().isDm ? *dm : *classic; }
  Game stored(const QString& oldId) {
    for (const Game& g : store().games().load()) {
      if (g.redTeamName == QStringLiteral("Comets") && g.status == (oldId == u"done" ? GameStatus::completed : GameStatus::ongoing)) {
        return g;
      }
    }
    ADD_FAILURE() << "no game " << oldId.toStdString();
    return {};
  }
  std::shared_ptr<Launch> open(const Game& game) {
    return start(GameLauncher::open({.page = {}, .env = launcherEnv(GetParam().isDm)}, game, {.teams = classicTeams()}));
  }
  // Every scoreboard in the window draws no more ends than a game holds.
  void expectBoundedScoreboards() {
    const QList<CurlingScoreboard*> boards = root->findChildren<CurlingScoreboard*>();
    for (const CurlingScoreboard* b : boards) EXPECT_LE(b->endCount(), kMaxGameEnds);
  }
};

TEST_P(HostileNumbersTest, ScreensOpenAtOnceAndDrawNoMoreEndsThanAGameHolds) {
  const Hostile& h = GetParam().hostile;
  const ImportResult result =
      classic->importAllDataFromJsonString(QString::fromUtf8(document(h, GetParam().isDm)), *dm);
  EXPECT_EQ(result, (ImportResult{.games = 2, .shots = 4, .stones = 2, .endScores = 4}));

  // Kept and exported as they are.
  const Game done = stored("done");
  EXPECT_EQ(done.ends, h.ends);
  const QByteArray exported = [&] {
    QFile f(store().exportAllDataToFile());
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
  }();
  EXPECT_TRUE(exported.contains("\"ends\":" + QByteArray::number(qlonglong(h.ends))));
  EXPECT_TRUE(exported.contains("\"endNumber\":" + QByteArray::number(qlonglong(h.end))));

  // The summary, and the review from it.
  const auto summaryLaunch = open(done);
  auto* summary = topAs<MatchSummaryScreen>();
  ASSERT_NE(summary, nullptr);
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return !root->findChildren<CurlingScoreboard*>().isEmpty(); }));
  expectBoundedScoreboards();
  QPushButton* review = nullptr;
  for (QPushButton* b : summary->findChildren<QPushButton*>()) {
    if (b->text() == AppLocale::s().reviewShots()) review = b;
  }
  ASSERT_NE(review, nullptr);
  click(review);
  auto* reviewScreen = topPage()->findChild<ReviewSelectorRow*>() != nullptr ? topPage() : nullptr;
  ASSERT_NE(reviewScreen, nullptr) << "the review did not open";
  for (const ReviewSelectorRow* row : reviewScreen->findChildren<ReviewSelectorRow*>()) {
    EXPECT_LE(row->options().count, kMaxGameEnds);
    EXPECT_LE(row->strip()->cells().size(), std::size_t(kMaxGameEnds));
  }
  ASSERT_TRUE(root->navigator().maybePop());
  settle();
  ASSERT_TRUE(root->navigator().maybePop());
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return summaryLaunch->done; }));

  // The live screen and its scoreboard.
  const auto liveLaunch = open(stored("live"));
  skipPowerPlay();  // asked at once when the game resumes at the start of an end
  GameScreen* live = openedLive();
  ASSERT_NE(live, nullptr) << "on top: " << top()->name().toStdString();
  ASSERT_NE(live->scoreboardButton(), nullptr);
  click(live->scoreboardButton());
  ASSERT_FALSE(root->findChildren<CurlingScoreboard*>().isEmpty());
  expectBoundedScoreboards();

  // Nothing of it was changed by opening it.
  EXPECT_EQ(stored("done").ends, h.ends);
  std::size_t far = 0;
  for (const ShotRecord& s : store().deliveries().loadShots()) far += s.endNumber == h.end ? 1 : 0;
  EXPECT_EQ(far, 2u);
}

std::vector<Case> cases() {
  std::vector<Case> all;
  for (bool isDm : {false, true}) {
    for (const Hostile& h : kHostile) all.push_back({h, isDm});
  }
  return all;
}

INSTANTIATE_TEST_SUITE_P(Numbers, HostileNumbersTest, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.hostile.name) + (info.param.isDm ? "_dm" : "_classic");
                         });

}  // namespace
}  // namespace brumora::testing
