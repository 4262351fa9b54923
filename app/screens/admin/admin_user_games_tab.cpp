/*
 * Shows a user's games as painted cards under a row of filter chips. New games and chip clicks go
 * through _refilter, which rebuilds _shown, renews the chips and resets the list; _rebuild then
 * picks the page to show. A row number is a place in _shown, whose values are places in _games, so
 * _shown must be rebuilt whenever _games changes. The row list asks this class for heights,
 * painting, buttons and tool tips, and GameCardGeometry gives them the same rectangles. Button
 * clicks come back to activate, which calls the owner's callbacks.
 */
#include "screens/admin/admin_user_games_tab.h"

#include "l10n/app_locale.h"
#include "screens/admin/admin_page_widgets.h"
#include "screens/admin/admin_row_paint.h"
#include "ui/theme.h"

#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace brumora {

namespace {

using row_paint::kStyle;

// Used both to measure the buttons and to paint them, so each button fits its text.
const QString kStatsText = QStringLiteral("Статистика");
const QString kReplayText = QStringLiteral("Повтор");

// Measuring and painting must take the same font, or texts would be cut too early or too late;
// these helpers keep them together.
QFont teamsFont() { return row_paint::boldFont(TextStyle::titleSmall); }
QFont mutedFont() { return appFont(TextStyle::bodyMedium); }
QFont dateFont() { return appFont(TextStyle::bodySmall); }
QFont deletedFont() { return row_paint::boldFont(TextStyle::labelMedium); }

// Where the parts of a game's card lie, for a card at `rect`.
struct GameCardGeometry {
  QRect first;    // pill, deleted mark, date
  QRect second;   // teams, score badge
  QRect third;    // ends, buttons or spinner
  QRect stats;
  QRect replay;
  QRect spinner;

  // Works from the top down and, in the third row, from the right edge inwards. For a card 400
  // wide at x = 0 the inner part runs from 14 to 385; a replay button 100 wide then starts at 286,
  // a statistics button 120 wide at 162, and the spinner at 366.
  explicit GameCardGeometry(const QRect& rect) {
    // One sample text gives the height for all cards, so the layout does not depend on the game.
    const int pillHeight = row_paint::pillSize(QStringLiteral("Классика"), true).height();
    const int secondHeight = std::max(QFontMetrics(teamsFont()).height(), pillHeight);
    const QRect inner = rect.adjusted(kStyle.padding, kStyle.padding, -kStyle.padding, -kStyle.padding);
    first = QRect(inner.left(), inner.top(), inner.width(), pillHeight);
    // QRect::bottom() is the last pixel inside, hence the + 1: a pill 22 high from 14 ends at 35,
    // and this row starts at 44, leaving 8 free pixels.
    second = QRect(inner.left(), first.bottom() + 1 + kStyle.innerSpacing, inner.width(), secondHeight);
    third = QRect(inner.left(), second.bottom() + 1 + kStyle.innerSpacing, inner.width(), kStyle.buttonHeight);
    const QSize replaySize = row_paint::buttonSize(kReplayText);
    const QSize statsSize = row_paint::buttonSize(kStatsText);
    replay = QRect(QPoint(third.right() + 1 - replaySize.width(), third.top()), replaySize);
    stats = QRect(QPoint(replay.left() - 4 - statsSize.width(), third.top()), statsSize);
    // center() rounds down for an even height, and the + 1 makes up for it: in a row of 36 from y
    // = 0 it gives 17, so the spinner starts at 17 - 10 + 1 = 8, with 8 pixels above and below.
    spinner = QRect(third.right() + 1 - kStyle.spinner, third.center().y() - kStyle.spinner / 2 + 1, kStyle.spinner,
                    kStyle.spinner);
  }

  // The probe's own size does not matter, as the rows are stacked from its top. With a pill of 22
  // and a lower team text the height is 14 + 22 + 8 + 22 + 8 + 36 + 14 = 124.
  [[nodiscard]] static int height() {
    const QRect probe(0, 0, 400, 0);
    const GameCardGeometry g(probe);
    return g.third.bottom() + 1 + kStyle.padding;
  }
};

}  // namespace

AdminUserGamesTab::AdminUserGamesTab(Callbacks callbacks, QWidget* parent)
    : QWidget(parent), _callbacks(std::move(callbacks)) {
  _stack = new QStackedLayout(this);
  _spinner = makeSpinnerPage(this);
  _noGames = makeEmptyState(QStringLiteral("sports_esports"), QStringLiteral("У пользователя пока нет сохраненных игр в облаке"), this);
  _listPage = new QWidget(this);
  auto* column = new QVBoxLayout(_listPage);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  _chipRow = new AdminChipRow(_listPage);
  // _refilter finds a chip by its filter's number, so the chips must be added in the order of the
  // enum values, starting at 0.
  for (DisciplineFilter filter : kDisciplineFilters) {
    QPushButton* chip = makeAdminChip(_chipRow);
    connect(chip, &QPushButton::clicked, this, [this, filter] {
      _disciplineFilter = filter;
      _refilter();
    });
    _chipRow->addChip(chip);
    _chips << chip;
  }
  _deletedChip = makeAdminChip(_chipRow);
  _deletedChip->setObjectName(QStringLiteral("adminShowDeleted"));
  connect(_deletedChip, &QPushButton::clicked, this, [this] {
    _showDeleted = !_showDeleted;
    _refilter();
  });
  _chipRow->addChip(_deletedChip);
  auto* chipHost = new QWidget(_listPage);
  auto* chipPad = new QHBoxLayout(chipHost);
  chipPad->setContentsMargins(16, 4, 16, 0);
  chipPad->addWidget(_chipRow);
  column->addWidget(chipHost);
  auto* divider = new QFrame(_listPage);
  divider->setFrameShape(QFrame::HLine);
  column->addWidget(divider);
  auto* body = new QWidget(_listPage);
  _bodyStack = new QStackedLayout(body);
  // With false, a click on a card outside its buttons opens nothing.
  _rows = new PaintedRowList(row_paint::cardListStyle(false), body);
  _rows->setPainter(this);
  connect(_rows, &PaintedRowList::buttonClicked, this, &AdminUserGamesTab::activate);
  _rows->setObjectName(QStringLiteral("adminGameRows"));
  _notFound = makeEmptyState(QStringLiteral("search_off"), QStringLiteral("Матчи не найдены"), body);
  _bodyStack->addWidget(_rows);
  _bodyStack->addWidget(_notFound);
  column->addWidget(body, 1);

  _stack->addWidget(_spinner);
  _stack->addWidget(_noGames);
  _stack->addWidget(_listPage);
  // Gives the chips their first texts and styles and picks the first page.
  _refilter();
}

void AdminUserGamesTab::setGames(QList<AdminGame> games) {
  _games = std::move(games);
  _refilter();
}

void AdminUserGamesTab::setLoading(bool loading) {
  _loading = loading;
  // The filter result does not depend on this flag, so choosing the page again is enough.
  _rebuild();
}

void AdminUserGamesTab::setLoadingGameId(std::optional<QString> id) {
  // Looked up before the id is replaced: the old row has to be repainted to get its buttons back.
  // It is -1 when no shown row was loading.
  const int was = _loadingGameId ? rowOf(*_loadingGameId) : -1;
  _loadingGameId = std::move(id);
  const int now = _loadingGameId ? rowOf(*_loadingGameId) : -1;
  _rows->updateRow(was);
  _rows->setSpinningRows(now >= 0 ? QList<int>{now} : QList<int>{});
}

QWidget* AdminUserGamesTab::shownBody() const {
  QWidget* page = _stack->currentWidget();
  if (page != _listPage) return page;
  return _bodyStack->currentWidget();
}

QList<AdminGame> AdminUserGamesTab::shownGames() const {
  QList<AdminGame> games;
  games.reserve(_shown.size());
  for (int index : _shown) games << _games[index];
  return games;
}

// Answers -1 for a game that is unknown or filtered out, and the first match if an id occurs
// twice.
int AdminUserGamesTab::rowOf(const QString& gameId) const {
  for (int row = 0; row < _shown.size(); ++row)
    if (_games[_shown[row]].id == gameId) return row;
  return -1;
}

void AdminUserGamesTab::_refilter() {
  // One pass: the chips count the visible games, the list keeps those passing the filter.
  qsizetype counts[std::size(kDisciplineFilters)] = {};
  _shown.clear();
  for (int i = 0; i < _games.size(); ++i) {
    const AdminGame& game = _games[i];
    // Deleted games are left out before the counting while they are hidden, so the numbers on the
    // chips match what a click on them would list.
    if (game.deleted && !_showDeleted) continue;
    for (DisciplineFilter filter : kDisciplineFilters)
      if (passesDiscipline(filter, game.isDoubleMixed())) ++counts[static_cast<int>(filter)];
    if (passesDiscipline(_disciplineFilter, game.isDoubleMixed())) _shown << i;
  }
  for (DisciplineFilter filter : kDisciplineFilters) {
    QPushButton* chip = _chips[static_cast<int>(filter)];
    chip->setText(disciplineChipLabel(filter, counts[static_cast<int>(filter)]));
    styleAdminChip(chip, filter == _disciplineFilter);
  }
  _deletedChip->setText(AppLocale::s().adminShowDeleted());
  styleAdminChip(_deletedChip, _showDeleted);
  // Comes after _shown is complete, since the list reads its rows through this class.
  _rows->reset();
  // Filtering can move the loading game to another row or hide it, so its row is looked up again;
  // a hidden one spins nowhere.
  const int loadingRow = _loadingGameId ? rowOf(*_loadingGameId) : -1;
  _rows->setSpinningRows(loadingRow >= 0 ? QList<int>{loadingRow} : QList<int>{});
  _rebuild();
}

void AdminUserGamesTab::_rebuild() {
  // Tested first, so that a list still on its way is not reported as empty.
  if (_loading) {
    _stack->setCurrentWidget(_spinner);
    return;
  }
  // Asks _games and not _shown: if every game is deleted and hidden, the list page stays up with
  // its chips, and the deleted ones can still be switched on.
  if (_games.isEmpty()) {
    _stack->setCurrentWidget(_noGames);
    return;
  }
  _stack->setCurrentWidget(_listPage);
  _bodyStack->setCurrentWidget(_shown.isEmpty() ? _notFound : static_cast<QWidget*>(_rows));
}

// Collects a card's texts without painting; a row out of range gives an empty look.
AdminGameRowLook AdminUserGamesTab::rowLook(int row) const {
  AdminGameRowLook look;
  if (row < 0 || row >= _shown.size()) return look;
  const AdminGame& game = shownGame(row);
  look.discipline = disciplineName(game.isDoubleMixed());
  look.deleted = game.deleted;
  if (game.createdAt) look.date = datePart(*game.createdAt);
  look.teams = game.redTeamName + QStringLiteral(" vs ") + game.yellowTeamName;
  // Needs both scores, such as "5 : 3". If one is missing the text stays empty, and paintRow then
  // leaves out the badge and gives the teams the whole row.
  if (game.finalRedScore && game.finalYellowScore)
    look.score = QString::number(*game.finalRedScore) + QStringLiteral(" : ") + QString::number(*game.finalYellowScore);
  look.ends = QStringLiteral("Эндов: ") + QString::number(game.ends);
  look.loading = _loadingGameId && *_loadingGameId == game.id;
  return look;
}

int AdminUserGamesTab::rowHeight(int, int) const {
  // Computed once, at the first call, and kept; neither the row nor the width changes it.
  static const int height = GameCardGeometry::height();
  return height;
}

// Unlike rowLook, this reads shownGame(row) without a range test, so the row must exist.
void AdminUserGamesTab::paintRow(QPainter& p, int row, const QRect& rect, const RowPaintState& state) const {
  const AppTheme& theme = *state.theme;
  const ColorRoles& roles = theme.roles();
  const bool dark = theme.brightness() == Brightness::dark;
  const AdminGameRowLook look = rowLook(row);
  const GameCardGeometry g(rect);
  row_paint::drawCard(p, roles, rect, state);

  // The pill, the deleted mark, the date at the far end.
  const bool dm = shownGame(row).isDoubleMixed();
  const QSize pill = row_paint::pillSize(look.discipline, true);
  row_paint::drawPill(p, QRect(g.first.topLeft(), pill), look.discipline, dm ? admin_colors::kTeal : admin_colors::kBlue,
                      dark, true);
  // Without a date the deleted mark may run to the end of the row.
  int dateLeft = g.first.right() + 1;
  if (!look.date.isEmpty()) {
    const int width = QFontMetrics(dateFont()).horizontalAdvance(look.date);
    dateLeft = g.first.right() + 1 - width;
    row_paint::drawLine(p, QRect(dateLeft, g.first.top(), width, g.first.height()), look.date, dateFont(),
                        roleColor(roles, &ColorRoles::onSurfaceVariant));
  }
  if (look.deleted) {
    const int left = g.first.left() + pill.width() + 8;
    // On a narrow card the pill and the date can meet, and max keeps the width from going
    // negative. A pill of 90 and a date from 316 on a card at x = 0 leave 316 - 8 - 112 = 196.
    row_paint::drawLine(p, QRect(left, g.first.top(), std::max(0, dateLeft - 8 - left), g.first.height()),
                        AppLocale::s().adminDeleted(), deletedFont(), roleColor(roles, &ColorRoles::error));
  }

  // The teams, cut to what the badge leaves.
  int teamsRight = g.second.right();
  if (!look.score.isEmpty()) {
    const QSize badge = row_paint::pillSize(look.score, true);
    const QRect box(g.second.right() + 1 - badge.width(), g.second.center().y() - badge.height() / 2 + 1, badge.width(),
                    badge.height());
    row_paint::drawPill(p, box, look.score, admin_colors::kBlue, dark, true);
    // The last pixel for the teams, 8 free pixels before the badge: a badge from 336 gives 327.
    teamsRight = box.left() - 8 - 1;
  }
  row_paint::drawLine(p, QRect(g.second.left(), g.second.top(), teamsRight - g.second.left() + 1, g.second.height()),
                      look.teams, teamsFont(), roleColor(roles, &ColorRoles::onSurface));

  // The ends; Statistics and Replay, or the spinner.
  const int endsRight = look.loading ? g.spinner.left() - 8 : g.stats.left() - 8;
  row_paint::drawLine(p, QRect(g.third.left(), g.third.top(), endsRight - g.third.left(), g.third.height()), look.ends,
                      mutedFont(), roleColor(roles, &ColorRoles::onSurfaceVariant));
  // Agrees with buttons(), which offers none for this row while it loads.
  if (look.loading) {
    row_paint::drawSpinner(p, roles, g.spinner, state.spinnerAngle);
    return;
  }
  row_paint::drawButton(p, roles, g.stats, QStringLiteral("bar_chart"), kStatsText, state.hoveredButton == statsAction,
                        state.focused && state.focusedButton == statsAction);
  row_paint::drawButton(p, roles, g.replay, QStringLiteral("play_arrow"), kReplayText,
                        state.hoveredButton == replayAction, state.focused && state.focusedButton == replayAction);
}

QList<RowButton> AdminUserGamesTab::buttons(int row, const QRect& rect) const {
  // A loading row has no buttons, so its game cannot be opened a second time meanwhile.
  if (row < 0 || row >= _shown.size() || (_loadingGameId && *_loadingGameId == shownGame(row).id)) return {};
  const GameCardGeometry g(rect);
  return {{.rect = g.stats, .action = statsAction}, {.rect = g.replay, .action = replayAction}};
}

QString AdminUserGamesTab::toolTipAt(int row, const QRect& rect, QPoint point) const {
  const AdminGameRowLook look = rowLook(row);
  const GameCardGeometry g(rect);
  if (!g.second.contains(point)) return {};
  int room = g.second.width();
  // Must take off the same room as paintRow, the badge and 8 pixels, or the tip would not match
  // the cut: 372 - 50 - 8 = 314.
  if (!look.score.isEmpty()) room -= row_paint::pillSize(look.score, true).width() + 8;
  return row_paint::fits(look.teams, teamsFont(), room) ? QString() : look.teams;
}

void AdminUserGamesTab::activate(int row, int action) {
  if (row < 0 || row >= _shown.size()) return;
  // A copy: the callback may change the list.
  const AdminGame game = shownGame(row);
  // An unknown action or an unset callback does nothing.
  if (action == statsAction && _callbacks.onStats) _callbacks.onStats(game);
  if (action == replayAction && _callbacks.onReplay) _callbacks.onReplay(game);
}

}  // namespace brumora
