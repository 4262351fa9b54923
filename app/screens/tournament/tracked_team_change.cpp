/*
 * Asks which team a tournament tracks and stores the answer. makeTrackedTeamDialog stacks radio
 * lines in a scrolling list, and activating a line closes the route with a TrackedTeamPick;
 * changeTrackedTeam pushes that route, suspends until it completes and then writes the pick
 * through the store. The radio marks are fixed when the dialog is built, because the first
 * activation already ends it.
 */
#include "screens/tournament/tracked_team_change.h"

#include "l10n/app_locale.h"
#include "storage/game_store.h"
#include "ui/app_navigator.h"
#include "ui/dialog.h"
#include "ui/icons.h"
#include "ui/popup_route.h"
#include "ui/theme.h"
#include "ui/one_line.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace brumora {

namespace {
constexpr int kRadio = 22;
constexpr int kOptionHeight = 44;
constexpr int kMaxListHeight = 360;
constexpr int kMaxListWidth = 512;  // the widest dialog less its padding

// The list asks for the width of its longest line but takes less in a narrow window, where the
// lines are cut with an ellipsis instead of running past the dialog's edge.
class OptionList : public QScrollArea {
 public:
  // updateGeometry tells the enclosing layout to ask for the size hint again; without it a width
  // set after the list was placed could go unnoticed.
  void setWantedWidth(int width) {
    _wanted = width;
    updateGeometry();
  }
  [[nodiscard]] QSize sizeHint() const override {
    const QSize base = QScrollArea::sizeHint();
    return {std::max(base.width(), _wanted), base.height()};
  }
  // A minimum width of zero lets the layout squeeze the list below its size hint, which is what
  // makes paintEvent shorten the labels.
  [[nodiscard]] QSize minimumSizeHint() const override { return {0, QScrollArea::minimumSizeHint().height()}; }

 private:
  int _wanted = 0;
};
}  // namespace

TrackedTeamOption::TrackedTeamOption(const QString& label, bool selected,
                                     std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), _label(label), _selected(selected), _onTap(std::move(onTap)) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  // Hover tracking repaints the line as the pointer enters and leaves, which the highlight in
  // paintEvent depends on.
  setAttribute(Qt::WA_Hover);
  setFont(appFont(TextStyle::bodyLarge));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TrackedTeamOption::activate() {
  if (_onTap) _onTap();
}

QSize TrackedTeamOption::sizeHint() const {
  // The paddings must cover what paintEvent uses up. A label 100 wide asks for 22 + 16 + 100 + 16
  // = 154, and painting then leaves it 154 - 29 - 22 = 103, so it is not cut at this width.
  return {kRadio + 16 + fontMetrics().horizontalAdvance(_label) + 16, kOptionHeight};
}

void TrackedTeamOption::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (underMouse() || hasFocus()) {
    p.fillRect(rect(), themeColor(this, &ColorRoles::onSurface, 0.06));
  }
  const ColorRole mark = _selected ? &ColorRoles::primary : &ColorRoles::onSurfaceVariant;
  const QRect radio(8, (height() - kRadio) / 2, kRadio, kRadio);
  materialIcon(_selected ? QStringLiteral("radio_button_checked")
                         : QStringLiteral("radio_button_unchecked"),
               mark)
      .paint(&p, radio);
  p.setPen(themeColor(this, &ColorRoles::onSurface));
  // QRect::right() is the last column inside the mark, 8 + 22 - 1 = 29. The text therefore starts
  // at 43 and ends 8 short of the line's right edge, matching the mark's left margin.
  const QRect text(radio.right() + 14, 0, width() - radio.right() - 22, height());
  p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
             elidedOneLine(fontMetrics(), _label, text.width()));
}

void TrackedTeamOption::mouseReleaseEvent(QMouseEvent* event) {
  // Qt sends the release to the line that was pressed even when the pointer has moved off it, so
  // dragging away before letting go cancels the tap.
  if (rect().contains(event->position().toPoint())) activate();
}

void TrackedTeamOption::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
      event->key() == Qt::Key_Space) {
    activate();
    return;
  }
  // The base class ignores the event, which lets keys not used here travel on to the parent
  // widgets.
  QWidget::keyPressEvent(event);
}

std::unique_ptr<DialogRoute> makeTrackedTeamDialog(const std::optional<QString>& current,
                                                   const QStringList& candidates) {
  const AppStrings& s = AppLocale::s();
  auto* list = new QWidget();
  auto* column = new QVBoxLayout(list);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* scroll = new OptionList();
  scroll->setObjectName(QStringLiteral("trackedTeamList"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidget(list);
  scroll->viewport()->setAutoFillBackground(false);
  list->setAutoFillBackground(false);
  scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  const int rows = static_cast<int>(candidates.size()) + 1;
  // Three candidates give 4 rows and a height of 176; eight give 9 rows, 396, which is capped at
  // 360 so the list scrolls.
  scroll->setMinimumHeight(std::min(kMaxListHeight, rows * kOptionHeight));
  auto* content = new DialogContent(s.myTeamForStats(), scroll);
  auto route = std::make_unique<DialogRoute>(content, PopupOptions{.name = QStringLiteral("trackedTeam")});
  // The callbacks keep the bare pointer because the unique_ptr is handed to the caller; moving it
  // leaves the route's address unchanged.
  DialogRoute* r = route.get();
  QList<TrackedTeamOption*> options;
  // This pick holds no name but is still an answer, unlike a dismissed dialog, which yields no
  // pick.
  options.append(new TrackedTeamOption(s.noTrackedTeam(), !current.has_value(),
                                       [r] { r->close(TrackedTeamPick{}); }, list));
  for (const QString& name : candidates) {
    // When the current team is not among the candidates, no line is marked.
    options.append(new TrackedTeamOption(name, current && *current == name,
                                         [r, name] { r->close(TrackedTeamPick{name}); }, list));
  }
  // The dialog grows to its longest line (and the scroll bar beside it when the list scrolls)
  // before any line is cut; only a line wider than the widest dialog is.
  int widest = 0;
  for (TrackedTeamOption* option : options) {
    column->addWidget(option);
    widest = std::max(widest, option->sizeHint().width());
  }
  if (rows * kOptionHeight > kMaxListHeight) widest += scroll->verticalScrollBar()->sizeHint().width();
  scroll->setWantedWidth(std::min(widest, kMaxListWidth));
  // The stretch takes any spare height, keeping the fixed-height lines together at the top.
  column->addStretch(1);
  return route;
}

// The list and the tournament are taken by value so that they live in the coroutine while the
// dialog is open; the navigator and the store are references and must outlive it.
QCoro::Task<std::optional<TrackedTeamChanged>> changeTrackedTeam(AppNavigator& navigator,
                                                                 QStringList candidates,
                                                                 Tournament tournament, GameStore& store) {
  std::unique_ptr<DialogRoute> dialog = makeTrackedTeamDialog(tournament.trackedTeamName, candidates);
  auto future = navigator.push<TrackedTeamPick>(std::move(dialog));
  const std::optional<TrackedTeamPick> pick = co_await std::move(future);
  if (!pick) co_return std::nullopt;
  // A rename from another device that arrived while the dialog was open stays.
  const std::optional<QString> name = pick->name;
  // From the passed tournament only the id is used here; the edit is applied to the record the
  // store hands to the callback.
  co_return TrackedTeamChanged{.stored = store.changeTournament(
      tournament.id, [&name](Tournament& stored) { stored = stored.withTrackedTeam(name); })};
}

}  // namespace brumora
