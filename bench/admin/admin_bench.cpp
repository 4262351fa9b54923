// The administrator's users list with 10,000 users: what one keystroke in the search costs (the
// search over every field, the rows' new layout and the painting of the cards in view), reading
// a loaded list into the search index, and the first layout of every card at a new width.
//
//   build/bench/admin_bench        (one core: taskset -c 0)

#include "screens/admin/admin_user_rows.h"
#include "screens/admin/core/admin_user_filter.h"
#include "ui/theme.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace brumora {
namespace {

constexpr int kUsers = 10000;

QList<AdminUser> makeUsers() {
  const QStringList first{"Алиса", "Борис", "Вера", "Глеб", "Дарья", "Егор", "Жанна", "Зоя"};
  const QStringList last{"Кёрлингова", "Камнев", "Льдова", "Щёткин", "Домов", "Зимина"};
  QList<AdminUser> users;
  users.reserve(kUsers);
  for (int i = 0; i < kUsers; ++i) {
    AdminUser user;
    const int kind = i % 3;
    user.tgUserId = kind == 0 ? QString::number(100000 + i)
                              : (kind == 1 ? QStringLiteral("vk_%1").arg(i) : QStringLiteral("apple_%1").arg(i));
    user.username = QStringLiteral("coach_%1").arg(i);
    user.fullName = first[i % first.size()] + u' ' + last[i % last.size()];
    user.teamNames = {QStringLiteral("Команда %1").arg(i % 400), QStringLiteral("Сборная города %1").arg(i % 90)};
    if (i % 4 == 0) user.tournamentNames = {QStringLiteral("Кубок %1").arg(i % 50)};
    if (i % 5 == 0) user.recentMatch = QStringLiteral("Команда %1 — Команда %2").arg(i % 400).arg((i + 7) % 400);
    user.gamesCount = i % 7;
    users << user;
  }
  return users;
}

// The rows as the page shows them in a 420 x 760 window, with every card measured once.
struct Page {
  AdminUserIndex index{makeUsers()};
  AdminUserRowPainter painter;
  PaintedRowList rows{userListStyle()};
  QImage canvas{QSize(420, 480), QImage::Format_ARGB32_Premultiplied};
  Page() {
    rows.setPainter(&painter);
    rows.resize(canvas.size());
    rows.show();  // resizes reach a shown widget at once
    painter.setUsers(&index);
    setRows(index.filtered({}, UserFilter::all));
  }
  void setRows(QList<int> shown) {
    painter.setRows(std::move(shown));
    rows.reset();
  }
  void paint() {
    canvas.fill(Qt::white);
    rows.viewport()->render(&canvas);
  }
};

Page& page() {
  static Page* p = new Page;
  return *p;
}

// One keystroke: the new query's rows, laid out and the cards in view painted.
void BM_UsersKeystroke(benchmark::State& state) {
  static const char* const queries[] = {"", "а", "алиса", "VK_12", "команда 17", "нет такого"};
  const QString query = QString::fromUtf8(queries[state.range(0)]);
  Page& p = page();
  for (auto _ : state) {
    p.setRows(p.index.filtered(query, UserFilter::all));
    p.paint();
  }
  state.SetLabel(QStringLiteral("'%1': %2 rows, %3 painted")
                     .arg(query)
                     .arg(p.painter.rows().size())
                     .arg(p.rows.lastPaintedRowCount())
                     .toStdString());
}
BENCHMARK(BM_UsersKeystroke)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

void BM_UsersFilterOnly(benchmark::State& state) {
  Page& p = page();
  for (auto _ : state) benchmark::DoNotOptimize(p.index.filtered(QStringLiteral("алиса"), UserFilter::vk));
}
BENCHMARK(BM_UsersFilterOnly)->Unit(benchmark::kMillisecond);

void BM_UsersIndexBuild(benchmark::State& state) {
  const QList<AdminUser> users = makeUsers();
  for (auto _ : state) benchmark::DoNotOptimize(AdminUserIndex(users));
}
BENCHMARK(BM_UsersIndexBuild)->Unit(benchmark::kMillisecond);

// A new width measures every card again (once; later keystrokes reuse the heights).
void BM_UsersLayoutAtNewWidth(benchmark::State& state) {
  Page& p = page();
  int width = 420;
  for (auto _ : state) {
    width = width == 420 ? 421 : 420;
    p.rows.resize(width, 480);
    p.setRows(p.index.filtered({}, UserFilter::all));
  }
}
BENCHMARK(BM_UsersLayoutAtNewWidth)->Unit(benchmark::kMillisecond);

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
