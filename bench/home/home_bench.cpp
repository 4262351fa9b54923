// The home tab's saved games for 1,000 stored classic games (a fifth in tournaments, half of the
// rest completed): the first read of the games file against building the list from the lists in
// memory (the store's answer, the row texts, the list element's layout and the painting of the
// rows in view), and the same for the saved games list. Deleting a 20-game tournament from a store
// of 1,000 games with 160,000 shots and snapshots: in one pass, game by game, and one plain rewrite
// of the three files for scale.
//
//   build-rel/bench/home_bench        (Release; one core: taskset -c 0)

#include "json/date_time.h"
#include "models/shot_record.h"
#include "models/stone_position.h"
#include "l10n/app_locale.h"
#include "screens/home/home_format.h"
#include "storage/data_paths.h"
#include "storage/local_storage.h"
#include "storage/memory_preference_store.h"
#include "ui/theme.h"
#include "widgets/painted_row_list.h"

#include "screens/home/home_cards.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <memory>

namespace brumora {
namespace {

constexpr int kGames = 1000;

struct Folder {
  QTemporaryDir dir;
  MemoryPreferenceStore preferences;
  DataPaths paths{dir.path(), dir.filePath(QStringLiteral("prefs.json"))};
  Folder() {
    LocalStorage store(GameDiscipline::classic, paths, preferences);
    std::vector<Game> games;
    for (int t = 0; t < 10; ++t) {
      Tournament tournament;
      tournament.id = QStringLiteral("t%1").arg(t);
      tournament.name = QStringLiteral("Cup %1").arg(t);
      tournament.createdAt = DateTime::local(2026, 1, 1 + t);
      store.tournaments().add(tournament);
    }
    for (int i = 0; i < kGames; ++i) {
      Game g;
      g.id = QStringLiteral("game-%1").arg(i);
      g.redTeamName = QStringLiteral("Северные Медведи %1").arg(i % 24);
      g.yellowTeamName = QStringLiteral("Comets %1").arg(i % 17);
      g.createdAt = DateTime::local(2026, 1 + i % 12, 1 + i % 28, 10, i % 60);
      g.ends = 8 + i % 3;
      if (i % 5 == 0) g.tournamentId = QStringLiteral("t%1").arg(i % 10);
      if (i % 2 == 0) {
        g.status = GameStatus::completed;
        g.finalRedScore = i % 9;
        g.finalYellowScore = i % 7;
        if (i % 9 != i % 7) g.winnerTeamName = i % 9 > i % 7 ? g.redTeamName : g.yellowTeamName;
      }
      games.push_back(g);
    }
    store.games().save(games);
  }
};

Folder& folder() {
  static Folder f;
  return f;
}

// A page like the home tab's: a scroll area holding the list element.
struct Page {
  QScrollArea area;
  QWidget* content = new QWidget;
  PaintedRowList* list;
  Page(RowListStyle style, const RowPainter* painter, QAbstractItemModel* model) {
    auto* column = new QVBoxLayout(content);
    list = new PaintedRowList(style, content);
    list->setPainter(painter);
    list->setModel(model);
    column->addWidget(list);
    area.setWidgetResizable(true);
    area.setWidget(content);
    area.resize(420, 800);
  }
  void layoutAndPaint() {
    content->layout()->activate();
    area.widget()->adjustSize();
    QImage image(area.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    area.viewport()->render(&image);
    benchmark::DoNotOptimize(image.bits());
  }
};

void BM_HomeGamesFirstRead(benchmark::State& state) {
  for (auto _ : state) {
    LocalStorage store(GameDiscipline::classic, folder().paths, folder().preferences);
    auto games = store.gameStore().loadStandaloneGames();
    benchmark::DoNotOptimize(games);
    state.counters["games"] = static_cast<double>(games.size());
  }
}
BENCHMARK(BM_HomeGamesFirstRead)->Unit(benchmark::kMillisecond);

void BM_HomeGamesBuild(benchmark::State& state) {
  LocalStorage store(GameDiscipline::classic, folder().paths, folder().preferences);
  (void)store.gameStore().loadStandaloneGames();
  HomeGameModel model{gameKey};
  HomeGameTilePainter painter;
  painter.rows.bind(&model);
  Page page({.rowHeight = HomeGameTilePainter::kRowHeight, .rowGap = HomeGameTilePainter::kRowGap}, &painter,
            &model);
  // Each round as a store notice makes it: the list read again, the model told, the view painted.
  for (auto _ : state) {
    std::vector<Game> games = store.gameStore().loadStandaloneGames();
    const auto rows = static_cast<double>(games.size());
    model.setRecords(std::move(games), [](const Game& g) { return homeGameRow(g, AppLocale::s()); });
    page.layoutAndPaint();
    state.counters["rows"] = rows;
  }
}
BENCHMARK(BM_HomeGamesBuild)->Unit(benchmark::kMillisecond);

void BM_GamesListBuild(benchmark::State& state) {
  LocalStorage store(GameDiscipline::classic, folder().paths, folder().preferences);
  (void)store.gameStore().loadStandaloneGames();
  GameCardModel model{gameKey};
  GameCardPainter painter;
  painter.rows.bind(&model);
  Page page({.rowHeight = GameCardPainter::kRowHeight, .rowGap = GameCardPainter::kRowGap}, &painter, &model);
  for (auto _ : state) {
    std::vector<Game> games = store.gameStore().loadStandaloneGames();
    model.setRecords(std::move(games), [](const Game& g) { return gameCardRow(g, AppLocale::s()); });
    page.layoutAndPaint();
  }
}
BENCHMARK(BM_GamesListBuild)->Unit(benchmark::kMillisecond);

// Deleting a 20-game tournament from a store of 1,000 games with 160 shots each (160,000 shots,
// a stone snapshot for each), against one rewrite of the games, shots and positions files.
struct CascadeFolder {
  QTemporaryDir source;
  DataPaths paths{source.path(), source.filePath(QStringLiteral("prefs.json"))};
  MemoryPreferenceStore preferences;
  CascadeFolder() {
    LocalStorage store(GameDiscipline::classic, paths, preferences);
    Tournament t;
    t.id = QStringLiteral("cup");
    t.name = QStringLiteral("Cup");
    t.createdAt = DateTime::local(2026, 1, 1);
    store.tournaments().add(t);
    std::vector<Game> games;
    std::vector<ShotRecord> shots;
    std::vector<StonePosition> stones;
    for (int i = 0; i < kGames; ++i) {
      Game g;
      g.id = QStringLiteral("game-%1").arg(i);
      g.redTeamName = QStringLiteral("Red");
      g.yellowTeamName = QStringLiteral("Yellow");
      g.createdAt = DateTime::local(2026, 1, 1);
      if (i % 50 == 0) g.tournamentId = t.id;
      games.push_back(g);
      for (int n = 0; n < 160; ++n) {
        ShotRecord s;
        s.gameId = g.id;
        s.endNumber = 1 + n / 16;
        s.shotNumber = 1 + n % 16;
        s.scorePercent = 75;
        shots.push_back(s);
        StonePosition p;
        p.gameId = g.id;
        p.endNumber = s.endNumber;
        p.shotNumber = s.shotNumber;
        p.x = 0.1 * (n % 10);
        p.y = 0.2;
        stones.push_back(p);
      }
    }
    store.games().save(games);
    store.deliveries().saveShots(shots);
    store.deliveries().saveStonePositions(stones);
  }
  // A fresh copy of the folder and its preferences.
  void copyTo(const QString& target, MemoryPreferenceStore& prefs) const {
    for (const QString& name : QDir(source.path()).entryList(QDir::Files)) {
      QFile::remove(target + QStringLiteral("/") + name);
      QFile::copy(source.filePath(name), target + QStringLiteral("/") + name);
    }
    for (const QString& key : preferences.keys()) {
      try {
        if (auto v = preferences.getString(key)) prefs.setString(key, *v);
      } catch (const std::exception&) {
        if (auto l = preferences.getStringList(key)) prefs.setStringList(key, *l);
      }
    }
  }
};

CascadeFolder& cascadeFolder() {
  static CascadeFolder f;
  return f;
}

void BM_DeleteTournamentWithGames(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    QTemporaryDir dir;
    MemoryPreferenceStore prefs;
    cascadeFolder().copyTo(dir.path(), prefs);
    LocalStorage store(GameDiscipline::classic, DataPaths(dir.path(), dir.filePath(QStringLiteral("prefs.json"))), prefs);
    (void)store.games().load();
    (void)store.deliveries().loadShots();
    (void)store.deliveries().loadStonePositions();
    state.ResumeTiming();
    store.gameStore().deleteTournamentWithGames(QStringLiteral("cup"));
  }
}
BENCHMARK(BM_DeleteTournamentWithGames)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same deletion game by game, as the store did it before the one-pass cascade.
void BM_DeleteTournamentGamesOneByOne(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    QTemporaryDir dir;
    MemoryPreferenceStore prefs;
    cascadeFolder().copyTo(dir.path(), prefs);
    LocalStorage store(GameDiscipline::classic, DataPaths(dir.path(), dir.filePath(QStringLiteral("prefs.json"))), prefs);
    (void)store.deliveries().loadShots();
    (void)store.deliveries().loadStonePositions();
    QStringList ids;
    for (const Game& g : store.games().load()) {
      if (g.tournamentId == u"cup") ids << g.id;
    }
    state.ResumeTiming();
    for (const QString& id : ids) store.gameStore().deleteGame(id);
    store.tournaments().remove(QStringLiteral("cup"));
  }
}
BENCHMARK(BM_DeleteTournamentGamesOneByOne)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RewriteGamesShotsPositions(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    QTemporaryDir dir;
    MemoryPreferenceStore prefs;
    cascadeFolder().copyTo(dir.path(), prefs);
    LocalStorage store(GameDiscipline::classic, DataPaths(dir.path(), dir.filePath(QStringLiteral("prefs.json"))), prefs);
    std::vector<Game> games = store.games().load();
    std::vector<ShotRecord> shots = store.deliveries().loadShots();
    std::vector<StonePosition> stones = store.deliveries().loadStonePositions();
    state.ResumeTiming();
    store.games().save(std::move(games));
    store.deliveries().saveShots(std::move(shots));
    store.deliveries().saveStonePositions(std::move(stones));
  }
}
BENCHMARK(BM_RewriteGamesShotsPositions)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace brumora

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  brumora::AppTheme theme;  // Qt's look, as the application applies it
  theme.apply(brumora::Brightness::light);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
