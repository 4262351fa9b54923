/*
 * Shows the saved games of one store as painted cards and lets the user open, summarise, delete
 * and reload them. A load replaces the records in `_games`, which the list and the card painter
 * both read, and `rebuild` then tells the body what to show from the loading flag and the
 * emptiness of that model. The list's signals carry only a row number, so their handlers check it
 * against the model before they take the record. A deletion asks first, removes the card at once,
 * works on the store in the background and reloads only if that failed.
 */
#include "screens/home/games_list_screen.h"

#include "l10n/app_locale.h"
#include "screens/home/home_list_body.h"
#include "screens/home/home_open_game.h"
#include "screens/home/home_widgets.h"
#include "storage/game_store.h"
#include "storage/store_watcher.h"
#include "ui/app_navigator.h"
#include "ui/dialog.h"
#include "ui/icons.h"
#include "ui/route.h"
#include "ui/snack_bar.h"
#include "ui/theme.h"
#include "ui/typography.h"
#include "widgets/confirm_dialog.h"
#include "widgets/long_change_notice.h"
#include "widgets/painted_row_list.h"
#include "widgets/refresh_scroll_area.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPointer>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

#include <qcoro/qcorotimer.h>

namespace brumora {

namespace {

// The strings are looked up inside the lambda, once for each game, so records set after a language
// change get their texts in the new language.
GameCardModel::RowOf cardRowOf() {
  return [](const Game& game) { return gameCardRow(game, AppLocale::s()); };
}

QWidget* makeEmptyState(QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->setSpacing(10);
  // This stretch and the equal one at the end keep the picture and texts in the middle of whatever
  // height the body has.
  column->addStretch(1);
  auto* picture = new QLabel(box);
  picture->setPixmap(emptyGamesPicture(64, box->devicePixelRatioF()));
  picture->setFixedSize(64, 64);
  // A label has no opacity of its own, so the picture is dimmed through an effect, which the label
  // then owns.
  auto* effect = new QGraphicsOpacityEffect(picture);
  effect->setOpacity(0.8);
  picture->setGraphicsEffect(effect);
  column->addWidget(picture, 0, Qt::AlignHCenter);
  auto* title = new QLabel(AppLocale::s().noSavedGames(), box);
  QFont f = appFont(TextStyle::bodyLarge);
  f.setPixelSize(18);
  f.setBold(true);
  title->setFont(f);
  title->setAlignment(Qt::AlignCenter);
  column->addWidget(title);
  auto* hint = new QLabel(AppLocale::s().startFirstGame(), box);
  hint->setFont(appFont(TextStyle::bodyMedium));
  hint->setProperty("textRole", QStringLiteral("variant"));
  hint->setAlignment(Qt::AlignCenter);
  hint->setWordWrap(true);
  column->addWidget(hint);
  column->addStretch(1);
  return box;
}
}  // namespace

// With tournament A stored, games of tournament A are left out, while games of an unknown
// tournament B and games with no tournament stay. Where the discipline does not keep tournament
// games apart, all games are returned and the tournaments are not even loaded.
std::vector<Game> savedGamesOf(GameStore& store) {
  std::vector<Game> games = store.loadGames();
  if (!Discipline::over(borrowedStore(store)).rules().tournamentGamesApart) return games;
  QSet<QString> tournamentIds;
  for (const Tournament& t : store.loadTournaments()) tournamentIds.insert(t.id);
  std::erase_if(games, [&](const Game& g) { return g.tournamentId && tournamentIds.contains(*g.tournamentId); });
  return games;
}

GamesListScreen::GamesListScreen(std::vector<Team> teams, GameStore& store, HomeScreenDeps deps, QWidget* parent)
    : StatsPage(AppLocale::s().savedGames(), parent),
      _teams(std::move(teams)),
      _store(store),
      _discipline(Discipline::over(borrowedStore(store))),
      _deps(std::move(deps)) {
  QFont titleFont = titleLabel()->font();
  titleFont.setBold(true);
  titleLabel()->setFont(titleFont);
  _refresh = new QToolButton(this);
  _refresh->setIcon(materialIcon(QStringLiteral("refresh"), &ColorRoles::onSurface));
  _refresh->setIconSize(QSize(24, 24));
  _refresh->setAutoRaise(true);
  _refresh->setToolTip(AppLocale::s().refresh());
  _refresh->setCursor(Qt::PointingHandCursor);
  addAction(_refresh);

  _body = HomeListBody::make(
      this, [](QWidget* parent) { return makeEmptyState(parent); },
      {.rowHeight = GameCardPainter::kRowHeight,
       .rowGap = GameCardPainter::kRowGap,
       .entryStep = kEntryStep,
       .swipeToDelete = true},
      &_painter, [this]() -> QCoro::Task<> { return _load(); });
  setBody(_body.widget);
  _painter.summaryTooltip = AppLocale::s().matchSummaryBtn();
  _painter.rows.bind(&_games);
  _body.list->setModel(&_games);

  // The model may have changed since the row was drawn, so the number is checked before it is cast
  // to an unsigned index.
  connect(_body.list, &PaintedRowList::rowActivated, this, [this](int row) {
    if (_games.contains(row)) _openGame(_games.record(static_cast<size_t>(row)));
  });
  connect(_body.list, &PaintedRowList::buttonClicked, this, [this](int row, int) {
    if (_games.contains(row)) _openSummary(_games.record(static_cast<size_t>(row)));
  });
  // The question and the deletion are two steps: `confirmDelete` only answers yes or no, and
  // `rowDismissed` starts `_delete`.
  _body.list->confirmDismiss = [this](int row) { return confirmDelete(row); };
  connect(_body.list, &PaintedRowList::rowDismissed, this, [this](int row) {
    if (_games.contains(row)) _delete(_games.record(static_cast<size_t>(row)));
  });
  auto* watcher = new StoreWatcher(_store.changes(), {StoreList::games, StoreList::tournaments}, this);
  connect(watcher, &StoreWatcher::changed, this, &GamesListScreen::storeChanged);
  auto refresh = [this] { _body.scroll->refresh(); };
  connect(_refresh, &QToolButton::clicked, this, refresh);
  addRefreshShortcut(this, refresh);
  // Shows the loading state first, because `_load` gives way to the event loop before it reads the
  // store.
  rebuild();
  _load();
}

// `_games` and `_painter` are members and die before the base class deletes the child widgets, so
// the list has to let go of both here.
GamesListScreen::~GamesListScreen() {
  _body.list->setModel(nullptr);
  _body.list->setPainter(nullptr);
}

// The navigator is taken out before `deps` is moved into the page. It must not be null, as it is
// used unchecked.
RouteFuture<std::any> GamesListScreen::open(std::vector<Team> teams, GameStore& store, HomeScreenDeps deps) {
  AppNavigator* navigator = deps.navigator;
  auto* page = new GamesListScreen(std::move(teams), store, std::move(deps));
  return navigator->push<std::any>(std::make_unique<PageRoute>(page, QString::fromLatin1(kRoute)));
}

QCoro::Task<> GamesListScreen::_load() {
  QPointer<GamesListScreen> self(this);
  const int request = ++_request;
  co_await QCoro::sleepFor(std::chrono::milliseconds(0));
  // Of several loads asked for in one go only the last reads the store: with requests 1 and 2
  // pending, the first wakes, finds `_request` at 2 and leaves. `self` is tested first because
  // `_request` belongs to the page.
  if (!self || request != _request) co_return;
  std::vector<Game> games = savedGamesOf(_store);
  _games.setRecords(std::move(games), cardRowOf());
  // Nothing here raises the flag again, so later reloads leave the current cards up until the new
  // ones are in.
  _loading = false;
  rebuild();
}

void GamesListScreen::rebuild() { _body.show(_loading, _games.empty()); }

void GamesListScreen::storeChanged(const StoreChangeBatch& batch) {
  // Classic saved games leave out those of stored tournaments.
  if (batch.touches(StoreList::games) || (_discipline.rules().tournamentGamesApart && batch.touches(StoreList::tournaments))) _load();
}

QCoro::Task<> GamesListScreen::_openGame(Game game) {
  OpenGameRequest request{.game = std::move(game), .discipline = _discipline, .teams = _teams};
  auto opening = openGameWith(_deps, _deps.openGame, std::move(request));
  co_await std::move(opening);
}

QCoro::Task<> GamesListScreen::_openSummary(Game game) {
  OpenGameRequest request{.game = std::move(game), .discipline = _discipline, .teams = _teams};
  auto opening = openSummaryWith(_deps, std::move(request));
  co_await std::move(opening);
}

// Nothing of the page is touched once the dialog is answered, so the page may close meanwhile.
QCoro::Task<bool> GamesListScreen::confirmDelete(int row) {
  if (_deps.navigator == nullptr || !_games.contains(row)) co_return false;
  if (LongChangeNotice::refuseWhileBusy(_deps.snackBars, AppLocale::s().dataChangeBusy())) co_return false;
  const Game game = _games.record(static_cast<size_t>(row));
  ConfirmDialogOptions options{.title = AppLocale::s().deleteGame(),
                               .message = game.redTeamName + QStringLiteral(" vs ") + game.yellowTeamName,
                               .confirmLabel = AppLocale::s().delete_()};
  auto asking = showConfirmDialog(*_deps.navigator, std::move(options));
  co_return co_await std::move(asking);
}

QCoro::Task<> GamesListScreen::_delete(Game game) {
  QPointer<GamesListScreen> self(this);
  // The deliveries' lists are rewritten on a worker thread; one long change at a time.
  const AppStrings& s = AppLocale::s();
  std::optional<LongChangeNotice> running =
      LongChangeNotice::begin(_deps.snackBars, {.progress = s.deletingGame(), .refused = s.dataChangeBusy()});
  if (!running) co_return;
  _games.removeKey(game.id);
  rebuild();
  GameStore* store = &_store;
  // Holds a copy of the message, since the caught exception ends with its handler.
  std::optional<std::runtime_error> failure;
  try {
    QCoro::Task<> deleting = store->deleteGameInBackground(game.id);
    co_await std::move(deleting);
  } catch (const std::exception& e) {
    failure.emplace(e.what());
  }
  // The notice ends before `self` is tested, so that it goes away even when the page has closed.
  running.reset();
  if (!self || !failure) co_return;
  showDeleteFailed(_deps.snackBars, *failure);
  // The card was removed before the store had finished, so after a failure the list is read again
  // from the store.
  _load();
}

}  // namespace brumora
