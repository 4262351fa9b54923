#include "screens/home/tournaments_list_screen.h"

#include "l10n/app_locale.h"
#include "screens/home/home_cards.h"
#include "screens/home/home_format.h"
#include "screens/home/home_widgets.h"
#include "screens/home/new_tournament_model.h"
#include "screens/home/open_tournament.h"
#include "storage/local_storage.h"
#include "storage/local_storage_dm.h"
#include "ui/app_navigator.h"
#include "ui/busy_indicator.h"
#include "ui/icons.h"
#include "ui/route.h"
#include "ui/snack_bar.h"
#include "ui/theme.h"
#include "ui/typography.h"
#include "widgets/confirm_dialog.h"
#include "widgets/refresh_scroll_area.h"
#include "widgets/section_mark.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <qcoro/qcorotimer.h>

namespace brumora {

namespace {
constexpr int kSide = 16;
constexpr int kReadableWidth = 760;
constexpr int kChevron = 24;
constexpr int kChipIcon = 12;
constexpr int kChipGap = 3;
constexpr int kChipSpacing = 8;
constexpr int kChipRunSpacing = 2;
constexpr int kChipHeight = 16;
constexpr int kDeleteSize = 32;

QFont font(int pixelSize, QFont::Weight weight) {
  QFont f = appFont(TextStyle::bodyMedium);
  f.setPixelSize(pixelSize);
  f.setWeight(weight);
  return f;
}

void drawElided(QPainter& painter, const QRect& box, const QString& text, const QFont& f, const QColor& color,
                Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
  painter.setFont(f);
  painter.setPen(color);
  painter.drawText(box, align, QFontMetrics(f).elidedText(text, Qt::ElideRight, box.width()));
}

void drawIcon(QPainter& painter, const QString& name, const QRect& box, ColorRole role) {
  materialIcon(name, role).paint(&painter, box);
}

QFont chipFont() { return font(12, QFont::Medium); }

// A circle holding a picture that stands for an emoji, with a title and a hint below.
QWidget* makeEmptyState(bool isDm, QWidget* parent) {
  const AppStrings& s = AppLocale::s();
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(32, 0, 32, 0);
  column->setSpacing(0);
  column->addStretch(1);
  const int circle = isDm ? 72 : 88;
  auto* round = new QWidget(box);
  round->setFixedSize(circle, circle);
  round->setObjectName(QStringLiteral("emptyCircle"));
  struct Circle : QObject {
    bool dm;
    Circle(bool d, QObject* p) : QObject(p), dm(d) {}
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() != QEvent::Paint) return false;
      auto* w = static_cast<QWidget*>(o);
      QPainter p(w);
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(Qt::NoPen);
      p.setBrush(dm ? AppTheme::color(&ColorRoles::primary, 0.10)
                    : AppTheme::color(&ColorRoles::surfaceContainerHighest));
      p.drawEllipse(QRectF(w->rect()));
      const qreal mark = dm ? 34 * 1.3 : 40 * 1.3;
      const QRectF r((w->width() - mark) / 2, (w->height() - mark) / 2, mark, mark);
      paintSectionMark(p, r, dm ? SectionMark::stone : SectionMark::trophy);
      return true;
    }
  };
  round->installEventFilter(new Circle(isDm, round));
  column->addWidget(round, 0, Qt::AlignHCenter);
  column->addSpacing(16);
  auto* title = new QLabel(isDm ? s.noDmTournaments() : s.noTournaments(), box);
  title->setFont(font(isDm ? 16 : 18, QFont::Bold));
  title->setAlignment(Qt::AlignCenter);
  title->setWordWrap(true);
  column->addWidget(title);
  column->addSpacing(6);
  auto* hint = new QLabel(s.createFirstTournament(), box);
  hint->setFont(font(isDm ? 13 : 14, QFont::Normal));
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
  if (t.trackedTeamName && !t.trackedTeamName->isEmpty()) {
    row.tracked = myTeam + QStringLiteral(": ") + *t.trackedTeamName;
  }
  return row;
}

TournamentListRow dmTournamentRow(const Tournament& t) {
  TournamentListRow row;
  row.name = t.name;
  if (t.location && !t.location->isEmpty()) {
    row.chips.push_back({.icon = QStringLiteral("place"), .text = *t.location});
  }
  row.chips.push_back({.icon = QStringLiteral("calendar_today"), .text = _formatDate(t.createdAt)});
  if (t.trackedTeamName) {
    row.chips.push_back({.icon = QStringLiteral("shield"), .text = *t.trackedTeamName, .primary = true});
  }
  return row;
}

void TournamentListCardPainter::paintRow(QPainter& painter, int row, const QRect& rect,
                                         const RowPaintState& state) const {
  const TournamentListRow& r = rows[static_cast<size_t>(row)];
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(AppTheme::color(&ColorRoles::outlineVariant), 1));
  painter.setBrush(state.hovered ? AppTheme::color(&ColorRoles::surfaceContainer)
                                 : AppTheme::color(&ColorRoles::surfaceContainerLow));
  painter.drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
  const QRect square(rect.left() + 14, rect.center().y() - 24, 48, 48);
  painter.setPen(Qt::NoPen);
  painter.setBrush(AppTheme::color(&ColorRoles::primaryContainer));
  painter.drawRoundedRect(QRectF(square), 14, 14);
  painter.restore();
  drawElided(painter, square, r.initial, font(18, QFont::Bold), AppTheme::color(&ColorRoles::onPrimaryContainer),
             Qt::AlignCenter);
  const QRect chevron(rect.right() - 10 - kChevron, rect.center().y() - kChevron / 2, kChevron, kChevron);
  const int left = square.right() + 15;
  const int width = chevron.left() - 8 - left;
  const int lines = r.tracked.isEmpty() ? 2 : 3;
  int top = rect.center().y() - (lines == 3 ? 29 : 20);
  drawElided(painter, QRect(left, top, width, 22), r.name, font(16, QFont::Bold),
             AppTheme::color(&ColorRoles::onSurface));
  top += 23;
  drawElided(painter, QRect(left, top, width, 18), r.line, font(13, QFont::Normal),
             AppTheme::color(&ColorRoles::onSurfaceVariant));
  top += 19;
  if (!r.tracked.isEmpty()) {
    drawElided(painter, QRect(left, top, width, 17), r.tracked, font(12, QFont::DemiBold),
               AppTheme::color(&ColorRoles::primary));
  }
  drawIcon(painter, QStringLiteral("chevron_right"), chevron, &ColorRoles::onSurfaceVariant);
}

QList<QRect> DmTournamentListCardPainter::chipBoxes(const std::vector<TournamentMetaChip>& chips, int width) {
  QList<QRect> out;
  const QFontMetrics fm(chipFont());
  int x = 0;
  int y = 0;
  for (const TournamentMetaChip& chip : chips) {
    int w = kChipIcon + kChipGap + fm.horizontalAdvance(chip.text) + 2;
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

void DmTournamentListCardPainter::paintRow(QPainter& painter, int row, const QRect& rect,
                                           const RowPaintState& state) const {
  const TournamentListRow& r = rows[static_cast<size_t>(row)];
  _cardDecoration(painter, QRectF(rect), 16);
  const QRect circle(rect.left() + 14, rect.center().y() - 23, 46, 46);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(circle.topLeft(), circle.bottomRight());
  g.setColorAt(0, AppTheme::color(&ColorRoles::primary, 0.18));
  g.setColorAt(1, AppTheme::color(&ColorRoles::primary, 0.07));
  painter.setPen(Qt::NoPen);
  painter.setBrush(g);
  painter.drawEllipse(QRectF(circle));
  paintSectionMark(painter, QRectF(circle).adjusted(10, 10, -10, -10), SectionMark::trophy);
  painter.restore();

  const QList<RowButton> b = buttons(row, rect);
  const QRect del = b[kDeleteButton].rect;
  const QRect chevron(rect.right() - 10 - kChevron, rect.center().y() - kChevron / 2, kChevron, kChevron);
  const int left = circle.right() + 13;
  const int width = del.left() - 6 - left;
  const QList<QRect> boxes = chipBoxes(r.chips, width);
  const int chipsHeight = boxes.isEmpty() ? 0 : boxes.last().bottom() + 1;
  int top = rect.center().y() - (21 + 4 + chipsHeight) / 2;
  drawElided(painter, QRect(left, top, width, 21), r.name, font(15, QFont::Bold),
             AppTheme::color(&ColorRoles::onSurface));
  top += 25;
  for (int i = 0; i < boxes.size(); ++i) {
    const TournamentMetaChip& chip = r.chips[static_cast<size_t>(i)];
    const QRect box = boxes[i].translated(left, top);
    if (box.bottom() > rect.bottom() - 4) break;
    const ColorRole role = chip.primary ? &ColorRoles::primary : &ColorRoles::onSurfaceVariant;
    drawIcon(painter, chip.icon, QRect(box.left(), box.center().y() - kChipIcon / 2, kChipIcon, kChipIcon), role);
    drawElided(painter, box.adjusted(kChipIcon + kChipGap, 0, 0, 0), chip.text, chipFont(), AppTheme::color(role));
  }
  if (state.hoveredButton == kDeleteButton) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppTheme::color(&ColorRoles::onSurface, 0.08));
    painter.drawEllipse(del);
    painter.restore();
  }
  const QRect icon(del.center().x() - 9, del.center().y() - 9, 20, 20);
  materialIcon(QStringLiteral("delete"), &ColorRoles::error, IconStyle::outlined).paint(&painter, icon);
  drawIcon(painter, QStringLiteral("chevron_right"), chevron, &ColorRoles::onSurfaceVariant);
}

QList<RowButton> DmTournamentListCardPainter::buttons(int, const QRect& rect) const {
  const QRect del(rect.right() - 10 - kChevron - 2 - kDeleteSize, rect.center().y() - kDeleteSize / 2,
                  kDeleteSize, kDeleteSize);
  return {RowButton{.rect = del, .tooltip = deleteTooltip}};
}

TournamentsListPage::TournamentsListPage(GameStore& store, std::vector<Team> teams,
                                         std::vector<DmTeam> dmTeams, HomeScreenDeps deps, QWidget* parent)
    : StatsPage(store.discipline() == GameDiscipline::doubleMixed ? AppLocale::s().dmTournaments()
                                                                  : AppLocale::s().tournaments(),
                parent),
      _store(store),
      _isDm(store.discipline() == GameDiscipline::doubleMixed),
      _teams(std::move(teams)),
      _dmTeams(std::move(dmTeams)),
      _deps(std::move(deps)) {
  QFont titleFont = titleLabel()->font();
  titleFont.setBold(true);
  titleLabel()->setFont(titleFont);

  const bool isDm = _isDm;
  auto* body = new QWidget(this);
  _stack = new QStackedLayout(body);
  auto* progressBox = new QWidget(body);
  auto* progressLayout = new QVBoxLayout(progressBox);
  progressLayout->addWidget(new BusyIndicator(progressBox), 0, Qt::AlignCenter);
  _stack->addWidget(progressBox);
  _empty = makeEmptyState(isDm, body);
  _stack->addWidget(_empty);
  _scroll = new RefreshScrollArea(body);
  auto* content = new QWidget(_scroll);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(kSide, 8, kSide, kSide);
  keepReadableWidth(content, column, kReadableWidth, kSide);
  RowListStyle style{.rowHeight = isDm ? DmTournamentListCardPainter::kRowHeight : TournamentListCardPainter::kRowHeight,
                     .rowGap = isDm ? DmTournamentListCardPainter::kRowGap : TournamentListCardPainter::kRowGap,
                     .entryStep = isDm ? DmTournamentsListScreen::kEntryStep : TournamentsListScreen::kEntryStep,
                     .swipeToDelete = !isDm};
  _list = new PaintedRowList(style, content);
  if (isDm) {
    _list->setPainter(&_dmPainter);
  } else {
    _list->setPainter(&_classicPainter);
  }
  _dmPainter.deleteTooltip = AppLocale::s().deleteTournament();
  column->addWidget(_list);
  column->addStretch(1);
  _scroll->setWidget(content);
  _scroll->watch(_list);
  _scroll->watch(content);
  _scroll->onRefresh = [this]() -> QCoro::Task<> { return _load(); };
  _stack->addWidget(_scroll);
  setBody(body);

  connect(_list, &PaintedRowList::rowActivated, this, [this](int row) {
    if (row < static_cast<int>(_tournaments.size())) _open(_tournaments[static_cast<size_t>(row)]);
  });
  connect(_list, &PaintedRowList::buttonClicked, this, [this](int row, int) {
    if (row < static_cast<int>(_tournaments.size())) _delete(_tournaments[static_cast<size_t>(row)], row);
  });
  _list->confirmDismiss = [this](int row) { return confirmRow(row); };
  connect(_list, &PaintedRowList::rowDismissed, this, [this](int row) {
    if (row >= static_cast<int>(_tournaments.size())) return;
    const Tournament t = _tournaments[static_cast<size_t>(row)];
    _tournaments.erase(_tournaments.begin() + row);
    rebuild();
    removeFromStore(t);
  });
  addRefreshShortcut(this, [this] { _scroll->refresh(); });
  rebuild();
  _load();
}

TournamentsListPage::~TournamentsListPage() { _list->setPainter(nullptr); }

const std::vector<TournamentListRow>& TournamentsListPage::rows() const {
  return _isDm ? _dmPainter.rows : _classicPainter.rows;
}

QCoro::Task<> TournamentsListPage::_load() {
  QPointer<TournamentsListPage> self(this);
  const int request = ++_request;
  co_await QCoro::sleepFor(std::chrono::milliseconds(0));
  if (!self || request != _request) co_return;
  std::vector<Tournament> list = _store.loadTournaments();
  _tournaments = std::move(list);
  _loading = false;
  rebuild();
}

void TournamentsListPage::rebuild() {
  if (_isDm) {
    _dmPainter.rows.clear();
    for (const Tournament& t : _tournaments) _dmPainter.rows.push_back(dmTournamentRow(t));
  } else {
    _classicPainter.rows.clear();
    const QString myTeam = AppLocale::s().myTeam();
    for (const Tournament& t : _tournaments) _classicPainter.rows.push_back(classicTournamentRow(t, myTeam));
  }
  _list->setRowCount(static_cast<int>(_tournaments.size()));
  if (_loading) {
    _stack->setCurrentIndex(0);
  } else if (_tournaments.empty()) {
    _stack->setCurrentWidget(_empty);
  } else {
    _stack->setCurrentWidget(_scroll);
  }
}

QCoro::Task<> TournamentsListPage::_open(Tournament tournament) {
  QPointer<TournamentsListPage> self(this);
  OpenTournamentRequest request{.tournament = std::move(tournament),
                                .isMixedDoubles = _isDm,
                                .teams = _teams,
                                .dmTeams = _dmTeams,
                                .games = _store.getCachedGames()};
  auto opening = openTournamentWith(_deps, std::move(request));
  co_await std::move(opening);
  if (!self) co_return;
  _load();
}

QCoro::Task<bool> TournamentsListPage::confirmDelete(Tournament tournament) {
  if (_deps.navigator == nullptr) co_return false;
  const AppStrings& s = AppLocale::s();
  ConfirmDialogOptions options{.title = s.deleteTournament(),
                               .message = s.deleteTournamentContent(tournament.name),
                               .confirmLabel = s.delete_()};
  auto asking = showConfirmDialog(*_deps.navigator, std::move(options));
  co_return co_await std::move(asking);
}

QCoro::Task<bool> TournamentsListPage::confirmRow(int row) {
  if (row < 0 || row >= static_cast<int>(_tournaments.size())) co_return false;
  auto asking = confirmDelete(_tournaments[static_cast<size_t>(row)]);
  co_return co_await std::move(asking);
}

QCoro::Task<> TournamentsListPage::_delete(Tournament tournament, int index) {
  QPointer<TournamentsListPage> self(this);
  auto asking = confirmDelete(tournament);
  const bool yes = co_await std::move(asking);
  if (!self || !yes) co_return;
  if (index >= 0 && index < static_cast<int>(_tournaments.size()) &&
      _tournaments[static_cast<size_t>(index)].id == tournament.id) {
    _tournaments.erase(_tournaments.begin() + index);
  } else {
    std::erase_if(_tournaments, [&](const Tournament& t) { return t.id == tournament.id; });
  }
  rebuild();
  auto removing = removeFromStore(std::move(tournament));
  co_await std::move(removing);
}

QCoro::Task<> TournamentsListPage::removeFromStore(Tournament tournament) {
  try {
    _store.deleteTournamentWithGames(tournament.id);
  } catch (const std::exception& e) {
    showDeleteFailed(_deps.snackBars, e);
    _load();
  }
  co_return;
}

TournamentsListScreen::TournamentsListScreen(std::vector<Team> teams, HomeScreenDeps deps, QWidget* parent)
    : TournamentsListPage(*deps.classicStore, std::move(teams), {}, deps, parent) {}

RouteFuture<std::any> TournamentsListScreen::open(std::vector<Team> teams, HomeScreenDeps deps) {
  AppNavigator* navigator = deps.navigator;
  auto* page = new TournamentsListScreen(std::move(teams), std::move(deps));
  return navigator->push<std::any>(std::make_unique<PageRoute>(page, QString::fromLatin1(kRoute)));
}

DmTournamentsListScreen::DmTournamentsListScreen(std::vector<DmTeam> dmTeams, HomeScreenDeps deps, QWidget* parent)
    : TournamentsListPage(*deps.dmStore, {}, std::move(dmTeams), deps, parent) {}

RouteFuture<std::any> DmTournamentsListScreen::open(std::vector<DmTeam> dmTeams, HomeScreenDeps deps) {
  AppNavigator* navigator = deps.navigator;
  auto* page = new DmTournamentsListScreen(std::move(dmTeams), std::move(deps));
  return navigator->push<std::any>(std::make_unique<PageRoute>(page, QString::fromLatin1(kRoute)));
}

}  // namespace brumora
