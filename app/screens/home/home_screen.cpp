/*
 * Builds the home page as one scrolling column: header, new-game banner, tournament strip and
 * saved games. The constructor shows what is known so far and starts the store reads after the
 * first frame; each read waits its turn, drops its result if a newer request has been made, and
 * then refreshes its section. Store changes and a switch of discipline start the same reads again.
 * The strip makes cards only as far as they are needed: _stripCards and _stripShown run in
 * parallel, and entry i of both belongs to _tournaments[i] once an update is done.
 */
#include "screens/home/home_screen.h"

#include "l10n/app_locale.h"
#include "models/same_records.h"
#include "platform/file_dialogs.h"
#include "platform/share_service.h"
#include "screens/home/games_list_screen.h"
#include "screens/home/home_widgets.h"
#include "services/discipline_service.h"
#include "services/export/export_service.h"
#include "storage/local_storage.h"
#include "storage/store_watcher.h"
#include "tutorial/tutorial_controller.h"
#include "tutorial/tutorial_entry_points.h"
#include "tutorial/tutorial_help_button.h"
#include "tutorial/tutorial_target.h"
#include "ui/after_next_frame.h"
#include "ui/app_navigator.h"
#include "ui/icons.h"
#include "ui/one_line.h"
#include "ui/snack_bar.h"
#include "ui/theme.h"
#include "ui/typography.h"
#include "widgets/painted_row_list.h"

#include <QApplication>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotimer.h>

#include <algorithm>

namespace brumora {

namespace {
constexpr int kSide = 16;
constexpr int kEndGap = 24;
constexpr int kReadableWidth = 760;
// The strip's height is kStripShare of the window's height, held between these two bounds in
// pixels.
constexpr int kStripMin = 90;
constexpr int kStripMax = 118;
constexpr qreal kStripShare = 0.17;
constexpr int kStripSpacing = 10;
// Cards made beyond the last one in view (or the one the keyboard is on), so that Tab and the
// arrows always find the next one; before the first show, a wide window is assumed.
constexpr int kStripCardsAhead = 4;
constexpr int kStripAssumedWidth = 1280;
constexpr int kMenuItemHeight = 48;

QFont pixelFont(int px, QFont::Weight weight) {
  QFont f = appFont(TextStyle::bodyMedium);
  f.setPixelSize(px);
  f.setWeight(weight);
  return f;
}

// The texts of a home tile in the current language.
HomeGameModel::RowOf gameRowOf() {
  // The language is looked up on each call, not when the function is made. The model keeps the
  // finished texts, though, so retranslate() has to refresh the rows.
  return [](const Game& game) { return homeGameRow(game, AppLocale::s()); };
}

// A turn of the event loop, so each load runs after what was queued before it.
QCoro::Task<> nextTurn() { co_await QCoro::sleepFor(std::chrono::milliseconds(0)); }
}  // namespace

// Loads take turns: each runs one event-loop turn after the one queued before it, so the
// window paints between two store reads.
QCoro::Task<> HomeScreen::waitForTurn() {
  QPointer<HomeScreen> self(this);
  // A load waits one turn more than there are loads queued before it. At the start the teams find
  // 0 ahead and wait 1 turn, the games find 1 and wait 2, the tournaments find 2 and wait 3.
  const int ahead = _queuedLoads++;
  for (int i = 0; i <= ahead; ++i) {
    co_await nextTurn();
    // The screen may be deleted during a wait. Its members must not be touched then, not even to
    // take the count back.
    if (!self) co_return;
  }
  --_queuedLoads;
}

HomeScreen::HomeScreen(std::vector<Team> teams, GameDiscipline discipline,
                       std::function<void(std::vector<Team>)> onTeamsLoaded, HomeScreenDeps deps,
                       QWidget* parent)
    : QWidget(parent),
      _deps(std::move(deps)),
      _inputTeams(std::move(teams)),
      _shown(chosen(discipline)),
      _onTeamsLoaded(std::move(onTeamsLoaded)) {
  // Without stores there is nothing to wait for, so both lists count as read and their empty
  // states show instead of a loading card that would stay.
  _gamesRead = _tournamentsRead = !hasStores();
  _tilePainter.rows.bind(&_games);
  build();
  retranslate();
  rebuildGames();
  rebuildTournaments();
  watchStore();
  // The product name's second half is drawn in the primary colour of the current theme.
  connect(&AppTheme::of(this), &AppTheme::changed, this, [this] { retranslate(); });
  // The first loads wait for the first frame.
  afterNextFrame(this, [this] {
    // Set before the loads start: storeChanged() ignores changes until then, since these first
    // reads pick up whatever was written earlier.
    _started = true;
    _loadTeams();
    _loadGames();
    _loadTournaments();
    _loadUsername();
  });
}

HomeScreen::~HomeScreen() {
  // The list is a child widget, which ~QWidget deletes only after this class's members are gone.
  // Its model and painter are such members, so they are detached here while they still exist.
  if (_gameList) {
    _gameList->setModel(nullptr);
    _gameList->setPainter(nullptr);
  }
}

void HomeScreen::build() {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  _scroll = new QScrollArea(this);
  _scroll->setWidgetResizable(true);
  _scroll->setFrameShape(QFrame::NoFrame);
  _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  outer->addWidget(_scroll);
  auto* content = new QWidget(_scroll);
  _scroll->setWidget(content);
  _column = new QVBoxLayout(content);
  _column->setContentsMargins(kSide, 12, kSide, 0);
  _column->setSpacing(0);
  keepReadableWidth(content, _column, kReadableWidth, kSide);
  // Adds a spacer and remembers its full height, from which applyCompact() works out the height to
  // use.
  auto gap = [this, content](int h) {
    auto* g = new QWidget(content);
    g->setFixedHeight(h);
    _gaps << g;
    _gapHeights << h;
    _column->addWidget(g);
  };

  // Header.
  auto* header = new QHBoxLayout;
  header->setSpacing(8);
  auto* titles = new QVBoxLayout;
  titles->setSpacing(0);
  // Holds the account's user name, of any length: it must never widen the header.
  _greeting = new OneLineLabel(QString(), content);
  _greeting->setFont(pixelFont(12, QFont::Normal));
  _greeting->setProperty("textRole", QStringLiteral("variant"));
  _brand = new QLabel(content);
  QFont brand = pixelFont(24, QFont::ExtraBold);
  brand.setLetterSpacing(QFont::AbsoluteSpacing, -0.5);
  _brand->setFont(brand);
  titles->addWidget(_greeting);
  titles->addWidget(_brand);
  header->addLayout(titles, 1);
  _help = new TutorialHelpButton(std::nullopt, nullptr, content);
  header->addWidget(_help, 0, Qt::AlignVCenter);
  _pill = new DisciplinePill(content);
  _pill->setMixed(_shown.isMixedDoubles());
  TutorialTarget::mark(_pill, TutorialAnchor::homeDisciplinePill);
  header->addWidget(_pill, 0, Qt::AlignVCenter);
  connect(_pill, &QAbstractButton::clicked, this, [this] {
    // The click only asks the service to switch. This screen keeps its state until setDiscipline()
    // is called with the new kind.
    if (_deps.discipline) {
      _deps.discipline->switchTo(Discipline::otherThan(_shown.kind()));
    }
  });
  _menuButton = new QToolButton(content);
  _menuButton->setIcon(materialIcon(QStringLiteral("more_horiz"), &ColorRoles::onSurface));
  _menuButton->setIconSize(QSize(24, 24));
  _menuButton->setAutoRaise(true);
  _menuButton->setFixedSize(40, 40);
  _menuButton->setCursor(Qt::PointingHandCursor);
  _menu = new QMenu(_menuButton);
  // The icons 12 px in from the menu's edge, the texts 12 px after them.
  _menu->setStyleSheet(QStringLiteral("QMenu::item { min-height: %1px; padding: 0 24px 0 24px; }"
                                      "QMenu::icon { position: absolute; left: 12px; }")
                           .arg(kMenuItemHeight));
  auto add = [this](const char* value, const char* icon) {
    QAction* a = _menu->addAction(materialIcon(QString::fromLatin1(icon), &ColorRoles::onSurface), {});
    // The handler below tells the entries apart by this value, since their texts change with the
    // language. retranslate() sets the texts by position, so the order of the three add() calls
    // has to match it.
    a->setData(QString::fromLatin1(value));
  };
  add("export", "upload_file");
  add("csv", "table_chart");
  add("import", "download");
  connect(_menu, &QMenu::triggered, this, [this](QAction* a) {
    const QString value = a->data().toString();
    if (value == u"export") _exportData();
    if (value == u"csv") _exportShotsCsv();
    if (value == u"import") _importData();
  });
  connect(_menuButton, &QToolButton::clicked, this, [this] {
    // Lines up the right edges of menu and button: for a menu 200 px wide under the 40 px button,
    // x is 40 - 200 = -160.
    _menu->popup(_menuButton->mapToGlobal(QPoint(_menuButton->width() - _menu->sizeHint().width(),
                                                 _menuButton->height())));
  });
  header->addWidget(_menuButton, 0, Qt::AlignVCenter);
  _column->addLayout(header);
  gap(14);

  _banner = new HeroBanner(content);
  TutorialTarget::mark(_banner, TutorialAnchor::homeNewGameBanner);
  connect(_banner, &HeroBanner::activated, this, [this] { _createNewGame(); });
  _column->addWidget(_banner);
  gap(10);

  _tournamentsHeader = new SectionHeader(SectionMark::trophy, true, content);
  TutorialTarget::mark(_tournamentsHeader, TutorialAnchor::homeTournaments);
  connect(_tournamentsHeader->link(), &QPushButton::clicked, this, [this] { _openAllTournaments(); });
  connect(_tournamentsHeader->secondLink(), &QPushButton::clicked, this, [this] { _createTournament(); });
  _column->addWidget(_tournamentsHeader);
  gap(8);

  _strip = new QScrollArea(content);
  _strip->setFrameShape(QFrame::NoFrame);
  _strip->setWidgetResizable(true);
  _strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  _strip->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  _stripRow = new QWidget(_strip);
  _stripRow->setAutoFillBackground(false);
  _strip->viewport()->setAutoFillBackground(false);
  _stripLayout = new QHBoxLayout(_stripRow);
  _stripLayout->setContentsMargins(0, 0, 0, 0);
  _stripLayout->setSpacing(kStripSpacing);
  _strip->setWidget(_stripRow);
  _column->addWidget(_strip);
  // More cards are made as the strip is scrolled, resized or walked with the keyboard.
  connect(_strip->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { growStrip(stripCardsWanted()); });
  // The range changes when the cards begin or cease to overflow, which is when the scroll bar
  // comes or goes, so the strip's height is set again too.
  connect(_strip->horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this] {
    sizeStrip();
    growStrip(stripCardsWanted());
  });
  // This signal tells of focus moves in the whole application, and `now` is null when no widget
  // gains the focus. Only a move to a widget inside the strip matters here.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    if (now != nullptr && _stripRow != nullptr && _stripRow->isAncestorOf(now)) growStrip(stripCardsWanted());
  });
  _emptyTournaments = makeEmptyTournamentsCard(content);
  _column->addWidget(_emptyTournaments);
  _tournamentsLoading = makeLoadingCard(content);
  _tournamentsLoading->setObjectName(QStringLiteral("tournamentsLoading"));
  _column->addWidget(_tournamentsLoading);
  gap(14);
  gap(14);

  _gamesHeader = new SectionHeader(SectionMark::stone, false, content);
  TutorialTarget::mark(_gamesHeader, TutorialAnchor::homeSavedGames);
  connect(_gamesHeader->link(), &QPushButton::clicked, this, [this] { _openAllGames(); });
  _column->addWidget(_gamesHeader);
  gap(8);

  // The row sizes come from the painter's own constants, so that the list's geometry and what is
  // painted in it agree.
  _gameList = new PaintedRowList({.rowHeight = HomeGameTilePainter::kRowHeight,
                                  .rowGap = HomeGameTilePainter::kRowGap,
                                  .focusRadius = HomeGameTilePainter::kRadius},
                                 content);
  _gameList->setPainter(&_tilePainter);
  _gameList->setModel(&_games);
  connect(_gameList, &PaintedRowList::rowActivated, this, [this](int row) {
    // The row is checked against the model before it is used as an index, as record() is asked for
    // by position.
    if (_games.contains(row)) _openSavedGame(_games.record(static_cast<size_t>(row)));
  });
  // The button's index is ignored because the tile has a single button, the delete button.
  connect(_gameList, &PaintedRowList::buttonClicked, this, [this](int row, int) {
    if (_games.contains(row)) _deleteGame(_games.record(static_cast<size_t>(row)));
  });
  _column->addWidget(_gameList);
  _emptyGames = makeEmptyGamesCard(content, &_emptyGamesPicture);
  _column->addWidget(_emptyGames);
  _gamesLoading = makeLoadingCard(content);
  _gamesLoading->setObjectName(QStringLiteral("gamesLoading"));
  _column->addWidget(_gamesLoading);
  auto* end = new QWidget(content);
  end->setFixedHeight(kEndGap);
  _column->addWidget(end);
  _column->addStretch(1);
  // Comes last, since it sizes the banner, the strip, the placeholder cards and the gaps, all of
  // which have to exist by now.
  applyCompact();
}

void HomeScreen::retranslate() {
  const AppStrings& s = AppLocale::s();
  _greeting->setFullText(greetingText());
  const QColor primary = themeColor(this, &ColorRoles::primary);
  // The colour is written into the rich text itself, so a theme change does not reach it unless
  // the text is set again. That is why the constructor connects the theme's signal to this method.
  _brand->setText(QStringLiteral("Bru<span style=\"color:%1\">mora</span>").arg(primary.name()));
  _help->setTutorialAvailable(tutorialAvailable(), s.tutorialHelpTooltip());
  _pill->setText(_shown.text(&DisciplineLabels::shortName, s));
  _pill->updateGeometry();
  const QList<QAction*> actions = _menu->actions();
  actions[0]->setText(s.tooltipExport());
  actions[1]->setText(s.tooltipExportCsv());
  actions[2]->setText(s.tooltipImport());
  _menuButton->setToolTip(s.tooltipExport());
  _banner->setTexts(s.newGame(), s.onbStart());
  _tournamentsHeader->setTexts(s.tournaments(), s.all(), s.newTournament());
  _gamesHeader->setTexts(s.savedGames(), s.all());
  _tilePainter.deleteTooltip = s.deleteGame();
  for (QWidget* card : {_gamesLoading, _tournamentsLoading}) {
    // A loading card has to contain a label with this object name; findChild() returns null
    // otherwise and the call would fail.
    card->findChild<QLabel*>(QStringLiteral("loadingText"))->setText(s.loading());
  }
  // The rows hold texts made earlier in the previous language, so they are computed again from the
  // records.
  _games.refreshRows(gameRowOf());
  rebuildGames();
}

QString HomeScreen::greetingText() const { return homeGreeting(_username, AppLocale::s()); }

void HomeScreen::setTeams(std::vector<Team> teams) { _loadedTeams = std::move(teams); }

void HomeScreen::setDiscipline(GameDiscipline discipline) {
  if (discipline == _shown.kind()) return;
  // _shown has to change first: watchStore(), the texts and both loads below take the discipline
  // from it. The teams are not read again, as they come from the classic store in either case.
  _shown = chosen(discipline);
  _pill->setMixed(_shown.isMixedDoubles());
  // The other discipline's lists are read afresh: until then neither the old lists nor "no
  // games" stand for them.
  _gamesRead = _tournamentsRead = !hasStores();
  watchStore();
  retranslate();
  rebuildTournaments();
  _loadGames();
  _loadTournaments();
}

void HomeScreen::watchStore() {
  // The old watcher goes first, so that changes in the previous discipline's store no longer start
  // reads here.
  delete _watcher;
  _watcher = nullptr;
  if (!hasStores()) return;
  _watcher = new StoreWatcher(_shown.store()->changes(),
                              {StoreList::games, StoreList::tournaments}, this);
  connect(_watcher, &StoreWatcher::changed, this, &HomeScreen::storeChanged);
}

void HomeScreen::storeChanged(const StoreChangeBatch& batch) {
  // Saved games that leave out the games of stored tournaments change with a tournament's
  // write too. A load still waiting for its turn reads after the write: it serves.
  if (!_started) return;
  const bool tournaments = batch.touches(StoreList::tournaments);
  const bool gamesChanged =
      batch.touches(StoreList::games) || (tournaments && _shown.rules().tournamentGamesApart);
  // A batch that touches only tournaments reads both lists when tournamentGamesApart is set, and
  // the tournaments alone when it is not. Several batches that arrive while one load waits lead to
  // that single read.
  if (gamesChanged && _gamesWaiting == 0) _loadGames();
  if (tournaments && _tournamentsWaiting == 0) _loadTournaments();
}

const Discipline* HomeScreenDeps::disciplineOf(GameDiscipline kind) const {
  for (const Discipline& d : disciplines) {
    // A discipline without a store counts as not there. The pointer returned leads into
    // `disciplines`, so it holds only while that vector is left unchanged.
    if (d.kind() == kind && d.store()) return &d;
  }
  return nullptr;
}

Discipline HomeScreen::chosen(GameDiscipline kind) const {
  const Discipline* found = _deps.disciplineOf(kind);
  // Falls back to a discipline of the same kind without a store, so _shown has the requested kind
  // even when nothing can be read for it.
  return found ? *found : Discipline::of(kind, nullptr);
}

QCoro::Task<> HomeScreen::_loadGames() {
  QPointer<HomeScreen> self(this);
  const Discipline d = _shown;
  // Numbers this request, so that after the wait it can tell whether a newer one was made.
  // Switching there and back quickly makes requests 2 and 3: request 2 finds the counter at 3 and
  // stops, and only request 3 reads.
  const int request = ++_gamesRequest;
  ++_gamesWaiting;
  co_await waitForTurn();
  if (!self) co_return;
  // Counted down before the checks below, so that a dropped load does not keep storeChanged() from
  // starting another. A write from here on starts a new load.
  --_gamesWaiting;
  if (request != _gamesRequest || d.kind() != _shown.kind() || !hasStores()) co_return;
  std::vector<Game> games = savedGamesOf(*d.store());
  _games.setRecords(std::move(games), gameRowOf());
  // Set together with the new records and before rebuildGames(), which picks the list, the empty
  // card or the loading card from both.
  _gamesRead = true;
  rebuildGames();
}

QCoro::Task<> HomeScreen::_loadTournaments() {
  QPointer<HomeScreen> self(this);
  const Discipline d = _shown;
  const int request = ++_tournamentsRequest;
  ++_tournamentsWaiting;
  co_await waitForTurn();
  if (!self) co_return;
  --_tournamentsWaiting;
  if (request != _tournamentsRequest || d.kind() != _shown.kind() || !hasStores()) co_return;
  std::vector<Tournament> list = d.store()->loadTournaments();
  // The strip's cards are made again only when what they show changed.
  const bool same = _tournamentsRead && sameRecords(list, _tournaments);
  _tournaments = std::move(list);
  _tournamentsRead = true;
  if (!same) rebuildTournaments();
}

QCoro::Task<> HomeScreen::_loadTeams() {
  QPointer<HomeScreen> self(this);
  co_await waitForTurn();
  if (!self || !hasStores()) co_return;
  // The classic team list, whichever discipline is shown.
  const Discipline* classic = _deps.disciplineOf(GameDiscipline::classic);
  if (classic == nullptr) co_return;
  // Two copies are needed, one kept here and one moved into the callback.
  std::vector<Team> teams = classic->store()->loadDisciplineTeams().classicTeams();
  _loadedTeams = teams;
  if (_onTeamsLoaded) _onTeamsLoaded(std::move(teams));
}

QCoro::Task<> HomeScreen::_loadUsername() {
  QPointer<HomeScreen> self(this);
  std::optional<QString> name;
  // The name does not come from the stores, so it takes no place in the queue of loads. Without a
  // loader the greeting is set one turn later with no name.
  if (_deps.loadCachedUsername) {
    auto task = _deps.loadCachedUsername();
    name = co_await std::move(task);
  } else {
    co_await nextTurn();
  }
  if (!self) co_return;
  _username = std::move(name);
  _greeting->setFullText(greetingText());
}

void HomeScreen::rebuildGames() {
  // The three conditions exclude one another, so one widget is visible at a time: the loading card
  // before the read, then either the list or the empty card.
  _gameList->setVisible(_gamesRead && !_games.empty());
  _emptyGames->setVisible(_gamesRead && _games.empty());
  _gamesLoading->setVisible(!_gamesRead);
}

void HomeScreen::rebuildTournaments() {
  // Updating in place keeps the cards that stay, along with their focus and the scroll position.
  // The strip is made anew only when updateStrip() declines, which it does before it has changed
  // anything.
  if (!updateStrip()) rebuildStrip();
  _strip->setVisible(_tournamentsRead && !_tournaments.empty());
  _emptyTournaments->setVisible(_tournamentsRead && _tournaments.empty());
  _tournamentsLoading->setVisible(!_tournamentsRead);
}

// Makes a card owned by `row` and connects it. The caller still has to put it into the layout and
// add it to _stripCards and _stripShown at the same index.
TournamentCard* HomeScreen::makeStripCard(const Tournament& tournament, QWidget* row) {
  auto* card = new TournamentCard(tournament, row);
  card->setFixedHeight(stripHeight());
  // The card's tournament is looked up when it is used: the strip changes under its cards.
  connect(card, &TournamentCard::activated, this, [this, card] {
    if (const int at = stripIndexOf(card); at >= 0) _openTournament(_tournaments[static_cast<size_t>(at)]);
  });
  connect(card, &TournamentCard::deleteRequested, this, [this, card] {
    if (const int at = stripIndexOf(card); at >= 0) _deleteTournament(_tournaments[static_cast<size_t>(at)], at);
  });
  return card;
}

int HomeScreen::stripIndexOf(const TournamentCard* card) const {
  // A card that was taken out of the strip lives on until its deferred deletion. It is no longer
  // found here, so a late signal from it gets -1 and does nothing.
  const auto it = std::find(_stripCards.begin(), _stripCards.end(), card);
  return it == _stripCards.end() ? -1 : static_cast<int>(it - _stripCards.begin());
}

QWidget* HomeScreen::stripTabPredecessor() const {
  // Tab reaches the cards where they stand, after their section's links and before the games.
  return _tournamentsHeader->secondLink() ? _tournamentsHeader->secondLink() : _tournamentsHeader->link();
}

void HomeScreen::rebuildStrip() {
  // The cards are made in a row of their own, outside the window, so that their Tab order is
  // their order; the row then takes its place in the window's Tab chain in one move (as the
  // block that its focus proxy makes of it), not one card at a time, each of which walks the chain.
  auto* row = new QWidget();
  row->setAutoFillBackground(false);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(kStripSpacing);
  // The cards keep to the top while the strip's height settles with its scroll bar.
  layout->setAlignment(Qt::AlignTop);
  _stripCards.clear();
  _stripShown.clear();
  // While this is null growStrip() returns at once, and stripCardsWanted() leaves the focus out of
  // account, as the cards it would look among are gone.
  _stripRow = nullptr;
  const auto made = static_cast<size_t>(std::min<int>(stripCardsWanted(), static_cast<int>(_tournaments.size())));
  _stripCards.reserve(made);
  for (size_t i = 0; i < made; ++i) {
    TournamentCard* card = makeStripCard(_tournaments[i], row);
    layout->addWidget(card);
    _stripCards.push_back(card);
    _stripShown.push_back(_tournaments[i]);
  }
  // Stands in for the cards not made yet, so that the scroll bar covers the whole list from the
  // start. It follows the cards in the layout, which is why a new card can be inserted at its own
  // index.
  _stripRest = new QWidget(row);
  _stripRest->setFocusPolicy(Qt::NoFocus);
  layout->addWidget(_stripRest);
  layout->addStretch(1);
  // takeWidget() hands the old row over to the caller, so it has to be deleted here. The deferred
  // deletion lets a handler of one of its cards finish first.
  if (QWidget* old = _strip->takeWidget()) {
    old->hide();
    old->deleteLater();
  }
  sizeStripRest();
  // No card is made while the row takes its place (growStrip waits for _stripRow).
  _strip->setWidget(row);
  // This has to follow setWidget(), since setTabOrder() links only widgets of the same window. The
  // focus policy and the proxy are lent to the row for this one move; afterwards the row is no Tab
  // stop itself.
  if (!_stripCards.empty()) {
    row->setFocusPolicy(Qt::TabFocus);
    row->setFocusProxy(_stripCards.front());
    QWidget::setTabOrder(stripTabPredecessor(), row);
    row->setFocusProxy(nullptr);
    row->setFocusPolicy(Qt::NoFocus);
  }
  _stripRow = row;
  _stripLayout = layout;
  // Catches up on the calls that returned early while _stripRow was null.
  growStrip(stripCardsWanted());
}

// Brings the strip in line with _tournaments while keeping the cards that stay. It returns false,
// with nothing changed, when there are no cards or no tournaments, when an id repeats, or when the
// remaining cards would have to change order. With cards A, B, C and the new list A, C, D, card B
// goes and D comes in behind C; with the new list C, A it declines, as A stands at 1 and C at 0.
bool HomeScreen::updateStrip() {
  if (_stripCards.empty() || _tournaments.empty()) return false;
  // Keyed by id: the cards that stay must keep their order, and ids must not repeat.
  QHash<QString, int> wanted;
  wanted.reserve(static_cast<qsizetype>(_tournaments.size()));
  for (int j = 0; j < static_cast<int>(_tournaments.size()); ++j) {
    if (wanted.contains(_tournaments[static_cast<size_t>(j)].id)) return false;
    wanted.insert(_tournaments[static_cast<size_t>(j)].id, j);
  }
  QSet<QString> shown;
  int last = -1;
  for (const Tournament& t : _stripShown) {
    if (shown.contains(t.id)) return false;
    shown.insert(t.id);
    const auto it = wanted.constFind(t.id);
    // A tournament that has left takes no part in the check of the order.
    if (it == wanted.constEnd()) continue;
    if (*it < last) return false;
    last = *it;
  }
  // Cards whose tournament left go, last first.
  for (int i = static_cast<int>(_stripCards.size()) - 1; i >= 0; --i) {
    if (wanted.contains(_stripShown[static_cast<size_t>(i)].id)) continue;
    TournamentCard* card = _stripCards[static_cast<size_t>(i)];
    _stripLayout->removeWidget(card);
    card->hide();
    card->deleteLater();
    // Erased from both vectors together, so that they stay parallel. Going from the end, an erase
    // does not shift the indexes still to be visited.
    _stripCards.erase(_stripCards.begin() + i);
    _stripShown.erase(_stripShown.begin() + i);
  }
  // The others are shown again where they changed; new ones come in where they stand, among
  // the cards made (those beyond are made as the strip reaches them).
  const size_t wantedCount = std::min(_tournaments.size(), static_cast<size_t>(std::max(0, stripCardsWanted())));
  // At step j the cards before j already match the tournaments before j. The loop passes over each
  // card there is, even beyond the wanted count, so that none keeps an old record. With cards A, C
  // and the list A, B, C, step 1 inserts B, which moves C to 2, where step 2 finds it matching.
  for (size_t j = 0; j < _tournaments.size() && (j < _stripCards.size() || j < wantedCount); ++j) {
    const Tournament& t = _tournaments[j];
    if (j < _stripCards.size() && _stripShown[j].id == t.id) {
      // What a card shows: the name, the place and the date.
      const Tournament& was = _stripShown[j];
      if (was.name != t.name || was.location != t.location || !(was.createdAt == t.createdAt)) {
        _stripCards[j]->setTournament(t);
      }
      // The record is replaced even when nothing visible changed, so that the next comparison is
      // made with the current one.
      _stripShown[j] = t;
      continue;
    }
    TournamentCard* card = makeStripCard(t, _stripRow);
    _stripLayout->insertWidget(static_cast<int>(j), card);
    _stripCards.insert(_stripCards.begin() + static_cast<std::ptrdiff_t>(j), card);
    _stripShown.insert(_stripShown.begin() + static_cast<std::ptrdiff_t>(j), t);
    // The Tab chain runs from a card to its close button and on to the next card, so a new card is
    // linked in behind the close button of the one before it.
    QWidget* before = j == 0 ? stripTabPredecessor() : _stripCards[j - 1]->closeButton();
    QWidget::setTabOrder(before, card);
    if (QWidget* close = card->closeButton()) QWidget::setTabOrder(card, close);
  }
  sizeStripRest();
  return true;
}

void HomeScreen::sizeStrip() {
  // A scroll bar, when the cards overflow, lies below them rather than over their lower edge.
  QScrollBar* bar = _strip->horizontalScrollBar();
  _strip->setFixedHeight(stripHeight() + (bar->maximum() > 0 ? bar->sizeHint().height() : 0));
}

int HomeScreen::stripCardsWanted() const {
  const int pitch = TournamentCard::kWidth + kStripSpacing;
  // The window's width counts too, because before the layout has settled the viewport can be
  // narrower than it will be.
  int reach = std::max(_strip->viewport()->width(), window() != nullptr ? window()->width() : 0);
  if (!isVisible()) reach = std::max(reach, kStripAssumedWidth);
  // The division rounds up, so a card partly in view counts. Were the pitch 200, an unscrolled
  // strip with a reach of 1280 would give (1280 + 199) / 200 = 7 cards, and 11 with those ahead.
  int wanted = (_strip->horizontalScrollBar()->value() + reach + pitch - 1) / pitch + kStripCardsAhead;
  QWidget* focus = QApplication::focusWidget();
  if (focus != nullptr && _stripRow != nullptr && _stripRow->isAncestorOf(focus)) {
    for (size_t i = 0; i < _stripCards.size(); ++i) {
      if (_stripCards[i] == focus || _stripCards[i]->isAncestorOf(focus)) {
        // With the focus in the card at index 10 at least 10 + 1 + 4 = 15 cards are wanted,
        // however far the strip is scrolled.
        wanted = std::max(wanted, static_cast<int>(i) + 1 + kStripCardsAhead);
        break;
      }
    }
  }
  return wanted;
}

// Appends cards until there are `count` of them or one for each tournament. It does not remove
// any, so scrolling back leaves the cards made as they are.
void HomeScreen::growStrip(int count) {
  if (_stripRow == nullptr || _stripLayout == nullptr) return;
  const size_t upTo = std::min(_tournaments.size(), static_cast<size_t>(std::max(0, count)));
  // Only where the cards made are the first tournaments as they stand (else a read is on its
  // way and its update makes them so).
  if (_stripCards.size() >= upTo || _stripShown.size() != _stripCards.size()) return;
  // There are fewer cards than `upTo`, which is at most the number of tournaments, so the index
  // stays within both lists.
  for (size_t j = 0; j < _stripCards.size(); ++j) {
    if (_stripShown[j].id != _tournaments[j].id) return;
  }
  for (size_t j = _stripCards.size(); j < upTo; ++j) {
    TournamentCard* card = makeStripCard(_tournaments[j], _stripRow);
    _stripLayout->insertWidget(static_cast<int>(j), card);
    _stripCards.push_back(card);
    _stripShown.push_back(_tournaments[j]);
    QWidget* before = j == 0 ? stripTabPredecessor() : _stripCards[j - 1]->closeButton();
    QWidget::setTabOrder(before, card);
    if (QWidget* close = card->closeButton()) QWidget::setTabOrder(card, close);
    card->show();
  }
  sizeStripRest();
}

void HomeScreen::sizeStripRest() {
  if (_stripRest == nullptr) return;
  // Taking the smaller size keeps the unsigned subtraction from wrapping if there are more cards
  // than tournaments.
  const auto rest = static_cast<int>(_tournaments.size() - std::min(_tournaments.size(), _stripCards.size()));
  // Without cards to come it takes no room, not even the spacing before it.
  _stripRest->setFixedWidth(std::max(0, rest * (TournamentCard::kWidth + kStripSpacing) - kStripSpacing));
  _stripRest->setVisible(rest > 0);
}

// Lists only the cards made so far, which can be fewer than the tournaments.
QList<QWidget*> HomeScreen::tournamentCards() const {
  QList<QWidget*> out;
  out.reserve(static_cast<qsizetype>(_stripCards.size()));
  for (TournamentCard* card : _stripCards) out << card;
  return out;
}

QAbstractButton* HomeScreen::disciplinePill() const { return _pill; }
QPushButton* HomeScreen::savedGamesAllLink() const { return _gamesHeader->link(); }
QPushButton* HomeScreen::tournamentsAllLink() const { return _tournamentsHeader->link(); }
QPushButton* HomeScreen::newTournamentLink() const { return _tournamentsHeader->secondLink(); }
QPushButton* HomeScreen::newGameButton() const { return _banner->button(); }

int HomeScreen::windowHeight() const { return window() ? window()->height() : height(); }

int HomeScreen::stripHeight() const {
  // A window 650 px high gives 110; at 500 px the share is 85 and is raised to 90, at 800 px it is
  // 136 and is cut to 118.
  return std::clamp(static_cast<int>(windowHeight() * kStripShare), kStripMin, kStripMax);
}

void HomeScreen::applyCompact() {
  _compact = windowHeight() < kCompactBelowHeight;
  for (int i = 0; i < _gaps.size(); ++i) {
    // Worked out from the remembered full height, not from the present one, so repeated calls do
    // not keep halving it. A gap of 14 becomes 7 and returns to 14 in a taller window.
    _gaps[i]->setFixedHeight(_compact ? qRound(_gapHeights[i] / 2.0) : _gapHeights[i]);
  }
  _banner->setCompact(_compact);
  sizeStrip();
  _emptyTournaments->setFixedHeight(stripHeight());
  _tournamentsLoading->setFixedHeight(stripHeight());
  // Cards made later get their height in makeStripCard(); those already in the strip have to
  // follow the window here.
  for (QWidget* card : tournamentCards()) card->setFixedHeight(stripHeight());
  const int picture = _compact ? 52 : 64;
  // The picture is drawn again for each size and pixel ratio instead of being scaled, which keeps
  // it sharp.
  _emptyGamesPicture->setPixmap(emptyGamesPicture(picture, devicePixelRatioF()));
  _emptyGamesPicture->setFixedSize(picture, picture);
  const int vertical = _compact ? 16 : 24;
  _emptyGames->layout()->setContentsMargins(16, vertical, 16, vertical);
}

void HomeScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  applyCompact();
}

void HomeScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The sizes depend on the window's height, which may have changed while this screen was hidden.
  applyCompact();
}

void HomeScreen::showComingSoon() { showSnack(AppLocale::s().comingSoon(), 2000); }

void HomeScreen::showSnack(const QString& message, int ms, QString actionLabel,
                           std::function<void()> onAction) {
  // Without snack bars the message is dropped, and the action with it.
  if (!_deps.snackBars) return;
  _deps.snackBars->showSnackBar({.message = message,
                                 .actionLabel = std::move(actionLabel),
                                 .onAction = std::move(onAction),
                                 .duration = std::chrono::milliseconds(ms)});
}

std::optional<QRect> HomeScreen::_shareOrigin() const {
  // Gives the screen's rectangle in its window's coordinates, or none while the screen has no
  // area. A screen that starts 80 px from the window's left edge gives a rectangle with x = 80.
  if (width() <= 0 || height() <= 0 || !window()) return std::nullopt;
  return QRect(mapTo(window(), QPoint(0, 0)), size());
}

}  // namespace brumora
