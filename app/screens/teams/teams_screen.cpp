/*
 * Shows the teams of two disciplines as cards and runs creating, editing and deleting them against
 * the storage functions handed in. Each discipline has a section with the list on show and the
 * list last taken as stored. An action changes the shown list first and redraws, then writes;
 * after a failed write the list is read again, or the last stored one comes back. The card page
 * reports presses by card position only. The screen turns a position into a team, opens a builder
 * page or a dialog, and looks the team up again by id afterwards, since the lists can be replaced
 * in the meantime.
 */
#include "screens/teams/teams_screen.h"

#include "l10n/app_locale.h"
#include "screens/teams/dm_team_dialog.h"
#include "screens/teams/core/team_rules.h"
#include "screens/teams/team_builder_screen.h"
#include "screens/teams/teams_widgets.h"
#include "tutorial/tutorial_controller.h"
#include "tutorial/tutorial_scope.h"
#include "tutorial/tutorial_target.h"
#include "ui/app_navigator.h"
#include "ui/card.h"
#include "ui/icons.h"
#include "ui/name_label.h"
#include "ui/route.h"
#include "ui/snack_bar.h"
#include "widgets/confirm_dialog.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <optional>
#include <stdexcept>

namespace brumora {

namespace {

struct TeamsStyle {
  int margin = 16;
  int cardGap = 8;
  int createGap = 16;
  int cardPadding = 16;
  int cardLineGap = 4;
  int nameFontPx = 16;
  int dmLineFontPx = 13;
  int actionIcon = 22;
  int emptyIcon = 48;
  qreal emptyIconOpacity = 0.4;
  int emptyGap = 12;
  int maxContentWidth = 840;
  std::chrono::milliseconds failureNotice{4000};
};
constexpr TeamsStyle kTeamsStyle;

// A failed write leaves the builder open: its onSave must fail as well.
class TeamsStoreFailed : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Card i stands for team i. The buttons report only that position, so no team may be skipped or
// reordered here.
QList<TeamsBody::Card> cardsOf(const std::vector<Team>& teams) {
  const QString alternate = AppLocale::s().roleAlternate();
  QList<TeamsBody::Card> cards;
  for (const Team& team : teams) {
    TeamsBody::Card card{.name = team.name};
    for (const Player& p : team.players) card.lines.append(team_rules::playerLine(p, alternate));
    cards.append(card);
  }
  return cards;
}

// A pair gives exactly two lines, lead before second. The labels are fixed in the current language
// when the cards are made.
QList<TeamsBody::Card> cardsOf(const std::vector<DmTeam>& teams) {
  const AppStrings& s = AppLocale::s();
  QList<TeamsBody::Card> cards;
  for (const DmTeam& team : teams) {
    cards.append({.name = team.name,
                  .lines = {team_rules::dmPlayerLine(s.leadLabel(), team.lead),
                            team_rules::dmPlayerLine(s.secondLabel(), team.second)}});
  }
  return cards;
}

// What the tab shows of each discipline.
struct TeamsTabLooks {
  // The texts are functions of the strings, not finished strings, because the shared instances
  // below outlive a change of language.
  DisciplineText title;
  TeamsBody::Looks body;
};

// The looks are function statics, so a returned reference stays valid after the call. The switch
// has no default, which lets a compiler warn about an enumerator without a case; a value outside
// the two cases ends in the throw.
const TeamsTabLooks& looksOf(GameDiscipline discipline) {
  static const TeamsTabLooks classic{
      .title = [](const AppStrings& s) { return s.tooltipTeams(); },
      .body = {.createLabel = [](const AppStrings& s) { return s.create(); },
               .emptyTitle = [](const AppStrings& s) { return s.noTeamsYet(); }}};
  static const TeamsTabLooks mixedDoubles{
      .title = [](const AppStrings& s) { return s.dmTeamsTitle(); },
      .body = {.createLabel = [](const AppStrings& s) { return s.newDmTeam(); },
               .emptyTitle = [](const AppStrings& s) { return s.noDmTeamsYet(); },
               .emptySubtitle = [](const AppStrings& s) { return s.twoPlayersPerTeam(); },
               .emptyIcon = true,
               .smallLines = true}};
  switch (discipline) {
    case GameDiscipline::classic:
      return classic;
    case GameDiscipline::doubleMixed:
      return mixedDoubles;
  }
  throw std::logic_error("Unknown discipline");
}

// Tries `hint`, the position known from before, and then takes the first match from the front; -1
// means no team has the id. If the team pressed at 2 has moved to 0 because the list was replaced,
// the hint fails and the loop returns 0. A hint of -1 goes straight to the loop.
template <class T, class Id>
int findTeam(const std::vector<T>& teams, int hint, const Id& idOf, const QString& id) {
  if (hint >= 0 && hint < static_cast<int>(teams.size()) && idOf(teams[hint]) == id) return hint;
  for (int i = 0; i < static_cast<int>(teams.size()); ++i)
    if (idOf(teams[i]) == id) return i;
  return -1;
}

// The templates call `idOf(t)` with plain call syntax, which a pointer to the member function
// would not accept.
QString dmIdOf(const DmTeam& t) { return t.id(); }

// Whether a team of `teams` other than the edited one (`edited`, none for a new team) holds a
// name; the edited team keeps its own name. The list is read at each check, as it stands then.
template <class T, class Id>
std::function<bool(const QString&)> nameTakenIn(QPointer<TeamsScreen> screen, const std::vector<T>* teams,
                                               Id idOf, const std::optional<T>& edited) {
  // Id and name are copied out because the returned function is called long after the reference
  // `edited` has ended.
  const std::optional<QString> ownId = edited ? std::optional(idOf(*edited)) : std::nullopt;
  const std::optional<QString> ownName = edited ? std::optional(edited->name) : std::nullopt;
  return [screen, teams, idOf, ownId, ownName](const QString& name) {
    // `teams` points at a list inside the screen, so this test has to come before the list is
    // read. With the screen gone no name counts as taken.
    if (!screen) return false;
    QStringList others;
    for (const T& t : *teams) {
      // Compared by id, not by name, so a second team with the same name still counts. For a new
      // team `ownId` is empty and all teams go in.
      if (!ownId || idOf(t) != *ownId) others << t.name;
    }
    return team_rules::teamNameTaken(name, ownName, others);
  };
}

// The name comes by value so that the copy lives in the coroutine frame while the dialog is open,
// whatever happens to the caller's team.
QCoro::Task<bool> askDeleteTeam(AppNavigator& nav, QString name) {
  const AppStrings& s = AppLocale::s();
  // Built before the await: temporaries inside a co_await expression are not safe with GCC 12.
  ConfirmDialogOptions question{.title = team_rules::deleteTeamTitle(s.delete_(), name),
                                .message = s.deleteTeamContent(name),
                                .confirmLabel = s.delete_()};
  QCoro::Task<bool> asking = showConfirmDialog(nav, std::move(question));
  co_return co_await asking;
}

}  // namespace

// `lists` is moved into `_lists`, so the sections copy from the member and not from the emptied
// parameter. That needs `_lists` declared before `_classic` and `_dm`, as members are initialised
// in declaration order. Each section starts with equal shown and stored lists, and its member
// pointer picks the storage functions that the shared templates use.
TeamsScreen::TeamsScreen(TeamsScreenLists lists, GameDiscipline discipline, TeamsChanged onTeamsChanged,
                         DmTeamsChanged onDmTeamsChanged, TeamsScreenServices services, QWidget* parent)
    : QWidget(parent),
      _lists(std::move(lists)),
      _discipline(discipline),
      _services(std::move(services)),
      _titleBar(new PageTitleBar),
      _classic{.shown = _lists.teams,
               .stored = _lists.teams,
               .body = new TeamsBody(looksOf(GameDiscipline::classic).body),
               .storage = &TeamsStorage::classic,
               .onChanged = std::move(onTeamsChanged),
               .name = "teams"},
      _dm{.shown = _lists.dmTeams,
          .stored = _lists.dmTeams,
          .body = new TeamsBody(looksOf(GameDiscipline::doubleMixed).body),
          .storage = &TeamsStorage::doubleMixed,
          .onChanged = std::move(onDmTeamsChanged),
          .name = "mixed-doubles teams"} {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(_titleBar);
  // The stack joins the column before it gets its pages: a stack without a parent widget would
  // show its first page as a window of its own, which takes the activation from the main window.
  auto* bodies = new QStackedLayout;
  column->addLayout(bodies, 1);
  bodies->addWidget(_classic.body);
  bodies->addWidget(_dm.body);
  TutorialTarget::mark(_classic.body->createButton(), TutorialAnchor::teamsCreateButton);

  // Started coroutines run on by themselves; the screen is guarded inside each.
  connect(_classic.body, &TeamsBody::createPressed, this, [this] { (void)_createTeam(); });
  connect(_classic.body, &TeamsBody::editPressed, this, [this](int i) { (void)_editTeam(i); });
  connect(_classic.body, &TeamsBody::deletePressed, this, [this](int i) { (void)_deleteTeam(i); });
  connect(_dm.body, &TeamsBody::createPressed, this, [this] { (void)_createDmTeam(); });
  connect(_dm.body, &TeamsBody::editPressed, this, [this](int i) { (void)_editDmTeam(i); });
  connect(_dm.body, &TeamsBody::deletePressed, this, [this](int i) { (void)_deleteDmTeam(i); });

  rebuild(_classic);
  rebuild(_dm);
  // Ends in updateBody(), which sets the title and brings the page of the starting discipline to
  // the front.
  retranslate();
}

TeamsScreen::~TeamsScreen() = default;

// Replaces a section's list only when its revision differs. With teams going from 3 to 3 and mixed
// doubles from 5 to 6, the classic section keeps what it shows and the other takes the new list.
void TeamsScreen::setLists(TeamsScreenLists lists) {
  // Both comparisons have to be done before the move below overwrites the old revisions.
  const bool newTeams = lists.teamsRevision != _lists.teamsRevision;
  const bool newDmTeams = lists.dmTeamsRevision != _lists.dmTeamsRevision;
  _lists = std::move(lists);
  if (newTeams) take(_classic, _lists.teams);
  if (newDmTeams) take(_dm, _lists.dmTeams);
  // Redrawn even with unchanged revisions: `listsLoaded` may have changed, and rebuild() passes it
  // on to the buttons.
  rebuild(_classic);
  rebuild(_dm);
}

void TeamsScreen::setDiscipline(GameDiscipline discipline) {
  _discipline = discipline;
  updateBody();
}

// Cards keep the role labels and tooltips of the language they were built in, so translating the
// pages' fixed texts is not enough and the cards are built anew.
void TeamsScreen::retranslate() {
  _classic.body->retranslate();
  _dm.body->retranslate();
  rebuild(_classic);
  rebuild(_dm);
  updateBody();
}

QString TeamsScreen::title() const { return looksOf(_discipline).title(AppLocale::s()); }

TeamsBody* TeamsScreen::shownBody() const {
  return _discipline == GameDiscipline::doubleMixed ? _dm.body : _classic.body;
}

QPushButton* TeamsScreen::createButton() const { return shownBody()->createButton(); }

void TeamsScreen::updateBody() {
  _titleBar->setTitle(title());
  // These casts are unchecked and rely on the constructor's order: the title bar is item 0 of the
  // column and the stack item 1. A change to that column has to be matched here.
  static_cast<QStackedLayout*>(static_cast<QVBoxLayout*>(layout())->itemAt(1)->layout())
      ->setCurrentWidget(shownBody());
}

// Makes the shown and stored lists equal, which drops a change that is on show but not written. It
// does not redraw; the caller does that with rebuild().
template <class T>
void TeamsScreen::take(Section<T>& section, const std::vector<T>& list) {
  section.shown = list;
  section.stored = list;
}

// Must follow each change of `section.shown`, because the cards' buttons carry positions in that
// list and stale cards would name the wrong team. Until the lists are loaded the buttons stay
// disabled.
template <class T>
void TeamsScreen::rebuild(Section<T>& section) {
  section.body->setCards(cardsOf(section.shown));
  section.body->setActionsEnabled(_lists.listsLoaded);
}

// An injected navigator wins over the one of the route that holds this screen. Null means there is
// neither, and the actions then end without opening anything.
AppNavigator* TeamsScreen::navigator() const {
  if (_services.navigator) return _services.navigator;
  Route* route = Route::of(this);
  return route ? route->navigator() : nullptr;
}

// An injected answer wins; otherwise the tutorial controller around this screen decides, and
// without one the answer is no.
bool TeamsScreen::usesDemoTeamBuilder() const {
  if (_services.usesDemoTeamBuilder) return _services.usesDemoTeamBuilder();
  const TutorialController* controller = TutorialScope::controllerOf(this);
  return controller != nullptr && controller->usesDemoTeamBuilder();
}

// Only tells of the failure: in the log always, on screen if there is a snack bar service. Putting
// the lists right is left to reread(), which the callers run next.
void TeamsScreen::reportFailure(StoreAction action, const std::exception& error) {
  const AppStrings& s = AppLocale::s();
  const QString reason = QString::fromUtf8(error.what());
  qWarning().noquote() << "[TeamsScreen]" << (action == StoreAction::save ? "save" : "delete")
                       << "failed:" << reason;
  if (_services.snackBars) {
    _services.snackBars->showSnackBar(
        {.message = (action == StoreAction::save ? s.saveFailed() : s.deleteFailed()) +
                    QStringLiteral(": ") + reason,
         .duration = kTeamsStyle.failureNotice});
  }
}

// Undoes a change that was shown but not written. The store's own list is preferred; if that
// cannot be read either, the last stored list comes back. With A and B stored and C just added, a
// failed save followed by a failed load shows A and B again.
template <class T>
void TeamsScreen::reread(Section<T>& section) {
  try {
    section.shown = (_services.storage.*section.storage).load();
    section.stored = section.shown;
  } catch (const std::exception& e) {
    qWarning().noquote() << "[TeamsScreen]" << section.name << "not read again:" << e.what();
    section.shown = section.stored;
  }
  rebuild(section);
}

// Expects the change to be in `section.shown` already, runs `write`, and then replaces the shown
// list with what the store returns. False means that `write` threw; the failure has then been
// reported and the list put back, so callers need do neither.
template <class T>
bool TeamsScreen::persist(Section<T>& section, StoreAction action, const std::function<void()>& write) {
  try {
    write();
  } catch (const std::exception& e) {
    reportFailure(action, e);
    reread(section);
    return false;
  }
  try {
    section.shown = (_services.storage.*section.storage).load();
  } catch (const std::exception& e) {
    // The write itself succeeded, so a failed read-back is no failure of the action: the list on
    // show is kept and becomes the stored one below.
    qWarning().noquote() << "[TeamsScreen] stored" << section.name << "not read back:" << e.what();
  }
  section.stored = section.shown;
  rebuild(section);
  // Hands over a copy of its own, since a receiver that answers with setLists() may replace
  // `section.shown` during the call. It comes last, when the section is consistent again, and is
  // not reached after a failed write.
  if (section.onChanged) section.onChanged(std::vector<T>(section.shown));
  return true;
}

// Expects the card to be gone from the shown list. The deletion record is written before the team
// is removed, so no removal happens without one; if the record fails, the store is left alone and
// the list is read again.
template <class T>
void TeamsScreen::storeDeletion(Section<T>& section, const QString& name, const QString& id) {
  try {
    // Both disciplines share the classic store's deletion records.
    _services.storage.markTeamDeleted(name, id);
  } catch (const std::exception& e) {
    reportFailure(StoreAction::remove, e);
    reread(section);
    return;
  }
  const auto remove = [this, &section, &id] {
    const auto& removal = (_services.storage.*section.storage).remove;
    // A missing storage function becomes an exception, so persist() treats it like any other
    // failed write.
    if (!removal) throw std::runtime_error("no store");
    removal(id);
  };
  if (!persist(section, StoreAction::remove, remove)) {
    // The removal failed, so the record must not go on naming this team as deleted. If taking it
    // back fails too, that is only logged; the user has already been told about the removal.
    try {
      _services.storage.unmarkTeamDeleted(name, id);
    } catch (const std::exception& e) {
      qWarning().noquote() << "[TeamsScreen] deletion record not taken back:" << e.what();
    }
  }
}

// Writes a whole team and serves new ones only. Edits go through persistEdit(), which changes the
// stored team in place.
template <class T>
bool TeamsScreen::persistTeam(Section<T>& section, const T& team) {
  return persist(section, StoreAction::save, [this, &section, &team] {
    const auto& save = (_services.storage.*section.storage).save;
    if (!save) throw std::runtime_error("no store");
    save(team);
  });
}

// Hands `change` to the store, to be applied to the team it holds under `id`. There are three
// outcomes: `failed` when the write threw, `stored`, and `removed` when the store no longer has
// the team. The last is no error, but the user is told.
template <class T>
TeamsScreen::EditOutcome TeamsScreen::persistEdit(Section<T>& section, const QString& id,
                                                  const std::function<void(T&)>& change) {
  bool removed = false;
  const bool written = persist(section, StoreAction::save, [this, &section, &id, &change, &removed] {
    const auto& edit = (_services.storage.*section.storage).change;
    if (!edit) throw std::runtime_error("no store");
    // No value back means there was no team to change. persist() still counts this as a finished
    // write and reads the list back, so a card of the missing team goes away with a successful
    // read.
    removed = !edit(id, change).has_value();
  });
  if (!written) return EditOutcome::failed;
  if (!removed) return EditOutcome::stored;
  qInfo().noquote() << "[TeamsScreen] edited team no longer stored; nothing written";
  if (_services.snackBars) {
    _services.snackBars->showSnackBar(
        {.message = AppLocale::s().teamRemovedElsewhere(), .duration = kTeamsStyle.failureNotice});
  }
  return EditOutcome::removed;
}

// Nothing is awaited here, so the coroutine is finished when the call returns. The new team
// arrives later, through the save function given to the builder.
QCoro::Task<void> TeamsScreen::_createTeam() {
  if (!_lists.listsLoaded) co_return;
  if (usesDemoTeamBuilder()) {
    // The lesson opens its own demo builder.
    TutorialEvents::emit(this, TutorialEvent::teamsCreatePressed);
    co_return;
  }
  openBuilder(std::nullopt);
}

QCoro::Task<void> TeamsScreen::_editTeam(int index) {
  // The position comes from a card and is checked against the list as it is now: with three teams
  // only 0 to 2 pass.
  if (!_lists.listsLoaded || index < 0 || index >= static_cast<int>(_classic.shown.size())) co_return;
  openBuilder(_classic.shown[static_cast<std::size_t>(index)]);
}

void TeamsScreen::openBuilder(std::optional<Team> team) {
  AppNavigator* nav = navigator();
  if (nav == nullptr) return;
  QPointer<TeamsScreen> self(this);
  // Copied before `team` is moved into the builder. This is the state at opening, against which
  // the edit is later compared.
  const std::optional<Team> edited = team;
  auto* builder = new TeamBuilderScreen(
      std::move(team),
      [self, edited](Team built) { return storeBuiltTeam(self, std::move(built), edited); },
      _lists.predefined, nameTakenIn(self, &_classic.shown, team_rules::classicTeamId, edited));
  (void)nav->push(makeTeamBuilderRoute(builder));
}

// Its outcome steers the builder page, which closes when the task completes and stays open when it
// throws. The screen comes as a guarded pointer because the page may still save after the screen
// is gone.
QCoro::Task<void> TeamsScreen::storeBuiltTeam(QPointer<TeamsScreen> screen, Team team, std::optional<Team> edited) {
  if (!screen) throw TeamsStoreFailed("the Teams tab is gone");
  // A team deleted elsewhere meanwhile is not stored again: the user was told, the builder closes.
  if (screen->applyBuiltTeam(std::move(team), edited) == EditOutcome::failed) {
    throw TeamsStoreFailed("the team was not stored");
  }
  // This statement makes the function a coroutine, so the throws above are kept in the task and
  // reach whoever awaits it.
  co_return;
}

// A new team is appended and stored whole. An edited one replaces its card at once, and then only
// the difference from `edited` is written; the read-back in persist() shows the merged result.
TeamsScreen::EditOutcome TeamsScreen::applyBuiltTeam(Team team, const std::optional<Team>& edited) {
  std::vector<Team>& teams = _classic.shown;
  if (!edited) {
    teams.push_back(team);
    rebuild(_classic);
    return persistTeam(_classic, team) ? EditOutcome::stored : EditOutcome::failed;
  }
  // Only what the builder changed goes onto the team as stored now.
  const QString id = team_rules::classicTeamId(*edited);
  // No position was kept from opening the builder, hence the hint of -1. If the team is not on
  // show, no card changes, but persistEdit() still runs and lets the store decide whether the team
  // exists.
  if (const int at = findTeam(teams, -1, team_rules::classicTeamId, id); at >= 0) {
    teams[static_cast<std::size_t>(at)] = team;
    rebuild(_classic);
  }
  return persistEdit(_classic, id, team_rules::teamEdit(*edited, team));
}

QCoro::Task<void> TeamsScreen::_deleteTeam(int index) {
  if (!_lists.listsLoaded || index < 0 || index >= static_cast<int>(_classic.shown.size())) co_return;
  AppNavigator* nav = navigator();
  if (nav == nullptr) co_return;
  // A copy, because a reference into the list could dangle once the dialog is awaited.
  const Team team = _classic.shown[static_cast<std::size_t>(index)];
  QPointer<TeamsScreen> self(this);
  QCoro::Task<bool> asking = askDeleteTeam(*nav, team.name);
  const bool confirmed = co_await asking;
  // `self` is tested first: the screen may have been destroyed during the await, and the lines
  // below use its members.
  if (!self || !confirmed) co_return;
  const QString id = team_rules::classicTeamId(team);
  // The list may have been replaced while the dialog was open.
  const int at = findTeam(_classic.shown, index, team_rules::classicTeamId, id);
  if (at < 0) co_return;
  _classic.shown.erase(_classic.shown.begin() + at);
  rebuild(_classic);
  storeDeletion(_classic, team.name, id);
}

// Unlike the classic builder, the dialog hands back a finished pair, or nothing when there is none
// to store, and the write happens after it has answered.
QCoro::Task<void> TeamsScreen::_createDmTeam() {
  if (!_lists.listsLoaded) co_return;
  AppNavigator* nav = navigator();
  if (nav == nullptr) co_return;
  QPointer<TeamsScreen> self(this);
  QCoro::Task<std::optional<DmTeam>> asking =
      showDmTeamDialog(*nav, std::nullopt, nameTakenIn(self, &_dm.shown, dmIdOf, std::optional<DmTeam>()));
  const std::optional<DmTeam> team = co_await asking;
  if (!self || !team) co_return;
  _dm.shown.push_back(*team);
  rebuild(_dm);
  // The result is not needed: after a failure persist() has already reported it and put the list
  // back.
  persistTeam(_dm, *team);
}

QCoro::Task<void> TeamsScreen::_editDmTeam(int index) {
  if (!_lists.listsLoaded || index < 0 || index >= static_cast<int>(_dm.shown.size())) co_return;
  AppNavigator* nav = navigator();
  if (nav == nullptr) co_return;
  // Kept as it was when the dialog opened. It gives the id for the search and the base for working
  // out what was changed.
  const DmTeam initial = _dm.shown[static_cast<std::size_t>(index)];
  QPointer<TeamsScreen> self(this);
  QCoro::Task<std::optional<DmTeam>> asking =
      showDmTeamDialog(*nav, initial, nameTakenIn(self, &_dm.shown, dmIdOf, std::optional(initial)));
  const std::optional<DmTeam> team = co_await asking;
  if (!self || !team) co_return;
  // Only what the dialog changed goes onto the pair as stored now.
  if (const int at = findTeam(_dm.shown, index, dmIdOf, initial.id()); at >= 0) {
    _dm.shown[static_cast<std::size_t>(at)] = *team;
    rebuild(_dm);
  }
  (void)persistEdit(_dm, initial.id(), team_rules::dmTeamEdit(initial, *team));
}

// Follows the same steps as _deleteTeam(): copy, ask, check the screen, find by id, take the card
// away, then write.
QCoro::Task<void> TeamsScreen::_deleteDmTeam(int index) {
  if (!_lists.listsLoaded || index < 0 || index >= static_cast<int>(_dm.shown.size())) co_return;
  AppNavigator* nav = navigator();
  if (nav == nullptr) co_return;
  const DmTeam team = _dm.shown[static_cast<std::size_t>(index)];
  QPointer<TeamsScreen> self(this);
  QCoro::Task<bool> asking = askDeleteTeam(*nav, team.name);
  const bool confirmed = co_await asking;
  if (!self || !confirmed) co_return;
  const QString id = team.id();
  const int at = findTeam(_dm.shown, index, dmIdOf, id);
  // The pair has left the list while the question was open, so there is nothing to remove and no
  // deletion record is made.
  if (at < 0) co_return;
  _dm.shown.erase(_dm.shown.begin() + at);
  rebuild(_dm);
  storeDeletion(_dm, team.name, id);
}

// --- TeamsBody ---

TeamsBody::TeamsBody(const Looks& looks, QWidget* parent)
    : QWidget(parent),
      _looks(looks),
      _create(new QPushButton),
      _listArea(new QScrollArea),
      _listContent(new QWidget),
      _empty(new QWidget),
      _emptyTitle(new QLabel) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(kTeamsStyle.margin, 0, kTeamsStyle.margin, 0);
  column->setSpacing(0);

  _create->setIcon(materialIcon(QStringLiteral("add"), &ColorRoles::onPrimary));
  _create->setObjectName(QStringLiteral("createTeam"));
  _create->setCursor(Qt::PointingHandCursor);
  column->addWidget(_create);
  column->addSpacing(kTeamsStyle.createGap);

  // The cast holds because the constructor creates `_listArea` as a QScrollArea.
  auto* scroll = static_cast<QScrollArea*>(_listArea);
  scroll->setWidget(_listContent);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setFocusPolicy(Qt::NoFocus);
  auto* cards = new QVBoxLayout(_listContent);
  cards->setContentsMargins(0, 0, 0, kTeamsStyle.margin);
  cards->setSpacing(kTeamsStyle.cardGap);
  // The stretch stays behind the cards and pushes them to the top. setCards() inserts in front of
  // it.
  cards->addStretch(1);
  column->addWidget(_listArea, 1);

  auto* emptyColumn = new QVBoxLayout(_empty);
  emptyColumn->setSpacing(kTeamsStyle.emptyGap);
  emptyColumn->addStretch(1);
  if (_looks.emptyIcon) {
    auto* icon = new QLabel;
    QIcon groupAdd = materialIcon(QStringLiteral("group_add"), &ColorRoles::onSurfaceVariant);
    QPixmap pixmap =
        groupAdd.pixmap(QSize(kTeamsStyle.emptyIcon, kTeamsStyle.emptyIcon), devicePixelRatioF());
    // The faded copy takes both pixel size and ratio from the original. At a ratio of 2 the 48 px
    // icon has up to 96 pixels a side, and without the ratio the copy would be laid out at that
    // larger size.
    QPixmap faded(pixmap.size());
    faded.setDevicePixelRatio(pixmap.devicePixelRatio());
    faded.fill(Qt::transparent);
    {
      // The inner block ends the painter before the pixmap it paints on is used.
      QPainter p(&faded);
      p.setOpacity(kTeamsStyle.emptyIconOpacity);
      p.drawPixmap(0, 0, pixmap);
    }
    icon->setPixmap(faded);
    icon->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(icon);
  }
  _emptyTitle->setAlignment(Qt::AlignCenter);
  _emptyTitle->setWordWrap(true);
  const bool subtitled = _looks.emptySubtitle != nullptr;
  _emptyTitle->setFont(appFont(subtitled ? TextStyle::titleMedium : TextStyle::bodyLarge));
  // A subtitle is the fainter line under the title.
  if (!subtitled) _emptyTitle->setProperty("textRole", QStringLiteral("variant"));
  _emptyTitle->setObjectName(QStringLiteral("emptyTitle"));
  emptyColumn->addWidget(_emptyTitle);
  if (subtitled) {
    // Created only for looks that have a subtitle. Otherwise the pointer stays null, which
    // retranslate() checks.
    _emptySubtitle = new QLabel;
    _emptySubtitle->setAlignment(Qt::AlignCenter);
    _emptySubtitle->setWordWrap(true);
    _emptySubtitle->setFont(appFont(TextStyle::bodySmall));
    _emptySubtitle->setProperty("textRole", QStringLiteral("variant"));
    _emptySubtitle->setObjectName(QStringLiteral("emptySubtitle"));
    emptyColumn->addWidget(_emptySubtitle);
  }
  emptyColumn->addStretch(1);
  column->addWidget(_empty, 1);
  // Hidden until setCards() knows whether there are any cards.
  _empty->hide();

  connect(_create, &QPushButton::clicked, this, [this] { Q_EMIT createPressed(); });
  retranslate();
}

void TeamsBody::resizeEvent(QResizeEvent* event) {
  // On a wide window the column keeps a readable width, centred.
  const int side = std::max(kTeamsStyle.margin, (width() - kTeamsStyle.maxContentWidth) / 2);
  layout()->setContentsMargins(side, 0, side, 0);
  QWidget::resizeEvent(event);
}

void TeamsBody::retranslate() {
  const AppStrings& s = AppLocale::s();
  _create->setText(_looks.createLabel(s));
  _emptyTitle->setText(_looks.emptyTitle(s));
  if (_emptySubtitle) _emptySubtitle->setText(_looks.emptySubtitle(s));
}

// Builds all cards anew. The position in `cards` becomes the place in the column and the number
// that the buttons emit, so it holds only until the next call.
void TeamsBody::setCards(const QList<Card>& cards) {
  const AppStrings& s = AppLocale::s();
  auto* column = static_cast<QVBoxLayout*>(_listContent->layout());
  // Old cards may be the sender of the click that led here: delete them later.
  for (QWidget* old : std::as_const(_cards)) {
    // Deletion waits for the event loop, so the old card has to leave the layout and be hidden
    // now, or it would stay visible beside the new ones.
    column->removeWidget(old);
    old->hide();
    old->deleteLater();
  }
  _cards.clear();
  for (int i = 0; i < cards.size(); ++i) {
    auto* card = new Surface({.color = &ColorRoles::surfaceContainerLow, .radius = 12});
    card->setObjectName(QStringLiteral("teamCard"));
    auto* body = new QVBoxLayout(card);
    body->setContentsMargins(kTeamsStyle.cardPadding, kTeamsStyle.cardPadding / 2,
                             kTeamsStyle.cardPadding / 2, kTeamsStyle.cardPadding);
    body->setSpacing(kTeamsStyle.cardLineGap);
    auto* header = new QHBoxLayout;
    auto* name = new NameLabel(cards[i].name);
    QFont nameFont = appFont(TextStyle::titleMedium);
    nameFont.setPixelSize(kTeamsStyle.nameFontPx);
    nameFont.setWeight(QFont::Bold);
    name->setFont(nameFont);
    name->setObjectName(QStringLiteral("teamName"));
    auto* edit = makeIconButton(QStringLiteral("mode_edit_outline"), kTeamsStyle.actionIcon, card);
    edit->setToolTip(s.edit());
    edit->setAccessibleName(s.edit());
    edit->setObjectName(QStringLiteral("editTeam"));
    auto* remove =
        makeIconButton(QStringLiteral("delete_outline"), kTeamsStyle.actionIcon, card, &ColorRoles::error);
    remove->setToolTip(s.delete_());
    remove->setAccessibleName(s.delete_());
    remove->setObjectName(QStringLiteral("deleteTeam"));
    // New cards take over the state last set, so a redraw does not enable buttons that were
    // switched off.
    edit->setEnabled(_actionsEnabled);
    remove->setEnabled(_actionsEnabled);
    header->addWidget(name, 1);
    header->addWidget(edit, 0, Qt::AlignTop);
    header->addWidget(remove, 0, Qt::AlignTop);
    body->addLayout(header);
    for (const QString& line : cards[i].lines) {
      auto* label = new NameLabel(line);
      label->setObjectName(QStringLiteral("playerLine"));
      if (_looks.smallLines) {
        QFont font = appFont(TextStyle::bodyMedium);
        font.setPixelSize(kTeamsStyle.dmLineFontPx);
        label->setFont(font);
        label->setProperty("textRole", QStringLiteral("variant"));
      }
      body->addWidget(label);
    }
    connect(edit, &QToolButton::clicked, this, [this, i] { Q_EMIT editPressed(i); });
    connect(remove, &QToolButton::clicked, this, [this, i] { Q_EMIT deletePressed(i); });
    column->insertWidget(i, card);
    _cards.append(card);
  }
  // Exactly one of the list and the empty notice is visible.
  _listArea->setVisible(!_cards.isEmpty());
  _empty->setVisible(_cards.isEmpty());
}

// The flag is kept as well as applied, since cards built later read it in setCards().
void TeamsBody::setActionsEnabled(bool enabled) {
  _actionsEnabled = enabled;
  _create->setEnabled(enabled);
  for (int i = 0; i < _cards.size(); ++i) {
    editButton(i)->setEnabled(enabled);
    deleteButton(i)->setEnabled(enabled);
  }
}

// Finds the button by the object name given in setCards(), so the two must change together. Null
// when there is no card at `index`.
QToolButton* TeamsBody::editButton(int index) const {
  QWidget* c = card(index);
  return c ? c->findChild<QToolButton*>(QStringLiteral("editTeam")) : nullptr;
}

QToolButton* TeamsBody::deleteButton(int index) const {
  QWidget* c = card(index);
  return c ? c->findChild<QToolButton*>(QStringLiteral("deleteTeam")) : nullptr;
}

// Reads the texts from the labels on the card, not from the data it was built from. The list is
// empty when there is no such card.
QStringList TeamsBody::cardLines(int index) const {
  QStringList lines;
  if (QWidget* c = card(index)) {
    for (QLabel* label : c->findChildren<QLabel*>(QStringLiteral("playerLine"))) lines.append(label->text());
  }
  return lines;
}

}  // namespace brumora
