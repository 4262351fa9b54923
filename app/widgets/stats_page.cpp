/*
 * Builds the frame of a statistics page and the one-line title label in its bar. The constructor
 * puts the app bar at the top of a vertical layout; the body is added below it later.
 * setColumnBody and setMessageBody each create a widget and pass it to setBody, the one place
 * where an old body is retired, so a layout returned by setColumnBody is valid only until the body
 * is next replaced.
 */
#include "widgets/stats_page.h"

#include "ui/back_app_bar.h"
#include "ui/typography.h"
#include "ui/one_line.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace brumora {

namespace {

struct PageStyle {
  int bodyMargin = 16;
  int bodySpacing = 12;
  int messageMargin = 24;
};
constexpr PageStyle kStyle;

}  // namespace

ElidedLabel::ElidedLabel(const QString& text, QFont font, ColorRole color, QWidget* parent)
    : QWidget(parent), _text(text), _color(color) {
  // Kept as the widget's own font because the size hints and the painting both read font().
  setFont(font);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ElidedLabel::setText(const QString& text) {
  _text = text;
  // The layout must ask for the new size hint, and the repaint is needed even when the size stays
  // the same.
  updateGeometry();
  update();
}

QSize ElidedLabel::sizeHint() const {
  // The unrounded advance: the painter elides a text whose fractional width does not fit.
  const QFontMetricsF fm(font());
  // An advance of 80.3 gives 81 + 1 = 82 pixels, leaving a spare pixel against needless elision.
  return {int(std::ceil(fm.horizontalAdvance(_text))) + 1, int(std::ceil(fm.height()))};
}

QSize ElidedLabel::minimumSizeHint() const { return {0, QFontMetrics(font()).height()}; }

void ElidedLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setFont(font());
  p.setPen(themeColor(this, _color));
  const QString shown = elidedOneLine(p.fontMetrics(), _text, width());
  // A cut text keeps the whole of it in the tooltip.
  const QString tip = shown == _text ? QString() : plainToolTip(_text);
  // Compared first so that an ordinary repaint does not set the same tooltip again.
  if (toolTip() != tip) setToolTip(tip);
  p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shown);
}

StatsPage::StatsPage(const QString& title, QWidget* parent) : QWidget(parent) {
  setAutoFillBackground(true);
  _layout = new QVBoxLayout(this);
  _layout->setContentsMargins(0, 0, 0, 0);
  _layout->setSpacing(0);

  const BackAppBar bar = BackAppBar::build(this);
  _back = bar.back;
  _title = new ElidedLabel(title, appFont(TextStyle::titleLarge), &ColorRoles::onSurface, bar.bar);
  bar.addTitle(_title);
  _actions = new QHBoxLayout;
  _actions->setSpacing(0);
  bar.row->addLayout(_actions);
  _layout->addWidget(bar.bar);
}

void StatsPage::setTitle(const QString& title) { _title->setText(title); }

QString StatsPage::title() const { return _title->text(); }

void StatsPage::addAction(QWidget* action) { _actions->addWidget(action); }

void StatsPage::setBody(QWidget* body) {
  if (_body != nullptr) {
    _layout->removeWidget(_body);
    // Deletion waits for the event loop, so a handler inside the old body may replace it; hiding
    // takes it off the screen meanwhile. Pass a new widget, not the current body.
    _body->deleteLater();
    _body->hide();
  }
  _body = body;
  _layout->addWidget(_body, 1);
}

QVBoxLayout* StatsPage::setColumnBody() {
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  auto* column = new QWidget;
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(kStyle.bodyMargin, 0, kStyle.bodyMargin, kStyle.bodyMargin);
  layout->setSpacing(kStyle.bodySpacing);
  // The column already has its layout here, and the scroll area becomes its owner.
  scroll->setWidget(column);
  setBody(scroll);
  return layout;
}

void StatsPage::setMessageBody(const QString& message) {
  auto* label = new QLabel(message, this);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  label->setFont(appFont(TextStyle::bodyLarge));
  label->setProperty("textRole", QStringLiteral("variant"));
  label->setContentsMargins(kStyle.messageMargin, kStyle.messageMargin, kStyle.messageMargin,
                            kStyle.messageMargin);
  setBody(label);
}

}  // namespace brumora
