#pragma once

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
  [[nodiscard]] const std::vector<Team>& teams() const { return _teams; }
  [[nodiscard]] const std::vector<DmTeam>& dmTeams() const { return _dmTeams; }
  [[nodiscard]] bool isDM() const { return _discipline == GameDiscipline::doubleMixed; }
  [[nodiscard]] QString title() const;
  // The create button of the body shown.
  [[nodiscard]] QPushButton* createButton() const;
  [[nodiscard]] TeamsBody* classicBody() const { return _classic; }
  [[nodiscard]] TeamsBody* dmBody() const { return _dm; }

 private:
  enum class StoreAction { save, remove };

  // The screen's operations.
  QCoro::Task<void> _createTeam();
  QCoro::Task<void> _editTeam(int index);
  QCoro::Task<void> _deleteTeam(int index);
  // Stores one team of the classic list by its id, shows the stored list (with teams stored
  // meanwhile by others) and hands the shell a copy; false (after telling the user and reading
  // the list again) when the store failed.
  bool _persistTeams(const Team& team);
  QCoro::Task<void> _createDmTeam();
  QCoro::Task<void> _editDmTeam(int index);
  QCoro::Task<void> _deleteDmTeam(int index);
  bool _persistDmTeams(const DmTeam& team);

  void rebuildClassic();
  void rebuildDm();
  void updateBody();
  [[nodiscard]] AppNavigator* navigator() const;
  [[nodiscard]] bool usesDemoTeamBuilder() const;
  void reportFailure(StoreAction action, const std::exception& error);
  void rereadTeams();
  void rereadDmTeams();
  // Runs `write` (one team's change), then reads the stored list again; see _persistTeams.
  bool persistTeams(StoreAction action, const std::function<void()>& write);
  bool persistDmTeams(StoreAction action, const std::function<void()>& write);
  // Records a team taken out of its list as deleted and removes it from the store; undoes the
  // record if that fails.
  void storeDeletion(const QString& name, const QString& id, bool mixedDoubles);
  // Puts a team from the builder into the list (new, or in the place of `edited`) and stores it.
  bool applyBuiltTeam(Team team, const std::optional<Team>& edited);
  static QCoro::Task<void> storeBuiltTeam(QPointer<TeamsScreen> screen, Team team, std::optional<Team> edited);
  void openBuilder(std::optional<Team> team);

  TeamsScreenLists _lists;
  GameDiscipline _discipline;
  TeamsChanged _onTeamsChanged;
  DmTeamsChanged _onDmTeamsChanged;
  TeamsScreenServices _services;
  std::vector<Team> _teams;
  std::vector<DmTeam> _dmTeams;
  // What the store held after the last copy or successful write: shown again when a failed
  // write leaves the store unreadable.
  std::vector<Team> _storedTeams;
  std::vector<DmTeam> _storedDmTeams;

  PageTitleBar* _titleBar;
  TeamsBody* _classic;
  TeamsBody* _dm;
};

// One discipline's body: the create button over the team cards, or the empty notice.
class TeamsBody : public QWidget {
  Q_OBJECT

 public:
  struct Card {
    QString name;
    QStringList lines;
  };

  explicit TeamsBody(bool mixedDoubles, QWidget* parent = nullptr);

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
  bool _mixedDoubles;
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
