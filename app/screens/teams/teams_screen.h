#pragma once

#include "discipline/discipline.h"
#include "models/dm_team.h"
#include "models/predefined_team.h"
#include "models/team.h"
#include "screens/teams/teams_storage.h"
#include "models/game_discipline.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <vector>

class QLabel;
class QPushButton;
class QToolButton;

namespace brumora {

class AppNavigator;
class PageTitleBar;
class SnackBars;
class TeamsBody;

// What the shell hands the Teams tab.
struct TeamsScreenLists {
  std::vector<Team> teams;
  QList<PredefinedTeam> predefined;
  std::vector<DmTeam> dmTeams;
  // Creating, editing and deleting stay off until the user's lists were read: saving a copy
  // of an unread (empty) list would delete the stored teams.
  bool listsLoaded = false;
  // The shell raises a list's revision whenever it replaces that list; the tab copies a list
  // again only when its revision changed.
  quint64 teamsRevision = 0;
  quint64 dmTeamsRevision = 0;
};

// Where the tab opens its pages and notices and stores its changes.
struct TeamsScreenServices {
  AppNavigator* navigator = nullptr;  // none: the navigator of the route the tab lies in
  SnackBars* snackBars = nullptr;
  TeamsStorage storage{};
  // Whether a running lesson shows its own demo builder; none: the tutorial controller's answer.
  std::function<bool()> usesDemoTeamBuilder{};
};

// The Teams tab: the user's classic teams with their players, or the mixed-doubles pairs, as
// the active discipline says. It works on private copies of the shell's lists, stores every
// change and then hands the shell a fresh copy. A store failure is shown in a snack bar, the
// private list is read again from the store and the shell is told nothing.
class TeamsScreen : public QWidget {
  Q_OBJECT

 public:
  using TeamsChanged = std::function<void(std::vector<Team>)>;
  using DmTeamsChanged = std::function<void(std::vector<DmTeam>)>;

  TeamsScreen(TeamsScreenLists lists, GameDiscipline discipline, TeamsChanged onTeamsChanged,
              DmTeamsChanged onDmTeamsChanged, TeamsScreenServices services, QWidget* parent = nullptr);
  ~TeamsScreen() override;

  void setLists(TeamsScreenLists lists);
  void setDiscipline(GameDiscipline discipline);
  void retranslate();

  [[nodiscard]] const TeamsScreenLists& lists() const { return _lists; }
  [[nodiscard]] const std::vector<Team>& teams() const { return _classic.shown; }
  [[nodiscard]] const std::vector<DmTeam>& dmTeams() const { return _dm.shown; }
  [[nodiscard]] bool isDM() const { return _discipline == GameDiscipline::doubleMixed; }
  [[nodiscard]] QString title() const;
  // The create button of the body shown.
  [[nodiscard]] QPushButton* createButton() const;
  [[nodiscard]] TeamsBody* classicBody() const { return _classic.body; }
  [[nodiscard]] TeamsBody* dmBody() const { return _dm.body; }

 private:
  enum class StoreAction { save, remove };
  // How a change of a stored team ended.
  enum class EditOutcome { stored, failed, removed };

  // One discipline's part of the tab: its list as shown, its body, where it is stored and whom
  // a stored list is handed to.
  template <class T>
  struct Section {
    std::vector<T> shown;
    // What the store held after the last copy or successful write: shown again when a failed
    // write leaves the store unreadable.
    std::vector<T> stored;
    TeamsBody* body = nullptr;
    TeamListStorage<T> TeamsStorage::*storage = nullptr;
    std::function<void(std::vector<T>)> onChanged;
    // The list as diagnostics name it.
    const char* name = "";
  };

  // The screen's operations.
  QCoro::Task<void> _createTeam();
  QCoro::Task<void> _editTeam(int index);
  QCoro::Task<void> _deleteTeam(int index);
  QCoro::Task<void> _createDmTeam();
  QCoro::Task<void> _editDmTeam(int index);
  QCoro::Task<void> _deleteDmTeam(int index);

  // Stores one team of the section's list by its id, shows the stored list (with teams stored
  // meanwhile by others) and hands the shell a copy; false (after telling the user and reading
  // the list again) when the store failed.
  template <class T>
  bool persistTeam(Section<T>& section, const T& team);
  // Makes an editor's change on the team with that id as stored now; when no team has that id
  // any more (deleted elsewhere meanwhile), nothing is written and the user is told.
  template <class T>
  EditOutcome persistEdit(Section<T>& section, const QString& id, const std::function<void(T&)>& change);
  // Runs `write` (one team's change), then reads the stored list again; see persistTeam.
  template <class T>
  bool persist(Section<T>& section, StoreAction action, const std::function<void()>& write);
  template <class T>
  void reread(Section<T>& section);
  template <class T>
  void rebuild(Section<T>& section);
  // Takes the shell's copy of a list as shown and stored.
  template <class T>
  static void take(Section<T>& section, const std::vector<T>& list);
  // Records a team taken out of its list as deleted and removes it from the store; undoes the
  // record if that fails.
  template <class T>
  void storeDeletion(Section<T>& section, const QString& name, const QString& id);

  void updateBody();
  [[nodiscard]] TeamsBody* shownBody() const;
  [[nodiscard]] AppNavigator* navigator() const;
  [[nodiscard]] bool usesDemoTeamBuilder() const;
  void reportFailure(StoreAction action, const std::exception& error);
  // Puts a team from the builder into the list (new, or in the place of `edited`) and stores it.
  EditOutcome applyBuiltTeam(Team team, const std::optional<Team>& edited);
  static QCoro::Task<void> storeBuiltTeam(QPointer<TeamsScreen> screen, Team team, std::optional<Team> edited);
  void openBuilder(std::optional<Team> team);

  TeamsScreenLists _lists;
  GameDiscipline _discipline;
  TeamsScreenServices _services;
  PageTitleBar* _titleBar;
  Section<Team> _classic;
  Section<DmTeam> _dm;
};

// One discipline's body: the create button over the team cards, or the empty notice.
class TeamsBody : public QWidget {
  Q_OBJECT

 public:
  struct Card {
    QString name;
    QStringList lines;
  };

  // What tells the disciplines' bodies apart.
  struct Looks {
    DisciplineText createLabel = nullptr;
    DisciplineText emptyTitle = nullptr;
    // The fainter line under the empty notice's title; none: the title itself is faint.
    DisciplineText emptySubtitle = nullptr;
    // The empty notice shows a faded "add a group" icon over its title.
    bool emptyIcon = false;
    // The cards' player lines are small and faint.
    bool smallLines = false;
  };

  explicit TeamsBody(const Looks& looks, QWidget* parent = nullptr);

  void setCards(const QList<Card>& cards);
  void setActionsEnabled(bool enabled);
  void retranslate();

  [[nodiscard]] QPushButton* createButton() const { return _create; }
  [[nodiscard]] int cardCount() const { return static_cast<int>(_cards.size()); }
  [[nodiscard]] QWidget* card(int index) const { return _cards.value(index); }
  [[nodiscard]] QToolButton* editButton(int index) const;
  [[nodiscard]] QToolButton* deleteButton(int index) const;
  [[nodiscard]] QStringList cardLines(int index) const;
  [[nodiscard]] QWidget* emptyNotice() const { return _empty; }
  [[nodiscard]] QWidget* list() const { return _listArea; }

 Q_SIGNALS:
  void createPressed();
  void editPressed(int index);
  void deletePressed(int index);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  Looks _looks;
  bool _actionsEnabled = false;
  QPushButton* _create;
  QWidget* _listArea;
  QWidget* _listContent;
  QWidget* _empty;
  QLabel* _emptyTitle;
  QLabel* _emptySubtitle = nullptr;
  QList<QWidget*> _cards;
};

}  // namespace brumora
