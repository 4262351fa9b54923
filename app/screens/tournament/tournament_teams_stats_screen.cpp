/*
 * Lists the teams of one tournament as cards and leads from a card to that team's statistics menu.
 * The screen's constructor turns the games, scores and shots it was given into one summary per
 * team, then builds a card for each, or shows a message when there are none. Only a team with a
 * mean percent gets a tap callback, and that callback is what makes a card clickable, focusable
 * and marked with a chevron. A tap narrows the same stored data to the chosen team and hands it to
 * the opener. The cards are built once, from the parameters the screen keeps.
 */
#include "screens/tournament/tournament_teams_stats_screen.h"

#include "l10n/app_locale.h"
#include "openers/screen_openers.h"
#include "screens/tournament/tournament_elements.h"
#include "stats/stats_labels.h"
#include "ui/icons.h"
#include "ui/theme.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QSet>

namespace brumora {

namespace {

constexpr int kCardRadius = 14;
constexpr qreal kDimmed = 0.55;

// Takes the theme as an argument so that the pill's colour callbacks can look it up anew on each
// call instead of keeping the colours of construction time.
BadgeColors badgeColors(const AppTheme& theme, std::optional<double> percent) {
  const ColorRoles& roles = theme.roles();
  const PercentBadgeScheme scheme{.dark = theme.brightness() == Brightness::dark,
                                  .surface = roles.surface,
                                  .onSurface = roles.onSurface,
                                  .surfaceContainerHighest = roles.surfaceContainerHighest,
                                  .onSurfaceVariant = roles.onSurfaceVariant};
  return percentBadgeColors(percent, scheme);
}

}  // namespace

TournamentTeamSummaryCard::TournamentTeamSummaryCard(TournamentTeamSummary summary,
                                                     std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), _summary(std::move(summary)), _onTap(std::move(onTap)) {
  const AppStrings& s = AppLocale::s();
  // Tests the member, since the parameter of the same purpose has already been moved from.
  if (_onTap) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
  }
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 12, 12, 12);
  row->setSpacing(12);
  auto* title = new QVBoxLayout();
  title->setSpacing(2);
  if (_summary.isTracked) {
    auto* mine = new ElidedLabel(s.myTeam(), appFont(TextStyle::labelMedium), &ColorRoles::primary, this);
    QFont bold = mine->font();
    bold.setWeight(QFont::Bold);
    mine->setFont(bold);
    title->addWidget(mine);
  }
  QFont nameFont = appFont(TextStyle::titleMedium);
  nameFont.setWeight(QFont::Bold);
  title->addWidget(new ElidedLabel(_summary.teamName, nameFont, &ColorRoles::onSurface, this));
  title->addWidget(new ElidedLabel(subtitle(), appFont(TextStyle::bodySmall),
                                   &ColorRoles::onSurfaceVariant, this));
  row->addLayout(title, 1);
  const std::optional<double> percent = _summary.avgPercent;
  QFont badgeFont = appFont(TextStyle::labelLarge);
  badgeFont.setWeight(QFont::Bold);
  // The percent is captured by value because the local is gone when the pill asks for its colours.
  // Without a percent the text is the short "no shots" label.
  _badge = new TournamentPill(percent ? formatPercent(percent) : s.noShotsShort(), badgeFont,
                              [this, percent] { return QColor::fromRgba(badgeColors(AppTheme::of(this), percent).background); },
                              [this, percent] { return QColor::fromRgba(badgeColors(AppTheme::of(this), percent).text); }, this);
  row->addWidget(_badge, 0, Qt::AlignVCenter);
  if (_onTap) {
    auto* chevron = new QLabel(this);
    chevron->setPixmap(materialIcon(QStringLiteral("chevron_right"), &ColorRoles::onSurfaceVariant)
                           .pixmap(20, 20));
    row->addWidget(chevron, 0, Qt::AlignVCenter);
  }
}

QString TournamentTeamSummaryCard::subtitle() const {
  const AppStrings& s = AppLocale::s();
  return s.gamesCountLabel(_summary.games) + QStringLiteral(" · ") +
         s.winsLossesLabel(_summary.wins, _summary.losses);
}

void TournamentTeamSummaryCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal width = _summary.isTracked ? 1.5 : 1.0;
  // A pen is centred on its path, so the rectangle shrinks by half the width on each side: 0.75
  // for the tracked team's 1.5 border. Otherwise the outer half of the line would be clipped.
  const QRectF r = QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
  p.setBrush(themeColor(this, &ColorRoles::surfaceContainerLow));
  p.setPen(QPen(themeColor(this, _summary.isTracked ? &ColorRoles::primary : &ColorRoles::outline),
                width));
  p.drawRoundedRect(r, kCardRadius, kCardRadius);
}

// Acts on release inside the card, so dragging off it before letting go cancels the tap.
void TournamentTeamSummaryCard::mouseReleaseEvent(QMouseEvent* event) {
  if (_onTap && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    _onTap();
  }
}

void TournamentTeamSummaryCard::keyPressEvent(QKeyEvent* event) {
  if (_onTap && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Space)) {
    _onTap();
    return;
  }
  QWidget::keyPressEvent(event);
}

// The title reads the tournament's name from `params` in the base initializer, which runs before
// `_params` takes the contents over.
TournamentTeamsStatsScreen::TournamentTeamsStatsScreen(TournamentTeamsStatsParams params,
                                                       AppNavigator& navigator,
                                                       SnackBars& snackBars, QWidget* parent)
    : StatsPage(AppLocale::s().tournamentTeams() + QStringLiteral(" · ") + params.tournament.name,
                parent),
      _params(std::move(params)), _navigator(navigator), _snackBars(snackBars) {
  const std::vector<TournamentTeamSummary> summaries = buildTournamentTeamSummaries(
      _params.games, _params.scores, _params.shots, _params.tournament.trackedTeamName);
  if (summaries.empty()) {
    setMessageBody(AppLocale::s().noTournamentGames());
    return;
  }
  QVBoxLayout* column = setColumnBody();
  column->setSpacing(8);
  for (const TournamentTeamSummary& summary : summaries) {
    std::function<void()> onTap;
    if (summary.avgPercent) {
      // Copies the name, since `summary` refers to a vector that ends with the constructor while
      // the card lives on.
      onTap = [this, name = summary.teamName] { _openTeam(name); };
    }
    // Created without a parent; adding it to the column's layout gives it one.
    auto* card = new TournamentTeamSummaryCard(summary, std::move(onTap));
    card->setObjectName(QStringLiteral("tournament-team-") + summary.teamName);
    if (!summary.avgPercent) {
      auto* dim = new QGraphicsOpacityEffect(card);
      dim->setOpacity(kDimmed);
      card->setGraphicsEffect(dim);
    }
    _cards << card;
    column->addWidget(card);
  }
  // Takes up the spare height, keeping a short list at the top.
  column->addStretch(1);
}

void TournamentTeamsStatsScreen::_openTeam(const QString& teamName) {
  if (_params.openers == nullptr || !_params.openers->stats) return;
  const TournamentTeamData own = filterTournamentDataForTeam(_params.games, _params.shots, teamName);
  // The shots of both sides in the team's games, picked by game id alone. If the team played two
  // of five games, every shot of those two is kept, the opponents' included.
  std::vector<ShotRecord> bothSides;
  QSet<QString> ids;
  for (const Game& game : own.games) ids.insert(game.id);
  for (const ShotRecord& shot : _params.shots) {
    if (ids.contains(shot.gameId)) bothSides.push_back(shot);
  }
  // The tapped team takes the tracked team's place here, whichever team the tournament itself
  // tracks. The scores are passed on for the whole tournament, not narrowed to its games.
  StatsMenuInputs inputs{.shots = own.shots,
                         .teams = _params.teams,
                         .games = own.games,
                         .redTeamName = QString(),
                         .yellowTeamName = QString(),
                         .title = _params.tournament.name,
                         .trackedTeamName = teamName,
                         .blankTransfersHammer = _params.blankTransfersHammer,
                         .trackedTeamOnly = true,
                         .tournamentShots = std::move(bothSides),
                         .gameScoresById = _params.scores};
  _params.openers->stats(_navigator, {.inputs = std::move(inputs),
                                      .snackBars = &_snackBars,
                                      .coach = _params.coach,
                                      .source = _params.source});
}

}  // namespace brumora
