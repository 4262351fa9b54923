#pragma once

#include "models/game.h"
#include "models/team.h"
#include "models/tournament.h"
#include "screens/home/home_cards.h"
#include "screens/home/home_deps.h"
#include "models/game_discipline.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QMenu;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace brumora {

class OneLineLabel;

class DisciplinePill;
class GameStore;
class HeroBanner;
class PaintedRowList;
class SectionHeader;
class StoreChangeBatch;
class StoreWatcher;
class TournamentCard;
class TutorialHelpButton;

// The Home tab: greeting, discipline pill, data menu, the New game banner, the tournaments
// strip and the saved games of the current discipline.
class HomeScreen : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kCompactBelowHeight = 680;
  static constexpr qint64 kMaxImportBytes = 256LL * 1024 * 1024;

  HomeScreen(std::vector<Team> teams, GameDiscipline discipline,
             std::function<void(std::vector<Team>)> onTeamsLoaded, HomeScreenDeps deps,
             QWidget* parent = nullptr);
  ~HomeScreen() override;

  // The shell's face: another classic team list (adopted, not loaded), the discipline (the
  // lists are read again when it changes), the interface language. The lists follow the store
  // of the discipline shown: what any write changes (a sync run, an import, another page) shows
  // without asking.
  void setTeams(std::vector<Team> teams);
  void setDiscipline(GameDiscipline discipline);
  void retranslate();

  [[nodiscard]] GameDiscipline discipline() const { return _shown.kind(); }
  // The classic teams: the last loaded list, or the shell's.
  [[nodiscard]] const std::vector<Team>& teams() const { return _loadedTeams ? *_loadedTeams : _inputTeams; }
  [[nodiscard]] std::vector<Game> games() const { return _games.records(); }
  [[nodiscard]] const std::vector<Tournament>& tournaments() const { return _tournaments; }
  [[nodiscard]] const std::optional<QString>& username() const { return _username; }
  [[nodiscard]] bool isCompact() const { return _compact; }
  [[nodiscard]] int stripHeight() const;
  [[nodiscard]] QString greetingText() const;
  [[nodiscard]] const HomeGameTilePainter& gameTiles() const { return _tilePainter; }
  [[nodiscard]] PaintedRowList* gameList() const { return _gameList; }
  [[nodiscard]] QWidget* emptyGamesCard() const { return _emptyGames; }
  [[nodiscard]] QWidget* emptyTournamentsCard() const { return _emptyTournaments; }
  // Shown in place of each list until its first read for the current discipline has ended.
  [[nodiscard]] QWidget* gamesLoadingCard() const { return _gamesLoading; }
  [[nodiscard]] QWidget* tournamentsLoadingCard() const { return _tournamentsLoading; }
  // The strip's cards made so far, in order: the first tournaments, those in view or reached by
  // scrolling, Tab or the arrows, and a few beyond them.
  [[nodiscard]] QList<QWidget*> tournamentCards() const;
  [[nodiscard]] QToolButton* dataMenuButton() const { return _menuButton; }
  [[nodiscard]] QMenu* dataMenu() const { return _menu; }
  [[nodiscard]] QAbstractButton* disciplinePill() const;
  [[nodiscard]] QPushButton* savedGamesAllLink() const;
  [[nodiscard]] QPushButton* tournamentsAllLink() const;
  [[nodiscard]] QPushButton* newTournamentLink() const;
  [[nodiscard]] QPushButton* newGameButton() const;
  [[nodiscard]] QScrollArea* scrollArea() const { return _scroll; }
  // Whether a whole-data export or a shots CSV is being prepared (one at a time).
  [[nodiscard]] bool isExporting() const { return _exporting; }

  // Reads the saved games again (a game recorded from elsewhere).
  QCoro::Task<> reloadGames() { return _loadGames(); }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QCoro::Task<> _loadTeams();
  QCoro::Task<> _loadGames();
  QCoro::Task<> _loadTournaments();
  QCoro::Task<> _loadUsername();

  QCoro::Task<> _exportData();
  QCoro::Task<> _exportShotsCsv();
  QCoro::Task<> _importData();
  QCoro::Task<> _deleteGame(Game game);
  QCoro::Task<> _deleteTournament(Tournament tournament, int position);
  QCoro::Task<> _openSavedGame(Game game);
  QCoro::Task<> _openAllGames();
  QCoro::Task<> _createNewGame();
  QCoro::Task<> _createTournament();
  QCoro::Task<> _openTournament(Tournament tournament);
  QCoro::Task<> _openAllTournaments();
  [[nodiscard]] std::optional<QRect> _shareOrigin() const;

  QCoro::Task<> waitForTurn();
  void build();
  void rebuildGames();
  void rebuildTournaments();
  // The strip's cards follow the tournaments: changed in place where the kept ones keep their
  // order (false when they do not), else made again.
  [[nodiscard]] bool updateStrip();
  void rebuildStrip();
  TournamentCard* makeStripCard(const Tournament& tournament, QWidget* row);
  // The strip as tall as its cards, and its scroll bar's room below them when it has one.
  void sizeStrip();
  // How many cards the strip must have made: those in view and a few beyond, and those up to the
  // card (or close button) the keyboard is on and a few beyond it.
  [[nodiscard]] int stripCardsWanted() const;
  // Makes the cards up to `count` that are not made yet, at the strip's end.
  void growStrip(int count);
  // The room the tournaments without a card yet take, so the strip scrolls as far as they reach.
  void sizeStripRest();
  [[nodiscard]] int stripIndexOf(const TournamentCard* card) const;
  [[nodiscard]] QWidget* stripTabPredecessor() const;
  // Follows the store of the discipline shown.
  void watchStore();
  void storeChanged(const StoreChangeBatch& batch);
  void applyCompact();
  void showComingSoon();
  void showSnack(const QString& message, int ms, QString actionLabel = {},
                 std::function<void()> onAction = {});
  void shareLater(QString path, QString mime, QString subject);
  // The "preparing export" notice while an export runs; beginExport is false when one already runs.
  [[nodiscard]] bool beginExport();
  void endExport();
  // A shell built without stores (its own tests) shows empty lists.
  [[nodiscard]] bool hasStores() const { return _shown.store() != nullptr; }
  // The teams of a tournament of `discipline`.
  [[nodiscard]] DisciplineTeams rosterOf(const Discipline& discipline) const;
  // The discipline of `kind` as the deps give it, else over no store.
  [[nodiscard]] Discipline chosen(GameDiscipline kind) const;
  [[nodiscard]] int windowHeight() const;

  HomeScreenDeps _deps;
  std::vector<Team> _inputTeams;
  // The discipline shown, over its store.
  Discipline _shown;
  std::function<void(std::vector<Team>)> _onTeamsLoaded;

  HomeGameModel _games{gameKey};
  std::vector<Tournament> _tournaments;
  StoreWatcher* _watcher = nullptr;
  std::optional<QString> _username;
  std::optional<std::vector<Team>> _loadedTeams;
  // A load applies only when it is its list's newest request.
  int _gamesRequest = 0;
  int _tournamentsRequest = 0;
  // Loads waiting for their turn, which read what is stored by then.
  int _gamesWaiting = 0;
  int _tournamentsWaiting = 0;
  // Whether each list has been read for the current discipline (a shell without stores has
  // nothing to read).
  bool _gamesRead = false;
  bool _tournamentsRead = false;
  bool _started = false;
  int _queuedLoads = 0;
  bool _compact = false;
  bool _exporting = false;

  HomeGameTilePainter _tilePainter;
  QScrollArea* _scroll = nullptr;
  QVBoxLayout* _column = nullptr;
  OneLineLabel* _greeting = nullptr;
  QLabel* _brand = nullptr;
  TutorialHelpButton* _help = nullptr;
  DisciplinePill* _pill = nullptr;
  QToolButton* _menuButton = nullptr;
  QMenu* _menu = nullptr;
  HeroBanner* _banner = nullptr;
  SectionHeader* _tournamentsHeader = nullptr;
  SectionHeader* _gamesHeader = nullptr;
  QScrollArea* _strip = nullptr;
  QWidget* _stripRow = nullptr;
  QHBoxLayout* _stripLayout = nullptr;
  // The strip's cards, in order, and the tournaments they show: the first of `_tournaments`,
  // made as the strip is scrolled or the keyboard moves along it.
  std::vector<TournamentCard*> _stripCards;
  QWidget* _stripRest = nullptr;
  std::vector<Tournament> _stripShown;
  QWidget* _emptyTournaments = nullptr;
  QWidget* _emptyGames = nullptr;
  QWidget* _gamesLoading = nullptr;
  QWidget* _tournamentsLoading = nullptr;
  QLabel* _emptyGamesPicture = nullptr;
  PaintedRowList* _gameList = nullptr;
  QList<QWidget*> _gaps;
  QList<int> _gapHeights;
};

}  // namespace brumora
