/*
 * Shows one sheet frame around either of two bodies: position drop-downs for classic teams, or
 * lead and second toggles for pairs. The options variant decides the body, the frame's look and
 * the route name. A body keeps its own state, redraws from it in refresh() and emits changed, on
 * which the sheet re-evaluates its confirm button. Confirming stores the body's result and then
 * asks for closing; show() turns that request into closing the route, with lineups if there are
 * any. The pairs report through their apply callback and yield no lineups.
 */
#include "screens/game/dialogs/substitution_sheet.h"

#include "l10n/app_locale.h"
#include "models/curling_stone_colors.h"
#include "screens/game/dialogs/game_dialog_parts.h"
#include "screens/game/dialogs/substitution_sheet_frame.h"
#include "tutorial/tutorial_controller.h"
#include "tutorial/tutorial_target.h"
#include "ui/app_navigator.h"
#include "ui/card.h"
#include "ui/icons.h"
#include "ui/motion.h"
#include "ui/popup_route.h"
#include "ui/typography.h"
#include "ui/one_line.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace brumora {
namespace {

const QColor kRedTile = QColor::fromRgba(CurlingStoneColors::kRed);
const QColor kYellowTile = QColor::fromRgba(CurlingStoneColors::kYellow);

// Exchanges lead and second in a copy; the team given is left alone, so a toggle can be undone by
// computing again with swap false.
DmTeam swapped(const DmTeam& team, bool swap) {
  return swap ? team.copyWith(team.second, team.lead) : team;
}

// One part of the two-part team switch: the team name cut to the width, the chosen part filled.
class SwitchSegment : public QAbstractButton {
 public:
  SwitchSegment(const QString& text, bool first) : _first(first) {
    setText(text);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFont(appFont(TextStyle::labelLarge));
    // Qt renders tooltip text that looks like markup as rich text, so a name does not go in raw.
    setToolTip(plainToolTip(text));  // a team's name
    // The text makes no width demand on the row; the two segments split it evenly and the tooltip
    // carries the full name.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  }
  [[nodiscard]] QSize sizeHint() const override {
    return {fontMetrics().horizontalAdvance(text()) + 2 * kSubstitutionStyle.switchPadding,
            kSubstitutionStyle.switchHeight};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The outline pen is centred on the path, so the half-pixel inset keeps its one pixel inside
    // the widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Round only the outer corners of the pair.
    QPainterPath path;
    // Widening the shape by one radius on the inner side moves those curves out of r. After the
    // intersection the inner edge is straight, so the two segments meet flush.
    path.addRoundedRect(r.adjusted(_first ? 0 : -kSubstitutionStyle.switchRadius, 0,
                                   _first ? kSubstitutionStyle.switchRadius : 0, 0),
                        kSubstitutionStyle.switchRadius, kSubstitutionStyle.switchRadius);
    QPainterPath clip;
    clip.addRect(r);
    path = path.intersected(clip);
    if (isChecked()) p.fillPath(path, themeColor(this, &ColorRoles::secondaryContainer));
    else if (underMouse()) p.fillPath(path, themeColor(this, &ColorRoles::onSurface, 0.08));
    p.setPen(QPen(themeColor(this, &ColorRoles::outline), 1));
    p.drawPath(path);
    p.setPen(themeColor(this, isChecked() ? &ColorRoles::onSecondaryContainer : &ColorRoles::onSurface));
    const QRect textRect =
        rect().adjusted(kSubstitutionStyle.switchPadding, 0, -kSubstitutionStyle.switchPadding, 0);
    p.drawText(textRect, Qt::AlignCenter,
               elidedOneLine(fontMetrics(), text(), textRect.width()));
  }
  void enterEvent(QEnterEvent*) override { update(); }
  void leaveEvent(QEvent*) override { update(); }

 private:
  bool _first;
};

// The position number in a filled circle.
class PositionBadge : public QWidget {
 public:
  explicit PositionBadge(int number) : _number(number) {
    setFixedSize(kSubstitutionStyle.badgeSize, kSubstitutionStyle.badgeSize);
    setFont(appFont(TextStyle::labelLarge));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(themeColor(this, &ColorRoles::primaryContainer));
    p.drawEllipse(QRectF(rect()));
    p.setPen(themeColor(this, &ColorRoles::onPrimaryContainer));
    p.drawText(rect(), Qt::AlignCenter, QString::number(_number));
  }

 private:
  int _number;
};

// "Alternate: …" on a tonal rounded background.
class ReserveChip : public DialogElidedLabel {
 public:
  ReserveChip() {
    setContentsMargins(kSubstitutionStyle.chipPadding);
    setFont(appFont(TextStyle::labelMedium));
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    {
      // This painter must be gone before the base class paints, because Qt allows one painter on a
      // widget at a time.
      QPainter p(this);
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(Qt::NoPen);
      p.setBrush(themeColor(this, &ColorRoles::tertiaryContainer));
      p.drawRoundedRect(QRectF(rect()), kSubstitutionStyle.chipRadius, kSubstitutionStyle.chipRadius);
    }
    DialogElidedLabel::paintEvent(event);
  }
};

}  // namespace

// One side: its fixed colour, the name, lead and second as they would play, and the toggle.
class TeamSwapTile : public Surface {
 public:
  // The tile holds no swapped team of its own. PairSwapBody listens to the toggle and passes back
  // the team to display through showPlayers().
  TeamSwapTile(const QString& side, const QColor& color, const QString& name,
               const AppStrings& strings)
      : Surface({.color = &ColorRoles::surfaceContainerHigh, .radius = kSubstitutionStyle.cardRadius}),
        _toggle(new SwapToggle(color)) {
    setObjectName(QStringLiteral("tile_") + side);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kSubstitutionStyle.tileMargins);
    row->setSpacing(kSubstitutionStyle.rowGap);
    auto* dot = new DialogColorDot(color, kSubstitutionStyle.dotDiameter);
    dot->setObjectName(QStringLiteral("tileDot"));
    auto* dotColumn = new QVBoxLayout();
    dotColumn->setContentsMargins(0, kSubstitutionStyle.dotTop, 0, 0);
    dotColumn->addWidget(dot);
    dotColumn->addStretch(1);
    row->addLayout(dotColumn);

    auto* column = new QVBoxLayout();
    column->setSpacing(kSubstitutionStyle.playerGap);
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

  [[nodiscard]] SwapToggle* toggle() const { return _toggle; }
  void showPlayers(const DmTeam& team) {
    _lead->setFullText(team.lead.shortName());
    _second->setFullText(team.second.shortName());
  }

 private:
  // The label starts empty and is returned so that showPlayers() can fill it later.
  static DialogElidedLabel* addPlayerRow(QVBoxLayout* column, const QString& label, const QString& name) {
    auto* row = new QHBoxLayout();
    row->setSpacing(kSubstitutionStyle.rowGap);
    QLabel* role = makeTextLabel(label, TextStyle::bodyMedium, "variant");
    role->setMinimumWidth(kSubstitutionStyle.roleWidth);
    row->addWidget(role);
    auto* player = new DialogElidedLabel();
    player->setFont(appFont(TextStyle::bodyLarge));
    player->setObjectName(name);
    row->addWidget(player, 1);
    column->addLayout(row);
    return player;
  }

  SwapToggle* _toggle;
  DialogElidedLabel* _lead = nullptr;
  DialogElidedLabel* _second = nullptr;
};

// The arrow's angle follows the checked state: toggled starts a turn, the animation feeds
// _rotation, and paintEvent() draws with it.
SwapToggle::SwapToggle(const QColor& activeColor, QWidget* parent)
    : QAbstractButton(parent), _activeColor(activeColor) {
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  _turn.setDuration(static_cast<int>(kSubstitutionStyle.turnDuration.count()));
  _turn.setEasingCurve(QEasingCurve::OutBack);  // a slight overshoot at the end
  connect(&_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    _rotation = value.toReal();
    update();
  });
  // toggled fires on a real change of state, so setting the same state again from
  // PairSwapBody::refresh() does not restart the turn.
  connect(this, &QAbstractButton::toggled, this,
          [this](bool on) { turnTo(on ? kSubstitutionStyle.halfTurn : 0.0); });
}

QSize SwapToggle::sizeHint() const { return {kSubstitutionStyle.toggleSize, kSubstitutionStyle.toggleSize}; }

// Read at each paint, so the colour switches at once while the arrow is still turning.
QColor SwapToggle::arrowColor() const {
  return isChecked() ? _activeColor : themeColor(this, &ColorRoles::onSurfaceVariant);
}

// Turns from the angle on show, not from the resting one: a toggle flipped back at 90 degrees runs
// from 90 to 0 without a jump.
void SwapToggle::turnTo(qreal degrees) {
  // Stopped first also when animations are off, or a turn under way would go on overwriting
  // _rotation.
  _turn.stop();
  if (!motion::animationsEnabled()) {
    _rotation = degrees;
    update();
    return;
  }
  _turn.setStartValue(_rotation);
  _turn.setEndValue(degrees);
  _turn.start();
}

void SwapToggle::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (_hovered) {
    p.setPen(Qt::NoPen);
    p.setBrush(themeColor(this, &ColorRoles::onSurface, 0.08));
    p.drawEllipse(QRectF(rect()));
  }
  // Moving the origin to the centre before rotating makes the arrow spin in place; the box below
  // is laid out around that origin, from minus half to plus half the size. The hover circle is
  // drawn earlier, in plain widget coordinates.
  p.translate(QRectF(rect()).center());
  p.rotate(_rotation);
  p.setFont(materialIconFont(kSubstitutionStyle.toggleIcon));
  p.setPen(arrowColor());
  const char32_t glyph = materialGlyph(QStringLiteral("swap_vert"));
  const QRectF box(-kSubstitutionStyle.toggleSize / 2.0, -kSubstitutionStyle.toggleSize / 2.0,
                   kSubstitutionStyle.toggleSize, kSubstitutionStyle.toggleSize);
  p.drawText(box, Qt::AlignCenter, QString::fromUcs4(&glyph, 1));
}

void SwapToggle::enterEvent(QEnterEvent*) {
  _hovered = true;
  update();
}

void SwapToggle::leaveEvent(QEvent*) {
  _hovered = false;
  update();
}

// ---- A classic side ----

LineupBody::LineupBody(const SubstitutionDialogOptions& options, const AppStrings& strings,
                       QWidget* parent)
    : SubstitutionBody(parent), _strings(strings), _model(options) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(kSubstitutionStyle.sectionGap);
  if (_model.showsTeamSwitch()) addTeamSwitch(column, options);
  // Created whatever the state; refresh() shows or hides it as the side changes.
  _lockNotice = makeSheetNotice(QStringLiteral("lock"), strings.substitutionAlreadyUsed(),
                                QStringLiteral("lockNotice"));
  column->addWidget(_lockNotice);
  column->addWidget(makeLineupCard());
  // Comes last, since refresh() writes to the notice, the name, the chip and the boxes. Its
  // changed signal has no listener yet.
  refresh();
}

void LineupBody::addTeamSwitch(QBoxLayout* column, const SubstitutionDialogOptions& options) {
  // Exclusive by default, the group keeps one segment checked even when that one is clicked again.
  auto* group = new QButtonGroup(this);
  auto* row = new QHBoxLayout();
  row->setSpacing(0);
  const std::pair<QString, QString> parts[] = {{QStringLiteral("red"), options.redTeam.name},
                                               {QStringLiteral("yellow"), options.yellowTeam.name}};
  for (const auto& [side, name] : parts) {
    auto* segment = new SwitchSegment(name, side == QLatin1String("red"));
    segment->setObjectName(QStringLiteral("teamSwitch_") + side);
    segment->setProperty("side", side);
    segment->setChecked(side == _model.selectedTeamColor());
    group->addButton(segment);
    row->addWidget(segment, 1);
    _switchParts << segment;
    // The handler outlives the local parts array, so it keeps its own copy of side.
    connect(segment, &QAbstractButton::clicked, this, [this, side = side] {
      _model.selectTeam(side);
      refresh();
    });
  }
  column->addLayout(row);
}

// Besides returning the card it sets _teamName and _chip and fills _boxes and _entries, so it must
// run once and before the first refresh().
QWidget* LineupBody::makeLineupCard() {
  auto* card =
      new Surface({.color = &ColorRoles::surfaceContainerHigh, .radius = kSubstitutionStyle.cardRadius});
  card->setObjectName(QStringLiteral("lineupCard"));
  auto* cardColumn = new QVBoxLayout(card);
  cardColumn->setContentsMargins(kSubstitutionStyle.cardMargins);
  cardColumn->setSpacing(0);
  auto* cardHeader = new QHBoxLayout();
  cardHeader->setSpacing(kSubstitutionStyle.cardHeaderGap);
  _teamName = new DialogElidedLabel();
  _teamName->setFont(appFont(TextStyle::titleMedium));
  _teamName->setObjectName(QStringLiteral("lineupTeamName"));
  cardHeader->addWidget(_teamName, 1);
  _chip = new ReserveChip();
  _chip->setObjectName(QStringLiteral("reserveChip"));
  // Maximum lets the chip give way in a narrow sheet, while spare width goes to the team name.
  _chip->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  cardHeader->addWidget(_chip);
  cardColumn->addLayout(cardHeader);
  cardColumn->addSpacing(kSubstitutionStyle.cardHeaderGap);

  const QString roles[] = {_strings.roleLead(), _strings.roleSecond(), _strings.roleVice(),
                           _strings.roleSkip()};
  // The rows append to _boxes and _entries, so building them in order makes list index and
  // position the same.
  for (int i = 0; i < kLineupPositions; ++i) cardColumn->addWidget(makePositionRow(i, roles[i]));
  return card;
}

// A position's badge, its role and the drop-down of who plays it.
QWidget* LineupBody::makePositionRow(int positionIndex, const QString& role) {
  auto* rowWidget = new QWidget();
  rowWidget->setFixedHeight(kSubstitutionStyle.rowHeight);
  auto* row = new QHBoxLayout(rowWidget);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(kSubstitutionStyle.rowGap);
  row->addWidget(new PositionBadge(positionIndex + 1));
  QLabel* roleLabel = makeTextLabel(role, TextStyle::bodyMedium, "variant");
  roleLabel->setMinimumWidth(kSubstitutionStyle.roleWidth);
  row->addWidget(roleLabel);
  auto* box = new DropDownBox();
  box->setObjectName(QStringLiteral("position%1").arg(positionIndex + 1));
  // The box is sized for eight characters plus icon instead of its longest entry, so a long name
  // does not force the sheet wider.
  box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  box->setMinimumContentsLength(8);
  box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // activated is sent for the user's choices, not when refresh() sets the index.
  connect(box, &QComboBox::activated, this,
          [this, positionIndex](int entry) { onPositionChosen(positionIndex, entry); });
  row->addWidget(box, 1);
  _boxes << box;
  _entries << QList<Player>();
  return rowWidget;
}

// Null for an unknown side, and for both sides when no switch was built.
QAbstractButton* LineupBody::teamSwitch(const QString& side) const {
  for (QAbstractButton* part : _switchParts)
    if (part->property("side").toString() == side) return part;
  return nullptr;
}

QWidget* LineupBody::reserveChip() const { return _chip; }

// Visibility is judged relative to this body, so the text is also right before the sheet has been
// shown.
QString LineupBody::reserveChipText() const {
  return _chip->isVisibleTo(this) ? _chip->fullText() : QString();
}

QString LineupBody::shownTeamName() const { return _teamName->fullText(); }

// Rewrites what depends on the model: a choice for one position can change another box, and a
// change of side replaces them all.
void LineupBody::refresh() {
  const bool locked = _model.isCurrentTeamAlreadySubstituted();
  _lockNotice->setVisible(locked);
  _teamName->setFullText(_model.currentTeam().name);
  const QList<Player> reserves = _model.reservePlayers();
  _chip->setVisible(!reserves.isEmpty());
  _chip->setFullText(reserves.isEmpty() ? QString() : brumora::reserveChipText(_strings, reserves));
  for (QAbstractButton* part : _switchParts)
    part->setChecked(part->property("side").toString() == _model.selectedTeamColor());
  for (int i = 0; i < _boxes.size(); ++i) {
    QComboBox* box = _boxes[i];
    const SubstitutionModel::PositionChoice choice = _model.positionChoice(i);
    // Without the blocker, clearing and refilling would send index changes for states that do not
    // last.
    const QSignalBlocker block(box);
    box->clear();
    // oneLine() shapes the displayed text alone; the players in _entries stay as they are.
    for (const Player& p : choice.entries) box->addItem(oneLine(substitutionPlayerName(p)));
    box->setCurrentIndex(choice.current);
    box->setEnabled(!locked);
    // Must match the rows just added, because onPositionChosen() looks up the player by row
    // number.
    _entries[i] = choice.entries;
  }
  Q_EMIT changed();
}

// An index outside the stored list is ignored. The player is handed to the model before refresh()
// replaces the entries he was read from.
void LineupBody::onPositionChosen(int positionIndex, int entryIndex) {
  if (entryIndex < 0 || entryIndex >= _entries[positionIndex].size()) return;
  _model.swapPlayer(positionIndex, _entries[positionIndex][entryIndex]);
  refresh();
}

// ---- The pairs ----

PairSwapBody::PairSwapBody(PairSwapOptions options, const AppStrings& strings, QWidget* parent)
    : SubstitutionBody(parent), _options(std::move(options)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(kSubstitutionStyle.sectionGap);
  _redTile = new TeamSwapTile(QStringLiteral("red"), kRedTile, _options.red.name, strings);
  _yellowTile =
      new TeamSwapTile(QStringLiteral("yellow"), kYellowTile, _options.yellow.name, strings);
  column->addWidget(_redTile);
  column->addWidget(_yellowTile);
  // clicked, unlike toggled, is not emitted by setChecked(), so refresh() cannot flip the flag
  // again.
  connect(_redTile->toggle(), &QAbstractButton::clicked, this, [this] {
    _redSwapped = !_redSwapped;
    refresh();
  });
  connect(_yellowTile->toggle(), &QAbstractButton::clicked, this, [this] {
    _yellowSwapped = !_yellowSwapped;
    refresh();
  });
  refresh();
}

// Computed from the original options each time, so two clicks give back the starting order.
DmTeam PairSwapBody::effectiveRed() const { return swapped(_options.red, _redSwapped); }

DmTeam PairSwapBody::effectiveYellow() const { return swapped(_options.yellow, _yellowSwapped); }

SwapToggle* PairSwapBody::swapToggle(const QString& side) const {
  return (side == QLatin1String("red") ? _redTile : _yellowTile)->toggle();
}

void PairSwapBody::refresh() {
  _redTile->showPlayers(effectiveRed());
  _yellowTile->showPlayers(effectiveYellow());
  // After a click the button has already toggled itself, so this sets the same state again; the
  // flag stays the reference.
  _redTile->toggle()->setChecked(_redSwapped);
  _yellowTile->toggle()->setChecked(_yellowSwapped);
  Q_EMIT changed();
}

std::optional<ClassicLineups> PairSwapBody::confirm() {
  // Both teams are passed, swapped or not. The last argument is true between ends and false
  // mid-end: isMidEnd = true arrives as false.
  if (_options.apply) _options.apply(effectiveRed(), effectiveYellow(), !_options.isMidEnd);
  // There are no lineups to hand back, so the sheet closes without a value.
  return std::nullopt;
}

// ---- The sheet ----

namespace {

// What the sheet shows around the body of the sides given.
struct SheetParts {
  SubstitutionFrameLooks looks;
  bool isMidEnd = false;
};

// The overloads of partsOf() and bodyOf() match the variant's alternatives; a further alternative
// needs one of each.
SheetParts partsOf(const SubstitutionDialogOptions& options) {
  return {.looks = {.route = QStringLiteral("substitutionSheet"),
                    .noticeIcon = QStringLiteral("schedule"),
                    .confirmName = QStringLiteral("substitutionConfirm"),
                    .scheduleIconMidEnd = true},
          .isMidEnd = options.isMidEnd};
}

SheetParts partsOf(const PairSwapOptions& options) {
  return {.looks = {.route = QStringLiteral("dmSubstitutionSheet"),
                    .noticeIcon = QStringLiteral("info_outline"),
                    .confirmName = QStringLiteral("dmSubstitutionConfirm"),
                    .cancels = true},
          .isMidEnd = options.isMidEnd};
}

SubstitutionBody* bodyOf(SubstitutionDialogOptions options, const AppStrings& strings) {
  return new LineupBody(options, strings);
}

SubstitutionBody* bodyOf(PairSwapOptions options, const AppStrings& strings) {
  return new PairSwapBody(std::move(options), strings);
}

}  // namespace

SubstitutionSheet::SubstitutionSheet(SubstitutionSheetOptions options, const AppStrings& strings,
                                     QWidget* parent)
    : QWidget(parent) {
  // Read before the options are moved into the body below.
  const SheetParts parts = std::visit([](const auto& o) { return partsOf(o); }, options);
  _route = parts.looks.route;
  SubstitutionSheetFrame frame =
      makeSubstitutionSheetFrame(this, parts.looks, strings, parts.isMidEnd);
  _midEndNotice = frame.midEndNotice;
  _body = std::visit([&strings](auto& o) { return bodyOf(std::move(o), strings); }, options);
  frame.column->addWidget(_body);
  _cancel = frame.cancel;
  _confirm = frame.confirm;
  // The frame may come without a cancel button. Cancelling leaves _result empty.
  if (_cancel != nullptr)
    connect(_cancel, &QPushButton::clicked, this, &SubstitutionSheet::closeRequested);
  connect(_confirm, &QPushButton::clicked, this, &SubstitutionSheet::confirm);
  connect(_body, &SubstitutionBody::changed, this,
          [this] { _confirm->setEnabled(_body->canConfirm()); });
  frame.finish();
  // The body's first changed was emitted in its constructor, before the connection above, so the
  // starting state is set by hand.
  _confirm->setEnabled(_body->canConfirm());
}

// Null when the sheet holds the other kind of body.
LineupBody* SubstitutionSheet::lineups() const { return qobject_cast<LineupBody*>(_body); }

PairSwapBody* SubstitutionSheet::pairs() const { return qobject_cast<PairSwapBody*>(_body); }

void SubstitutionSheet::confirm() {
  if (!_body->canConfirm()) return;
  // Stored before the signal, whose handler in show() reads it through result().
  _result = _body->confirm();
  Q_EMIT closeRequested();
}

QCoro::Task<std::optional<ClassicLineups>> SubstitutionSheet::show(
    AppNavigator& navigator, SubstitutionSheetOptions options) {
  TutorialEvents::emit(&navigator, TutorialEvent::substitutionOpened);
  auto* sheet = new SubstitutionSheet(std::move(options), AppLocale::s());
  TutorialTarget::mark(sheet, TutorialAnchor::substitutionSheet);
  // The constructor kept the route name, since the options have been moved away by now.
  auto route = std::make_unique<BottomSheetRoute>(sheet, PopupOptions{.name = sheet->_route});
  BottomSheetRoute* r = route.get();
  // Cancel and confirm both arrive here. A stored result closes the route with lineups; without
  // one, as after Cancel or a pair swap, it closes empty.
  QObject::connect(sheet, &SubstitutionSheet::closeRequested, r, [r, sheet] {
    if (sheet->result()) {
      r->close(*sheet->result());
    } else {
      r->close();
    }
  });
  co_return co_await navigator.push<ClassicLineups>(std::move(route));
}

}  // namespace brumora
