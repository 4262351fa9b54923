/*
 * Asks for a new game in a short form, stores it and opens it live. startQuickNewGame pushes
 * QuickNewGamePage and awaits its route; the start button closes that route with game(), and a
 * form left without a game ends the flow there. The page keeps its input in the widgets alone:
 * update() recomputes the hammer labels and the start button from the names, and game() reads the
 * fields when asked.
 */
#include "screens/game/launcher/quick_new_game_page.h"

#include "l10n/app_locale.h"
#include "models/dm_guard_placement.h"
#include "storage/local_storage.h"
#include "storage/local_storage_dm.h"
#include "ui/app_navigator.h"
#include "ui/route.h"
#include "ui/snack_bar.h"
#include "ui/theme.h"
#include "ui/typography.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QUuid>

namespace brumora {

namespace {

struct Style {
  int rowSpacing = 12;
  int sectionGap = 24;
  int maxEnds = 12;
  int classicEnds = 10;
  int dmEnds = 8;
  int readableWidth = 560;
};
constexpr Style kStyle;

QString errorText(const std::exception& e) { return QString::fromUtf8(e.what()); }

}  // namespace

QuickNewGamePage::QuickNewGamePage(bool isDm, QWidget* parent)
    : StatsPage(AppLocale::s().newGame(), parent), _isDm(isDm) {
  const AppStrings& s = AppLocale::s();
  QVBoxLayout* column = setColumnBody();
  keepReadableWidth(column->parentWidget(), column, kStyle.readableWidth, column->contentsMargins().left());
  auto* form = new QFormLayout;
  form->setRowWrapPolicy(QFormLayout::WrapAllRows);
  form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  form->setVerticalSpacing(kStyle.rowSpacing);
  _red = new QLineEdit(this);
  _red->setPlaceholderText(s.enterTeamName());
  _yellow = new QLineEdit(this);
  _yellow->setPlaceholderText(s.enterTeamName());
  _ends = new QSpinBox(this);
  _ends->setRange(1, kStyle.maxEnds);
  _ends->setValue(isDm ? kStyle.dmEnds : kStyle.classicEnds);
  _hammer = new QComboBox(this);
  // The visible texts are filled in by update(); the item data is the fixed color key that game()
  // stores, whatever the team is called.
  _hammer->addItem(QString(), QStringLiteral("red"));
  _hammer->addItem(QString(), QStringLiteral("yellow"));
  _hammer->setCurrentIndex(1);
  form->addRow(s.teamRed(), _red);
  form->addRow(s.teamYellow(), _yellow);
  form->addRow(s.endsCount(), _ends);
  form->addRow(s.hammerTab(), _hammer);
  if (isDm) {
    _guard = new QComboBox(this);
    // Every locale except en gets the Russian labels.
    const bool russian = AppLocale::of().localeCode != u"en";
    for (const DmGuardPlacementInfo& info : dmGuardPlacements()) {
      _guard->addItem(QString::fromUtf8(russian ? info.labelRu : info.labelEn), info.index());
    }
    // The row is chosen by the enum's value, so dmGuardPlacements() has to list its entries in
    // enum order; game() reads the item data instead of the row.
    _guard->setCurrentIndex(static_cast<int>(kDefaultDmGuardPlacement));
    form->addRow(s.guardPlacement(), _guard);
  }
  column->addLayout(form);
  column->addSpacing(kStyle.sectionGap);
  _start = new QPushButton(s.startGame(), this);
  setButtonVariant(_start, ButtonVariant::filled);
  column->addWidget(_start);
  column->addStretch(1);

  connect(_red, &QLineEdit::textChanged, this, &QuickNewGamePage::update);
  connect(_yellow, &QLineEdit::textChanged, this, &QuickNewGamePage::update);
  connect(_red, &QLineEdit::returnPressed, _yellow, qOverload<>(&QWidget::setFocus));
  connect(_start, &QPushButton::clicked, this, [this] {
    if (!_start->isEnabled()) return;
    // Without a route around the page there is nothing to close and the click has no effect.
    if (Route* route = Route::of(this)) route->close(game());
  });
  // The first call, before any typing, labels the hammer rows and disables the start button.
  update();
}

void QuickNewGamePage::showEvent(QShowEvent* event) {
  StatsPage::showEvent(event);
  QWidget* focused = focusWidget();
  // Focus goes to the red name when nothing has it or only the back button does, so showing the
  // page again keeps the field the user was in.
  if (focused == nullptr || focused == static_cast<QWidget*>(backButton())) _red->setFocus();
}

// Names count only after trimming: a field of blanks leaves the start button disabled and its
// hammer row on the side's default label.
void QuickNewGamePage::update() {
  const QString red = _red->text().trimmed();
  const QString yellow = _yellow->text().trimmed();
  // The hammer is chosen by the names as typed.
  _hammer->setItemText(0, red.isEmpty() ? AppLocale::s().teamRed() : red);
  _hammer->setItemText(1, yellow.isEmpty() ? AppLocale::s().teamYellow() : yellow);
  _start->setEnabled(!red.isEmpty() && !yellow.isEmpty());
}

Game QuickNewGamePage::game() const {
  Game game;
  game.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
  game.redTeamName = _red->text().trimmed();
  game.yellowTeamName = _yellow->text().trimmed();
  game.createdAt = DateTime::now();
  game.ends = _ends->value();
  game.status = GameStatus::ongoing;
  game.hammerTeamColor = _hammer->currentData().toString();
  // The guard box exists only in mixed doubles; in classic the field keeps the default that Game
  // gives it.
  if (_guard != nullptr) game.dmGuardPlacementIndex = _guard->currentData().toInt();
  return game;
}

QCoro::Task<> startQuickNewGame(GameLauncherEnv env, bool isDm) {
  if (env.navigator == nullptr) co_return;
  QPointer<AppNavigator> navigator = env.navigator;
  RouteFuture<Game> chosen =
      navigator->push<Game>(std::make_unique<PageRoute>(new QuickNewGamePage(isDm), QStringLiteral("newGame")));
  const std::optional<Game> game = co_await std::move(chosen);
  // No value means the form was left without starting; the navigator is tested because it may have
  // been destroyed while the form was open.
  if (!game || !navigator) co_return;
  try {
    if (isDm) {
      (env.dmStore != nullptr ? *env.dmStore : LocalStorageDm::instance()).addGame(*game);
    } else {
      (env.classicStore != nullptr ? *env.classicStore : LocalStorage::instance()).addGame(*game);
    }
  } catch (const std::exception& e) {
    if (env.snackBars != nullptr) {
      env.snackBars->showSnackBar({.message = AppLocale::s().saveFailed() + QStringLiteral(": ") + errorText(e)});
    }
    co_return;
  }
  QCoro::Task<> opened = GameLauncher::openLive({.page = {}, .env = env}, *game, isDm, {});
  co_await std::move(opened);
}

}  // namespace brumora
