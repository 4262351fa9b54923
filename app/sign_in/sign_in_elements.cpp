/*
 * Builds the pieces that sign-in pages are put together from: labels and notes, the two sign-in
 * buttons, an error box, and a page frame with a back bar above a scrolling column. Text colours
 * that depend on the theme are set through followTheme, at construction and again on every theme
 * change. The retranslate methods read the current strings at the moment they are called. Clicks
 * on the sign-in buttons and the back button are only passed on, to the callbacks given or through
 * backClicked.
 */
#include "sign_in/sign_in_elements.h"

#include "l10n/app_locale.h"
#include "l10n/app_strings.h"
#include "platform/url_launcher.h"
#include "ui/back_app_bar.h"
#include "ui/page_scroll_area.h"
#include "ui/icons.h"
#include "ui/route.h"
#include "ui/theme.h"
#include "ui/theme_accents.h"
#include "ui/typography.h"

#include <QCoreApplication>
#include <QDebug>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace brumora {

namespace {

// Sizes are in device-independent pixels; the opacities run from 0 to 1.
struct ElementStyle {
  int buttonGap = 10;
  int noteGap = 8;
  int badgeSize = 20;
  int badgeRadius = 5;
  int iconSize = 20;
  int errorPadding = 12;
  int errorRadius = 12;
  int appBarPadRight = 16;
  int pageSide = 24;
  int pageTop = 8;
  int pageBottom = 24;
  int pageSpacing = 16;
  int readableWidth = 560;
  int emojiSize = 48;
  qreal noteOpacity = 0.7;
  qreal sessionNoteOpacity = 0.6;
};
constexpr ElementStyle kStyle;

// Runs `apply` now and after every theme switch, while `widget` lives.
void followTheme(QWidget* widget, const std::function<void()>& apply) {
  apply();
  // The widget is the connection's context object, so Qt drops the connection when the widget is
  // destroyed and `apply` may capture a pointer to it.
  QObject::connect(&AppTheme::of(widget), &AppTheme::changed, widget, [apply] { apply(); });
}

// Changes a copy of the widget's palette, so its other colour roles keep their values.
void setTextColor(QWidget* widget, const QColor& color) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, color);
  palette.setColor(QPalette::Text, color);
  widget->setPalette(palette);
}

// The VK badge: the white letters "VK" on a small square in VK blue.
QIcon vkBadge() {
  const int size = kStyle.badgeSize;
  // The image has twice the pixels in each direction and a pixel ratio of 2. The painter therefore
  // still works in 20 by 20 units on a 40 by 40 image, and the badge stays sharp on dense screens.
  QPixmap pixmap(size * 2, size * 2);
  pixmap.setDevicePixelRatio(2.0);
  // A new pixmap has undefined contents, so the corners outside the rounded square have to be
  // cleared first.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(accentColors().vk);
  p.drawRoundedRect(QRectF(0, 0, size, size), kStyle.badgeRadius, kStyle.badgeRadius);
  QFont font = appFont(TextStyle::labelMedium);
  font.setWeight(QFont::Bold);
  font.setPixelSize(size / 2);
  p.setFont(font);
  p.setPen(accentColors().onAccent);
  p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, QStringLiteral("VK"));
  return QIcon(pixmap);
}

QPushButton* makeOutlinedButton(QWidget* parent) {
  auto* button = new QPushButton(parent);
  setButtonVariant(button, ButtonVariant::outlined);
  button->setCursor(Qt::PointingHandCursor);
  button->setIconSize({kStyle.iconSize, kStyle.iconSize});
  // Takes the full width on offer but keeps its own height, so buttons stacked in a column come
  // out equally wide.
  button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  return button;
}

}  // namespace

// Rethrows from the event loop instead of here: the call is queued, the caller carries on, and the
// exception comes out later on the application object's thread. `error` must not be null, as
// std::rethrow_exception requires an exception to throw.
void passOnUncaught(std::exception_ptr error) {
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [error] { std::rethrow_exception(error); }, Qt::QueuedConnection);
}

// Trailing slashes are cut from the base so that a path with a leading slash does not produce two
// in a row: "base//" and "/page" give "base/page". No slash is added, so `path` has to bring its
// own. StrictMode turns malformed text into an invalid QUrl instead of repairing it, which a
// caller can test with isValid.
QUrl webSitePage(const QString& webSiteBase, const QString& path) {
  QString base = webSiteBase;
  while (base.endsWith(u'/')) base.chop(1);
  return QUrl(base + path, QUrl::StrictMode);
}

QLabel* makeAuthEmoji(const QString& emoji, QWidget* parent) {
  auto* label = new QLabel(emoji, parent);
  QFont font = label->font();
  font.setPixelSize(kStyle.emojiSize);
  label->setFont(font);
  return label;
}

// The label comes back without text, which the caller has to set.
QLabel* makeAuthHeadline(QWidget* parent) {
  auto* label = new QLabel(parent);
  QFont font = appFont(TextStyle::headlineSmall);
  font.setWeight(QFont::Bold);
  label->setFont(font);
  label->setWordWrap(true);
  return label;
}

QLabel* makeDimmedLine(qreal opacity, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setFont(appFont(TextStyle::bodyMedium));
  label->setWordWrap(true);
  // The opacity goes into the text colour and not onto the widget, so it has to be applied again
  // each time the theme supplies a new colour.
  followTheme(label, [label, opacity] { setTextColor(label, themeColor(label, &ColorRoles::onSurface, opacity)); });
  return label;
}

// --- PdConsentNote -----------------------------------------------------------------------------

PdConsentNote::PdConsentNote(UrlLauncher* launcher, QUrl consentPage, QWidget* parent)
    : QLabel(parent), _launcher(launcher), _consentPage(std::move(consentPage)) {
  setObjectName(QStringLiteral("pdConsentNote"));
  setFont(appFont(TextStyle::bodySmall));
  setWordWrap(true);
  setTextFormat(Qt::RichText);
  setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  // With this off, QLabel emits linkActivated instead of opening the link itself, and openLink can
  // go through the launcher.
  setOpenExternalLinks(false);
  connect(this, &QLabel::linkActivated, this, [this](const QString&) { openLink(); });
  // The link's colour is written into the HTML, so a theme change has to rebuild the text too. The
  // first run, made at once by followTheme, also sets the initial text.
  followTheme(this, [this] {
    setTextColor(this, themeColor(this, &ColorRoles::onSurface, kStyle.noteOpacity));
    retranslate();
  });
}

// The strings are escaped so that characters such as < and & in a translation show as themselves.
// One arg call with three values fills all the places in a single pass, so a "%2" inside a
// translation is not replaced. The href is only a marker that makes the words clickable; openLink
// ignores it and uses _consentPage.
void PdConsentNote::retranslate() {
  const AppStrings& s = AppLocale::s();
  setText(QStringLiteral("%1<a href=\"consent\" style=\"color:%2; text-decoration:underline;\">%3</a>")
              .arg(s.pdConsentPrefix().toHtmlEscaped(), themeColor(this, &ColorRoles::primary).name(),
                   s.pdConsentLink().toHtmlEscaped()));
}

void PdConsentNote::openLink() {
  // Without a launcher or a valid page a click does nothing and is not logged.
  if (_launcher == nullptr || !_consentPage.isValid()) return;
  if (!_launcher->launch(_consentPage)) qWarning().noquote() << "[PdConsentNote] the consent page did not open";
}

// --- SessionEndNote ----------------------------------------------------------------------------

SessionEndNote::SessionEndNote(QWidget* parent) : QLabel(parent) {
  setObjectName(QStringLiteral("sessionEndNote"));
  setFont(appFont(TextStyle::bodySmall));
  setWordWrap(true);
  followTheme(this, [this] { setTextColor(this, themeColor(this, &ColorRoles::onSurface, kStyle.sessionNoteOpacity)); });
  // Set once outside the theme callback, because this text holds no colour, unlike that of
  // PdConsentNote.
  retranslate();
}

void SessionEndNote::retranslate() { setText(AppLocale::s().signInEndsOtherSession()); }

// --- SignInButtons -----------------------------------------------------------------------------

SignInButtons::SignInButtons(std::function<void()> onTelegram, std::function<void()> onVk, QWidget* parent)
    : QWidget(parent),
      _telegram(makeOutlinedButton(this)),
      _vk(makeOutlinedButton(this)),
      _note(new SessionEndNote(this)) {
  _telegram->setObjectName(QStringLiteral("signInTelegram"));
  _vk->setObjectName(QStringLiteral("signInVk"));
  _telegram->setIcon(materialIcon(QStringLiteral("telegram"), accentColors().telegram));
  _vk->setIcon(vkBadge());
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // Turned off so that the two explicit gaps below are the only space between the rows.
  layout->setSpacing(0);
  layout->addWidget(_telegram);
  layout->addSpacing(kStyle.buttonGap);
  layout->addWidget(_vk);
  layout->addSpacing(kStyle.noteGap);
  layout->addWidget(_note);
  // The callback is moved into the lambda and lives as long as the connection. An empty
  // std::function would throw when called, hence the test; the button then does nothing.
  connect(_telegram, &QPushButton::clicked, this, [onTelegram = std::move(onTelegram)] {
    if (onTelegram) onTelegram();
  });
  connect(_vk, &QPushButton::clicked, this, [onVk = std::move(onVk)] {
    if (onVk) onVk();
  });
  retranslate();
}

void SignInButtons::retranslate() {
  const AppStrings& s = AppLocale::s();
  _telegram->setText(s.signInWithTelegram());
  _vk->setText(s.signInWithVk());
  // Passed on so that one call on the group renews the note as well.
  _note->retranslate();
}

// --- AuthErrorBox ------------------------------------------------------------------------------

AuthErrorBox::AuthErrorBox(QWidget* parent) : QLabel(parent) {
  setObjectName(QStringLiteral("authErrorBox"));
  // Markup characters in a message are shown as they are and not interpreted.
  setTextFormat(Qt::PlainText);
  setFont(appFont(TextStyle::bodyMedium));
  setWordWrap(true);
  setContentsMargins(kStyle.errorPadding, kStyle.errorPadding, kStyle.errorPadding, kStyle.errorPadding);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // Only the text colour needs renewing here, since paintEvent looks up the background colour each
  // time it draws.
  followTheme(this, [this] { setTextColor(this, themeColor(this, &ColorRoles::onErrorContainer)); });
  // Stays hidden until setMessage gets a text to show.
  hide();
}

// An empty message hides the box, so no blank coloured panel is left on the page.
void AuthErrorBox::setMessage(const QString& message) {
  setText(message);
  setVisible(!message.isEmpty());
}

void AuthErrorBox::paintEvent(QPaintEvent* event) {
  {
    // The painter has its own block because it must end before QLabel::paintEvent opens another
    // one on the same widget. The background is drawn first so that the text lands on top of it.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(themeColor(this, &ColorRoles::errorContainer));
    p.drawRoundedRect(rect(), kStyle.errorRadius, kStyle.errorRadius);
  }
  QLabel::paintEvent(event);
}

// --- AuthPage ----------------------------------------------------------------------------------

AuthPage::AuthPage(QWidget* parent) : QWidget(parent) {
  // A plain QWidget does not paint a background by default, so without this whatever lies behind
  // the page could show through.
  setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  const BackAppBar bar = BackAppBar::build(this, {.padRight = kStyle.appBarPadRight,
                                                 .closesRoute = false,
                                                 .backName = QStringLiteral("authBack")});
  _back = bar.back;
  // The page does not navigate by itself; whoever is connected to backClicked decides what
  // happens.
  connect(_back, &QToolButton::clicked, this, &AuthPage::backClicked);
  _title = new QLabel(bar.bar);
  _title->setFont(appFont(TextStyle::titleLarge));
  _title->setMinimumWidth(0);
  // Ignored makes the layout disregard the title's own width, so a long title cannot force the
  // page wider.
  _title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  bar.addTitle(_title);
  layout->addWidget(bar.bar);

  QScrollArea* scroll = pageScrollArea(this);
  auto* content = new QWidget(scroll);
  // Belongs to the content widget, so its margins scroll along with what is added to it.
  _column = new QVBoxLayout(content);
  _column->setContentsMargins(kStyle.pageSide, kStyle.pageTop, kStyle.pageSide, kStyle.pageBottom);
  _column->setSpacing(kStyle.pageSpacing);
  keepReadableWidth(content, _column, kStyle.readableWidth, kStyle.pageSide);
  // Done after the layout is in place, because QScrollArea may not show a widget whose layout is
  // added later. The scroll area then owns the content.
  scroll->setWidget(content);
  // The stretch of 1 gives the scroll area all the height that the bar leaves.
  layout->addWidget(scroll, 1);
}

void AuthPage::setTitle(const QString& title) { _title->setText(title); }

}  // namespace brumora
