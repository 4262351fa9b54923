// The home tab's saved games for 1,000 stored classic games (a fifth in tournaments, half of the
// rest completed): the first read of the games file against building the list from the lists in
// memory (the store's answer, the row texts, the list element's layout and the painting of the
// rows in view), and the same for the saved games list.
//
//   build-rel/bench/home_bench        (Release; one core: taskset -c 0)

#include "json/date_time.h"
#include "l10n/app_locale.h"
#include "screens/home/home_format.h"
#include "storage/data_paths.h"
#include "storage/local_storage.h"
#include "storage/local_storage_dm.h"
#include "storage/memory_preference_store.h"
#include "ui/theme.h"
#include "widgets/painted_row_list.h"

#include "screens/home/home_cards.h"

#include <QApplication>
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
    LocalStorage store(paths, preferences);
    std::vector<Game> games;
    for (int t = 0; t < 10; ++t) {
      Tournament tournament;
      tournament.id = QStringLiteral("t%1").arg(t);
      tournament.name = QStringLiteral("Cup %1").arg(t);
      tournament.createdAt = DateTime::local(2026, 1, 1 + t);
      store.addTournament(tournament);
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
    store.saveGames(games);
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
  explicit Page(RowListStyle style, const RowPainter* painter) {
    auto* column = new QVBoxLayout(content);
    list = new PaintedRowList(style, content);
    list->setPainter(painter);
    column->addWidget(list);
    area.setWidgetResizable(true);
    area.setWidget(content);
    area.resize(420, 800);
  }
  void layoutAndPaint(int rows) {
    list->setRowCount(rows);
    content->layout()->activate();
    area.widget()->adjustSize();
    QImage image(area.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    area.viewport()->render(&image);
    benchmark::DoNotOptimize(image.bits());
  }
};

void BM_HomeGamesFirstRead(benchmark::State& state) {
  for (auto _ : state) {
    LocalStorage store(folder().paths, folder().preferences);
    auto games = store.loadStandaloneGames();
    benchmark::DoNotOptimize(games);
    state.counters["games"] = static_cast<double>(games.size());
  }
}
BENCHMARK(BM_HomeGamesFirstRead)->Unit(benchmark::kMillisecond);

void BM_HomeGamesBuild(benchmark::State& state) {
  LocalStorage store(folder().paths, folder().preferences);
  (void)store.loadStandaloneGames();
  HomeGameTilePainter painter;
  Page page({.rowHeight = HomeGameTilePainter::kRowHeight, .rowGap = HomeGameTilePainter::kRowGap}, &painter);
  for (auto _ : state) {
    std::vector<Game> games = store.loadStandaloneGames();
    painter.rows = homeGameRows(games, AppLocale::s());
    page.layoutAndPaint(static_cast<int>(games.size()));
    state.counters["rows"] = static_cast<double>(games.size());
  }
}
BENCHMARK(BM_HomeGamesBuild)->Unit(benchmark::kMillisecond);

void BM_GamesListBuild(benchmark::State& state) {
  LocalStorage store(folder().paths, folder().preferences);
  (void)store.loadStandaloneGames();
  GameCardPainter painter;
  Page page({.rowHeight = GameCardPainter::kRowHeight, .rowGap = GameCardPainter::kRowGap}, &painter);
  for (auto _ : state) {
    std::vector<Game> games = store.loadStandaloneGames();
    painter.rows = gameCardRows(games, AppLocale::s());
    page.layoutAndPaint(static_cast<int>(games.size()));
  }
}
BENCHMARK(BM_GamesListBuild)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brumora

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  brumora::AppTheme::instance().apply(brumora::Brightness::light);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
