/*
 * Shows the stored games of one discipline in a list and opens a game or the new-game form from
 * it. reload() reads the store into _games and sorts it, fill() builds one row for each game in
 * the same order, and fitRows() sets the row heights for the current width. _openGame and
 * _startNewGame are coroutines that hold _busy while their page is open and call reload() once it
 * has closed, also after a failure. Row numbers are indexes into _games, so list and vector have
 * to change together.
 */
#include "screens/game/launcher/stored_games_stand_in.h"

#include "l10n/app_locale.h"
#include "screens/game/launcher/quick_new_game_page.h"
#include "storage/local_storage.h"
#include "storage/local_storage_dm.h"
#include "ui/snack_bar.h"
#include "ui/theme.h"
#include "ui/typography.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace brumora {

namespace {

struct Style {
  int spacing = 12;
  int rowPadding = 10;
  int lineGap = 2;
  // The theme's list items keep 16 px free at either side.
  int itemInset = 32;
};
constexpr Style kStyle;

QString errorText(const std::exception& e) { return QString::fromUtf8(e.what()); }

}  // namespace

StoredGamesStandIn::StoredGamesStandIn(GameLauncherEnv env, bool isDm, QWidget* parent)
    : QWidget(parent), _env(std::move(env)), _isDm(isDm) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(kStyle.spacing);
  auto* header = new QHBoxLayout;
  _heading = new QLabel(this);
  _heading->setFont(appFont(TextStyle::titleMedium));
  _newGame = new QPushButton(this);
  setButtonVariant(_newGame, ButtonVariant::filled);
  header->addWidget(_heading, 1);
  header->addWidget(_newGame);
  column->addLayout(header);
  _list = new QListWidget(this);
  _list->setFrameShape(QFrame::NoFrame);
  _list->setFont(appFont(TextStyle::bodyLarge));
  _list->setUniformItemSizes(false);
  _list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _list->setCursor(Qt::PointingHandCursor);
  column->addWidget(_list, 1);
  // Titles wrap, so row heights depend on the viewport's width; watching its resizes lets
  // eventFilter refit them.
  _list->viewport()->installEventFilter(this);
  _empty = new QLabel(this);
  _empty->setFont(appFont(TextStyle::bodyMedium));
  _empty->setProperty("textRole", QStringLiteral("variant"));
  _empty->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  column->addWidget(_empty, 1);

  connect(_list, &QListWidget::itemActivated, this,
          [this](QListWidgetItem* item) { (void)_openGame(_list->row(item)); });
  // Where a single click also activates an item, both signals arrive for one press; _busy turns
  // the second call into a no-op.
  connect(_list, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { (void)_openGame(_list->row(item)); });
  connect(_newGame, &QPushButton::clicked, this, [this] { (void)_startNewGame(); });
  // The fill() in here runs over a still empty _games; reload() then loads the games and fills
  // again.
  retranslate();
  reload();
}

void StoredGamesStandIn::setDm(bool isDm) {
  if (_isDm == isDm) return;
  _isDm = isDm;
  reload();
}

void StoredGamesStandIn::reload() {
  try {
    _games = _isDm ? (_env.dmStore != nullptr ? *_env.dmStore : LocalStorageDm::instance()).loadGames()
                   : (_env.classicStore != nullptr ? *_env.classicStore : LocalStorage::instance()).loadGames();
  } catch (const std::exception& e) {
    // Rows from before a failed read must not stay: after setDm they would belong to the other
    // discipline.
    _games.clear();
    if (_env.snackBars != nullptr) {
      _env.snackBars->showSnackBar({.message = AppLocale::s().loadFailed() + QStringLiteral(": ") + errorText(e)});
    }
  }
  // Descending by creation time; games with equal times keep the order the store returned.
  std::stable_sort(_games.begin(), _games.end(),
                   [](const Game& a, const Game& b) { return a.createdAt > b.createdAt; });
  fill();
}

void StoredGamesStandIn::retranslate() {
  const AppStrings& s = AppLocale::s();
  _heading->setText(s.savedGames());
  _newGame->setText(s.newGame());
  _empty->setText(s.noSavedGames());
  // The rows hold translated status words, so they are rebuilt as well.
  fill();
}

void StoredGamesStandIn::fill() {
  const AppStrings& s = AppLocale::s();
  _list->clear();
  for (const Game& game : _games) {
    QString title = game.redTeamName + QStringLiteral(" — ") + game.yellowTeamName;
    // The score is added only when both halves are present, since either optional may be unset and
    // both are dereferenced below.
    if (game.status == GameStatus::completed && game.finalRedScore && game.finalYellowScore) {
      title += QStringLiteral("   %1 : %2").arg(*game.finalRedScore).arg(*game.finalYellowScore);
    }
    const QString line = (game.status == GameStatus::completed ? s.completed() : s.ongoing()) +
                         QStringLiteral(" · ") + game.createdAt.toLocal().dayMonthYear();
    // The labels take no clicks: a press reaches the list and opens the game.
    auto* row = new QWidget;
    auto* texts = new QVBoxLayout(row);
    texts->setContentsMargins(0, kStyle.rowPadding, 0, kStyle.rowPadding);
    texts->setSpacing(kStyle.lineGap);
    auto* titleLabel = new QLabel(keepDashesAttached(title), row);
    titleLabel->setFont(appFont(TextStyle::bodyLarge));
    titleLabel->setWordWrap(true);
    auto* lineLabel = new QLabel(line, row);
    lineLabel->setFont(appFont(TextStyle::bodyMedium));
    lineLabel->setProperty("textRole", QStringLiteral("variant"));
    texts->addWidget(titleLabel);
    texts->addWidget(lineLabel);
    texts->addStretch(1);
    auto* item = new QListWidgetItem(_list);
    // The row widget draws the text, so the item carries it for accessibility and for rowText(): a
    // first line such as Red — Blue   5 : 3, then the status and date.
    item->setData(Qt::AccessibleTextRole, title + QLatin1Char('\n') + line);
    _list->setItemWidget(item, row);
  }
  fitRows();
  _list->setVisible(!_games.empty());
  _empty->setVisible(_games.empty());
}

void StoredGamesStandIn::fitRows() {
  // A viewport 400 wide leaves 368 for the row; the clamp keeps a very narrow one from giving a
  // negative width.
  const int width = std::max(0, _list->viewport()->width() - kStyle.itemInset);
  for (int i = 0; i < _list->count(); ++i) {
    QListWidgetItem* item = _list->item(i);
    QWidget* row = _list->itemWidget(item);
    if (row == nullptr) continue;
    const int height = row->hasHeightForWidth() ? row->heightForWidth(width) : row->sizeHint().height();
    // The item's hint reserves the space and the fixed height makes the widget fill it, so both
    // take the same value.
    item->setSizeHint({width, height});
    row->setFixedHeight(height);
  }
}

bool StoredGamesStandIn::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _list->viewport() && event->type() == QEvent::Resize) fitRows();
  return QWidget::eventFilter(watched, event);
}

QString StoredGamesStandIn::rowText(int row) const {
  QListWidgetItem* item = _list->item(row);
  return item != nullptr ? item->data(Qt::AccessibleTextRole).toString() : QString();
}

QCoro::Task<> StoredGamesStandIn::_openGame(int row) {
  if (_busy || row < 0 || row >= static_cast<int>(_games.size())) co_return;
  QPointer<StoredGamesStandIn> self(this);
  _busy = true;
  // A copy, because reload() can replace _games while the opened page is still up.
  const Game game = _games[static_cast<size_t>(row)];
  std::vector<Team> teams;
  try {
    if (!_isDm) teams = (_env.classicStore != nullptr ? *_env.classicStore : LocalStorage::instance()).loadTeams();
    QCoro::Task<> opened = GameLauncher::open({.page = this, .env = _env}, game, _isDm, {.teams = std::move(teams)});
    co_await std::move(opened);
  } catch (const std::exception& e) {
    if (self && _env.snackBars != nullptr) {
      _env.snackBars->showSnackBar({.message = AppLocale::s().loadFailed() + QStringLiteral(": ") + errorText(e)});
    }
  }
  // The widget may have been destroyed during the await, so no member may be touched before this
  // check.
  if (!self) co_return;
  _busy = false;
  reload();
}

QCoro::Task<> StoredGamesStandIn::_startNewGame() {
  // The flag is shared with _openGame, so neither can start while the other's page is open.
  if (_busy) co_return;
  QPointer<StoredGamesStandIn> self(this);
  _busy = true;
  try {
    QCoro::Task<> started = startQuickNewGame(_env, _isDm);
    co_await std::move(started);
  } catch (const std::exception& e) {
    if (self && _env.snackBars != nullptr) {
      _env.snackBars->showSnackBar({.message = AppLocale::s().loadFailed() + QStringLiteral(": ") + errorText(e)});
    }
  }
  if (!self) co_return;
  _busy = false;
  reload();
}

}  // namespace brumora
