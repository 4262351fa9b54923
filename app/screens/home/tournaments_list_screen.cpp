/*
 * Shows one discipline's stored tournaments as painted cards and lets the user open or delete one.
 * A constant look record, picked by discipline, supplies the route, sizes, texts and row builder,
 * so one screen class serves both lists. Loading puts the store's records into a model, the
 * painter reads its rows from that model, and a store change starts another load. Deleting asks
 * first, takes the card out of the model, then removes the tournament from the store; a refusal or
 * failure there ends in a reload. Coroutines that use the screen after a wait check that it still
 * exists.
 */
#include "screens/home/tournaments_list_screen.h"

#include "l10n/app_locale.h"
#include "screens/home/home_cards.h"
#include "screens/home/home_format.h"
#include "screens/home/home_list_body.h"
#include "screens/home/home_widgets.h"
#include "screens/home/new_tournament_model.h"
#include "screens/home/open_tournament.h"
#include "storage/game_store.h"
#include "storage/store_watcher.h"
#include "ui/app_navigator.h"
#include "ui/icons.h"
#include "ui/route.h"
#include "ui/snack_bar.h"
#include "ui/theme.h"
#include "ui/typography.h"
#include "widgets/confirm_dialog.h"
#include "widgets/long_change_notice.h"
#include "widgets/refresh_scroll_area.h"
#include "widgets/section_mark.h"
#include "ui/one_line.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <optional>
#include <stdexcept>

#include <qcoro/qcorotimer.h>

namespace brumora {

namespace {
// kChevron also places the delete button, so a change to it moves that button and changes the text
// width of both kinds of card.
constexpr int kChevron = 24;
constexpr int kChipIcon = 12;
constexpr int kChipGap = 3;
constexpr int kChipSpacing = 8;
constexpr int kChipRunSpacing = 2;
constexpr int kChipHeight = 16;
constexpr int kDeleteSize = 32;

QFont listFont(int pixelSize, QFont::Weight weight) {
  QFont f = appFont(TextStyle::bodyMedium);
  f.setPixelSize(pixelSize);
  f.setWeight(weight);
  return f;
}

// Leaves its font and pen set on the painter; each text sets both again, so callers need no save
// and restore around it.
void drawListElided(QPainter& painter, const QRect& box, const QString& text, const QFont& f,
                    const QColor& color, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
  painter.setFont(f);
  painter.setPen(color);
  painter.drawText(box, align, elidedOneLine(QFontMetrics(f), text, box.width()));
}

void drawListIcon(QPainter& painter, const QString& name, const QRect& box, ColorRole role) {
  materialIcon(name, role).paint(&painter, box);
}

// Measuring in chipBoxes and drawing in paintChipsCard must use this same font, or the boxes no
// longer match their texts.
QFont chipFont() { return listFont(12, QFont::Medium); }

// What the two disciplines' lists differ in besides their cards.
struct ListLook {
  const char* route;
  std::chrono::milliseconds entryStep;
  int rowHeight;
  bool swipeToDelete;
  // Plain function pointers keep the looks constexpr. The text is fetched at the call, so it
  // follows the language in use then.
  QString (*title)(const AppStrings&);
  QString (*emptyTitle)(const AppStrings&);
  // A tournament's card texts; `myTeam` labels the tracked team.
  TournamentListRow (*row)(const Tournament& t, const QString& myTeam);
  // The empty state: a circle holding a picture that stands for an emoji, a title and a hint.
  int emptyCircle;
  qreal emptyMark;
  SectionMark emptyMarkKind;
  bool tintedCircle;  // the primary colour, faint; else the highest surface
  int emptyTitleSize;
  int emptyHintSize;
};

// The mark is 40 * 1.3 = 52 wide in a circle of 88, which leaves 18 on each side.
constexpr ListLook kClassicLook{
    .route = TournamentsListScreen::kRoute,
    .entryStep = TournamentsListScreen::kEntryStep,
    .rowHeight = TournamentListCardPainter::kRowHeight,
    .swipeToDelete = true,
    .title = [](const AppStrings& s) { return s.tournaments(); },
    .emptyTitle = [](const AppStrings& s) { return s.noTournaments(); },
    .row = [](const Tournament& t, const QString& myTeam) { return classicTournamentRow(t, myTeam); },
    .emptyCircle = 88,
    .emptyMark = 40 * 1.3,
    .emptyMarkKind = SectionMark::trophy,
    .tintedCircle = false,
    .emptyTitleSize = 18,
    .emptyHintSize = 14};

constexpr ListLook kDmLook{
    .route = TournamentsListScreen::kDmRoute,
    .entryStep = TournamentsListScreen::kDmEntryStep,
    .rowHeight = TournamentListCardPainter::kDmRowHeight,
    .swipeToDelete = false,
    .title = [](const AppStrings& s) { return s.dmTournaments(); },
    .emptyTitle = [](const AppStrings& s) { return s.noDmTournaments(); },
    .row = [](const Tournament& t, const QString&) { return dmTournamentRow(t); },
    .emptyCircle = 72,
    .emptyMark = 34 * 1.3,
    .emptyMarkKind = SectionMark::stone,
    .tintedCircle = true,
    .emptyTitleSize = 16,
    .emptyHintSize = 13};

// The look of each discipline's list, by the discipline's value.
constexpr const ListLook* kLooks[] = {&kClassicLook, &kDmLook};
// kLooks is indexed by the enum's value, so a reordering of the enum must stop the build instead
// of swapping the two looks.
static_assert(static_cast<int>(GameDiscipline::classic) == 0 && static_cast<int>(GameDiscipline::doubleMixed) == 1);

// The result refers to a constant that lives as long as the program, so lambdas and event filters
// may keep the reference. A new discipline needs its own entry in kLooks first.
const ListLook& lookOf(GameDiscipline kind) { return *kLooks[static_cast<int>(kind)]; }

// The stretches above and below the contents share the free height, which keeps the circle and
// both texts in the vertical middle.
QWidget* makeEmptyState(const ListLook& look, QWidget* parent) {
  const AppStrings& s = AppLocale::s();
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(32, 0, 32, 0);
  column->setSpacing(0);
  column->addStretch(1);
  auto* round = new QWidget(box);
  round->setFixedSize(look.emptyCircle, look.emptyCircle);
  round->setObjectName(QStringLiteral("emptyCircle"));
  // Paints the circle from an event filter, so no widget subclass is needed. Colours are looked up
  // at each paint and thus follow the current theme. As a child of the circle widget, the filter
  // is deleted along with it.
  struct Circle : QObject {
    const ListLook& look;
    Circle(const ListLook& l, QObject* p) : QObject(p), look(l) {}
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() != QEvent::Paint) return false;
      auto* w = static_cast<QWidget*>(o);
      QPainter p(w);
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(Qt::NoPen);
      p.setBrush(look.tintedCircle ? themeColor(w, &ColorRoles::primary, 0.10)
                                   : themeColor(w, &ColorRoles::surfaceContainerHighest));
      p.drawEllipse(QRectF(w->rect()));
      const qreal mark = look.emptyMark;
      const QRectF r((w->width() - mark) / 2, (w->height() - mark) / 2, mark, mark);
      paintSectionMark(p, r, look.emptyMarkKind);
      // Returning true keeps the widget's own paint handler from running after this one; other
      // events return false above and pass through.
      return true;
    }
  };
  round->installEventFilter(new Circle(look, round));
  column->addWidget(round, 0, Qt::AlignHCenter);
  column->addSpacing(16);
  auto* title = new QLabel(look.emptyTitle(s), box);
  title->setFont(listFont(look.emptyTitleSize, QFont::Bold));
  title->setAlignment(Qt::AlignCenter);
  title->setWordWrap(true);
  column->addWidget(title);
  column->addSpacing(6);
  auto* hint = new QLabel(s.createFirstTournament(), box);
  hint->setFont(listFont(look.emptyHintSize, QFont::Normal));
  hint->setProperty("textRole", QStringLiteral("variant"));
  hint->setAlignment(Qt::AlignCenter);
  hint->setWordWrap(true);
  column->addWidget(hint);
  column->addStretch(1);
  return box;
}
}  // namespace

TournamentListRow classicTournamentRow(const Tournament& t, const QString& myTeam) {
  TournamentListRow row;
  row.initial = tournamentInitial(t.name);
  row.name = t.name;
  row.line = tournamentCardLine(t);
  // An empty name counts as no tracked team: `tracked` stays empty, and paintInitialCard then lays
  // out two lines instead of three.
  if (t.trackedTeamName && !t.trackedTeamName->isEmpty()) {
    row.tracked = myTeam + QStringLiteral(": ") + *t.trackedTeamName;
  }
  return row;
}

// The chips' order here is their order on the card: place, date, team. The date is added
// unconditionally, so a row has at least one chip. When the card runs out of height, the last
// chips are the ones dropped.
TournamentListRow dmTournamentRow(const Tournament& t) {
  TournamentListRow row;
  row.name = t.name;
  if (t.location && !t.location->isEmpty()) {
    row.chips.push_back({.icon = QStringLiteral("place"), .text = *t.location});
  }
  row.chips.push_back({.icon = QStringLiteral("calendar_today"), .text = formatDate(t.createdAt)});
  if (t.trackedTeamName) {
    row.chips.push_back({.icon = QStringLiteral("shield"), .text = *t.trackedTeamName, .primary = true});
  }
  return row;
}

void TournamentListCardPainter::paintRow(QPainter& painter, int row, const QRect& rect,
                                         const RowPaintState& state) const {
  const TournamentListRow& r = rows[static_cast<size_t>(row)];
  if (mixedDoubles) {
    // Indexing the button list is valid only in this branch, because buttons() returns an empty
    // list for classic cards. Taking the rectangle from there keeps the drawn button and the
    // reported one in the same place.
    paintChipsCard(painter, r, rect, state, buttons(row, rect)[kDeleteButton].rect);
  } else {
    paintInitialCard(painter, r, rect, state);
  }
}

void TournamentListCardPainter::paintInitialCard(QPainter& painter, const TournamentListRow& r, const QRect& rect,
                                                 const RowPaintState& state) const {
  const ColorRoles& roles = state.theme->roles();
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(roleColor(roles, &ColorRoles::outlineVariant), 1));
  painter.setBrush(state.hovered ? roleColor(roles, &ColorRoles::surfaceContainer)
                                 : roleColor(roles, &ColorRoles::surfaceContainerLow));
  // The half-pixel inset centres the one-pixel outline on whole pixels and keeps it inside the
  // card's rectangle.
  painter.drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
  const QRect square(rect.left() + 14, rect.center().y() - 24, 48, 48);
  painter.setPen(Qt::NoPen);
  painter.setBrush(roleColor(roles, &ColorRoles::primaryContainer));
  painter.drawRoundedRect(QRectF(square), 14, 14);
  painter.restore();
  drawListElided(painter, square, r.initial, listFont(18, QFont::Bold),
             roleColor(roles, &ColorRoles::onPrimaryContainer), Qt::AlignCenter);
  const QRect chevron(rect.right() - 10 - kChevron, rect.center().y() - kChevron / 2, kChevron, kChevron);
  // QRect::right() is the last pixel inside the square, so adding 15 leaves a gap of 14. In a card
  // 360 wide starting at 0, the text begins at 76, the chevron at 325, and the text is 325 - 8 -
  // 76 = 241 wide.
  const int left = square.right() + 15;
  const int width = chevron.left() - 8 - left;
  const int lines = r.tracked.isEmpty() ? 2 : 3;
  // Half the height of the text block: three lines take 22 + 1 + 18 + 1 + 17 = 59, half of it 29;
  // two lines take 41, half of it 20. The steps of 23 and 19 below are a line's height plus one
  // pixel, so these numbers change together.
  int top = rect.center().y() - (lines == 3 ? 29 : 20);
  drawListElided(painter, QRect(left, top, width, 22), r.name, listFont(16, QFont::Bold),
             roleColor(roles, &ColorRoles::onSurface));
  top += 23;
  drawListElided(painter, QRect(left, top, width, 18), r.line, listFont(13, QFont::Normal),
             roleColor(roles, &ColorRoles::onSurfaceVariant));
  top += 19;
  if (!r.tracked.isEmpty()) {
    drawListElided(painter, QRect(left, top, width, 17), r.tracked, listFont(12, QFont::DemiBold),
               roleColor(roles, &ColorRoles::primary));
  }
  drawListIcon(painter, QStringLiteral("chevron_right"), chevron, &ColorRoles::onSurfaceVariant);
}

// Flows the chips from left to right and starts a new line when the next one does not fit. With a
// width of 200 and chips 80, 100 and 120 wide, the first two start at x 0 and 88; the third would
// start at 196 and goes to (0, 18) instead.
QList<QRect> TournamentListCardPainter::chipBoxes(const std::vector<TournamentMetaChip>& chips, int width) {
  QList<QRect> out;
  const QFontMetrics fm(chipFont());
  int x = 0;
  int y = 0;
  for (const TournamentMetaChip& chip : chips) {
    // Icon, gap and text plus two spare pixels, so the text gets slightly more room than its
    // measured advance.
    int w = kChipIcon + kChipGap + fm.horizontalAdvance(chip.text) + 2;
    // A chip wider than the whole area is cut to it and takes a line alone; drawing then elides
    // its text.
    w = std::min(w, width);
    if (x > 0 && x + w > width) {
      x = 0;
      y += kChipHeight + kChipRunSpacing;
    }
    out << QRect(x, y, w, kChipHeight);
    x += w + kChipSpacing;
  }
  return out;
}

void TournamentListCardPainter::paintChipsCard(QPainter& painter, const TournamentListRow& r, const QRect& rect,
                                               const RowPaintState& state, const QRect& del) const {
  const ColorRoles& roles = state.theme->roles();
  paintCardDecoration(painter, *state.theme, QRectF(rect), 16);
  const QRect circle(rect.left() + 14, rect.center().y() - 23, 46, 46);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // The gradient runs from corner to corner, fading the primary colour from 18% to 7% opacity.
  QLinearGradient g(circle.topLeft(), circle.bottomRight());
  g.setColorAt(0, roleColor(roles, &ColorRoles::primary, 0.18));
  g.setColorAt(1, roleColor(roles, &ColorRoles::primary, 0.07));
  painter.setPen(Qt::NoPen);
  painter.setBrush(g);
  painter.drawEllipse(QRectF(circle));
  paintSectionMark(painter, QRectF(circle).adjusted(10, 10, -10, -10), SectionMark::trophy);
  painter.restore();

  const QRect chevron(rect.right() - 10 - kChevron, rect.center().y() - kChevron / 2, kChevron, kChevron);
  const int left = circle.right() + 13;
  const int width = del.left() - 6 - left;
  const QList<QRect> boxes = chipBoxes(r.chips, width);
  // The boxes are in flow order, so the last one lies on the lowest line. bottom() is inclusive,
  // hence the + 1: one line gives 16, two lines give 34.
  const int chipsHeight = boxes.isEmpty() ? 0 : boxes.last().bottom() + 1;
  int top = rect.center().y() - (21 + 4 + chipsHeight) / 2;
  drawListElided(painter, QRect(left, top, width, 21), r.name, listFont(15, QFont::Bold),
             roleColor(roles, &ColorRoles::onSurface));
  top += 25;
  for (int i = 0; i < boxes.size(); ++i) {
    const TournamentMetaChip& chip = r.chips[static_cast<size_t>(i)];
    const QRect box = boxes[i].translated(left, top);
    // Chips are not allowed to run out of the card. In a card 84 high, three lines of chips end at
    // 79, just on the limit; with four, the last would end at 88 and is left out. Stopping is
    // enough because later boxes are never higher up.
    if (box.bottom() > rect.bottom() - 4) break;
    const ColorRole role = chip.primary ? &ColorRoles::primary : &ColorRoles::onSurfaceVariant;
    drawListIcon(painter, chip.icon,
                 QRect(box.left(), box.center().y() - kChipIcon / 2, kChipIcon, kChipIcon), role);
    drawListElided(painter, box.adjusted(kChipIcon + kChipGap, 0, 0, 0), chip.text, chipFont(),
                   roleColor(roles, role));
  }
  if (state.hoveredButton == kDeleteButton) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(roleColor(roles, &ColorRoles::onSurface, 0.08));
    painter.drawEllipse(del);
    painter.restore();
  }
  // The centre of a 32-pixel QRect is 15 pixels in, so going back 9 starts the 20-pixel icon at 6
  // and leaves 6 on either side.
  const QRect icon(del.center().x() - 9, del.center().y() - 9, 20, 20);
  materialIcon(QStringLiteral("delete"), &ColorRoles::error, IconStyle::outlined).paint(&painter, icon);
  drawListIcon(painter, QStringLiteral("chevron_right"), chevron, &ColorRoles::onSurfaceVariant);
}

QList<RowButton> TournamentListCardPainter::buttons(int, const QRect& rect) const {
  if (!mixedDoubles) return {};
  // Counted from the right edge: margin 10, the chevron, a gap of 2, then the button. The
  // chevron's rectangle in paintChipsCard uses the same margin, so both must change together.
  const QRect del(rect.right() - 10 - kChevron - 2 - kDeleteSize, rect.center().y() - kDeleteSize / 2,
                  kDeleteSize, kDeleteSize);
  return {RowButton{.rect = del, .tooltip = deleteTooltip}};
}

// The base class is built first and reads the roster's discipline before `roster` is moved into
// its member. `_painter` is declared after `_discipline`, which it needs for its mode.
TournamentsListScreen::TournamentsListScreen(GameStore& store, DisciplineTeams roster, HomeScreenDeps deps,
                                             QWidget* parent)
    : StatsPage(lookOf(roster.discipline()).title(AppLocale::s()), parent),
      _store(store),
      _discipline(Discipline::over(borrowedStore(store))),
      _roster(std::move(roster)),
      _deps(std::move(deps)),
      _painter(_discipline.isMixedDoubles()) {
  // Throwing here means the destructor does not run, which matters because it uses `_body`, and
  // that is filled only further down.
  if (_discipline.kind() != _roster.discipline()) {
    throw std::logic_error("TournamentsListScreen: the roster and the store are of different disciplines");
  }
  const ListLook& look = lookOf(_discipline.kind());
  QFont titleFont = titleLabel()->font();
  titleFont.setBold(true);
  titleLabel()->setFont(titleFont);

  _body = HomeListBody::make(
      this, [&look](QWidget* parent) { return makeEmptyState(look, parent); },
      {.rowHeight = look.rowHeight,
       .rowGap = TournamentListCardPainter::kRowGap,
       .entryStep = look.entryStep,
       .swipeToDelete = look.swipeToDelete},
      &_painter, [this]() -> QCoro::Task<> { return _load(); });
  _painter.deleteTooltip = AppLocale::s().deleteTournament();
  setBody(_body.widget);

  // The painter reads its rows from the same model the list shows, so a removed record leaves both
  // at once.
  _painter.rows.bind(&_tournaments);
  _body.list->setModel(&_tournaments);
  connect(_body.list, &PaintedRowList::rowActivated, this, [this](int row) {
    if (_tournaments.contains(row)) _open(_tournaments.record(static_cast<size_t>(row)));
  });
  // The button's index is ignored because a card has at most one button, the delete button.
  connect(_body.list, &PaintedRowList::buttonClicked, this, [this](int row, int) {
    if (_tournaments.contains(row)) _delete(_tournaments.record(static_cast<size_t>(row)));
  });
  _body.list->confirmDismiss = [this](int row) { return confirmRow(row); };
  connect(_body.list, &PaintedRowList::rowDismissed, this, [this](int row) {
    if (!_tournaments.contains(row)) return;
    // Copied before removeKey, since the record leaves the model there while its id and the rest
    // are still needed for the store. The question was already asked through confirmDismiss.
    const Tournament t = _tournaments.record(static_cast<size_t>(row));
    _tournaments.removeKey(t.id);
    rebuild();
    removeFromStore(t);
  });
  auto* watcher = new StoreWatcher(_store.changes(), {StoreList::tournaments}, this);
  connect(watcher, &StoreWatcher::changed, this, &TournamentsListScreen::storeChanged);
  addRefreshShortcut(this, [this] { _body.scroll->refresh(); });
  // Shows the loading state at once, as `_loading` is still true; _load reaches the store only
  // after control has returned to the event loop.
  rebuild();
  _load();
}

// Members are destroyed before the QWidget base deletes its child widgets, so the list would
// outlive the model and the painter it points to. Both are detached first.
TournamentsListScreen::~TournamentsListScreen() {
  _body.list->setModel(nullptr);
  _body.list->setPainter(nullptr);
}

// Merges bursts of calls: each takes a number and waits one turn of the event loop, and only the
// newest goes on. If two changes draw 4 and 5, the call with 4 finds `_request` at 5 and ends. The
// old rows stay visible meanwhile.
QCoro::Task<> TournamentsListScreen::_load() {
  QPointer<TournamentsListScreen> self(this);
  const int request = ++_request;
  co_await QCoro::sleepFor(std::chrono::milliseconds(0));
  // `self` must be tested first, because `_request` belongs to a screen that may be gone by now.
  if (!self || request != _request) co_return;
  std::vector<Tournament> list = _store.loadTournaments();
  _tournaments.setRecords(std::move(list), rowOf());
  _loading = false;
  rebuild();
}

RecordListModel<Tournament, TournamentListRow>::RowOf TournamentsListScreen::rowOf() const {
  // Captures the row function and the label by value, so the returned function does not depend on
  // the screen, and the label is fetched once per load.
  return [row = lookOf(_discipline.kind()).row, myTeam = AppLocale::s().myTeam()](const Tournament& t) {
    return row(t, myTeam);
  };
}

void TournamentsListScreen::rebuild() { _body.show(_loading, _tournaments.empty()); }

void TournamentsListScreen::storeChanged(const StoreChangeBatch&) { _load(); }

// Takes the tournament by value, since a reference into the model could dangle while this waits.
// Nothing touches the screen after the wait, so no check is needed.
QCoro::Task<> TournamentsListScreen::_open(Tournament tournament) {
  OpenTournamentRequest request{.tournament = std::move(tournament),
                                .discipline = _discipline,
                                .roster = _roster,
                                .games = _store.getCachedGames()};
  auto opening = openTournamentWith(_deps, std::move(request));
  co_await std::move(opening);
}

QCoro::Task<bool> TournamentsListScreen::confirmDelete(Tournament tournament) {
  if (_deps.navigator == nullptr) co_return false;
  const AppStrings& s = AppLocale::s();
  // Refuses before asking, so that the user does not confirm a deletion that cannot start. Another
  // change may still begin while the dialog is open, so removeFromStore tests again.
  if (LongChangeNotice::refuseWhileBusy(_deps.snackBars, s.dataChangeBusy())) co_return false;
  ConfirmDialogOptions options{.title = s.deleteTournament(),
                               .message = s.deleteTournamentContent(tournament.name),
                               .confirmLabel = s.delete_()};
  auto asking = showConfirmDialog(*_deps.navigator, std::move(options));
  co_return co_await std::move(asking);
}

QCoro::Task<bool> TournamentsListScreen::confirmRow(int row) {
  if (!_tournaments.contains(row)) co_return false;
  auto asking = confirmDelete(_tournaments.record(static_cast<size_t>(row)));
  co_return co_await std::move(asking);
}

QCoro::Task<> TournamentsListScreen::_delete(Tournament tournament) {
  QPointer<TournamentsListScreen> self(this);
  auto asking = confirmDelete(tournament);
  const bool yes = co_await std::move(asking);
  if (!self || !yes) co_return;
  // Removes by id, not by row, because a reload during the dialog may have moved the rows. The
  // card goes before the store has finished; removeFromStore reloads if that step does not
  // succeed.
  _tournaments.removeKey(tournament.id);
  rebuild();
  auto removing = removeFromStore(std::move(tournament));
  co_await std::move(removing);
}

QCoro::Task<> TournamentsListScreen::removeFromStore(Tournament tournament) {
  QPointer<TournamentsListScreen> self(this);
  // The games' lists are rewritten on a worker thread; one long change at a time.
  const AppStrings& s = AppLocale::s();
  std::optional<LongChangeNotice> running =
      LongChangeNotice::begin(_deps.snackBars, {.progress = s.deletingTournament(), .refused = s.dataChangeBusy()});
  // Another long change is running and nothing was deleted, so the reload brings the removed card
  // back.
  if (!running) {
    _load();
    co_return;
  }
  GameStore* store = &_store;
  std::optional<std::runtime_error> failure;
  try {
    QCoro::Task<> deleting = store->deleteTournamentWithGamesInBackground(tournament.id);
    co_await std::move(deleting);
  } catch (const std::exception& e) {
    failure.emplace(e.what());
  }
  // Ends the progress notice before a failure message appears. It is a local object, so this works
  // even when the screen has closed meanwhile.
  running.reset();
  // Success needs no reload here, as the caller has already taken the card out of the model.
  if (!self || !failure) co_return;
  showDeleteFailed(_deps.snackBars, *failure);
  _load();
}

RouteFuture<std::any> TournamentsListScreen::open(GameStore& store, DisciplineTeams roster, HomeScreenDeps deps) {
  // The navigator and the route are read before `deps` and `roster` are moved into the page. The
  // navigator must not be null here, whereas confirmDelete accepts that and answers false.
  AppNavigator* navigator = deps.navigator;
  const char* route = lookOf(roster.discipline()).route;
  auto* page = new TournamentsListScreen(store, std::move(roster), std::move(deps));
  return navigator->push<std::any>(std::make_unique<PageRoute>(page, QString::fromLatin1(route)));
}

}  // namespace brumora
