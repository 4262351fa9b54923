/*
 * Builds the small widgets from plain Qt parts and the theme's fonts, icons and colours. The
 * labelled field keeps its error in the error label's text, and the label's visibility, the edit's
 * styling and the change signal all follow from that one value. The spinner's animation only moves
 * an angle that the paint code reads, and it runs between the show and hide events. The title bar
 * has a back button only when it is given a callback.
 */
#include "screens/teams/teams_widgets.h"

#include "ui/icons.h"
#include "ui/motion.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QToolButton>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace brumora {

namespace {

struct FieldStyle {
  int labelGap = 4;
  int errorGap = 4;
};
constexpr FieldStyle kField;

struct ProgressStyle {
  double stroke = 2.0;
  int arcDegrees = 270;
  int turnMs = 1100;
};
constexpr ProgressStyle kProgress;

struct TitleBarStyle {
  int height = 64;
  int sidePadding = 16;
  int backGap = 12;  // keeps the back button's focus ring clear of the title
  int backIcon = 24;
};
constexpr TitleBarStyle kTitleBar;

}  // namespace

LabeledField::LabeledField(QWidget* parent)
    : QWidget(parent), _label(new QLabel(this)), _edit(new QLineEdit(this)), _error(new QLabel(this)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  _label->setFont(appFont(TextStyle::bodySmall));
  _label->setProperty("textRole", QStringLiteral("variant"));
  _error->setFont(appFont(TextStyle::bodySmall));
  _error->setProperty("textRole", QStringLiteral("error"));
  _error->setWordWrap(true);
  _error->hide();
  column->addWidget(_label);
  column->addSpacing(kField.labelGap);
  column->addWidget(_edit);
  column->addSpacing(kField.errorGap);
  column->addWidget(_error);
  // textChanged also fires when code sets the text, so an error meant to stay visible has to be
  // set after setText, not before.
  connect(_edit, &QLineEdit::textChanged, this, [this] {
    if (!_error->text().isEmpty()) setError({});
  });
}

void LabeledField::setLabel(const QString& label) {
  _label->setText(label);
  // The label is a separate widget, so the edit needs the text as its own accessible name for
  // screen readers.
  _edit->setAccessibleName(label);
}

QString LabeledField::label() const { return _label->text(); }

void LabeledField::setError(const QString& error) {
  // An unchanged error returns before the costly restyling and sends no signal.
  if (error == _error->text()) return;
  _error->setText(error);
  _error->setVisible(!error.isEmpty());
  _edit->setProperty("error", !error.isEmpty());
  // Style sheet rules that select on a dynamic property are not evaluated again when it changes;
  // unpolishing and polishing makes the edit pick up the new value.
  _edit->style()->unpolish(_edit);
  _edit->style()->polish(_edit);
  Q_EMIT errorChanged();
}

QString LabeledField::error() const { return _error->text(); }

QString LabeledField::text() const { return _edit->text(); }

void LabeledField::setText(const QString& text) { _edit->setText(text); }

SaveProgress::SaveProgress(QWidget* parent) : QWidget(parent), _spin(new QVariantAnimation(this)) {
  setFixedSize(sizeHint());
  setAttribute(Qt::WA_TransparentForMouseEvents);
  _spin->setStartValue(0.0);
  _spin->setEndValue(360.0);
  _spin->setDuration(kProgress.turnMs);
  // Loops without end, so only the hide event stops it.
  _spin->setLoopCount(-1);
  connect(_spin, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    _angle = v.toDouble();
    update();
  });
}

void SaveProgress::showEvent(QShowEvent*) {
  // With animations off the arc is still painted, standing at its last angle (0 at first).
  if (motion::animationsEnabled()) _spin->start();
}

void SaveProgress::hideEvent(QHideEvent*) { _spin->stop(); }

void SaveProgress::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The button under it is disabled while this turns: draw in its disabled text colour.
  QPen pen(palette().color(QPalette::Disabled, QPalette::ButtonText), kProgress.stroke);
  pen.setCapStyle(Qt::RoundCap);
  p.setPen(pen);
  // A pen is centred on its path: insetting by the full stroke of 2 leaves a 16 px arc box in the
  // 20 px widget and keeps the outer half of the line from being clipped.
  const double inset = kProgress.stroke;
  const QRectF arc = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
  // drawArc counts in sixteenths of a degree, counter-clockwise when positive, so the negated
  // angle turns the arc clockwise: at 90 degrees it starts at -1440 and spans 270 * 16 = 4320.
  p.drawArc(arc, static_cast<int>(-_angle * 16), kProgress.arcDegrees * 16);
}

PageTitleBar::PageTitleBar(std::function<void()> onBack, QWidget* parent)
    : QWidget(parent), _title(new QLabel(this)) {
  setFixedHeight(kTitleBar.height);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(kTitleBar.sidePadding, 0, kTitleBar.sidePadding, 0);
  row->setSpacing(kTitleBar.backGap);
  // Without a callback _back stays null, and so does what backButton() returns.
  if (onBack) {
    _back = makeIconButton(QStringLiteral("arrow_back"), kTitleBar.backIcon, this);
    connect(_back, &QToolButton::clicked, this, [cb = std::move(onBack)] { cb(); });
    row->addWidget(_back);
  }
  _title->setFont(appFont(TextStyle::titleLarge));
  _title->setObjectName(QStringLiteral("pageTitle"));
  row->addWidget(_title, 1);
}

void PageTitleBar::setTitle(const QString& title) { _title->setText(title); }

QString PageTitleBar::title() const { return _title->text(); }

QToolButton* makeIconButton(const QString& icon, int iconSize, QWidget* parent, ColorRole color) {
  auto* button = new QToolButton(parent);
  button->setIcon(materialIcon(icon, color));
  button->setIconSize({iconSize, iconSize});
  button->setCursor(Qt::PointingHandCursor);
  button->setAutoRaise(true);
  return button;
}

}  // namespace brumora
