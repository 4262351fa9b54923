/*
 * Lays out, paints and answers clicks for the cards of a user's teams and tournaments, filtered by
 * discipline. The base tab owns the pages and chips; a chip press or a new list runs `refilter`,
 * which has the derived tab pick its entries and then chooses the page to show. Card rows are not
 * list positions: `_shown` maps a row to its entry, and the per-entry caches are keyed by the
 * entry. Painting, heights, tooltips and button areas are worked out from the same sizes, so a
 * change to one part of a card has to be made in each of them.
 */
#include "screens/admin/admin_user_teams_tab.h"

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

#include <algorithm>

namespace brumora {

namespace {

using row_paint::kStyle;

const QString kNoPlayers = QStringLiteral("Игроки не указаны");
const QString kNoTournamentGames = QStringLiteral("Сыгранные матчи не привязаны или пока не синхронизированы");
const QString kTournamentStatsText = QStringLiteral("Вся статистика турнира");

// The fonts used to draw the text also decide in the tooltips whether it was cut, so drawing and
// fit tests must keep sharing them.
QFont cardTitleFont() { return row_paint::boldFont(TextStyle::titleMedium); }
QFont cardTextFont() { return appFont(TextStyle::bodyMedium); }
QFont headingFont() { return appFont(TextStyle::labelLarge); }

// The name cut to what the pill leaves, the pill at the far end; answers the height used.
int titleHeight() {
  // Measured once, on first use, from the bold title font and a sample pill, whichever is taller.
  // Heights, painting and tooltips all add this one value, so the parts below the title line up.
  static const int height = std::max(row_paint::metricsOf(TextStyle::titleMedium, true).height(),
                                     row_paint::pillSize(QStringLiteral("Классика"), true).height());
  return height;
}

QRect titlePillRect(const QRect& inner, bool dm) {
  // `QRect::right()` is the last pixel inside, hence the + 1: with inner left 16 and width 300,
  // right() is 315, and an 80 wide pill starts at 236 and ends on 315. Only the top and right edge
  // of `inner` are read, so a rect of zero height works too.
  const QSize pill = row_paint::pillSize(disciplineName(dm), true);
  return {QPoint(inner.right() + 1 - pill.width(), inner.top() + (titleHeight() - pill.height()) / 2), pill};
}

// The pill is placed first and the name gets what is left, less a gap of 8. `titleToolTip`
// computes the same name rect and must change along with it.
void paintTitle(QPainter& p, const AppTheme& theme, const QRect& inner, const QString& name, bool dm) {
  const QRect pill = titlePillRect(inner, dm);
  row_paint::drawPill(p, pill, disciplineName(dm), dm ? admin_colors::kTeal : admin_colors::kBlue,
                      theme.brightness() == Brightness::dark, true);
  row_paint::drawLine(p, QRect(inner.left(), inner.top(), pill.left() - 8 - inner.left(), titleHeight()), name,
                      cardTitleFont(), roleColor(theme.roles(), &ColorRoles::onSurface));
}

// Answers the full name only when the point is over the name and the name does not fit there; an
// empty string lets the caller go on to other parts of the card.
QString titleToolTip(const QRect& inner, const QString& name, bool dm, QPoint point) {
  const QRect pill = titlePillRect(inner, dm);
  const QRect title(inner.left(), inner.top(), pill.left() - 8 - inner.left(), titleHeight());
  if (!title.contains(point) || row_paint::fits(name, cardTitleFont(), title.width())) return {};
  return name;
}

QRect innerOf(const QRect& rect) {
  return rect.adjusted(kStyle.padding, kStyle.padding, -kStyle.padding, -kStyle.padding);
}

// The box is made far taller than the text needs, so only the width limits it and the result is
// the wrapped height. The width is held to at least 1 because a narrow card may leave nothing
// after its padding.
int wrappedHeight(const QString& text, const QFont& font, int width) {
  return QFontMetrics(font).boundingRect(QRect(0, 0, std::max(1, width), 1 << 20), Qt::TextWordWrap, text).height();
}

}  // namespace

// --- shared layout ------------------------------------------------------------------------------

AdminFilteredTab::AdminFilteredTab(const QString& emptyIcon, const QString& emptyText, const QString& notFoundText,
                                   bool rowsOpen, QWidget* parent)
    : QWidget(parent) {
  // Nothing here may call `refilter`: the counts and the picking are pure virtual until the
  // derived part exists. The chips therefore stay without text until the derived constructor calls
  // it.
  _stack = new QStackedLayout(this);
  _spinner = makeSpinnerPage(this);
  _empty = makeEmptyState(emptyIcon, emptyText, this);
  _listPage = new QWidget(this);
  auto* column = new QVBoxLayout(_listPage);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* chipRow = new AdminChipRow(_listPage);
  // Chips are stored in the order of `kDisciplineFilters` but looked up by the filter's numeric
  // value, so that order must follow the enum values.
  for (DisciplineFilter filter : kDisciplineFilters) {
    QPushButton* chip = makeAdminChip(chipRow);
    // The filter is captured by value, as the loop variable is gone by the time a chip is clicked.
    connect(chip, &QPushButton::clicked, this, [this, filter] {
      _disciplineFilter = filter;
      refilter();
    });
    chipRow->addChip(chip);
    _chips << chip;
  }
  auto* chipHost = new QWidget(_listPage);
  auto* chipPad = new QHBoxLayout(chipHost);
  chipPad->setContentsMargins(16, 4, 16, 0);
  chipPad->addWidget(chipRow);
  column->addWidget(chipHost);
  auto* divider = new QFrame(_listPage);
  divider->setFrameShape(QFrame::HLine);
  column->addWidget(divider);
  // A second stack below the chips swaps the cards for the "not found" text, so the chips stay
  // reachable when a filter matches nothing.
  auto* body = new QWidget(_listPage);
  _bodyStack = new QStackedLayout(body);
  _rows = new PaintedRowList(row_paint::cardListStyle(rowsOpen), body);
  _rows->setPainter(this);
  _notFound = makeEmptyState(QStringLiteral("search_off"), notFoundText, body);
  _bodyStack->addWidget(_rows);
  _bodyStack->addWidget(_notFound);
  column->addWidget(body, 1);
  _stack->addWidget(_spinner);
  _stack->addWidget(_empty);
  _stack->addWidget(_listPage);
}

// Only the page changes; entries, filter and picked rows are kept, so ending the loading shows
// them again without a new pick.
void AdminFilteredTab::setLoading(bool loading) {
  _loading = loading;
  showPage();
}

// Looks through the list page to what its inner stack shows, so the answer is the spinner, the
// empty text, the cards or the "not found" text.
QWidget* AdminFilteredTab::shownBody() const {
  QWidget* page = _stack->currentWidget();
  return page == _listPage ? _bodyStack->currentWidget() : page;
}

void AdminFilteredTab::refilter() {
  const qsizetype dm = dmCount();
  // Indexed by the filter's value: the whole list, the rest without mixed doubles, mixed doubles.
  // Five entries with two of mixed doubles give 5, 3 and 2. The counts ignore the chosen filter.
  const qsizetype counts[] = {entryCount(), entryCount() - dm, dm};
  for (DisciplineFilter filter : kDisciplineFilters) {
    QPushButton* chip = _chips[static_cast<int>(filter)];
    chip->setText(disciplineChipLabel(filter, counts[static_cast<int>(filter)]));
    styleAdminChip(chip, filter == _disciplineFilter);
  }
  // The pick comes before the list is reset, because `rowCount` answers from the picked entries,
  // and before `showPage`, which reads the count.
  _shownCount = pickShown();
  _rows->reset();
  showPage();
}

// The order of the tests matters: loading hides even a filled list, an empty list hides the chips,
// and only a list with entries can end in "not found".
void AdminFilteredTab::showPage() {
  if (_loading) {
    _stack->setCurrentWidget(_spinner);
    return;
  }
  if (entryCount() == 0) {
    _stack->setCurrentWidget(_empty);
    return;
  }
  _stack->setCurrentWidget(_listPage);
  _bodyStack->setCurrentWidget(_shownCount == 0 ? _notFound : static_cast<QWidget*>(_rows));
}

// --- teams --------------------------------------------------------------------------------------

AdminUserTeamsTab::AdminUserTeamsTab(QWidget* parent)
    : AdminFilteredTab(QStringLiteral("groups"), QStringLiteral("У пользователя пока нет сохраненных составов в облаке"),
                       QStringLiteral("Составы не найдены"), false, parent) {
  rows()->setObjectName(QStringLiteral("adminTeamRows"));
  // Called here and not in the base constructor, since only now do the virtual calls reach this
  // class and its lists exist. It gives the chips their first text and shows the empty page.
  refilter();
}

void AdminUserTeamsTab::setTeams(QList<AdminTeam> teams) {
  _teams = std::move(teams);
  // One slot per team, all unmeasured. It must be done before `refilter`, as the old sizes belong
  // to other teams and the slots are indexed by position in `_teams`.
  _chipSizes.assign(static_cast<std::size_t>(_teams.size()), std::nullopt);
  refilter();
}

// Builds the map from row to team. With a classic, a mixed doubles and a classic team, the filter
// for classic gives {0, 2}, so row 1 is team 2.
qsizetype AdminUserTeamsTab::pickShown() {
  _shown.clear();
  for (int i = 0; i < _teams.size(); ++i)
    if (passesDiscipline(disciplineFilter(), _teams[i].isDoubleMixed())) _shown << i;
  return _shown.size();
}

AdminTeamRowLook AdminUserTeamsTab::rowLook(int row) const {
  AdminTeamRowLook look;
  // A row out of range gives an empty look. The measuring and painting methods have no such test
  // and need a row below `rowCount`.
  if (row < 0 || row >= _shown.size()) return look;
  const AdminTeam& team = _teams[_shown[row]];
  look.name = team.name;
  look.discipline = disciplineName(team.isDoubleMixed());
  // The role follows from the player's position in the list and the discipline, so the order of
  // `players` must be kept.
  for (int i = 0; i < team.players.size(); ++i)
    look.players << team.players[i] + QStringLiteral(" (") + playerRole(team.isDoubleMixed(), i) + u')';
  return look;
}

const QList<QSize>& AdminUserTeamsTab::chipSizes(int row) const {
  // Keyed by team and not by row, so measured sizes survive a change of filter. The reference
  // stays good until `setTeams` rebuilds the slots.
  std::optional<QList<QSize>>& sizes = _chipSizes[static_cast<std::size_t>(_shown[row])];
  if (!sizes) {
    // Filled in even when there are no players, so that an empty list counts as measured.
    sizes.emplace();
    for (const QString& label : rowLook(row).players) sizes->append(row_paint::playerChipSize(label));
  }
  return *sizes;
}

// Adds up the same steps `paintRow` takes down the card: padding, title, spacing, chips or the
// one-line note, padding. Passing no output list to `flow` asks for the used height alone.
int AdminUserTeamsTab::rowHeight(int row, int width) const {
  const int inner = width - 2 * kStyle.padding;
  const QList<QSize>& sizes = chipSizes(row);
  const int body = sizes.isEmpty() ? row_paint::metricsOf(TextStyle::bodyMedium).height() : row_paint::flow(sizes, inner, nullptr);
  return 2 * kStyle.padding + titleHeight() + kStyle.innerSpacing + body;
}

// Guesses the height without building or measuring the labels, which `rowHeight` has to do on
// first use.
int AdminUserTeamsTab::estimatedRowHeight(int row, int width) const {
  constexpr int kGuessedChipWidth = 170;
  const qsizetype players = _teams[_shown[row]].players.size();
  const int inner = std::max(1, width - 2 * kStyle.padding);
  const int chipHeight = kStyle.badge + 8;
  // Rounds the guessed total width up to whole lines. If the chip spacing were 8 and the inner
  // width 400, five players would give (5 * 178 + 399) / 400 = 3 lines. The inner width is held to
  // at least 1 above, as it is the divisor.
  const qsizetype lines = (players * (kGuessedChipWidth + kStyle.chipSpacing) + inner - 1) / inner;
  const int body = players == 0 ? row_paint::metricsOf(TextStyle::bodyMedium).height()
                                : static_cast<int>(lines * chipHeight + (lines - 1) * kStyle.chipSpacing);
  return 2 * kStyle.padding + titleHeight() + kStyle.innerSpacing + body;
}

void AdminUserTeamsTab::paintRow(QPainter& p, int row, const QRect& rect, const RowPaintState& state) const {
  const AppTheme& theme = *state.theme;
  const ColorRoles& roles = theme.roles();
  row_paint::drawCard(p, roles, rect, state);
  const QRect inner = innerOf(rect);
  const AdminTeamRowLook look = rowLook(row);
  paintTitle(p, theme, inner, look.name, _teams[_shown[row]].isDoubleMixed());
  const int top = inner.top() + titleHeight() + kStyle.innerSpacing;
  if (look.players.isEmpty()) {
    row_paint::drawLine(p, QRect(inner.left(), top, inner.width(), row_paint::metricsOf(TextStyle::bodyMedium).height()), kNoPlayers,
                        cardTextFont(), roleColor(roles, &ColorRoles::onSurfaceVariant));
    return;
  }
  QList<QRect> placed;
  // The chips are placed from 0,0 and moved below the title afterwards; `toolTipAt` repeats the
  // same placing and shift to find the chip under the pointer.
  row_paint::flow(chipSizes(row), inner.width(), &placed);
  for (int i = 0; i < placed.size(); ++i) {
    const QRect chip = placed[i].translated(inner.left(), top);
    // Stops at the first chip below the painted area. Without clipping the painter reports an
    // empty clip rect, which would make chips look out of view, so `hasClipping` has to hold as
    // well.
    if (chip.top() > p.clipBoundingRect().bottom() && p.hasClipping()) break;
    row_paint::drawPlayerChip(p, roles, chip, QString::number(i + 1), look.players[i]);
  }
}

QString AdminUserTeamsTab::toolTipAt(int row, const QRect& rect, QPoint point) const {
  const QRect inner = innerOf(rect);
  const AdminTeam& team = _teams[_shown[row]];
  QString tip = titleToolTip(inner, team.name, team.isDoubleMixed(), point);
  if (!tip.isEmpty() || team.players.isEmpty()) return tip;
  QList<QRect> placed;
  const QList<QSize>& sizes = chipSizes(row);
  row_paint::flow(sizes, inner.width(), &placed);
  const int top = inner.top() + titleHeight() + kStyle.innerSpacing;
  for (int i = 0; i < placed.size(); ++i) {
    // A chip placed narrower than its measured size has its label cut; only then is the whole
    // label worth a tooltip.
    if (placed[i].translated(inner.left(), top).contains(point) && placed[i].width() < sizes[i].width())
      return rowLook(row).players[i];
  }
  return {};
}

// --- tournaments --------------------------------------------------------------------------------

struct AdminUserTournamentsTab::Layout {
  // One game's line. A `dividerY` of -1 means no line above it, and `score` stays an invalid rect
  // unless both final scores are known. `spinner` lies over the place of the replay button.
  struct GameLine {
    QRect names;
    QRect score;
    QRect stats;
    QRect replay;
    QRect spinner;
    int dividerY = -1;
  };
  // Gives the left edge, top and width of the content; its height is left at zero, the card's full
  // height being in `height`.
  QRect inner;
  QRect date;
  QRect teamsHeading;
  QList<QRect> teamChips;
  QRect allStats;
  QRect gamesHeading;
  // Set only when the tournament has no games to show; otherwise it stays invalid, which
  // `paintRow` tests.
  QRect none;
  QList<GameLine> games;
  int height = 0;
};

AdminUserTournamentsTab::AdminUserTournamentsTab(Callbacks callbacks, QWidget* parent)
    : AdminFilteredTab(QStringLiteral("emoji_events"),
                       QStringLiteral("У пользователя пока нет сохраненных турниров в облаке"),
                       QStringLiteral("Турниры не найдены"), false, parent),
      _callbacks(std::move(callbacks)) {
  connect(rows(), &PaintedRowList::buttonClicked, this, &AdminUserTournamentsTab::activate);
  rows()->setObjectName(QStringLiteral("adminTournamentRows"));
  refilter();
}

// Both maps hold positions in `_games`, not games, so they must be rebuilt whenever that list is
// replaced. A game that names no tournament can still be reached by its id. The cached `_gamesOf`
// lists hold the same positions and are dropped here too.
void AdminUserTournamentsTab::indexGames() {
  _gamesById.clear();
  _gamesByTournament.clear();
  for (int i = 0; i < _games.size(); ++i) {
    _gamesById[_games[i].id] << i;
    if (_games[i].tournamentId) _gamesByTournament[*_games[i].tournamentId] << i;
  }
  _gamesOf.assign(static_cast<std::size_t>(_tournaments.size()), std::nullopt);
}

// Ids map to lists of positions, so repeated ids lose no entry. The caches dropped here are
// indexed by tournament position and sized to the new list, which their unchecked lookups rely on.
void AdminUserTournamentsTab::indexTournaments() {
  _tournamentsById.clear();
  _tournamentsByGame.clear();
  for (int t = 0; t < _tournaments.size(); ++t) {
    _tournamentsById[_tournaments[t].id] << t;
    for (const QString& id : _tournaments[t].gameIds) _tournamentsByGame[id] << t;
  }
  _gamesOf.assign(static_cast<std::size_t>(_tournaments.size()), std::nullopt);
  _teamSizes.assign(static_cast<std::size_t>(_tournaments.size()), std::nullopt);
}

void AdminUserTournamentsTab::setTournaments(QList<AdminTournament> tournaments) {
  _tournaments = std::move(tournaments);
  // Indexing precedes `refilter`, so rows measured after it find maps and caches that fit the new
  // list.
  indexTournaments();
  refilter();
}

void AdminUserTournamentsTab::setGames(QList<AdminGame> games) {
  _games = std::move(games);
  indexGames();
  // Games do not affect which tournaments pass the filter, only how tall their cards are, so the
  // rows are laid out again without a new pick.
  rows()->relayout();
}

// A game belongs to a tournament if the tournament lists its id or the game names the tournament.
// Both links may lead to the same card, so repeated rows are dropped, as are tournaments hidden by
// the filter.
QList<int> AdminUserTournamentsTab::rowsShowing(const QString& gameId) const {
  QList<int> tournaments = _tournamentsByGame.value(gameId);
  for (int g : _gamesById.value(gameId))
    if (_games[g].tournamentId) tournaments += _tournamentsById.value(*_games[g].tournamentId);
  QList<int> rows;
  for (int t : tournaments) {
    const int row = _rowOfIndex[static_cast<std::size_t>(t)];
    if (row >= 0 && !rows.contains(row)) rows << row;
  }
  return rows;
}

void AdminUserTournamentsTab::setLoadingGameId(std::optional<QString> id) {
  // The rows of the old game are found before the id is overwritten; they need a repaint to swap
  // the spinner back for the buttons.
  const QList<int> was = _loadingGameId ? rowsShowing(*_loadingGameId) : QList<int>{};
  _loadingGameId = std::move(id);
  for (int row : was) rows()->updateRow(row);
  rows()->setSpinningRows(_loadingGameId ? rowsShowing(*_loadingGameId) : QList<int>{});
}

qsizetype AdminUserTournamentsTab::pickShown() {
  _shown.clear();
  // The reverse of `_shown`, with -1 for tournaments filtered out. Of three tournaments with the
  // middle one hidden, `_shown` is {0, 2} and `_rowOfIndex` is {0, -1, 1}.
  _rowOfIndex.assign(static_cast<std::size_t>(_tournaments.size()), -1);
  for (int i = 0; i < _tournaments.size(); ++i) {
    if (!passesDiscipline(disciplineFilter(), _tournaments[i].isDoubleMixed())) continue;
    _rowOfIndex[static_cast<std::size_t>(i)] = static_cast<int>(_shown.size());
    _shown << i;
  }
  return _shown.size();
}

int AdminUserTournamentsTab::rowOf(const QString& tournamentId) const {
  // If several tournaments share the id, the first one that passes the filter is answered.
  for (int t : _tournamentsById.value(tournamentId)) {
    const int row = _rowOfIndex[static_cast<std::size_t>(t)];
    if (row >= 0) return row;
  }
  return -1;
}

// Takes a position in `_tournaments`, not a row. The result is kept until either list is replaced.
const QList<int>& AdminUserTournamentsTab::gamesOf(int index) const {
  std::optional<QList<int>>& games = _gamesOf[static_cast<std::size_t>(index)];
  if (!games) {
    const AdminTournament& tournament = _tournaments[index];
    QList<int> found = _gamesByTournament.value(tournament.id);
    for (const QString& id : tournament.gameIds) found += _gamesById.value(id);
    // Sorting restores the listing order and brings repeats together for `unique`. Games 1 and 4
    // naming the tournament and listed ids leading to 4 and 2 give {1, 4, 4, 2}, then {1, 2, 4}.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    games.emplace();
    for (int g : found)
      if (!_games[g].deleted) games->append(g);
  }
  return *games;
}

AdminTournamentRowLook AdminUserTournamentsTab::rowLook(int row) const {
  AdminTournamentRowLook look;
  if (row < 0 || row >= _shown.size()) return look;
  const AdminTournament& tournament = _tournaments[_shown[row]];
  look.name = tournament.name;
  look.discipline = disciplineName(tournament.isDoubleMixed());
  if (tournament.date) look.date = QStringLiteral("Дата: ") + datePart(*tournament.date);
  look.teams = tournament.teams;
  for (int g : gamesOf(_shown[row])) {
    const AdminGame& game = _games[g];
    look.games << game.redTeamName + QStringLiteral(" vs ") + game.yellowTeamName;
    // An entry is added even without a full score, so `scores` and `games` stay the same length
    // and share an index.
    look.scores << (game.finalRedScore && game.finalYellowScore
                        ? QStringLiteral("Счет: ") + QString::number(*game.finalRedScore) + QStringLiteral(" : ") +
                              QString::number(*game.finalYellowScore)
                        : QString());
    if (_loadingGameId && *_loadingGameId == game.id) look.loadingGames << game.id;
  }
  return look;
}

// The one source of the card's geometry for height, painting, buttons and tooltips. `y` runs down
// the card, and each part adds its own leading space, so an absent date or team list leaves no
// gap. The height of `rect` is not read.
AdminUserTournamentsTab::Layout AdminUserTournamentsTab::layout(int row, const QRect& rect) const {
  Layout l;
  const AdminTournament& tournament = _tournaments[_shown[row]];
  l.inner = QRect(rect.left() + kStyle.padding, rect.top() + kStyle.padding, rect.width() - 2 * kStyle.padding, 0);
  const int left = l.inner.left();
  const int width = l.inner.width();
  const int textHeight = row_paint::metricsOf(TextStyle::bodyMedium).height();
  const int headingHeight = row_paint::metricsOf(TextStyle::labelLarge).height();
  int y = l.inner.top() + titleHeight();
  if (tournament.date) {
    y += kStyle.innerSpacing;
    l.date = QRect(left, y, width, textHeight);
    y += textHeight;
  }
  if (!tournament.teams.isEmpty()) {
    y += kStyle.innerSpacing;
    l.teamsHeading = QRect(left, y, width, headingHeight);
    y += headingHeight + kStyle.innerSpacing;
    std::optional<QList<QSize>>& sizes = _teamSizes[static_cast<std::size_t>(_shown[row])];
    if (!sizes) {
      sizes.emplace();
      for (const QString& name : tournament.teams) sizes->append(row_paint::pillSize(name, false));
    }
    const int used = row_paint::flow(*sizes, width, &l.teamChips);
    // `flow` places the pills from 0,0; here they move under the teams heading.
    for (QRect& chip : l.teamChips) chip.translate(left, y);
    y += used;
  }
  y += kStyle.innerSpacing;
  l.allStats = QRect(left, y, width, kStyle.buttonHeight);
  y += kStyle.buttonHeight + kStyle.innerSpacing;
  l.gamesHeading = QRect(left, y, width, headingHeight);
  y += headingHeight;
  const QList<int>& games = gamesOf(_shown[row]);
  if (games.isEmpty()) {
    y += kStyle.innerSpacing;
    // Has to measure with the font, width and word wrap that `paintRow` draws the note with, or
    // the note would not match its space.
    const int h = wrappedHeight(kNoTournamentGames, cardTextFont(), width);
    l.none = QRect(left, y, width, h);
    y += h;
  }
  for (int i = 0; i < games.size(); ++i) {
    const AdminGame& game = _games[games[i]];
    Layout::GameLine line;
    // Only the first game gets a gap from the heading; each later one is set off by a divider one
    // pixel high.
    y += i == 0 ? kStyle.innerSpacing / 2 : 0;
    if (i > 0) {
      line.dividerY = y;
      y += 1;
    }
    const bool scored = game.finalRedScore && game.finalYellowScore;
    // The taller of button and text, plus 4. With text 20 high and buttons of 36, a line without a
    // score takes 40, and one with a score max(36, 42) + 4 = 46.
    const int lineHeight = std::max(kStyle.iconButton, textHeight + (scored ? 2 + textHeight : 0)) + 4;
    line.replay = QRect(left + width - kStyle.iconButton, y + (lineHeight - kStyle.iconButton) / 2, kStyle.iconButton,
                        kStyle.iconButton);
    line.stats = line.replay.translated(-kStyle.iconButton, 0);
    line.spinner = QRect(left + width - kStyle.iconButton + (kStyle.iconButton - kStyle.spinner) / 2,
                         y + (lineHeight - kStyle.spinner) / 2, kStyle.spinner, kStyle.spinner);
    const int textWidth = line.stats.left() - 8 - left;
    // Centres one or two lines of text in the game's line: in the example above the names start 10
    // below `y` without a score and 2 below it with one.
    const int textTop = y + (lineHeight - textHeight - (scored ? 2 + textHeight : 0)) / 2;
    line.names = QRect(left, textTop, textWidth, textHeight);
    if (scored) line.score = QRect(left, textTop + textHeight + 2, textWidth, textHeight);
    y += lineHeight;
    l.games << line;
  }
  // The top of `rect` is taken off again, so the height is the same wherever the card stands.
  l.height = y + kStyle.padding - rect.top();
  return l;
}

int AdminUserTournamentsTab::rowHeight(int row, int width) const {
  return layout(row, QRect(0, 0, width, 0)).height;
}

int AdminUserTournamentsTab::estimatedRowHeight(int row, int) const {
  // As `layout` places the parts, guessing one line of team chips, two of the note and a line per
  // game the tournament may have (its listed ids and the games naming it).
  const AdminTournament& tournament = _tournaments[_shown[row]];
  const int text = row_paint::metricsOf(TextStyle::bodyMedium).height();
  const int heading = row_paint::metricsOf(TextStyle::labelLarge).height();
  int h = 2 * kStyle.padding + titleHeight();
  if (tournament.date) h += kStyle.innerSpacing + text;
  if (!tournament.teams.isEmpty())
    h += 2 * kStyle.innerSpacing + heading + row_paint::pillSize(QString(), false).height();
  h += 2 * kStyle.innerSpacing + kStyle.buttonHeight + heading;
  // A game linked both ways counts twice here, and listed ids count even if no such game was
  // loaded, so this may exceed what `gamesOf` answers. In return it needs no merging or sorting.
  const qsizetype games = tournament.gameIds.size() + _gamesByTournament.value(tournament.id).size();
  if (games == 0) return h + kStyle.innerSpacing + 2 * text;
  return h + kStyle.innerSpacing / 2 + static_cast<int>(games * (kStyle.iconButton + 4) + (games - 1));
}

void AdminUserTournamentsTab::paintRow(QPainter& p, int row, const QRect& rect, const RowPaintState& state) const {
  const AppTheme& theme = *state.theme;
  const ColorRoles& roles = theme.roles();
  const bool dark = theme.brightness() == Brightness::dark;
  row_paint::drawCard(p, roles, rect, state);
  const AdminTournament& tournament = _tournaments[_shown[row]];
  // The layout's lines, the look's texts and `gamesOf` all follow the same game order, so one
  // index below addresses the same game in each.
  const Layout l = layout(row, rect);
  const AdminTournamentRowLook look = rowLook(row);
  paintTitle(p, theme, l.inner, tournament.name, tournament.isDoubleMixed());
  const QColor muted = roleColor(roles, &ColorRoles::onSurfaceVariant);
  const QColor ink = roleColor(roles, &ColorRoles::onSurface);
  if (!look.date.isEmpty()) row_paint::drawLine(p, l.date, look.date, cardTextFont(), muted);
  if (!look.teams.isEmpty()) {
    row_paint::drawLine(p, l.teamsHeading,
                        QStringLiteral("Команды турнира (") + QString::number(look.teams.size()) + QStringLiteral("):"),
                        headingFont(), ink);
    for (int i = 0; i < l.teamChips.size(); ++i)
      row_paint::drawPill(p, l.teamChips[i], look.teams[i], admin_colors::kBlueGrey, dark, false);
  }
  row_paint::drawButton(p, roles, l.allStats, QStringLiteral("analytics"), kTournamentStatsText,
                        state.hoveredButton == kTournamentStats,
                        state.focused && state.focusedButton == kTournamentStats, true);
  row_paint::drawLine(p, l.gamesHeading,
                      QStringLiteral("Матчи в турнире (") + QString::number(look.games.size()) + QStringLiteral("):"),
                      headingFont(), ink);
  if (l.none.isValid()) {
    p.setFont(cardTextFont());
    p.setPen(muted);
    p.drawText(l.none, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, kNoTournamentGames);
  }
  const QList<int>& games = gamesOf(_shown[row]);
  for (int i = 0; i < l.games.size(); ++i) {
    const Layout::GameLine& line = l.games[i];
    if (line.dividerY >= 0) row_paint::drawDivider(p, roles, l.inner.left(), l.inner.right(), line.dividerY);
    row_paint::drawLine(p, line.names, look.games[i], cardTextFont(), ink);
    if (line.score.isValid()) row_paint::drawLine(p, line.score, look.scores[i], cardTextFont(), muted);
    // A loading game shows the spinner in place of both its buttons; `buttons` leaves them out
    // under the same condition, so nothing unseen can be pressed.
    if (look.loadingGames.contains(_games[games[i]].id)) {
      row_paint::drawSpinner(p, roles, line.spinner, state.spinnerAngle);
      continue;
    }
    row_paint::drawIconButton(p, roles, line.stats, QStringLiteral("bar_chart"),
                              state.hoveredButton == gameStatsAction(i),
                              state.focused && state.focusedButton == gameStatsAction(i));
    row_paint::drawIconButton(p, roles, line.replay, QStringLiteral("play_circle"),
                              state.hoveredButton == gameReplayAction(i),
                              state.focused && state.focusedButton == gameReplayAction(i));
  }
}

QList<RowButton> AdminUserTournamentsTab::buttons(int row, const QRect& rect) const {
  if (row < 0 || row >= _shown.size()) return {};
  const Layout l = layout(row, rect);
  QList<RowButton> list{{.rect = l.allStats, .action = kTournamentStats}};
  const QList<int>& games = gamesOf(_shown[row]);
  for (int i = 0; i < l.games.size(); ++i) {
    // Skipping a game does not renumber the others, as actions come from its place on the card.
    // With the first of two games loading, the actions are 0, 3 and 4.
    if (_loadingGameId && *_loadingGameId == _games[games[i]].id) continue;
    list.append({.rect = l.games[i].stats, .action = gameStatsAction(i)});
    list.append({.rect = l.games[i].replay, .action = gameReplayAction(i)});
  }
  return list;
}

QString AdminUserTournamentsTab::toolTipAt(int row, const QRect& rect, QPoint point) const {
  const AdminTournament& tournament = _tournaments[_shown[row]];
  const Layout l = layout(row, rect);
  QString tip = titleToolTip(l.inner, tournament.name, tournament.isDoubleMixed(), point);
  if (!tip.isEmpty()) return tip;
  for (int i = 0; i < l.teamChips.size(); ++i) {
    // As with the title, a team's name is shown only if its pill was placed narrower than the name
    // needs.
    if (l.teamChips[i].contains(point) && l.teamChips[i].width() < row_paint::pillSize(tournament.teams[i], false).width())
      return tournament.teams[i];
  }
  const QList<int>& games = gamesOf(_shown[row]);
  for (int i = 0; i < l.games.size(); ++i) {
    const AdminGame& game = _games[games[i]];
    if (l.games[i].stats.contains(point)) return QStringLiteral("Статистика игры");
    if (l.games[i].replay.contains(point)) return QStringLiteral("Повтор игры");
    const QString names = game.redTeamName + QStringLiteral(" vs ") + game.yellowTeamName;
    if (l.games[i].names.contains(point) && !row_paint::fits(names, cardTextFont(), l.games[i].names.width()))
      return names;
  }
  return {};
}

void AdminUserTournamentsTab::activate(int row, int action) {
  if (row < 0 || row >= _shown.size()) return;
  // Copies: a callback may change the lists.
  const AdminTournament tournament = _tournaments[_shown[row]];
  if (action == kTournamentStats) {
    if (_callbacks.onTournamentStats) _callbacks.onTournamentStats(tournament);
    return;
  }
  const QList<int> games = gamesOf(_shown[row]);
  // Undoes the numbering of the actions: 1 and 2 give game 0, 3 and 4 give game 1. Actions below 1
  // and games past the end are turned away before the list is indexed.
  const int index = (action - 1) / 2;
  if (action < 1 || index >= games.size()) return;
  const AdminGame game = _games[games[index]];
  // Odd actions are statistics and even ones replays. A callback that was not set is skipped,
  // since calling an empty `std::function` throws.
  if (action == gameStatsAction(index) && _callbacks.onStats) _callbacks.onStats(game);
  if (action == gameReplayAction(index) && _callbacks.onReplay) _callbacks.onReplay(game);
}

}  // namespace brumora
