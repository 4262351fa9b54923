/*
 * Draws the row of destination buttons and reports which one was clicked. The bar keeps the
 * selected index and mirrors it in the buttons' checked state, from which each button chooses its
 * pill, icon and label colours as it paints. A click selects the button first and then emits the
 * signal; a selection set from outside emits nothing.
 */
#include "screens/shell/navigation_bar.h"

#include "ui/focus_ring.h"
#include "ui/icons.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace brumora {

namespace {

// Pixel offsets from the top of the bar: the pill spans 10 to 40 and the label starts at 44, which
// leaves a gap of 4 between them.
struct NavigationBarStyle {
  int height = 72;
  int iconSize = 24;
  QSize pill{56, 30};
  int pillTop = 10;
  int labelTop = 44;
};
constexpr NavigationBarStyle kStyle;

// One destination: a pill behind the icon when selected, the label below.
class DestinationButton : public QToolButton, public FocusRingShape {
 public:
  explicit DestinationButton(QWidget* parent) : QToolButton(parent) {
    setCheckable(true);
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  }

  [[nodiscard]] QRectF focusRingRect() const override { return pillRect(); }
  // Half the pill's height, 15, gives the ring the same round ends as the painted pill.
  [[nodiscard]] qreal focusRingRadius() const override { return kStyle.pill.height() / 2.0; }

  void setDestination(const NavigationDestination& d) {
    _destination = d;
    setAccessibleName(d.label);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool selected = isChecked();
    const QRectF pill = pillRect();
    if (selected) {
      p.setPen(Qt::NoPen);
      p.setBrush(themeColor(this, &ColorRoles::primaryContainer));
      p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    } else if (underMouse()) {
      p.setPen(Qt::NoPen);
      p.setBrush(themeColor(this, &ColorRoles::onSurface, 0.08));
      p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    }
    const ColorRole iconRole = selected ? &ColorRoles::onPrimaryContainer : &ColorRoles::onSurfaceVariant;
    const QIcon icon = selected ? materialIcon(_destination.selectedIcon, iconRole, IconStyle::filled)
                                : materialIcon(_destination.icon, iconRole, IconStyle::outlined);
    // Centres the icon in the pill. In a button 100 wide the pill starts at 22 and its centre is
    // at 50, 25, so the icon's corner is at 38, 13.
    const QRect iconRect(static_cast<int>(pill.center().x()) - kStyle.iconSize / 2,
                         static_cast<int>(pill.center().y()) - kStyle.iconSize / 2, kStyle.iconSize,
                         kStyle.iconSize);
    icon.paint(&p, iconRect);
    QFont font = appFont(TextStyle::labelMedium);
    font.setBold(selected);
    p.setFont(font);
    p.setPen(themeColor(this, selected ? &ColorRoles::onSurface : &ColorRoles::onSurfaceVariant));
    const QRect labelRect(0, kStyle.labelTop, width(), height() - kStyle.labelTop);
    p.drawText(labelRect, Qt::AlignHCenter | Qt::AlignTop,
               p.fontMetrics().elidedText(_destination.label, Qt::ElideRight, width() - 4));
  }

 private:
  [[nodiscard]] QRectF pillRect() const {
    return {(width() - kStyle.pill.width()) / 2.0, static_cast<qreal>(kStyle.pillTop),
            static_cast<qreal>(kStyle.pill.width()), static_cast<qreal>(kStyle.pill.height())};
  }

  NavigationDestination _destination;
};

}  // namespace

NavigationBar::NavigationBar(QWidget* parent) : QWidget(parent) {
  setFixedHeight(kStyle.height);
  setAttribute(Qt::WA_StyledBackground, true);
  setAutoFillBackground(true);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  connect(&AppTheme::of(this), &AppTheme::changed, this, [this] { restyle(); });
  restyle();
}

// The background comes from the palette, which must be set again on each theme change; the buttons
// look up their colours while painting.
void NavigationBar::restyle() {
  QPalette pal = palette();
  pal.setColor(QPalette::Window, themeColor(this, &ColorRoles::surfaceContainer));
  setPalette(pal);
  update();
}

// Buttons are added but never removed. When four exist and three destinations arrive, value(3)
// gives the last one an empty destination and it is hidden.
void NavigationBar::setDestinations(const QList<NavigationDestination>& destinations) {
  _destinations = destinations;
  auto* box = static_cast<QHBoxLayout*>(layout());
  while (_buttons.size() < destinations.size()) {
    auto* button = new DestinationButton(this);
    const int index = static_cast<int>(_buttons.size());
    connect(button, &QToolButton::clicked, this, [this, index] {
      // The click has already toggled the checkable button, so clicking the selected one unchecks
      // it; this call checks it again.
      setSelectedIndex(index);
      Q_EMIT destinationSelected(index);
    });
    box->addWidget(button);
    _buttons.append(button);
  }
  for (qsizetype i = 0; i < _buttons.size(); ++i) {
    static_cast<DestinationButton*>(_buttons[i])->setDestination(destinations.value(i));
    _buttons[i]->setVisible(i < destinations.size());
  }
  // New buttons start unchecked, so the remembered selection is applied once more.
  setSelectedIndex(_selected);
}

void NavigationBar::setSelectedIndex(int index) {
  _selected = index;
  for (qsizetype i = 0; i < _buttons.size(); ++i) _buttons[i]->setChecked(i == index);
}

// Gives null for an index that has no button, including before setDestinations() has run.
QAbstractButton* NavigationBar::destinationButton(int index) const { return _buttons.value(index); }

}  // namespace brumora
