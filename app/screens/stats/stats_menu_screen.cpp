/*
 * Shows the list of statistics modules and opens the chosen one with the menu's current data. That
 * data is a shared, constant snapshot; reading it starts a build that yields the shots' table and,
 * from it, the module rows. The first module opened fetches these results, and the menu keeps them
 * until the snapshot is replaced. With a source store, a watcher reports writes, and those that
 * may concern the menu's games lead to a new snapshot and a new build. Snapshot, build and both
 * kept results must therefore change together.
 */
#include "screens/stats/stats_menu_screen.h"

#include "l10n/app_locale.h"
#include "screens/stats/coach/coach_analytics_screen.h"
#include "screens/stats/core/module_figures.h"
#include "screens/stats/stats_difficulty_screen.h"
#include "widgets/stats_language.h"
#include "screens/stats/stats_screen.h"
#include "screens/stats/stats_turn_screen.h"
#include "screens/stats/tournament_stats_screen.h"
#include "stats/shot_index.h"
#include "stats/shot_table.h"
#include "storage/game_store.h"
#include "storage/store_watcher.h"
#include "tutorial/tutorial_controller.h"
#include "tutorial/tutorial_entry_points.h"
#include "tutorial/tutorial_help_button.h"
#include "tutorial/tutorial_popup_guard.h"
#include "tutorial/tutorial_target.h"
#include "ui/app_navigator.h"
#include "ui/card.h"
#include "ui/icons.h"
#include "ui/route.h"
#include "ui/snack_bar.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <chrono>

namespace brumora {

namespace {

// Sizes in pixels and tint strengths shared by the items and their icons, along with the help
// button's lesson and the message duration.
struct MenuStyle {
  int itemPadH = 16;
  int itemPadV = 14;
  int itemRadius = 12;
  int tile = 40;
  int tileRadius = 10;
  int tileIcon = 24;
  qreal tileTint = 0.12;
  int tileGap = 14;
  int textGap = 2;
  int chevron = 24;
  qreal hoverOpacity = 0.06;
  qreal pressOpacity = 0.10;
  int helpLesson = 13;
  std::chrono::milliseconds comingSoonDuration{2000};
};
const MenuStyle kStyle;

QFont itemTitleFont() {
  QFont font = appFont(TextStyle::titleMedium);
  font.setWeight(QFont::Bold);
  return font;
}

// An icon in a colour role read when painting; with `tile`, on a small tile of the accent colour.
class GlyphIcon : public QWidget {
 public:
  GlyphIcon(const QString& icon, int side, int glyphSize, ColorRole color, bool tile)
      : _glyph(materialGlyph(icon)), _glyphSize(glyphSize), _color(color), _tile(tile) {
    setFixedSize(side, side);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (_tile) {
      p.setPen(Qt::NoPen);
      p.setBrush(themeColor(this, &ColorRoles::primary, kStyle.tileTint));
      p.drawRoundedRect(QRectF(rect()), kStyle.tileRadius, kStyle.tileRadius);
    }
    p.setFont(materialIconFont(_glyphSize));
    p.setPen(themeColor(this, _color));
    // The glyph is one UCS-4 code point; fromUcs4() turns it into a surrogate pair where UTF-16
    // needs one.
    p.drawText(rect(), Qt::AlignCenter, QString::fromUcs4(&_glyph, 1));
  }

 private:
  char32_t _glyph;
  int _glyphSize;
  ColorRole _color;
  bool _tile;
};

}  // namespace

// Lays out icon, texts and chevron. These children do not handle mouse presses themselves, so a
// press on any of them reaches the item, which makes the whole card react.
StatsMenuItem::StatsMenuItem(std::optional<TutorialAnchor> anchor, const QString& icon,
                             const QString& title, const QString& subtitle,
                             std::function<void()> action, QWidget* parent)
    : QWidget(parent), _anchor(anchor), _title(title), _subtitle(subtitle),
      _action(std::move(action)) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);  // the focus ring only for keyboard focus
  setAttribute(Qt::WA_Hover);
  markAsCard(this);
  if (anchor) TutorialTarget::mark(this, *anchor);

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(kStyle.itemPadH, kStyle.itemPadV, kStyle.itemPadH, kStyle.itemPadV);
  row->setSpacing(kStyle.tileGap);
  row->addWidget(new GlyphIcon(icon, kStyle.tile, kStyle.tileIcon, &ColorRoles::primary, true), 0,
                 Qt::AlignVCenter);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(kStyle.textGap);
  auto* titleLabel = new QLabel(title);
  titleLabel->setTextFormat(Qt::PlainText);  // titles and subtitles name teams and games
  titleLabel->setFont(itemTitleFont());
  titleLabel->setWordWrap(true);
  texts->addWidget(titleLabel);
  auto* subtitleLabel = new QLabel(subtitle);
  subtitleLabel->setTextFormat(Qt::PlainText);
  subtitleLabel->setFont(appFont(TextStyle::bodySmall));
  subtitleLabel->setProperty("textRole", QStringLiteral("variant"));
  subtitleLabel->setWordWrap(true);
  texts->addWidget(subtitleLabel);
  row->addLayout(texts, 1);
  row->addWidget(new GlyphIcon(QStringLiteral("chevron_right"), kStyle.chevron, kStyle.chevron,
                               &ColorRoles::onSurfaceVariant, false),
                 0, Qt::AlignVCenter);
}

void StatsMenuItem::activate() {
  // Calling an empty std::function would throw, so an item without an action does nothing.
  if (_action) _action();
}

void StatsMenuItem::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Half a pixel inwards, the 1-pixel outline covers whole pixels and is not cut at the widget's
  // edge.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(themeColor(this, &ColorRoles::outlineVariant), 1));
  p.setBrush(themeColor(this, &ColorRoles::surfaceContainerLow));
  p.drawRoundedRect(box, kStyle.itemRadius, kStyle.itemRadius);
  // Pressed wins over hovered, so the two tints are not added up.
  if (_pressed || _hovered) {
    p.setPen(Qt::NoPen);
    p.setBrush(themeColor(this, &ColorRoles::onSurface,
                               _pressed ? kStyle.pressOpacity : kStyle.hoverOpacity));
    p.drawRoundedRect(box, kStyle.itemRadius, kStyle.itemRadius);
  }
  if (hasFocus() && !_pressed) {
    p.setPen(QPen(themeColor(this, &ColorRoles::primary), 2));
    p.setBrush(Qt::NoBrush);
    // The ring is 2 wide, so it moves in by one more pixel to stay inside the widget.
    p.drawRoundedRect(box.adjusted(1, 1, -1, -1), kStyle.itemRadius, kStyle.itemRadius);
  }
}

void StatsMenuItem::mousePressEvent(QMouseEvent* event) {
  // Other buttons go to the base class, which ignores the event so that the parent can have it.
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  _pressed = true;
  update();
}

void StatsMenuItem::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !_pressed) return QWidget::mouseReleaseEvent(event);
  // Cleared before the action runs, since the action may put another page over the menu.
  _pressed = false;
  update();
  // Letting go outside the card cancels the tap.
  if (rect().contains(event->position().toPoint())) activate();
}

void StatsMenuItem::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
      event->key() == Qt::Key_Space) {
    activate();
    return;
  }
  // Keys not handled here must go on to the base class, or Tab and the parents' shortcuts keys
  // would stop at the item.
  QWidget::keyPressEvent(event);
}

void StatsMenuItem::enterEvent(QEnterEvent*) {
  _hovered = true;
  update();
}

void StatsMenuItem::leaveEvent(QEvent*) {
  _hovered = false;
  // Leaving also drops a press, so a later release does not activate the item without a new press.
  _pressed = false;
  update();
}

// The order matters: the snapshot is in place before rowsStep() captures it, and the help button
// exists before the first rebuild() uses it. The title starts empty because rebuild() sets it in
// the current language.
StatsMenuScreen::StatsMenuScreen(StatsMenuInputs inputs, SnackBars& snackBars, CoachAnalyticsDeps coach,
                                 StatsMenuSource source, QWidget* parent)
    : StatsPage(QString(), parent),
      _inputs(std::make_shared<const StatsMenuInputs>(std::move(inputs))),
      _coach(std::move(coach)),
      _source(std::move(source)),
      _snackBars(snackBars) {
  // The watcher exists only with a store; without one the menu keeps the data it was given.
  if (_source.store) {
    _index = ShotIndex::of(*_source.store);
    _watcher = new StoreWatcher(_source.store->changes(),
                                {StoreList::games, StoreList::shots, StoreList::endScores}, this);
    connect(_watcher, &StoreWatcher::changed, this, &StatsMenuScreen::storeChanged);
    // The opener has just read the data from the store on this thread, which is where the store
    // is written: nothing was written in between.
    _tableBuild = std::make_unique<ShotTableBuild>(_inputs, _inputs->shots, _index,
                                                   _index ? _index->mark() : 0, rowsStep());
  } else {
    _tableBuild = std::make_unique<ShotTableBuild>(_inputs, _inputs->shots, nullptr, 0, rowsStep());
  }
  _help = new TutorialHelpButton(kStyle.helpLesson, &ColorRoles::onSurfaceVariant, this);
  addAction(_help);
  rebuild();
  onLanguageChange(this, [this] { rebuild(); });
  tutorialEmitOnShow(this, TutorialEvent::statsMenuOpened);
}

StatsMenuScreen::~StatsMenuScreen() = default;

RouteFuture<std::any> StatsMenuScreen::open(AppNavigator& navigator, StatsMenuInputs inputs,
                                            SnackBars& snackBars, CoachAnalyticsDeps coach,
                                            StatsMenuSource source) {
  return navigator.push(std::make_unique<PageRoute>(
      new StatsMenuScreen(std::move(inputs), snackBars, std::move(coach), std::move(source)),
      QStringLiteral("stats")));
}

// Replaces the snapshot and starts a new build for it. The inputs are swapped as a whole, so a
// reference taken from inputs() must not be kept across this call.
void StatsMenuScreen::reread() {
  // Taken before the read: a write after it counts as newer than what is read.
  const std::uint64_t mark = _index ? _index->mark() : 0;
  try {
    // The assignment happens only once the read has succeeded. If it throws, the old snapshot
    // stays, and the return below leaves its build and kept results alone, as they still match it.
    _inputs = std::make_shared<const StatsMenuInputs>(rereadStatsInputs(*_source.store, *_inputs));
  } catch (const std::exception& e) {
    qWarning("[StatsMenuScreen] Statistics not read again: %s", e.what());
    if (_tableBuild) return;
  }
  // Both results belong to the old snapshot; keeping either would hand a module a table or rows
  // that do not fit the new inputs.
  _shotTable.reset();
  _moduleRows.reset();
  _tableBuild = std::make_unique<ShotTableBuild>(_inputs, _inputs->shots, _index, mark, rowsStep());
}

ShotTableBuild::Then StatsMenuScreen::rowsStep() const {
  // Captures the snapshot by value and not the menu: the step runs with the build, which may
  // outlive the menu, and _inputs may point to newer data by then. The result is returned as a
  // pointer to void, so the type is known only to moduleRows().
  return [menu = _inputs](const std::shared_ptr<const ShotTable>& table) -> std::shared_ptr<const void> {
    return menuModuleRows(menu, *table);
  };
}

// Fetches the rows on first use and keeps them until reread() drops them. The cast has to name the
// very type rowsStep() returned, as nothing checks it; change both together.
std::shared_ptr<const QList<PlayerGameStatsRow>> StatsMenuScreen::moduleRows() {
  if (!_moduleRows) {
    _moduleRows = std::static_pointer_cast<const QList<PlayerGameStatsRow>>(_tableBuild->made());
  }
  return _moduleRows;
}

// Compares the batch with the ids of the games in the current snapshot, and skips the read when
// none of the three watched lists may concern them.
void StatsMenuScreen::storeChanged(const StoreChangeBatch& batch) {
  QSet<QString> ids;
  for (const Game& game : _inputs->games) ids.insert(game.id);
  if (!batch.mayConcern(StoreList::games, ids) && !batch.mayConcern(StoreList::shots, ids) &&
      !batch.mayConcern(StoreList::endScores, ids)) {
    return;
  }
  // Reading comes before the signal, so a listener that calls inputs() gets the new snapshot.
  reread();
  Q_EMIT inputsChanged();
}

// Runs at the start and on each language change, since the texts are fixed when the items are
// made. It fills _items with new widgets, so pointers taken from items() earlier must be fetched
// again.
void StatsMenuScreen::rebuild() {
  const AppStrings& s = AppLocale::s();
  setTitle(s.statistics());
  _help->setTutorialAvailable(tutorialAvailable(), s.tutorialHelpTooltip());

  QVBoxLayout* column = setColumnBody();
  auto* heading = new QLabel(s.chooseStatsModule());
  heading->setFont(appFont(TextStyle::titleMedium));
  heading->setProperty("textRole", QStringLiteral("variant"));
  column->addWidget(heading);
  // The actions capture only the menu and look up the inputs when tapped, so data read again later
  // needs no new items. The last item has no tutorial anchor.
  _items = {
      new StatsMenuItem(TutorialAnchor::statsModuleGame, QStringLiteral("bar_chart"),
                        s.gameStats(), s.gameStatsSubtitle(), [this] { openGameStats(); }),
      new StatsMenuItem(TutorialAnchor::statsModuleDifficulty, QStringLiteral("leaderboard"),
                        s.difficultyStats(), s.difficultySubtitle(),
                        [this] { openDifficultyStats(); }),
      new StatsMenuItem(TutorialAnchor::statsModuleTurn, QStringLiteral("sync"), s.turnStats(),
                        s.turnSubtitle(), [this] { openTurnStats(); }),
      new StatsMenuItem(TutorialAnchor::statsModuleCoach, QStringLiteral("analytics"),
                        s.coachAnalytics(), s.coachSubtitle(), [this] { openCoachAnalytics(); }),
      new StatsMenuItem(std::nullopt, QStringLiteral("schedule"), s.paceOfPlay(), s.comingSoon(),
                        [this] { showPaceOfPlay(); }),
  };
  for (StatsMenuItem* item : _items) column->addWidget(item);
  column->addStretch(1);
}

// Takes over the page: it goes to a new route, or is deleted when the menu is in no route or its
// route has no navigator, as the page has no parent to free it.
void StatsMenuScreen::pushPage(QWidget* page, const char* name) {
  Route* route = Route::of(this);
  if (route == nullptr || route->navigator() == nullptr) {
    delete page;
    return;
  }
  route->navigator()->push(std::make_unique<PageRoute>(page, QString::fromLatin1(name)));
}

// Asks the build once and keeps the table, so modules opened one after another share it until the
// next reread().
std::shared_ptr<const ShotTable> StatsMenuScreen::shotTable() {
  if (!_shotTable) _shotTable = _tableBuild->table();
  return _shotTable;
}

void StatsMenuScreen::openGameStats() {
  const QString title = moduleTitle(AppLocale::s().gameStats(), _inputs->title);
  // Inputs that track a team open the tournament page, which works from the table alone; others
  // open the game page, which also takes the module rows.
  if (isTracked(*_inputs)) {
    pushPage(new TournamentStatsScreen(tournamentStatsInputs(*_inputs, title, shotTable())),
             kTournamentRoute);
  } else {
    pushPage(new StatsScreen(moduleInputs(*_inputs, title, shotTable(), moduleRows())), kGameRoute);
  }
}

void StatsMenuScreen::openDifficultyStats() {
  pushPage(new StatsDifficultyScreen(
               moduleInputs(*_inputs, moduleTitle(AppLocale::s().difficultyStats(), _inputs->title),
                            shotTable(), moduleRows())),
           kDifficultyRoute);
}

void StatsMenuScreen::openTurnStats() {
  pushPage(new StatsTurnScreen(
               moduleInputs(*_inputs, moduleTitle(AppLocale::s().turnStats(), _inputs->title),
                            shotTable(), moduleRows())),
           kTurnRoute);
}

// Unlike the other modules, this one uses its plain name as title, without the menu's own title,
// and takes no module rows. It also gets the coach dependencies passed to the constructor.
void StatsMenuScreen::openCoachAnalytics() {
  pushPage(new CoachAnalyticsScreen(
               coachAnalyticsInputs(*_inputs, AppLocale::s().coachAnalytics(), shotTable()), _coach),
           kCoachRoute);
}

// Opens no page: a message shows for 2000 ms and the menu stays as it is.
void StatsMenuScreen::showPaceOfPlay() {
  _snackBars.showSnackBar({.message = AppLocale::s().moduleComingSoon(),
                           .duration = kStyle.comingSoonDuration});
}

}  // namespace brumora
