/*
 * Shows the list of tutorial lessons as cards in two sections, starts a lesson on a tap and lets
 * the user clear the finished marks. A card derives its rectangles from its width in one place,
 * and both the height it reports and its painting use them, so text and size agree. The screen
 * fills its column once while being constructed, without marks, and again at the first show, when
 * it reads the marks through the launcher. A rebuild replaces the cards and the reset button, so
 * pointers to them must not be kept across it. Clearing the marks asks first and then goes through
 * the same load and rebuild.
 */
#include "tutorial/launcher/tutorial_hub_screen.h"

#include "l10n/app_locale.h"
#include "tutorial/launcher/tutorial_launcher.h"
#include "tutorial/tutorial_progress.h"
#include "ui/app_navigator.h"
#include "ui/back_app_bar.h"
#include "ui/page_scroll_area.h"
#include "ui/icons.h"
#include "ui/route.h"
#include "ui/theme.h"
#include "widgets/confirm_dialog.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <exception>

namespace brumora {

namespace {

struct HubStyle {
  int appBarPadLeft = 4;
  int titleGap = 4;
  int marginLeft = 16;
  int marginTop = 8;
  int marginRight = 16;
  int marginBottom = 24;
  int afterSubtitle = 16;
  int betweenSections = 12;
  int belowHeading = 8;
  int belowCard = 8;
  // Cap on the column of cards: with side margins of 16 each, content wider than 752 leaves the
  // extra room empty.
  int readableWidth = 720;
  // Card.
  int cardRadius = 14;
  int cardPadH = 16;
  int cardPadV = 12;
  int badgeSize = 40;
  int badgeGap = 16;
  int lineGap = 2;
  int trailingGap = 8;
  int markSize = 24;
  // Floor for short texts. The badge fits inside it with its padding: 40 + 2 * 12 = 64.
  int minCardHeight = 72;
};
constexpr HubStyle kStyle;

// The code point is converted from UCS-4 because one above U+FFFF takes two QChars. The result
// must be drawn with materialIconFont, as paintEvent does.
QString glyph(const char* name) {
  const char32_t code = materialGlyph(QString::fromLatin1(name));
  return QString::fromUcs4(&code, 1);
}

QFont headingFont() {
  QFont font = appFont(TextStyle::titleMedium);
  font.setPixelSize(16);
  font.setWeight(QFont::Bold);
  return font;
}

QFont cardTitleFont() {
  QFont font = appFont(TextStyle::bodyLarge);
  font.setWeight(QFont::DemiBold);
  return font;
}

// The height a wrapped text takes in `width`.
int wrappedHeight(const QString& text, const QFont& font, int width) {
  // The wrap flag must match the one paintEvent draws with, or lines would break elsewhere than
  // measured. A width below 1 is raised to 1.
  return QFontMetrics(font).boundingRect(QRect(0, 0, std::max(1, width), 10000), Qt::TextWordWrap, text).height();
}

}  // namespace

// Rectangles in the card's own coordinates. They are worked out anew on each call and not cached,
// so a changed text or font cannot leave stale ones behind.
struct TutorialLessonCard::Layout {
  QRect badge;
  QRect title;
  QRect subtitle;
  QRect minutes;
  QRect mark;
  int height = 0;
};

// The lesson is kept by reference and must outlive the card; rebuild passes entries of
// kTutorialLessons. The accessible name is set here because the button has no text of its own,
// only what paintEvent draws. Colours are looked up while painting, so a theme change needs just a
// repaint.
TutorialLessonCard::TutorialLessonCard(const TutorialLesson& lesson, TutorialEnv env, bool done, QWidget* parent)
    : QAbstractButton(parent), _lesson(lesson), _env(env), _done(done) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  setAccessibleName(lesson.title());
  connect(&AppTheme::of(this), &AppTheme::changed, this, [this] { update(); });
}

// Places the mark and minutes from the right edge and the badge from the left, and gives the texts
// what remains. At width 360 with minutes 41 wide, the mark starts at 320, the minutes at 271 and
// the text at 72, which leaves 271 - 16 - 72 = 183 for the wrapped lines.
TutorialLessonCard::Layout TutorialLessonCard::layoutFor(int width) const {
  Layout l;
  const QString minutes = AppLocale::s().tutorialMinutes(_lesson.minutes);
  const QFontMetrics minuteMetrics(appFont(TextStyle::bodySmall));
  const int minutesWidth = minuteMetrics.horizontalAdvance(minutes) + 1;
  const int right = width - kStyle.cardPadH;
  l.mark = QRect(right - kStyle.markSize, 0, kStyle.markSize, kStyle.markSize);
  l.minutes = QRect(l.mark.left() - kStyle.trailingGap - minutesWidth, 0, minutesWidth, minuteMetrics.height());
  const int textLeft = kStyle.cardPadH + kStyle.badgeSize + kStyle.badgeGap;
  // On a very narrow card the remainder can be zero or negative, so at least one pixel is kept.
  const int textWidth = std::max(1, l.minutes.left() - kStyle.badgeGap - textLeft);
  const int titleHeight = wrappedHeight(_lesson.title(), cardTitleFont(), textWidth);
  const int subtitleHeight = wrappedHeight(_lesson.subtitle(), appFont(TextStyle::bodyMedium), textWidth);
  const int block = titleHeight + kStyle.lineGap + subtitleHeight;
  // With a title 24 high and a subtitle 20 high the block is 46, and 46 + 24 = 70 is raised to 72.
  // A subtitle of 40 makes the block 66 and the card 90.
  l.height = std::max(kStyle.minCardHeight, block + 2 * kStyle.cardPadV);
  const int top = (l.height - block) / 2;
  l.title = QRect(textLeft, top, textWidth, titleHeight);
  l.subtitle = QRect(textLeft, top + titleHeight + kStyle.lineGap, textWidth, subtitleHeight);
  l.badge = QRect(kStyle.cardPadH, (l.height - kStyle.badgeSize) / 2, kStyle.badgeSize, kStyle.badgeSize);
  // These two were placed at y 0 above, since the height depends on the text width, which in turn
  // depends on where they start. Only now can they be centred.
  l.mark.moveTop((l.height - kStyle.markSize) / 2);
  l.minutes.moveTop((l.height - l.minutes.height()) / 2);
  return l;
}

QSize TutorialLessonCard::sizeHint() const { return {360, heightForWidth(360)}; }
QSize TutorialLessonCard::minimumSizeHint() const { return {240, kStyle.minCardHeight}; }
int TutorialLessonCard::heightForWidth(int width) const { return layoutFor(width).height; }

// Hover is tracked by hand because paintEvent draws the whole card itself; a change shows only
// after a repaint is requested.
void TutorialLessonCard::enterEvent(QEnterEvent* event) {
  _hovered = true;
  update();
  QAbstractButton::enterEvent(event);
}

void TutorialLessonCard::leaveEvent(QEvent* event) {
  _hovered = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void TutorialLessonCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Layout l = layoutFor(width());
  // A pen 1 wide is centred on its path, so the half pixel inset puts the outline on whole pixels
  // and keeps it inside the widget. At width 360 the path runs from 0.5 to 359.5.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(themeColor(this, &ColorRoles::outlineVariant), 1));
  p.setBrush(themeColor(this, &ColorRoles::surface));
  p.drawRoundedRect(box, kStyle.cardRadius, kStyle.cardRadius);
  // A translucent layer goes over the surface before the texts are drawn. Focus counts like hover,
  // so that keyboard users see which card is selected; pressing doubles the strength.
  if (_hovered || isDown() || hasFocus()) {
    p.setPen(Qt::NoPen);
    p.setBrush(themeColor(this, &ColorRoles::onSurface, isDown() ? 0.12 : 0.06));
    p.drawRoundedRect(box, kStyle.cardRadius, kStyle.cardRadius);
  }
  p.setPen(Qt::NoPen);
  p.setBrush(themeColor(this, &ColorRoles::primaryContainer));
  p.drawEllipse(l.badge);
  p.setPen(themeColor(this, &ColorRoles::onPrimaryContainer));
  p.setFont(appFont(TextStyle::titleSmall));
  p.drawText(l.badge, Qt::AlignCenter, QString::number(_lesson.number));

  p.setFont(cardTitleFont());
  p.setPen(themeColor(this, &ColorRoles::onSurface));
  p.drawText(l.title, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, _lesson.title());
  p.setFont(appFont(TextStyle::bodyMedium));
  p.setPen(themeColor(this, &ColorRoles::onSurfaceVariant));
  p.drawText(l.subtitle, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, _lesson.subtitle());

  p.setFont(appFont(TextStyle::bodySmall));
  p.drawText(l.minutes, Qt::AlignCenter, AppLocale::s().tutorialMinutes(_lesson.minutes));
  if (_done) {
    p.setFont(materialIconFont(kStyle.markSize));
    p.setPen(themeColor(this, &ColorRoles::primary));
    p.drawText(l.mark, Qt::AlignCenter, glyph("check_circle"));
  } else {
    p.setFont(materialIconFont(kStyle.markSize, IconStyle::outlined));
    p.setPen(themeColor(this, &ColorRoles::onSurfaceVariant));
    p.drawText(l.mark, Qt::AlignCenter, glyph("play_circle_outline"));
  }
}

// The column must exist before rebuild fills it, hence the call at the end. No marks are read yet:
// open creates the screen without a parent, and the launcher is looked up from the widget.
TutorialHubScreen::TutorialHubScreen(QWidget* parent) : QWidget(parent) {
  setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  const BackAppBar bar = BackAppBar::build(
      this, {.padLeft = kStyle.appBarPadLeft, .gap = kStyle.titleGap, .autoRaise = true});
  _back = bar.back;
  _title = new QLabel(AppLocale::s().tutorialTitle(), bar.bar);
  _title->setFont(appFont(TextStyle::titleLarge));
  bar.addTitle(_title);
  layout->addWidget(bar.bar);

  QScrollArea* scroll = pageScrollArea(this);
  _content = new QWidget;
  auto* outer = new QHBoxLayout(_content);
  outer->setContentsMargins(kStyle.marginLeft, kStyle.marginTop, kStyle.marginRight, kStyle.marginBottom);
  auto* column = new QWidget(_content);
  column->setMaximumWidth(kStyle.readableWidth);
  _column = new QVBoxLayout(column);
  _column->setContentsMargins(0, 0, 0, 0);
  _column->setSpacing(0);
  outer->addWidget(column, 1);
  // The scroll area takes ownership of the content, which was created without a parent.
  scroll->setWidget(_content);
  layout->addWidget(scroll, 1);
  rebuild();
}

RouteFuture<std::any> TutorialHubScreen::open(AppNavigator& navigator) {
  return navigator.push(std::make_unique<PageRoute>(new TutorialHubScreen, QStringLiteral("tutorialHub")));
}

// A widget can be shown many times, but only the first show loads; later ones keep the rows as
// they are.
void TutorialHubScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!_loaded) _load();
}

// The flag is set before reading, so a failed read is not tried again at the next show. The old
// marks are dropped first, so without a launcher or progress, or after an error, the cards appear
// as unfinished.
void TutorialHubScreen::_load() {
  _loaded = true;
  _done.clear();
  TutorialLauncher* launcher = TutorialLauncher::of(this);
  if (TutorialProgress* progress = launcher != nullptr ? launcher->progress() : nullptr) {
    try {
      _done = progress->loadDone();
    } catch (const std::exception& error) {
      qWarning().noquote() << "[TutorialHub] finished lessons unreadable:" << error.what();
    }
  }
  rebuild();
}

void TutorialHubScreen::rebuild() {
  // takeAt hands over the layout item but not its widget; spacings and the stretch have none.
  // deleteLater acts only once control is back in the event loop, so rows are hidden now to keep
  // them from showing among the new ones.
  while (QLayoutItem* item = _column->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  _cards.clear();
  const AppStrings& s = AppLocale::s();
  auto* subtitle = new QLabel(s.tutorialHubSubtitle());
  subtitle->setWordWrap(true);
  subtitle->setFont(appFont(TextStyle::bodyMedium));
  subtitle->setProperty("textRole", QStringLiteral("variant"));
  _column->addWidget(subtitle);
  _column->addSpacing(kStyle.afterSubtitle);
  // Visibility depends on the window's size. During construction a screen without a parent
  // measures itself, so the rebuild from showEvent is the one that sees the real window.
  const TutorialEnv env = TutorialLauncher::envFor(this, false);
  // Two passes over the same table: cards keep its order within a section, and a heading is added
  // even when no lesson of that section is visible.
  for (const bool basic : {true, false}) {
    auto* heading = new QLabel(basic ? s.tutorialBasic() : s.tutorialAdvanced());
    heading->setFont(headingFont());
    _column->addWidget(heading);
    _column->addSpacing(kStyle.belowHeading);
    for (const TutorialLesson& lesson : kTutorialLessons) {
      if (lesson.isBasic() != basic || !lesson.isVisible(env)) continue;
      auto* card = new TutorialLessonCard(lesson, env, _done.contains(lesson.id()));
      // The lesson is looked up by number at the time of the click. The task is dropped on
      // purpose: a QCoro task runs on without its handle. Launching pops the pages above the root.
      connect(card, &QAbstractButton::clicked, this, [this, number = lesson.number] {
        TutorialLauncher* launcher = TutorialLauncher::of(this);
        const TutorialLesson* chosen = tutorialLessonByNumber(number);
        if (launcher != nullptr && chosen != nullptr) (void)launcher->launch(*chosen);
      });
      _cards.append(card);
      _column->addWidget(card);
      _column->addSpacing(kStyle.belowCard);
    }
    _column->addSpacing(kStyle.betweenSections);
  }
  _reset = new QPushButton(s.tutorialResetProgress());
  setButtonVariant(_reset, ButtonVariant::text);
  _reset->setIcon(materialIcon(QStringLiteral("restart_alt"), &ColorRoles::primary));
  _reset->setCursor(Qt::PointingHandCursor);
  connect(_reset, &QPushButton::clicked, this, [this] { (void)resetProgress(); });
  _column->addWidget(_reset, 0, Qt::AlignHCenter);
  _column->addStretch(1);
}

// Does nothing without a navigator to show the dialog on. The marks are cleared only after a
// confirmed answer.
QCoro::Task<> TutorialHubScreen::resetProgress() {
  QPointer<TutorialHubScreen> self(this);
  Route* route = Route::of(this);
  AppNavigator* nav = route != nullptr ? route->navigator() : nullptr;
  if (nav == nullptr) co_return;
  const AppStrings& s = AppLocale::s();
  // Options and task kept in locals: temporaries inside a co_await expression are not safe with
  // every compiler we build with.
  ConfirmDialogOptions options{.title = s.tutorialResetProgress(),
                               .message = s.tutorialResetConfirm(),
                               .confirmLabel = s.tutorialResetProgress()};
  QCoro::Task<bool> asking = showConfirmDialog(*nav, std::move(options));
  const bool confirmed = co_await std::move(asking);
  // The page may have been closed while the dialog was open, so no member is touched before this
  // check.
  if (!self || !confirmed) co_return;
  TutorialLauncher* launcher = TutorialLauncher::of(this);
  if (TutorialProgress* progress = launcher != nullptr ? launcher->progress() : nullptr) {
    try {
      progress->reset();
    } catch (const std::exception& error) {
      qWarning().noquote() << "[TutorialHub] progress not reset:" << error.what();
    }
  }
  // Reads the marks back instead of just emptying the set, so after a failed reset the cards still
  // show what is stored.
  _load();
}

}  // namespace brumora
