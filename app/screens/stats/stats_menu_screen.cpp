#include "screens/stats/stats_menu_screen.h"

#include "l10n/app_locale.h"
#include "screens/stats/coach_analytics_screen.h"
#include "screens/stats/stats_difficulty_screen.h"
#include "screens/stats/stats_language.h"
#include "screens/stats/stats_screen.h"
#include "screens/stats/stats_turn_screen.h"
#include "screens/stats/tournament_stats_screen.h"
#include "tutorial/tutorial_controller.h"
#include "tutorial/tutorial_help_button.h"
#include "tutorial/tutorial_popup_guard.h"
#include "tutorial/tutorial_target.h"
#include "ui/app_navigator.h"
#include "ui/card.h"
#include "ui/icons.h"
#include "ui/route.h"
#include "ui/snack_bar.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <chrono>

namespace brumora {

namespace {

struct MenuStyle {
  int itemPadH = 16;
  int itemPadV = 14;
  int itemRadius = 12;
  int tile = 40;
  int tileRadius = 10;
  int tileIcon = 24;
  qreal tileTint = 0.12;
  int tileGap = 14;
  int textGap = 2;
  int chevron = 24;
  qreal hoverOpacity = 0.06;
  qreal pressOpacity = 0.10;
  int helpLesson = 13;
  std::chrono::milliseconds comingSoonDuration{2000};
};
const MenuStyle kStyle;

QFont itemTitleFont() {
  QFont font = appFont(TextStyle::titleMedium);
  font.setWeight(QFont::Bold);
  return font;
}

QFont itemSubtitleFont() { return appFont(TextStyle::bodySmall); }

int itemHeight() {
  return std::max(kStyle.tile, QFontMetrics(itemTitleFont()).height() + kStyle.textGap +
                                   QFontMetrics(itemSubtitleFont()).height()) +
         2 * kStyle.itemPadV;
}

}  // namespace

StatsMenuItem::StatsMenuItem(std::optional<TutorialAnchor> anchor, const QString& icon,
                             const QString& title, const QString& subtitle,
                             std::function<void()> action, QWidget* parent)
    : QWidget(parent), _anchor(anchor), _title(title), _subtitle(subtitle),
      _action(std::move(action)) {
  setObjectName(icon);
  setFixedHeight(itemHeight());
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_Hover);
  markAsCard(this);
  if (anchor) TutorialTarget::mark(this, *anchor);
}

void StatsMenuItem::activate() {
  if (_action) _action();
}

void StatsMenuItem::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(AppTheme::color(&ColorRoles::outlineVariant), 1));
  p.setBrush(AppTheme::color(&ColorRoles::surfaceContainerLow));
  p.drawRoundedRect(box, kStyle.itemRadius, kStyle.itemRadius);
  if (_pressed || _hovered) {
    p.setPen(Qt::NoPen);
    p.setBrush(AppTheme::color(&ColorRoles::onSurface,
                               _pressed ? kStyle.pressOpacity : kStyle.hoverOpacity));
    p.drawRoundedRect(box, kStyle.itemRadius, kStyle.itemRadius);
  }
  if (hasFocus() && !_pressed) {
    p.setPen(QPen(AppTheme::color(&ColorRoles::primary), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box.adjusted(1, 1, -1, -1), kStyle.itemRadius, kStyle.itemRadius);
  }

  const QRectF tile(kStyle.itemPadH, (height() - kStyle.tile) / 2.0, kStyle.tile, kStyle.tile);
  p.setPen(Qt::NoPen);
  p.setBrush(AppTheme::color(&ColorRoles::primary, kStyle.tileTint));
  p.drawRoundedRect(tile, kStyle.tileRadius, kStyle.tileRadius);
  const char32_t glyph = materialGlyph(objectName());
  p.setFont(materialIconFont(kStyle.tileIcon));
  p.setPen(AppTheme::color(&ColorRoles::primary));
  p.drawText(tile, Qt::AlignCenter, QString::fromUcs4(&glyph, 1));

  const int chevronLeft = width() - kStyle.itemPadH - kStyle.chevron;
  p.setFont(materialIconFont(kStyle.chevron));
  p.setPen(AppTheme::color(&ColorRoles::onSurfaceVariant));
  const char32_t chevron = materialGlyph(QStringLiteral("chevron_right"));
  p.drawText(QRectF(chevronLeft, 0, kStyle.chevron, height()), Qt::AlignCenter,
             QString::fromUcs4(&chevron, 1));

  const int textLeft = int(tile.right()) + kStyle.tileGap;
  const int textWidth = chevronLeft - kStyle.tileGap / 2 - textLeft;
  const QFontMetrics titleMetrics(itemTitleFont());
  const QFontMetrics subtitleMetrics(itemSubtitleFont());
  const int textHeight = titleMetrics.height() + kStyle.textGap + subtitleMetrics.height();
  const int top = (height() - textHeight) / 2;
  p.setFont(itemTitleFont());
  p.setPen(AppTheme::color(&ColorRoles::onSurface));
  p.drawText(QRect(textLeft, top, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
             titleMetrics.elidedText(_title, Qt::ElideRight, textWidth));
  p.setFont(itemSubtitleFont());
  p.setPen(AppTheme::color(&ColorRoles::onSurfaceVariant));
  p.drawText(QRect(textLeft, top + titleMetrics.height() + kStyle.textGap, textWidth,
                   subtitleMetrics.height()),
             Qt::AlignLeft | Qt::AlignVCenter,
             subtitleMetrics.elidedText(_subtitle, Qt::ElideRight, textWidth));
}

void StatsMenuItem::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  _pressed = true;
  update();
}

void StatsMenuItem::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !_pressed) return QWidget::mouseReleaseEvent(event);
  _pressed = false;
  update();
  if (rect().contains(event->position().toPoint())) activate();
}

void StatsMenuItem::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
      event->key() == Qt::Key_Space) {
    activate();
    return;
  }
  QWidget::keyPressEvent(event);
}

void StatsMenuItem::enterEvent(QEnterEvent*) {
  _hovered = true;
  update();
}

void StatsMenuItem::leaveEvent(QEvent*) {
  _hovered = false;
  _pressed = false;
  update();
}

StatsMenuScreen::StatsMenuScreen(StatsMenuInputs inputs, SnackBars& snackBars, QWidget* parent)
    : StatsPage(QString(), parent), _inputs(std::move(inputs)), _snackBars(snackBars) {
  _help = new TutorialHelpButton(kStyle.helpLesson, &ColorRoles::onSurfaceVariant, this);
  addAction(_help);
  rebuild();
  onLanguageChange(this, [this] { rebuild(); });
  tutorialEmitOnShow(this, TutorialEvent::statsMenuOpened);
}

RouteFuture<std::any> StatsMenuScreen::open(AppNavigator& navigator, StatsMenuInputs inputs,
                                            SnackBars& snackBars) {
  return navigator.push(std::make_unique<PageRoute>(
      new StatsMenuScreen(std::move(inputs), snackBars), QStringLiteral("stats")));
}

void StatsMenuScreen::rebuild() {
  const AppStrings& s = AppLocale::s();
  setTitle(s.statistics());
  _help->setTutorialAvailable(
      AppLocale::of().localeCode != u"en" && !TutorialController::instance().isLessonRunning(),
      s.tutorialHelpTooltip());

  QVBoxLayout* column = setColumnBody();
  auto* heading = new QLabel(s.chooseStatsModule());
  heading->setFont(appFont(TextStyle::titleMedium));
  heading->setProperty("textRole", QStringLiteral("variant"));
  column->addWidget(heading);
  _items = {
      new StatsMenuItem(TutorialAnchor::statsModuleGame, QStringLiteral("bar_chart"),
                        s.gameStats(), s.gameStatsSubtitle(), [this] { openGameStats(); }),
      new StatsMenuItem(TutorialAnchor::statsModuleDifficulty, QStringLiteral("leaderboard"),
                        s.difficultyStats(), s.difficultySubtitle(),
                        [this] { openDifficultyStats(); }),
      new StatsMenuItem(TutorialAnchor::statsModuleTurn, QStringLiteral("sync"), s.turnStats(),
                        s.turnSubtitle(), [this] { openTurnStats(); }),
      new StatsMenuItem(TutorialAnchor::statsModuleCoach, QStringLiteral("analytics"),
                        s.coachAnalytics(), s.coachSubtitle(), [this] { openCoachAnalytics(); }),
      new StatsMenuItem(std::nullopt, QStringLiteral("schedule"), s.paceOfPlay(), s.comingSoon(),
                        [this] { showPaceOfPlay(); }),
  };
  for (StatsMenuItem* item : _items) column->addWidget(item);
  column->addStretch(1);
}

void StatsMenuScreen::pushPage(QWidget* page, const char* name) {
  Route* route = Route::of(this);
  if (route == nullptr || route->navigator() == nullptr) {
    delete page;
    return;
  }
  route->navigator()->push(std::make_unique<PageRoute>(page, QString::fromLatin1(name)));
}

void StatsMenuScreen::openGameStats() {
  const QString title = moduleTitle(AppLocale::s().gameStats(), _inputs.title);
  if (isTracked(_inputs)) {
    pushPage(new TournamentStatsScreen(tournamentStatsInputs(_inputs, title)), kTournamentRoute);
  } else {
    pushPage(new StatsScreen(moduleInputs(_inputs, title)), kGameRoute);
  }
}

void StatsMenuScreen::openDifficultyStats() {
  pushPage(new StatsDifficultyScreen(
               moduleInputs(_inputs, moduleTitle(AppLocale::s().difficultyStats(), _inputs.title))),
           kDifficultyRoute);
}

void StatsMenuScreen::openTurnStats() {
  pushPage(new StatsTurnScreen(
               moduleInputs(_inputs, moduleTitle(AppLocale::s().turnStats(), _inputs.title))),
           kTurnRoute);
}

void StatsMenuScreen::openCoachAnalytics() {
  pushPage(new CoachAnalyticsScreen(coachAnalyticsInputs(_inputs, AppLocale::s().coachAnalytics())),
           kCoachRoute);
}

void StatsMenuScreen::showPaceOfPlay() {
  _snackBars.showSnackBar({.message = AppLocale::s().moduleComingSoon(),
                           .duration = kStyle.comingSoonDuration});
}

}  // namespace brumora
