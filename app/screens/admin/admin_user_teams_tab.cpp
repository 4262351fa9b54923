#include "screens/admin/admin_user_teams_tab.h"

#include "screens/admin/admin_page_widgets.h"
#include "ui/busy_indicator.h"
#include "ui/icons.h"
#include "ui/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace brumora {

namespace {

constexpr int kBadge = 20;
constexpr int kGameSpinner = 20;
constexpr qreal kGameSpinnerStroke = 2.5;
constexpr int kIconButton = 20;

// A player chip: the position in a small round badge, then "name (role)".
class PlayerChip : public QWidget {
 public:
  PlayerChip(int position, const QString& label, QWidget* parent)
      : QWidget(parent), _position(QString::number(position)), _label(label) {
    setFont(appFont(TextStyle::bodySmall));
    setAccessibleName(label);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  }
  [[nodiscard]] QString label() const { return _label; }
  [[nodiscard]] QSize sizeHint() const override {
    const QFontMetrics metrics(font());
    return {4 + kBadge + 6 + metrics.horizontalAdvance(_label) + 12, kBadge + 8};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(themeColor(this, &ColorRoles::outlineVariant));
    p.setBrush(themeColor(this, &ColorRoles::surfaceContainerHigh));
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    const QRectF badge(4, (height() - kBadge) / 2.0, kBadge, kBadge);
    p.setPen(Qt::NoPen);
    p.setBrush(themeColor(this, &ColorRoles::primary));
    p.drawEllipse(badge);
    QFont small = font();
    small.setBold(true);
    p.setFont(small);
    p.setPen(themeColor(this, &ColorRoles::onPrimary));
    p.drawText(badge, Qt::AlignCenter, _position);
    p.setFont(font());
    p.setPen(themeColor(this, &ColorRoles::onSurface));
    const QRectF text(badge.right() + 6, 0, width() - badge.right() - 12, height());
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(font()).elidedText(_label, Qt::ElideRight, static_cast<int>(text.width())));
  }

 private:
  QString _position;
  QString _label;
};

QHBoxLayout* titleRow(const QString& name, bool isDoubleMixed, QWidget* card) {
  auto* row = new QHBoxLayout;
  row->setSpacing(8);
  QFont bold = appFont(TextStyle::titleMedium);
  bold.setBold(true);
  auto* title = new AdminElidedLabel(name, bold, card);
  title->setObjectName(QStringLiteral("adminCardTitle"));
  row->addWidget(title, 1);
  row->addWidget(makeDisciplinePill(isDoubleMixed, card));
  return row;
}

QToolButton* gameButton(const QString& icon, const QString& tooltip, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setIcon(materialIcon(icon, &ColorRoles::primary));
  button->setIconSize({kIconButton, kIconButton});
  button->setToolTip(tooltip);
  button->setAccessibleName(tooltip);
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

}  // namespace

// --- shared layout ------------------------------------------------------------------------------

AdminFilteredTab::AdminFilteredTab(const QString& emptyIcon, const QString& emptyText, const QString& notFoundText,
                                   QWidget* parent)
    : QWidget(parent) {
  _stack = new QStackedLayout(this);
  _spinner = makeSpinnerPage(this);
  _empty = makeEmptyState(emptyIcon, emptyText, this);
  _listPage = new QWidget(this);
  auto* column = new QVBoxLayout(_listPage);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* chipRow = new AdminChipRow(_listPage);
  for (DisciplineFilter filter : kDisciplineFilters) {
    QPushButton* chip = makeAdminChip(chipRow);
    connect(chip, &QPushButton::clicked, this, [this, filter] {
      _disciplineFilter = filter;
      rebuild();
    });
    chipRow->addChip(chip);
    _chips << chip;
  }
  auto* chipHost = new QWidget(_listPage);
  auto* chipPad = new QHBoxLayout(chipHost);
  chipPad->setContentsMargins(16, 4, 16, 0);
  chipPad->addWidget(chipRow);
  column->addWidget(chipHost);
  auto* divider = new QFrame(_listPage);
  divider->setFrameShape(QFrame::HLine);
  column->addWidget(divider);
  auto* body = new QWidget(_listPage);
  _bodyStack = new QStackedLayout(body);
  _cards = new AdminCardColumn(body);
  _notFound = makeEmptyState(QStringLiteral("search_off"), notFoundText, body);
  _bodyStack->addWidget(_cards);
  _bodyStack->addWidget(_notFound);
  column->addWidget(body, 1);
  _stack->addWidget(_spinner);
  _stack->addWidget(_empty);
  _stack->addWidget(_listPage);
}

void AdminFilteredTab::setLoading(bool loading) {
  _loading = loading;
  rebuild();
}

QWidget* AdminFilteredTab::shownBody() const {
  QWidget* page = _stack->currentWidget();
  return page == _listPage ? _bodyStack->currentWidget() : page;
}

void AdminFilteredTab::rebuild() {
  if (_loading) {
    _stack->setCurrentWidget(_spinner);
    return;
  }
  if (entryCount() == 0) {
    _stack->setCurrentWidget(_empty);
    return;
  }
  _stack->setCurrentWidget(_listPage);
  const qsizetype dm = dmCount();
  const qsizetype counts[] = {entryCount(), entryCount() - dm, dm};
  for (DisciplineFilter filter : kDisciplineFilters) {
    QPushButton* chip = _chips[static_cast<int>(filter)];
    chip->setText(disciplineChipLabel(filter, counts[static_cast<int>(filter)]));
    styleAdminChip(chip, filter == _disciplineFilter);
  }
  _cards->clear();
  const qsizetype shown = addCards();
  _bodyStack->setCurrentWidget(shown == 0 ? _notFound : static_cast<QWidget*>(_cards));
}

// --- teams --------------------------------------------------------------------------------------

AdminUserTeamsTab::AdminUserTeamsTab(QWidget* parent)
    : AdminFilteredTab(QStringLiteral("groups"), QStringLiteral("У пользователя пока нет сохраненных составов в облаке"),
                       QStringLiteral("Составы не найдены"), parent) {
  rebuild();
}

void AdminUserTeamsTab::setTeams(QList<AdminTeam> teams) {
  _teams = std::move(teams);
  rebuild();
}

qsizetype AdminUserTeamsTab::addCards() {
  const QList<AdminTeam> shown = filterByDiscipline(_teams, disciplineFilter());
  for (const AdminTeam& team : shown) {
    QVBoxLayout* column = nullptr;
    QWidget* card = makeAdminCard(cards()->content(), &column);
    card->setObjectName(QStringLiteral("adminTeamCard"));
    column->addLayout(titleRow(team.name, team.isDoubleMixed(), card));
    if (team.players.isEmpty()) {
      column->addWidget(makeMutedLabel(QStringLiteral("Игроки не указаны"), card));
    } else {
      QList<QWidget*> chips;
      for (int i = 0; i < team.players.size(); ++i) {
        auto* chip = new PlayerChip(i + 1, team.players[i] + QStringLiteral(" (") + playerRole(team.isDoubleMixed(), i) + u')',
                                    card);
        chip->setObjectName(QStringLiteral("adminPlayerChip"));
        chips << chip;
      }
      column->addWidget(makeWrapRow(chips, card));
    }
    cards()->addCard(card);
  }
  return shown.size();
}

// --- tournaments --------------------------------------------------------------------------------

AdminUserTournamentsTab::AdminUserTournamentsTab(Callbacks callbacks, QWidget* parent)
    : AdminFilteredTab(QStringLiteral("emoji_events"),
                       QStringLiteral("У пользователя пока нет сохраненных турниров в облаке"),
                       QStringLiteral("Турниры не найдены"), parent),
      _callbacks(std::move(callbacks)) {
  rebuild();
}

void AdminUserTournamentsTab::setTournaments(QList<AdminTournament> tournaments) {
  _tournaments = std::move(tournaments);
  rebuild();
}

void AdminUserTournamentsTab::setGames(QList<AdminGame> games) {
  _games = std::move(games);
  rebuild();
}

void AdminUserTournamentsTab::setLoadingGameId(std::optional<QString> id) {
  _loadingGameId = std::move(id);
  rebuild();
}

qsizetype AdminUserTournamentsTab::addCards() {
  const QList<AdminTournament> shown = filterByDiscipline(_tournaments, disciplineFilter());
  for (const AdminTournament& tournament : shown) cards()->addCard(_makeCard(tournament));
  return shown.size();
}

QWidget* AdminUserTournamentsTab::_makeCard(const AdminTournament& tournament) {
  QVBoxLayout* column = nullptr;
  QWidget* card = makeAdminCard(cards()->content(), &column);
  card->setObjectName(QStringLiteral("tournament:") + tournament.id);
  column->addLayout(titleRow(tournament.name, tournament.isDoubleMixed(), card));
  if (tournament.date) {
    column->addWidget(makeMutedLabel(QStringLiteral("Дата: ") + datePart(*tournament.date), card));
  }
  if (!tournament.teams.isEmpty()) {
    auto* heading = new QLabel(QStringLiteral("Команды турнира (") + QString::number(tournament.teams.size()) +
                                   QStringLiteral("):"),
                               card);
    heading->setFont(appFont(TextStyle::labelLarge));
    column->addWidget(heading);
    QList<QWidget*> chips;
    for (const QString& name : tournament.teams) chips << new AdminPill(name, admin_colors::kBlueGrey, card);
    column->addWidget(makeWrapRow(chips, card));
  }
  auto* all = new QPushButton(materialIcon(QStringLiteral("analytics"), &ColorRoles::onSecondaryContainer),
                              QStringLiteral("Вся статистика турнира"), card);
  all->setObjectName(QStringLiteral("adminTournamentStats"));
  setButtonVariant(all, ButtonVariant::tonal);
  all->setCursor(Qt::PointingHandCursor);
  connect(all, &QPushButton::clicked, this, [this, tournament] {
    if (_callbacks.onTournamentStats) _callbacks.onTournamentStats(tournament);
  });
  column->addWidget(all);

  const QList<AdminGame> games = gamesOfTournament(tournament, _games);
  auto* gamesHeading =
      new QLabel(QStringLiteral("Матчи в турнире (") + QString::number(games.size()) + QStringLiteral("):"), card);
  gamesHeading->setFont(appFont(TextStyle::labelLarge));
  column->addWidget(gamesHeading);
  if (games.isEmpty()) {
    auto* none = makeMutedLabel(QStringLiteral("Сыгранные матчи не привязаны или пока не синхронизированы"), card);
    none->setObjectName(QStringLiteral("adminNoTournamentGames"));
    column->addWidget(none);
  }
  for (qsizetype i = 0; i < games.size(); ++i) {
    const AdminGame& game = games[i];
    if (i > 0) {
      auto* divider = new QFrame(card);
      divider->setFrameShape(QFrame::HLine);
      column->addWidget(divider);
    }
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    auto* names = new AdminElidedLabel(game.redTeamName + QStringLiteral(" vs ") + game.yellowTeamName,
                                       appFont(TextStyle::bodyMedium), card);
    names->setObjectName(QStringLiteral("adminTournamentGame:") + game.id);
    text->addWidget(names);
    if (game.finalRedScore && game.finalYellowScore) {
      text->addWidget(makeMutedLabel(QStringLiteral("Счет: ") + QString::number(*game.finalRedScore) +
                                         QStringLiteral(" : ") + QString::number(*game.finalYellowScore),
                                     card, false));
    }
    row->addLayout(text, 1);
    if (_loadingGameId && *_loadingGameId == game.id) {
      auto* spinner = new BusyIndicator(kGameSpinner, kGameSpinnerStroke, card);
      spinner->setObjectName(QStringLiteral("adminGameSpinner"));
      row->addWidget(spinner);
    } else {
      QToolButton* stats = gameButton(QStringLiteral("bar_chart"), QStringLiteral("Статистика игры"), card);
      stats->setObjectName(QStringLiteral("adminGameStats:") + game.id);
      QToolButton* replay = gameButton(QStringLiteral("play_circle"), QStringLiteral("Повтор игры"), card);
      replay->setObjectName(QStringLiteral("adminGameReplay:") + game.id);
      connect(stats, &QToolButton::clicked, this, [this, game] {
        if (_callbacks.onStats) _callbacks.onStats(game);
      });
      connect(replay, &QToolButton::clicked, this, [this, game] {
        if (_callbacks.onReplay) _callbacks.onReplay(game);
      });
      row->addWidget(stats);
      row->addWidget(replay);
    }
    column->addLayout(row);
  }
  return card;
}

}  // namespace brumora
