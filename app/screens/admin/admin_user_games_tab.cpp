#include "screens/admin/admin_user_games_tab.h"

#include "l10n/app_locale.h"
#include "screens/admin/admin_page_widgets.h"
#include "ui/busy_indicator.h"
#include "ui/icons.h"
#include "ui/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace brumora {

namespace {

constexpr int kCardSpinner = 20;
constexpr qreal kCardSpinnerStroke = 2.5;

QPushButton* makeCardButton(const QString& icon, const QString& text, QWidget* parent) {
  auto* button = new QPushButton(materialIcon(icon, &ColorRoles::primary), text, parent);
  setButtonVariant(button, ButtonVariant::text);
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

}  // namespace

AdminUserGamesTab::AdminUserGamesTab(Callbacks callbacks, QWidget* parent)
    : QWidget(parent), _callbacks(std::move(callbacks)) {
  _stack = new QStackedLayout(this);
  _spinner = makeSpinnerPage(this);
  _noGames = makeEmptyState(QStringLiteral("sports_esports"), QStringLiteral("У пользователя пока нет сохраненных игр в облаке"), this);
  _listPage = new QWidget(this);
  auto* column = new QVBoxLayout(_listPage);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  _chipRow = new AdminChipRow(_listPage);
  _chipRow->setContentsMargins(16, 0, 16, 0);
  for (DisciplineFilter filter : kDisciplineFilters) {
    QPushButton* chip = makeAdminChip(_chipRow);
    connect(chip, &QPushButton::clicked, this, [this, filter] {
      _disciplineFilter = filter;
      _rebuild();
    });
    _chipRow->addChip(chip);
    _chips << chip;
  }
  _deletedChip = makeAdminChip(_chipRow);
  _deletedChip->setObjectName(QStringLiteral("adminShowDeleted"));
  connect(_deletedChip, &QPushButton::clicked, this, [this] {
    _showDeleted = !_showDeleted;
    _rebuild();
  });
  _chipRow->addChip(_deletedChip);
  auto* chipHost = new QWidget(_listPage);
  auto* chipPad = new QHBoxLayout(chipHost);
  chipPad->setContentsMargins(16, 4, 16, 0);
  chipPad->addWidget(_chipRow);
  column->addWidget(chipHost);
  auto* divider = new QFrame(_listPage);
  divider->setFrameShape(QFrame::HLine);
  column->addWidget(divider);
  auto* body = new QWidget(_listPage);
  auto* bodyStack = new QStackedLayout(body);
  _cards = new AdminCardColumn(body);
  _notFound = makeEmptyState(QStringLiteral("search_off"), QStringLiteral("Матчи не найдены"), body);
  bodyStack->addWidget(_cards);
  bodyStack->addWidget(_notFound);
  column->addWidget(body, 1);

  _stack->addWidget(_spinner);
  _stack->addWidget(_noGames);
  _stack->addWidget(_listPage);
  _rebuild();
}

void AdminUserGamesTab::setGames(QList<AdminGame> games) {
  _games = std::move(games);
  _rebuild();
}

void AdminUserGamesTab::setLoading(bool loading) {
  _loading = loading;
  _rebuild();
}

void AdminUserGamesTab::setLoadingGameId(std::optional<QString> id) {
  _loadingGameId = std::move(id);
  _rebuild();
}

QWidget* AdminUserGamesTab::shownBody() const {
  QWidget* page = _stack->currentWidget();
  if (page != _listPage) return page;
  return _shown.isEmpty() ? _notFound : _cards;
}

QWidget* AdminUserGamesTab::card(const QString& gameId) const {
  return _cards->content()->findChild<QWidget*>(QStringLiteral("game:") + gameId, Qt::FindDirectChildrenOnly);
}

void AdminUserGamesTab::_rebuild() {
  if (_loading) {
    _stack->setCurrentWidget(_spinner);
    return;
  }
  if (_games.isEmpty()) {
    _stack->setCurrentWidget(_noGames);
    return;
  }
  _stack->setCurrentWidget(_listPage);
  const QList<AdminGame> visible = visibleGames(_games, _showDeleted);
  for (DisciplineFilter filter : kDisciplineFilters) {
    QPushButton* chip = _chips[static_cast<int>(filter)];
    chip->setText(disciplineChipLabel(filter, countDiscipline(visible, filter)));
    styleAdminChip(chip, filter == _disciplineFilter);
  }
  _deletedChip->setText(AppLocale::s().adminShowDeleted());
  styleAdminChip(_deletedChip, _showDeleted);
  _shown = filterByDiscipline(visible, _disciplineFilter);
  _cards->clear();
  for (const AdminGame& game : _shown) _cards->addCard(_makeCard(game));
  static_cast<QStackedLayout*>(_notFound->parentWidget()->layout())
      ->setCurrentWidget(_shown.isEmpty() ? _notFound : static_cast<QWidget*>(_cards));
}

QWidget* AdminUserGamesTab::_makeCard(const AdminGame& game) {
  QVBoxLayout* column = nullptr;
  QWidget* card = makeAdminCard(_cards->content(), &column);
  card->setObjectName(QStringLiteral("game:") + game.id);

  auto* first = new QHBoxLayout;
  first->setSpacing(8);
  first->addWidget(makeDisciplinePill(game.isDoubleMixed(), card));
  if (game.deleted) {
    auto* deleted = new QLabel(AppLocale::s().adminDeleted(), card);
    deleted->setObjectName(QStringLiteral("adminDeletedMark"));
    deleted->setProperty("textRole", QStringLiteral("error"));
    QFont font = appFont(TextStyle::labelMedium);
    font.setBold(true);
    deleted->setFont(font);
    first->addWidget(deleted);
  }
  first->addStretch(1);
  if (game.createdAt) {
    auto* date = makeMutedLabel(datePart(*game.createdAt), card, false);
    date->setObjectName(QStringLiteral("adminGameDate"));
    date->setFont(appFont(TextStyle::bodySmall));
    first->addWidget(date);
  }
  column->addLayout(first);

  auto* second = new QHBoxLayout;
  second->setSpacing(8);
  QFont bold = appFont(TextStyle::titleSmall);
  bold.setBold(true);
  auto* names = new AdminElidedLabel(game.redTeamName + QStringLiteral(" vs ") + game.yellowTeamName, bold, card);
  names->setObjectName(QStringLiteral("adminGameTeams"));
  second->addWidget(names, 1);
  if (game.finalRedScore && game.finalYellowScore) {
    auto* badge = new AdminPill(QString::number(*game.finalRedScore) + QStringLiteral(" : ") +
                                    QString::number(*game.finalYellowScore),
                                admin_colors::kBlue, card, true);
    badge->setObjectName(QStringLiteral("adminScoreBadge"));
    second->addWidget(badge);
  }
  column->addLayout(second);

  auto* third = new QHBoxLayout;
  third->setSpacing(4);
  auto* ends = makeMutedLabel(QStringLiteral("Эндов: ") + QString::number(game.ends), card, false);
  third->addWidget(ends);
  third->addStretch(1);
  if (_loadingGameId && *_loadingGameId == game.id) {
    auto* spinner = new BusyIndicator(kCardSpinner, kCardSpinnerStroke, card);
    spinner->setObjectName(QStringLiteral("adminGameSpinner"));
    third->addWidget(spinner);
  } else {
    QPushButton* stats = makeCardButton(QStringLiteral("bar_chart"), QStringLiteral("Статистика"), card);
    stats->setObjectName(QStringLiteral("adminGameStats"));
    QPushButton* replay = makeCardButton(QStringLiteral("play_arrow"), QStringLiteral("Повтор"), card);
    replay->setObjectName(QStringLiteral("adminGameReplay"));
    connect(stats, &QPushButton::clicked, this, [this, game] {
      if (_callbacks.onStats) _callbacks.onStats(game);
    });
    connect(replay, &QPushButton::clicked, this, [this, game] {
      if (_callbacks.onReplay) _callbacks.onReplay(game);
    });
    third->addWidget(stats);
    third->addWidget(replay);
  }
  column->addLayout(third);
  return card;
}

}  // namespace brumora
