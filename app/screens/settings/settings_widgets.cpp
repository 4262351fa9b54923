/*
 * Builds the pieces of the Settings tab: a clickable row that can also be a radio choice, the
 * account provider's badge, the scoring guide tile, the privacy block and a placeholder page. The
 * tile and the legal links are rows themselves, so they share the row's layout and hover painting.
 * Clicks leave through callbacks handed to the constructors, and an empty callback makes the click
 * do nothing. Texts are read from the current locale, while the data-sharing switch always goes
 * back to what its service holds.
 */
#include "screens/settings/settings_widgets.h"

#include "l10n/app_locale.h"
#include "l10n/app_strings.h"
#include "sign_in/sign_in_elements.h"
#include "services/privacy/data_sharing_service.h"
#include "ui/icons.h"
#include "ui/switch_button.h"
#include "ui/theme.h"
#include "ui/theme_accents.h"
#include "ui/typography.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

namespace brumora {

namespace {

struct RowStyle {
  int paddingH = 16;
  int paddingV = 12;
  int gap = 16;
  int iconSize = 24;
  int trailingSize = 20;
  int radioSize = 20;
  int radius = 12;
  qreal hoverOpacity = 0.08;
  int minHeight = 56;
};
constexpr RowStyle kRow;

struct BadgeStyle {
  int size = 44;
  qreal radius = 14;
  int iconSize = 25;
  qreal brandOpacity = 0.16;
  qreal appleOpacity = 0.08;
};
constexpr BadgeStyle kBadge;




// The round mark of a choice row: a ring, filled in the middle when chosen.
class RadioMark : public QWidget {
 public:
  explicit RadioMark(QWidget* parent) : QWidget(parent) {
    setFixedSize(kRow.radioSize, kRow.radioSize);
    // The mark takes no mouse input of its own, so a press on it reaches the row, which is the
    // actual button.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  void setChecked(bool checked) {
    _checked = checked;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = themeColor(this, _checked ? &ColorRoles::primary : &ColorRoles::onSurfaceVariant);
    // The 2 px pen is centred on the ellipse, so the inset keeps the stroke inside the widget. At
    // 20 px the path is 16 px wide and the stroke reaches 18 px, with 1 px free on each side.
    const QRectF ring = QRectF(rect()).adjusted(2, 2, -2, -2);
    p.setPen(QPen(color, 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(ring);
    if (_checked) {
      p.setPen(Qt::NoPen);
      p.setBrush(color);
      // The dot's radius of 5 leaves a 2 px gap to the ring, whose inner edge lies at radius 7.
      p.drawEllipse(ring.center(), 5, 5);
    }
  }

 private:
  bool _checked = false;
};

// Makes a fixed-size holder for an icon pixmap. Like the row's other children it lets the mouse
// through, so hover and clicks stay with the row.
QLabel* iconLabel(int size, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setFixedSize(size, size);
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  return label;
}

}  // namespace

int settingsRowSidePadding() { return kRow.paddingH; }

// The look is moved into _look, so the body must read _look and not the emptied parameter. Icons
// with an empty name get no label at all, which is why refreshIcons() checks both pointers.
SettingsRow::SettingsRow(Look look, QWidget* parent) : QAbstractButton(parent), _look(std::move(look)) {
  setAttribute(Qt::WA_Hover);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  // Only radio rows carry a checked state; a click on any other row just emits clicked.
  setCheckable(_look.radio);
  // Vertically the size hint is a floor: a layout may stretch the row but not squeeze it below its
  // texts.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(kRow.paddingH, kRow.paddingV, kRow.paddingH, kRow.paddingV);
  row->setSpacing(kRow.gap);
  if (!_look.leadingIcon.isEmpty()) {
    _leading = iconLabel(kRow.iconSize, this);
    row->addWidget(_leading, 0, Qt::AlignVCenter);
  }
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  _title = new QLabel(this);
  _title->setFont(appFont(TextStyle::bodyLarge));
  _title->setWordWrap(true);
  _title->setAttribute(Qt::WA_TransparentForMouseEvents);
  texts->addWidget(_title);
  _subtitle = new QLabel(this);
  _subtitle->setFont(appFont(TextStyle::bodyMedium));
  _subtitle->setWordWrap(true);
  _subtitle->setProperty("textRole", QStringLiteral("variant"));
  _subtitle->setAttribute(Qt::WA_TransparentForMouseEvents);
  // Stays hidden until setSubtitle() brings some text, so a row with only a title leaves no gap
  // below it.
  _subtitle->hide();
  texts->addWidget(_subtitle);
  row->addLayout(texts, 1);
  if (!_look.trailingIcon.isEmpty()) {
    _trailing = iconLabel(kRow.trailingSize, this);
    row->addWidget(_trailing, 0, Qt::AlignVCenter);
  }
  if (_look.radio) {
    _radio = new RadioMark(this);
    // Index 0 puts the ring in front of everything, a leading icon included, although it is added
    // last.
    row->insertWidget(0, _radio, 0, Qt::AlignVCenter);
  }
  refreshIcons();
}

void SettingsRow::setTitle(const QString& title) {
  // The button's own text keeps the plain title for callers of text(). It is not drawn twice,
  // because paintEvent() paints only the highlight and the label shows the title.
  setText(title);
  _title->setText(keepDashesAttached(title));
  setAccessibleName(title);
}

void SettingsRow::setSubtitle(const QString& subtitle) {
  _subtitle->setText(keepDashesAttached(subtitle));
  // An empty subtitle hides the label again, so the same call also removes a subtitle.
  _subtitle->setVisible(!subtitle.isEmpty());
}

// Returns the label's text, that is, the subtitle after keepDashesAttached(), which need not equal
// the string that was set.
QString SettingsRow::subtitle() const { return _subtitle->text(); }

QSize SettingsRow::sizeHint() const {
  QSize hint = layout()->sizeHint();
  // The layout decides the height above a floor of 56: a content height of 44 gives 56, while one
  // of 80 stays 80. minimumSizeHint() applies the same floor, so the two hints agree.
  return {hint.width(), std::max(hint.height(), kRow.minHeight)};
}

QSize SettingsRow::minimumSizeHint() const {
  QSize hint = layout()->minimumSize();
  return {hint.width(), std::max(hint.height(), kRow.minHeight)};
}

// A pixmap keeps the colour and pixel density it was rendered with, so the icons must be rendered
// again whenever the theme changes; changeEvent() sees to that.
void SettingsRow::refreshIcons() {
  const qreal dpr = devicePixelRatioF();
  if (_leading != nullptr) {
    _leading->setPixmap(materialIcon(_look.leadingIcon, &ColorRoles::onSurfaceVariant)
                            .pixmap(QSize(kRow.iconSize, kRow.iconSize), dpr));
  }
  if (_trailing != nullptr) {
    _trailing->setPixmap(materialIcon(_look.trailingIcon, &ColorRoles::onSurfaceVariant)
                             .pixmap(QSize(kRow.trailingSize, kRow.trailingSize), dpr));
  }
}

void SettingsRow::checkStateSet() {
  // The cast holds because the constructor puts a RadioMark into _radio. For rows without a radio
  // the pointer is null and there is nothing to copy.
  if (_radio != nullptr) static_cast<RadioMark*>(_radio)->setChecked(isChecked());
}

void SettingsRow::paintEvent(QPaintEvent*) {
  if (_radio != nullptr) static_cast<RadioMark*>(_radio)->setChecked(isChecked());
  // A row at rest paints no background, so whatever lies behind it shows through.
  if (!_hovered && !isDown()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  // A press doubles the tint, from 0.08 under the pointer to 0.16.
  p.setBrush(themeColor(this, &ColorRoles::onSurface, isDown() ? 2 * kRow.hoverOpacity : kRow.hoverOpacity));
  p.drawRoundedRect(rect(), kRow.radius, kRow.radius);
}

void SettingsRow::changeEvent(QEvent* event) {
  // Icons are refreshed on a style change as well as on a palette change, since either can come
  // with new theme colours.
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) refreshIcons();
  QAbstractButton::changeEvent(event);
}

void SettingsRow::enterEvent(QEnterEvent* event) {
  _hovered = true;
  update();
  QAbstractButton::enterEvent(event);
}

void SettingsRow::leaveEvent(QEvent* event) {
  _hovered = false;
  update();
  QAbstractButton::leaveEvent(event);
}

AccountProviderIcon::AccountProviderIcon(AccountProvider provider, QWidget* parent)
    : QWidget(parent), _provider(provider) {
  setFixedSize(kBadge.size, kBadge.size);
}

void AccountProviderIcon::setProvider(AccountProvider provider) {
  _provider = provider;
  update();
}

QColor AccountProviderIcon::colorOf(AccountProvider provider) const {
  switch (provider) {
    case AccountProvider::telegram: return accentColors().telegram;
    case AccountProvider::vk: return accentColors().vk;
    // Apple has no accent colour here. It leaves the switch for the common return and takes the
    // theme's text colour, so its badge follows the light and dark themes.
    case AccountProvider::apple: break;
  }
  return themeColor(this, &ColorRoles::onSurface);
}

QString AccountProviderIcon::iconOf(AccountProvider provider) {
  switch (provider) {
    case AccountProvider::telegram: return QStringLiteral("telegram");
    case AccountProvider::vk: return QStringLiteral("account_circle");
    case AccountProvider::apple: break;
  }
  return QStringLiteral("apple");
}

void AccountProviderIcon::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor color = colorOf(_provider);
  QColor background = color;
  // The background is the icon's own colour made faint: 0.16 for the coloured brands and half of
  // that for Apple.
  background.setAlphaF(_provider == AccountProvider::apple ? kBadge.appleOpacity : kBadge.brandOpacity);
  p.setPen(Qt::NoPen);
  p.setBrush(background);
  p.drawRoundedRect(QRectF(rect()), kBadge.radius, kBadge.radius);
  const QSize iconSize(kBadge.iconSize, kBadge.iconSize);
  // Centres the icon with whole-number division: (44 - 25) / 2 gives 9, so 9 px remain on the left
  // and top and 10 px on the right and bottom.
  const QRect iconRect(QPoint((width() - iconSize.width()) / 2, (height() - iconSize.height()) / 2), iconSize);
  materialIcon(iconOf(_provider), color).paint(&p, iconRect);
}

MethodologyTile::MethodologyTile(QUrl address, OpenLink open, QWidget* parent)
    : SettingsRow({.leadingIcon = QStringLiteral("menu_book"), .trailingIcon = QStringLiteral("open_in_new")}, parent) {
  setObjectName(QStringLiteral("methodologyTile"));
  // The lambda owns the address and the callback, so the tile needs nothing from its maker after
  // construction.
  connect(this, &QAbstractButton::clicked, this, [address = std::move(address), open = std::move(open)] {
    if (open) open(address);
  });
  retranslate();
}

void MethodologyTile::retranslate() {
  const AppStrings& s = AppLocale::s();
  setTitle(s.methodologyTitle());
  setSubtitle(s.methodologySubtitle());
}

QStringList PrivacySection::legalPaths() {
  // The order is shared by position with the icons in the constructor and the titles in
  // retranslate(). A path added here needs an entry at the same place in both, as they are indexed
  // without a range check.
  return {QStringLiteral("/privacy"), QStringLiteral("/consent"), QStringLiteral("/terms")};
}

namespace {

// The switch's answer, stored and sent; a store failure leaves the switch showing the choice held.
QCoro::Task<> applySharing(QPointer<DataSharingService> sharing, bool allowed, std::function<void()> after) {
  // The parameters are taken by value because the coroutine can outlive the click handler that
  // started it; references would dangle once it suspends.
  try {
    if (sharing) co_await sharing->set(allowed);
  } catch (const std::exception& error) {
    // The caller drops the task, so an error is logged here and goes no further.
    qWarning() << "Settings: the data-sharing choice was not stored:" << error.what();
  }
  // Runs after success, after a caught failure and when there is no service, so the switch is
  // brought back in line in each case.
  if (after) after();
}

}  // namespace

PrivacySection::PrivacySection(DataSharingService* sharing, QString webSiteBase, OpenLink open, QWidget* parent)
    : QWidget(parent), _sharing(sharing) {
  setObjectName(QStringLiteral("privacySection"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  _heading = new QLabel(this);
  _heading->setFont(appFont(TextStyle::titleSmall));
  _heading->setProperty("textRole", QStringLiteral("primary"));
  _heading->setContentsMargins(kRow.paddingH, kRow.paddingV, kRow.paddingH, 4);
  column->addWidget(_heading);

  auto* switchRow = new QWidget(this);
  auto* row = new QHBoxLayout(switchRow);
  row->setContentsMargins(kRow.paddingH, kRow.paddingV, kRow.paddingH, kRow.paddingV);
  row->setSpacing(kRow.gap);
  auto* icon = iconLabel(kRow.iconSize, switchRow);
  icon->setPixmap(materialIcon(QStringLiteral("insights"), &ColorRoles::onSurfaceVariant)
                      .pixmap(QSize(kRow.iconSize, kRow.iconSize), devicePixelRatioF()));
  row->addWidget(icon, 0, Qt::AlignVCenter);
  _switchLabel = new QLabel(switchRow);
  _switchLabel->setFont(appFont(TextStyle::bodyLarge));
  _switchLabel->setWordWrap(true);
  row->addWidget(_switchLabel, 1);
  _switch = new SwitchButton(switchRow);
  _switch->setObjectName(QStringLiteral("dataSharingSwitch"));
  // Without a service there is nowhere to store an answer, so the switch is shown off and cannot
  // be used.
  _switch->setEnabled(_sharing != nullptr);
  row->addWidget(_switch, 0, Qt::AlignVCenter);
  column->addWidget(switchRow);
  // The click has already flipped the switch when this runs. If the user turns it on but storing
  // throws and isAllowed() is still false, showChoice() turns it back off. The section may be
  // deleted while the answer is being stored, hence the guarded pointer in the callback.
  connect(_switch, &QAbstractButton::clicked, this, [this](bool on) {
    (void)applySharing(_sharing, on, [self = QPointer<PrivacySection>(this)] {
      if (self) self->showChoice();
    });
  });
  if (_sharing != nullptr) {
    // Also follows changes of the choice made elsewhere, not just through this switch.
    connect(_sharing, &DataSharingService::choiceChanged, this, [this] { showChoice(); });
  }

  const QStringList icons = {QStringLiteral("privacy_tip"), QStringLiteral("description"), QStringLiteral("gavel")};
  const QStringList paths = legalPaths();
  for (int i = 0; i < paths.size(); ++i) {
    auto* legal = new SettingsRow({.leadingIcon = icons[i], .trailingIcon = QStringLiteral("open_in_new")}, this);
    const QUrl url = webSitePage(webSiteBase, paths[i]);
    // The callback is copied, not moved, because each of the rows needs its own; the address is
    // copied since it ends with the loop pass.
    connect(legal, &QAbstractButton::clicked, this, [open, url] {
      if (open) open(url);
    });
    column->addWidget(legal);
    _legal.append(legal);
  }
  showChoice();
  // Must come after the loop, as the titles go to the rows collected in _legal.
  retranslate();
}

void PrivacySection::showChoice() {
  // Setting the switch from code must not look like a new choice, so its signals are held back
  // until the function returns.
  const QSignalBlocker block(_switch);
  _switch->setCheckable(true);
  _switch->setChecked(_sharing != nullptr && _sharing->isAllowed());
}

void PrivacySection::retranslate() {
  const AppStrings& s = AppLocale::s();
  _heading->setText(s.privacySection());
  _switchLabel->setText(s.dataSharingSwitch());
  _switch->setAccessibleName(s.dataSharingSwitch());
  // Same order as legalPaths(): privacy, consent, terms.
  const QString titles[] = {s.privacyPolicy(), s.pdConsentTitle(), s.termsOfUse()};
  for (int i = 0; i < _legal.size(); ++i) _legal[i]->setTitle(titles[i]);
}

// Stands in for a page that is not available yet, inside the sign-in pages' frame with its title
// and back button. Its texts are set once, at construction.
ComingLaterPage::ComingLaterPage(QString title, std::function<void()> onBack, QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* page = new AuthPage(this);
  page->setTitle(title);
  connect(page, &AuthPage::backClicked, this, [onBack = std::move(onBack)] {
    if (onBack) onBack();
  });
  auto* line = new QLabel(AppLocale::s().moduleComingSoon(), page);
  line->setFont(appFont(TextStyle::bodyLarge));
  line->setWordWrap(true);
  line->setProperty("textRole", QStringLiteral("variant"));
  page->column()->addWidget(line);
  // The stretch takes up the remaining height and keeps the line at the top of the page.
  page->column()->addStretch(1);
  layout->addWidget(page);
}

}  // namespace brumora
