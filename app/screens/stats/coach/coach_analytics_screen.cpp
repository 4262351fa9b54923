/*
 * Shows coach statistics in two tabs under a title bar. Shots are attributed once during
 * construction; end scores either come with the inputs or are loaded after the next frame, with a
 * progress bar in the body until then. A successful load creates both tabs, a failed one puts up a
 * message page instead. The filters are held here: a tab reports a choice, and the screen stores
 * it and passes it back to the tabs concerned, which keeps the chosen game the same in both.
 */
#include "screens/stats/coach/coach_analytics_screen.h"

#include "l10n/app_locale.h"
#include "l10n/app_locale_provider.h"
#include "screens/stats/coach/coach_hammer_tab.h"
#include "screens/stats/coach/coach_player_shot_tab.h"
#include "storage/game_store.h"
#include "ui/after_next_frame.h"
#include "ui/back_app_bar.h"
#include "ui/theme.h"

#include <QDebug>
#include <QLabel>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace brumora {

namespace {

struct ScreenStyle {
  int appBarHeight = 56;
  int appBarPadLeft = 8;  // room for the back button's focus ring at the window edge
  int appBarPadRight = 16;
  int titleGap = 12;     // keeps the back button's focus ring clear of the title
  int iconSize = 24;
  int progressWidth = 160;
  int messageMargin = 24;
  int messageGap = 8;
};
constexpr ScreenStyle kScreenStyle;

// An exception_ptr can only be read by rethrowing it. Anything not derived from std::exception
// gets the fixed text.
QString describe(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("unknown error");
  }
}

}  // namespace

// Whether the title is the module's own name is decided once, in the language in use at
// construction. Only then does `_retranslate` replace it; a team or game name stays as given.
CoachAnalyticsScreen::CoachAnalyticsScreen(CoachAnalyticsInputs inputs, CoachAnalyticsDeps deps, QWidget* parent)
    : QWidget(parent),
      _inputs(std::move(inputs)),
      _deps(std::move(deps)),
      _titleIsModuleName(_inputs.title == AppLocale::s().coachAnalytics()) {
  setAutoFillBackground(true);
  const AppStrings& s = AppLocale::s();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  const BackAppBar bar = BackAppBar::build(this, {.height = kScreenStyle.appBarHeight,
                                                 .padLeft = kScreenStyle.appBarPadLeft,
                                                 .padRight = kScreenStyle.appBarPadRight,
                                                 .gap = kScreenStyle.titleGap,
                                                 .iconSize = kScreenStyle.iconSize,
                                                 .autoRaise = true});
  _back = bar.back;
  _back->setToolTip(s.back());
  _title = new QLabel(_inputs.title, bar.bar);
  _title->setTextFormat(Qt::PlainText);  // names the team or game
  QFont titleFont = appFont(TextStyle::titleLarge);
  titleFont.setBold(true);
  _title->setFont(titleFont);
  // Ignored makes the layout disregard the text's width, so a long name cannot force the window
  // wider.
  _title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  bar.addTitle(_title);
  layout->addWidget(bar.bar);

  _tabBar = new QTabBar(this);
  _tabBar->setExpanding(false);
  _tabBar->setUsesScrollButtons(true);
  _tabBar->setDrawBase(false);
  // The tab order must match the order in which `_showLoaded` adds its pages, since only the index
  // links them.
  _tabBar->addTab(s.hammerTab());
  _tabBar->addTab(s.playerByShotTab());
  _tabBar->setCurrentIndex(0);
  layout->addWidget(_tabBar);

  _body = new QStackedWidget(this);
  _loading = new QWidget(_body);
  auto* loadingLayout = new QVBoxLayout(_loading);
  _progress = new QProgressBar(_loading);
  // Equal limits make Qt show a busy indicator without a percentage.
  _progress->setRange(0, 0);
  _progress->setFixedWidth(kScreenStyle.progressWidth);
  loadingLayout->addWidget(_progress, 0, Qt::AlignCenter);
  // The first page added to a stacked widget becomes the current one, so this shows until another
  // is set.
  _body->addWidget(_loading);
  layout->addWidget(_body, 1);

  // Every delivery is attributed once, now; filters only pick among the fixed keys.
  _model = std::make_unique<CoachShotsModel>(_inputs.games, _inputs.shots, _inputs.teams,
                                             _inputs.shotTable);

  // This has to follow the creation of the model, because `_showLoaded` hands `*_model` to the
  // player tab. Given scores skip the loading page, even when the list is empty.
  if (_inputs.endScores) {
    _showLoaded(endScoresOfGames(*_inputs.endScores, _inputs.games));
  } else {
    // The loader runs synchronously and blocks the interface, so it waits until the loading page
    // has had a frame to appear.
    afterNextFrame(this, [this] { _load(); });
  }
  if (AppLocaleProvider* provider = AppLocaleProvider::current()) {
    connect(provider, &AppLocaleProvider::localeChanged, this, &CoachAnalyticsScreen::_retranslate);
  }
}

CoachAnalyticsScreen::~CoachAnalyticsScreen() = default;

QString CoachAnalyticsScreen::title() const { return _title->text(); }

// Runs in any state of the screen: the message and the tabs are updated only if they have been
// created. The failure's reason stays as it was, since it comes from the exception and has no
// translation.
void CoachAnalyticsScreen::_retranslate() {
  const AppStrings& s = AppLocale::s();
  _back->setToolTip(s.back());
  if (_titleIsModuleName) _title->setText(s.coachAnalytics());
  _tabBar->setTabText(0, s.hammerTab());
  _tabBar->setTabText(1, s.playerByShotTab());
  if (_error) _error->setText(s.coachEndScoresUnreadable());
  if (_hammerTab) _hammerTab->retranslate(_filters.gameId);
  if (_playerTab) _playerTab->retranslate();
}

// Without a loader the tabs open on an empty list, not on the error page. An exception of any type
// ends on the error page and also goes to the reporter, if there is one; no tabs are created then.
void CoachAnalyticsScreen::_load() {
  std::vector<EndScore> scores;
  try {
    scores = _deps.loadEndScores ? _deps.loadEndScores() : std::vector<EndScore>{};
  } catch (...) {
    const QString reason = describe(std::current_exception());
    _showError(reason);
    if (_deps.reportError) _deps.reportError(reason, QString());
    return;
  }
  _showLoaded(endScoresOfGames(std::move(scores), _inputs.games));
}

void CoachAnalyticsScreen::_showLoaded(std::vector<EndScore> endScores) {
  _endScores = std::move(endScores);
  _loaded = true;

  _tabs = new QStackedWidget(_body);
  _hammerTab = new CoachHammerTab({.games = _inputs.games,
                                   .endScores = _endScores,
                                   .coachTeamName = _inputs.coachTeamName,
                                   .blankTransfersHammer = _inputs.blankTransfersHammer,
                                   .trackedTeamOnly = _inputs.trackedTeamOnly,
                                   .selectGame = [this](std::optional<QString> id) { _selectGame(std::move(id)); }},
                                  _tabs);
  // Both tabs receive the current filters before they are shown.
  _hammerTab->rebuild(_filters.gameId);
  _playerTab = new CoachPlayerShotTypeTab(*_model, [this](CoachFilters f) { _setFilters(std::move(f)); }, _tabs);
  _playerTab->showFilters(_filters);
  _tabs->addWidget(_hammerTab);
  _tabs->addWidget(_playerTab);
  // The tab bar can already be used while the scores load, so its present index is taken over
  // first; the connection passes on only later changes. If the second tab was picked during
  // loading, its page opens at once.
  _tabs->setCurrentIndex(_tabBar->currentIndex());
  connect(_tabBar, &QTabBar::currentChanged, _tabs, &QStackedWidget::setCurrentIndex);
  _body->addWidget(_tabs);
  _body->setCurrentWidget(_tabs);
}

void CoachAnalyticsScreen::_showError(const QString& reason) {
  auto* page = new QWidget(_body);
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(kScreenStyle.messageMargin, kScreenStyle.messageMargin,
                             kScreenStyle.messageMargin, kScreenStyle.messageMargin);
  column->setSpacing(kScreenStyle.messageGap);
  column->addStretch(1);
  _error = new QLabel(AppLocale::s().coachEndScoresUnreadable(), page);
  _error->setObjectName(QStringLiteral("coachError"));
  _error->setAlignment(Qt::AlignCenter);
  _error->setWordWrap(true);
  _error->setFont(appFont(TextStyle::bodyLarge));
  column->addWidget(_error);
  _errorReason = new QLabel(reason, page);
  // Plain text keeps characters such as "<" in an exception's message from being read as markup.
  _errorReason->setTextFormat(Qt::PlainText);
  _errorReason->setAlignment(Qt::AlignCenter);
  _errorReason->setWordWrap(true);
  _errorReason->setFont(appFont(TextStyle::bodyMedium));
  _errorReason->setForegroundRole(QPalette::PlaceholderText);
  _errorReason->setTextInteractionFlags(Qt::TextSelectableByMouse);
  column->addWidget(_errorReason);
  column->addStretch(1);
  _body->addWidget(page);
  _body->setCurrentWidget(page);
}

void CoachAnalyticsScreen::_setFilters(CoachFilters filters) {
  // This must be compared before `_filters` is overwritten, or a change of game would go
  // unnoticed. Going from no game to a chosen one refreshes both tabs, while a change to any other
  // filter reaches only the player tab.
  const bool gameChanged = filters.gameId != _filters.gameId;
  _filters = std::move(filters);
  // A filter only filters and counts again; a game chosen in either tab rebuilds both.
  if (_playerTab) _playerTab->showFilters(_filters);
  if (gameChanged && _hammerTab) _hammerTab->rebuild(_filters.gameId);
}

// The hammer tab reports only a game, so it is put into a copy of the current filters and the
// other choices stay. An empty value clears the game.
void CoachAnalyticsScreen::_selectGame(std::optional<QString> gameId) {
  CoachFilters next = _filters;
  next.gameId = std::move(gameId);
  _setFilters(std::move(next));
}

}  // namespace brumora
