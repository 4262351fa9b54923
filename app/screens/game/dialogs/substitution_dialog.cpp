/*
 * Builds a bottom sheet around a SubstitutionModel and turns its closing into an awaited result. A
 * click on a team segment or a choice in a drop-down goes into the model first, and refresh() then
 * redraws the widgets from it, so the model is the one source of truth. _boxes and _entries run in
 * parallel by position, and _entries holds the players behind the rows now listed. The confirm
 * button closes the route with the model's lineups.
 */
#include "screens/game/dialogs/substitution_dialog.h"

#include "l10n/app_locale.h"
#include "screens/game/dialogs/game_dialog_parts.h"
#include "screens/game/dialogs/substitution_sheet_frame.h"
#include "tutorial/tutorial_controller.h"
#include "tutorial/tutorial_target.h"
#include "ui/app_navigator.h"
#include "ui/card.h"
#include "ui/icons.h"
#include "ui/popup_route.h"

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

constexpr const SubstitutionStyle& kStyle = kSubstitutionStyle;

// One part of the two-part team switch: the team name cut to the width, the chosen part filled.
class SwitchSegment : public QAbstractButton {
 public:
  SwitchSegment(const QString& text, bool first) : _first(first) {
    setText(text);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFont(appFont(TextStyle::labelLarge));
    setToolTip(text);
    // With the horizontal hint ignored, a long team name cannot widen the sheet, and equal stretch
    // in the row gives both segments the same width.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  }
  [[nodiscard]] QSize sizeHint() const override {
    return {fontMetrics().horizontalAdvance(text()) + 2 * kStyle.switchPadding, kStyle.switchHeight};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side, so the one-pixel outline falls on whole pixels and is not cut
    // at the widget's edge.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Round only the outer corners of the pair.
    QPainterPath path;
    // The rounded shape reaches one radius past the inner edge, so its inner curves lie outside r
    // and the intersection below cuts them off. The first segment is extended to the right, the
    // second to the left.
    path.addRoundedRect(r.adjusted(_first ? 0 : -kStyle.switchRadius, 0,
                                   _first ? kStyle.switchRadius : 0, 0),
                        kStyle.switchRadius, kStyle.switchRadius);
    QPainterPath clip;
    clip.addRect(r);
    path = path.intersected(clip);
    if (isChecked()) p.fillPath(path, themeColor(this, &ColorRoles::secondaryContainer));
    else if (underMouse()) p.fillPath(path, themeColor(this, &ColorRoles::onSurface, 0.08));
    p.setPen(QPen(themeColor(this, &ColorRoles::outline), 1));
    p.drawPath(path);
    p.setPen(themeColor(this, isChecked() ? &ColorRoles::onSecondaryContainer : &ColorRoles::onSurface));
    const QRect textRect = rect().adjusted(kStyle.switchPadding, 0, -kStyle.switchPadding, 0);
    p.drawText(textRect, Qt::AlignCenter,
               fontMetrics().elidedText(text(), Qt::ElideRight, textRect.width()));
  }
  // The hover tint depends on underMouse(), so entering and leaving must each request a repaint.
  void enterEvent(QEnterEvent*) override { update(); }
  void leaveEvent(QEvent*) override { update(); }

 private:
  bool _first;
};

// The position number in a filled circle.
class PositionBadge : public QWidget {
 public:
  explicit PositionBadge(int number) : _number(number) {
    setFixedSize(kStyle.badgeSize, kStyle.badgeSize);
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
    setContentsMargins(kStyle.chipPadding);
    setFont(appFont(TextStyle::labelMedium));
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    {
      // The block ends this painter before the base class paints over the background, since a
      // widget takes one active painter at a time.
      QPainter p(this);
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(Qt::NoPen);
      p.setBrush(themeColor(this, &ColorRoles::tertiaryContainer));
      p.drawRoundedRect(QRectF(rect()), kStyle.chipRadius, kStyle.chipRadius);
    }
    DialogElidedLabel::paintEvent(event);
  }
};

}  // namespace

SubstitutionSheet::SubstitutionSheet(const SubstitutionDialogOptions& options,
                                     const AppStrings& strings, QWidget* parent)
    : QWidget(parent), _strings(strings), _model(options) {
  SubstitutionSheetFrame frame = makeSubstitutionSheetFrame(
      this,
      {.noticeIcon = QStringLiteral("schedule"),
       .confirmName = QStringLiteral("substitutionConfirm"),
       .scheduleIconMidEnd = true},
      strings, options.isMidEnd);
  QVBoxLayout* column = frame.column;
  _midEndNotice = frame.midEndNotice;

  if (_model.showsTeamSwitch()) {
    // A button group is exclusive by default, so clicking the chosen segment again cannot uncheck
    // it.
    auto* group = new QButtonGroup(this);
    auto* row = new QHBoxLayout();
    row->setSpacing(0);
    const std::pair<QString, QString> parts[] = {{QStringLiteral("red"), options.redTeam.name},
                                                 {QStringLiteral("yellow"), options.yellowTeam.name}};
    for (const auto& [side, name] : parts) {
      auto* segment = new SwitchSegment(name, side == QLatin1String("red"));
      segment->setObjectName(QStringLiteral("teamSwitch_") + side);
      // teamSwitch() and refresh() find a segment's side through this property.
      segment->setProperty("side", side);
      segment->setChecked(side == _model.selectedTeamColor());
      group->addButton(segment);
      row->addWidget(segment, 1);
      _switchParts << segment;
      // clicked comes from a click and not from setChecked(), so refresh() can update the segments
      // without coming back here.
      connect(segment, &QAbstractButton::clicked, this, [this, side] {
        _model.selectTeam(side);
        refresh();
      });
    }
    column->addLayout(row);
  }

  _lockNotice = makeSheetNotice(QStringLiteral("lock"), strings.substitutionAlreadyUsed(),
                                QStringLiteral("lockNotice"));
  column->addWidget(_lockNotice);

  auto* card = new Surface({.color = &ColorRoles::surfaceContainerHigh, .radius = kStyle.cardRadius});
  card->setObjectName(QStringLiteral("lineupCard"));
  auto* cardColumn = new QVBoxLayout(card);
  cardColumn->setContentsMargins(kStyle.cardMargins);
  cardColumn->setSpacing(0);
  auto* cardHeader = new QHBoxLayout();
  cardHeader->setSpacing(kStyle.cardHeaderGap);
  _teamName = new DialogElidedLabel();
  _teamName->setFont(appFont(TextStyle::titleMedium));
  _teamName->setObjectName(QStringLiteral("lineupTeamName"));
  cardHeader->addWidget(_teamName, 1);
  _chip = new ReserveChip();
  _chip->setObjectName(QStringLiteral("reserveChip"));
  // The chip may shrink below its size hint but not grow past it; the name takes the remaining
  // width.
  _chip->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  cardHeader->addWidget(_chip);
  cardColumn->addLayout(cardHeader);
  cardColumn->addSpacing(kStyle.cardHeaderGap);

  const QString roles[] = {strings.roleLead(), strings.roleSecond(), strings.roleVice(),
                           strings.roleSkip()};
  // i counts from 0 and indexes roles, _boxes, _entries and the model; the badge and object name
  // use i + 1, so the lead is row 0 and shows as 1.
  for (int i = 0; i < kLineupPositions; ++i) {
    auto* rowWidget = new QWidget();
    rowWidget->setFixedHeight(kStyle.rowHeight);
    auto* row = new QHBoxLayout(rowWidget);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kStyle.rowGap);
    row->addWidget(new PositionBadge(i + 1));
    QLabel* role = makeTextLabel(roles[i], TextStyle::bodyMedium, "variant");
    role->setMinimumWidth(kStyle.roleWidth);
    row->addWidget(role);
    auto* box = new DropDownBox();
    box->setObjectName(QStringLiteral("position%1").arg(i + 1));
    // The width is based on a fixed minimum of characters instead of the longest name, so
    // refilling the list does not change the layout.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(8);
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // activated reports the user's choice, also of the row already shown. With distinct names the
    // model then swaps the position with itself and nothing changes.
    connect(box, &QComboBox::activated, this, [this, i](int entry) { onPositionChosen(i, entry); });
    row->addWidget(box, 1);
    cardColumn->addWidget(rowWidget);
    _boxes << box;
    _entries << QList<Player>();
  }
  column->addWidget(card);
  _confirm = frame.confirm;
  connect(_confirm, &QPushButton::clicked, this, &SubstitutionSheet::confirmed);
  frame.finish();

  refresh();
}

QAbstractButton* SubstitutionSheet::teamSwitch(const QString& side) const {
  for (QAbstractButton* part : _switchParts)
    if (part->property("side").toString() == side) return part;
  return nullptr;
}

QWidget* SubstitutionSheet::reserveChip() const { return _chip; }

// isVisibleTo() asks whether the chip would show along with the sheet. isVisible() would be false
// until the sheet itself is on screen.
QString SubstitutionSheet::reserveChipText() const {
  return _chip->isVisibleTo(this) ? _chip->fullText() : QString();
}

QString SubstitutionSheet::shownTeamName() const { return _teamName->fullText(); }

// Redraws the sheet from the model. The constructor calls it once the widgets exist, and each team
// or player change calls it afterwards, because one choice can alter another box or the reserve
// chip.
void SubstitutionSheet::refresh() {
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
    // Clearing and refilling moves the current index several times; listeners to the box hear none
    // of it.
    const QSignalBlocker block(box);
    box->clear();
    for (const Player& p : choice.entries) box->addItem(substitutionPlayerName(p));
    box->setCurrentIndex(choice.current);
    box->setEnabled(!locked);
    // Kept from the same choice that filled the box, so a row number leads to the right player.
    _entries[i] = choice.entries;
  }
}

// Turns a row of the drop-down back into a player. A locked side leaves the model as it was, and
// the refresh then puts the box back to the real player.
void SubstitutionSheet::onPositionChosen(int positionIndex, int entryIndex) {
  if (entryIndex < 0 || entryIndex >= _entries[positionIndex].size()) return;
  _model.swapPlayer(positionIndex, _entries[positionIndex][entryIndex]);
  refresh();
}

QCoro::Task<std::optional<ClassicLineups>> showSubstitutionDialog(
    AppNavigator& navigator, SubstitutionDialogOptions options) {
  TutorialEvents::emit(&navigator, TutorialEvent::substitutionOpened);
  const AppStrings strings = AppLocale::s();
  auto* sheet = new SubstitutionSheet(options, strings);
  TutorialTarget::mark(sheet, TutorialAnchor::substitutionSheet);
  auto route = std::make_unique<BottomSheetRoute>(
      sheet, PopupOptions{.name = QStringLiteral("substitutionSheet")});
  BottomSheetRoute* r = route.get();
  // The result is read at the moment of the click, so it holds the latest swaps of both teams,
  // including the one not shown.
  QObject::connect(sheet, &SubstitutionSheet::confirmed, r,
                   [r, sheet] { r->close(sheet->model().result()); });
  co_return co_await navigator.push<ClassicLineups>(std::move(route));
}

}  // namespace brumora
