/*
 * Builds one editable player row and turns what the user does in it into signals that carry the
 * card itself, so the receiver can tell which row acted. The badge and the handle paint
 * themselves; the handle follows a left-button press through to its release, and the card passes
 * those steps on. A card neither moves nor removes itself: its number, label and remove button
 * come from outside through `setPlace`, which has to be called again when the row's position
 * changes.
 */
#include "screens/teams/player_card.h"

#include "screens/teams/teams_widgets.h"
#include "ui/icons.h"
#include "ui/theme.h"
#include "ui/theme_accents.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

#include <algorithm>
#include <array>

namespace brumora {

namespace {

struct PlayerCardStyle {
  int padding = 8;
  int spacing = 10;
  int badgeSize = 34;
  double badgeEdge = 1.5;
  double badgeFill = 0.15;
  int badgeFontPx = 15;
  int removeIcon = 20;
  int handleIcon = 24;
  qreal radius = 12;
};
constexpr PlayerCardStyle kCard;

}  // namespace

RowNumberBadge::RowNumberBadge(QWidget* parent) : QWidget(parent) {
  setFixedSize(kCard.badgeSize, kCard.badgeSize);
}

void RowNumberBadge::setIndex(int index) {
  _index = index;
  update();
}

// An index outside 0 to 4 takes the colour of the nearest end, so index 6 looks like index 4 and
// the lookup stays within the first five entries.
QColor RowNumberBadge::rowColor() const {
  return accentColors().playerRows[static_cast<std::size_t>(std::clamp(_index, 0, 4))];
}

void RowNumberBadge::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor color = rowColor();
  QColor fill = color;
  fill.setAlphaF(kCard.badgeFill);
  // A pen is centred on the outline, so half of it falls outside the shape. Pulling the rect in by
  // 0.75 on each side keeps the 1.5 wide ring inside the 34 pixel badge instead of cutting it at
  // the edges.
  const double half = kCard.badgeEdge / 2;
  const QRectF circle = QRectF(rect()).adjusted(half, half, -half, -half);
  p.setPen(QPen(color, kCard.badgeEdge));
  p.setBrush(fill);
  p.drawEllipse(circle);
  QFont font = appFont(TextStyle::bodyMedium);
  font.setPixelSize(kCard.badgeFontPx);
  font.setWeight(QFont::Bold);
  p.setFont(font);
  p.setPen(color);
  p.drawText(rect(), Qt::AlignCenter, QString::number(number()));
}

RowDragHandle::RowDragHandle(QWidget* parent) : QWidget(parent) {
  setFixedSize(sizeHint());
  setCursor(Qt::OpenHandCursor);
  setFocusPolicy(Qt::NoFocus);
}

void RowDragHandle::paintEvent(QPaintEvent*) {
  QPainter p(this);
  materialIcon(QStringLiteral("drag_indicator"), &ColorRoles::onSurfaceVariant)
      .paint(&p, QRect(QPoint(), QSize(kCard.handleIcon, kCard.handleIcon)).translated(
                     (width() - kCard.handleIcon) / 2, (height() - kCard.handleIcon) / 2));
}

// Sets `_pressed`, which the move and release handlers depend on. Qt keeps sending moves to the
// widget that took the press, so a drag goes on after the pointer leaves the small handle.
void RowDragHandle::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  _pressed = true;
  setCursor(Qt::ClosedHandCursor);
  Q_EMIT dragStarted(event->globalPosition().toPoint());
}

void RowDragHandle::mouseMoveEvent(QMouseEvent* event) {
  if (_pressed) Q_EMIT dragMoved(event->globalPosition().toPoint());
}

// Letting go of another button during a drag does not end it; `_pressed` stays set until the left
// one is released.
void RowDragHandle::mouseReleaseEvent(QMouseEvent* event) {
  if (!_pressed || event->button() != Qt::LeftButton) return;
  _pressed = false;
  setCursor(Qt::OpenHandCursor);
  Q_EMIT dragFinished(event->globalPosition().toPoint());
}

PlayerCard::PlayerCard(team_rules::PlayerRowSeed seed, QWidget* parent)
    : Surface({.color = &ColorRoles::surfaceContainerLow, .radius = kCard.radius}, parent),
      _seed(std::move(seed)),
      _badge(new RowNumberBadge(this)),
      _field(new LabeledField(this)),
      _remove(makeIconButton(QStringLiteral("delete_outline"), kCard.removeIcon, this)),
      _handle(new RowDragHandle(this)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(kCard.padding, kCard.padding, kCard.padding, kCard.padding);
  row->setSpacing(kCard.spacing);
  row->addWidget(_badge, 0, Qt::AlignVCenter);
  row->addWidget(_field, 1);
  row->addWidget(_remove, 0, Qt::AlignVCenter);
  row->addWidget(_handle, 0, Qt::AlignVCenter);
  // Reads `_seed`, since the parameter has been moved from by now.
  _field->setText(_seed.text);
  _remove->setObjectName(QStringLiteral("removePlayer"));
  // Tab reaches the button, but a click on it does not take the focus from a text field.
  _remove->setFocusPolicy(Qt::TabFocus);
  editor()->installEventFilter(this);
  connect(_remove, &QToolButton::clicked, this, [this] { Q_EMIT removeRequested(this); });
  connect(editor(), &QLineEdit::returnPressed, this, [this] { Q_EMIT returnPressed(this); });
  connect(_handle, &RowDragHandle::dragStarted, this, [this](QPoint g) { Q_EMIT dragStarted(this, g); });
  connect(_handle, &RowDragHandle::dragMoved, this, [this](QPoint g) { Q_EMIT dragMoved(this, g); });
  connect(_handle, &RowDragHandle::dragFinished, this, [this](QPoint g) { Q_EMIT dragFinished(this, g); });
}

// A hidden remove button gives its width to the field, which holds the row's stretch.
void PlayerCard::setPlace(int index, const QString& label, bool removable) {
  _index = index;
  _badge->setIndex(index);
  _field->setLabel(label);
  _remove->setVisible(removable);
}

void PlayerCard::setRemoveTooltip(const QString& tooltip) { _remove->setToolTip(tooltip); }

// Starts from the current style and changes just the colour and outline, so the corner radius is
// kept.
void PlayerCard::setLifted(bool lifted) {
  SurfaceStyle style = surfaceStyle();
  style.color = lifted ? &ColorRoles::surfaceContainerHigh : &ColorRoles::surfaceContainerLow;
  style.outline = lifted ? &ColorRoles::primary : nullptr;
  setSurfaceStyle(style);
}

QLineEdit* PlayerCard::editor() const { return _field->lineEdit(); }

QString PlayerCard::text() const { return _field->text(); }

bool PlayerCard::eventFilter(QObject* watched, QEvent* event) {
  if (watched == editor() && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Arrow keys can carry the keypad modifier (macOS sets it), so it is masked out before the
    // comparison. Alt together with Shift or Ctrl does not match.
    if ((key->modifiers() & ~Qt::KeypadModifier) == Qt::AltModifier && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
      Q_EMIT moveRequested(this, key->key() == Qt::Key_Up ? -1 : 1);
      return true;
    }
  }
  return Surface::eventFilter(watched, event);
}

}  // namespace brumora
