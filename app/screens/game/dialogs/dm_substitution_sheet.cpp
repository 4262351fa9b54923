/*
 * Builds the mixed-doubles substitution sheet: a tile with a swap toggle for each side, above the
 * confirm and cancel buttons. A click on a toggle flips that side's flag in the sheet, and
 * refresh() then derives names, toggle states and the confirm button from the two flags. The pairs
 * passed in are never changed; the exchanged ones are computed from them when needed. Confirming
 * hands both pairs to the caller's callback and then emits closeRequested, which show() ties to
 * closing the route.
 */
#include "screens/game/dialogs/dm_substitution_sheet.h"

#include "l10n/app_locale.h"
#include "models/curling_stone_colors.h"
#include "screens/game/dialogs/game_dialog_parts.h"
#include "screens/game/dialogs/substitution_sheet_frame.h"
#include "tutorial/tutorial_target.h"
#include "ui/app_navigator.h"
#include "ui/card.h"
#include "ui/icons.h"
#include "ui/motion.h"
#include "ui/popup_route.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <chrono>

namespace brumora {
namespace {

constexpr const SubstitutionStyle& kStyle = kSubstitutionStyle;

const QColor kRedTile = QColor::fromRgba(CurlingStoneColors::kRed);
const QColor kYellowTile = QColor::fromRgba(CurlingStoneColors::kYellow);

// Works from the original pair each time, so clearing the flag gives back exactly the roles the
// sheet was opened with.
DmTeam swapped(const DmTeam& team, bool swap) {
  return swap ? team.copyWith(team.second, team.lead) : team;
}

// One side: its fixed colour, the name, lead and second as they would play, and the toggle.
class TeamSwapTile : public Surface {
 public:
  // The tile keeps no swap state of its own. Its player labels stay empty until showPlayers() is
  // called, which the sheet's first refresh() does.
  TeamSwapTile(const QString& side, const QColor& color, const QString& name,
               const AppStrings& strings)
      : Surface({.color = &ColorRoles::surfaceContainerHigh, .radius = kStyle.cardRadius}),
        _toggle(new DmSwapToggle(color)) {
    setObjectName(QStringLiteral("tile_") + side);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kStyle.tileMargins);
    row->setSpacing(kStyle.rowGap);
    auto* dot = new DialogColorDot(color, kStyle.dotDiameter);
    dot->setObjectName(QStringLiteral("tileDot"));
    // The stretch below the dot holds it at the top, beside the name, however tall the player rows
    // make the tile.
    auto* dotColumn = new QVBoxLayout();
    dotColumn->setContentsMargins(0, kStyle.dotTop, 0, 0);
    dotColumn->addWidget(dot);
    dotColumn->addStretch(1);
    row->addLayout(dotColumn);

    auto* column = new QVBoxLayout();
    column->setSpacing(kStyle.playerGap);
    auto* title = new DialogElidedLabel(name);
    title->setFont(appFont(TextStyle::titleMedium));
    title->setObjectName(QStringLiteral("tileName"));
    column->addWidget(title);
    _lead = addPlayerRow(column, strings.leadLabel(), QStringLiteral("leadName"));
    _second = addPlayerRow(column, strings.secondLabel(), QStringLiteral("secondName"));
    row->addLayout(column, 1);

    _toggle->setObjectName(QStringLiteral("swapToggle_") + side);
    _toggle->setToolTip(strings.swapLeadSecond());
    _toggle->setAccessibleName(strings.swapLeadSecond());
    row->addWidget(_toggle, 0, Qt::AlignVCenter);
  }

  [[nodiscard]] DmSwapToggle* toggle() const { return _toggle; }
  void showPlayers(const DmTeam& team) {
    _lead->setFullText(team.lead.shortName());
    _second->setFullText(team.second.shortName());
  }

 private:
  static DialogElidedLabel* addPlayerRow(QVBoxLayout* column, const QString& label, const QString& name) {
    auto* row = new QHBoxLayout();
    row->setSpacing(kStyle.rowGap);
    QLabel* role = makeTextLabel(label, TextStyle::bodyMedium, "variant");
    // The shared minimum width lines up the player names of both rows although the role labels
    // differ in length.
    role->setMinimumWidth(kStyle.roleWidth);
    row->addWidget(role);
    auto* player = new DialogElidedLabel();
    player->setFont(appFont(TextStyle::bodyLarge));
    player->setObjectName(name);
    row->addWidget(player, 1);
    column->addLayout(row);
    return player;
  }

  DmSwapToggle* _toggle;
  DialogElidedLabel* _lead = nullptr;
  DialogElidedLabel* _second = nullptr;
};

}  // namespace

// The checked state drives the arrows, so a click and a setChecked() from the sheet turn them the
// same way.
DmSwapToggle::DmSwapToggle(const QColor& activeColor, QWidget* parent)
    : QAbstractButton(parent), _activeColor(activeColor) {
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  _turn.setDuration(static_cast<int>(kStyle.turnDuration.count()));
  _turn.setEasingCurve(QEasingCurve::OutBack);  // a slight overshoot at the end
  // The easing overshoots, so the angle briefly passes its target before settling on it.
  connect(&_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    _rotation = value.toReal();
    update();
  });
  // toggled fires only when the checked state really changes, so a refresh that sets the same
  // state again does not restart the turn.
  connect(this, &QAbstractButton::toggled, this,
          [this](bool on) { turnTo(on ? kStyle.halfTurn : 0.0); });
}

QSize DmSwapToggle::sizeHint() const { return {kStyle.toggleSize, kStyle.toggleSize}; }

QColor DmSwapToggle::arrowColor() const {
  return isChecked() ? _activeColor : themeColor(this, &ColorRoles::onSurfaceVariant);
}

// Starts from the angle shown now, not from a fixed end. If the toggle is cleared while the arrows
// stand at 90 degrees, they turn from 90 back to 0 without a jump.
void DmSwapToggle::turnTo(qreal degrees) {
  _turn.stop();
  // Without animation no valueChanged arrives, so the angle is set and the repaint requested here.
  if (!motion::animationsEnabled()) {
    _rotation = degrees;
    update();
    return;
  }
  _turn.setStartValue(_rotation);
  _turn.setEndValue(degrees);
  _turn.start();
}

void DmSwapToggle::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (_hovered) {
    p.setPen(Qt::NoPen);
    p.setBrush(themeColor(this, &ColorRoles::onSurface, 0.08));
    p.drawEllipse(QRectF(rect()));
  }
  // With the origin moved to the centre, the rotation turns the arrows in place, and the text box
  // has to run from minus half to plus half the toggle size. The hover circle is drawn before
  // this, in untransformed widget coordinates.
  p.translate(QRectF(rect()).center());
  p.rotate(_rotation);
  p.setFont(materialIconFont(kStyle.toggleIcon));
  p.setPen(arrowColor());
  const char32_t glyph = materialGlyph(QStringLiteral("swap_vert"));
  const QRectF box(-kStyle.toggleSize / 2.0, -kStyle.toggleSize / 2.0, kStyle.toggleSize,
                   kStyle.toggleSize);
  p.drawText(box, Qt::AlignCenter, QString::fromUcs4(&glyph, 1));
}

void DmSwapToggle::enterEvent(QEnterEvent*) {
  _hovered = true;
  update();
}

void DmSwapToggle::leaveEvent(QEvent*) {
  _hovered = false;
  update();
}

DmSubstitutionSheet::DmSubstitutionSheet(DmSubstitutionSheetOptions options,
                                         const AppStrings& strings, QWidget* parent)
    : QWidget(parent), _options(std::move(options)), _strings(strings) {
  SubstitutionSheetFrame frame = makeSubstitutionSheetFrame(
      this,
      {.noticeIcon = QStringLiteral("info_outline"),
       .confirmName = QStringLiteral("dmSubstitutionConfirm"),
       .cancels = true},
      _strings, _options.isMidEnd);
  QVBoxLayout* column = frame.column;
  auto* red = new TeamSwapTile(QStringLiteral("red"), kRedTile, _options.red.name, _strings);
  auto* yellow =
      new TeamSwapTile(QStringLiteral("yellow"), kYellowTile, _options.yellow.name, _strings);
  // The tile class is local to this source file, so the header can hold the tiles only as QWidget
  // pointers. The static casts in refresh() and swapToggle() rely on nothing but a TeamSwapTile
  // being stored here.
  _redTile = red;
  _yellowTile = yellow;
  column->addWidget(red);
  column->addWidget(yellow);
  // clicked is not emitted by setChecked(), so the refresh() that follows cannot flip the flag a
  // second time. The button has already changed its checked state by then, and refresh() sets it
  // to the same value.
  connect(red->toggle(), &QAbstractButton::clicked, this, [this] {
    _redSwapped = !_redSwapped;
    refresh();
  });
  connect(yellow->toggle(), &QAbstractButton::clicked, this, [this] {
    _yellowSwapped = !_yellowSwapped;
    refresh();
  });
  _cancel = frame.cancel;
  _confirm = frame.confirm;
  connect(_cancel, &QPushButton::clicked, this, &DmSubstitutionSheet::closeRequested);
  connect(_confirm, &QPushButton::clicked, this, &DmSubstitutionSheet::confirm);
  frame.finish();

  // Needs both tiles and _confirm to be set. It fills in the names and, as neither side is swapped
  // yet, disables the confirm button.
  refresh();
}

DmTeam DmSubstitutionSheet::effectiveRed() const { return swapped(_options.red, _redSwapped); }

DmTeam DmSubstitutionSheet::effectiveYellow() const {
  return swapped(_options.yellow, _yellowSwapped);
}

// Any side other than "red" gives the yellow toggle.
DmSwapToggle* DmSubstitutionSheet::swapToggle(const QString& side) const {
  QWidget* tile = side == QLatin1String("red") ? _redTile : _yellowTile;
  return static_cast<TeamSwapTile*>(tile)->toggle();
}

void DmSubstitutionSheet::refresh() {
  auto* red = static_cast<TeamSwapTile*>(_redTile);
  auto* yellow = static_cast<TeamSwapTile*>(_yellowTile);
  red->showPlayers(effectiveRed());
  yellow->showPlayers(effectiveYellow());
  red->toggle()->setChecked(_redSwapped);
  yellow->toggle()->setChecked(_yellowSwapped);
  _confirm->setEnabled(hasChanges());
}

void DmSubstitutionSheet::confirm() {
  if (!hasChanges()) return;
  // An empty callback is skipped, as calling it would throw, and the sheet still closes. Both
  // pairs are passed even when only one side was swapped.
  if (_options.apply) _options.apply(effectiveRed(), effectiveYellow(), !_options.isMidEnd);
  Q_EMIT closeRequested();
}

QCoro::Task<> DmSubstitutionSheet::show(AppNavigator& navigator,
                                        DmSubstitutionSheetOptions options) {
  auto* sheet = new DmSubstitutionSheet(std::move(options), AppLocale::s());
  TutorialTarget::mark(sheet, TutorialAnchor::substitutionSheet);
  auto route = std::make_unique<BottomSheetRoute>(
      sheet, PopupOptions{.name = QStringLiteral("dmSubstitutionSheet")});
  // The raw pointer is taken before the route is moved into push(), because `route` is empty
  // afterwards. The route is also the connection's context object, so the lambda cannot run once
  // the route is destroyed.
  BottomSheetRoute* r = route.get();
  QObject::connect(sheet, &DmSubstitutionSheet::closeRequested, r, [r] { r->close(); });
  co_await navigator.push(std::move(route));
}

}  // namespace brumora
