#pragma once

#include "discipline/discipline.h"
#include "models/dm_guard_placement.h"
#include "models/dm_team.h"
#include "models/game.h"
#include "models/team.h"
#include "tutorial/tutorial_anchor.h"

#include <QPointF>
#include <QSize>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

namespace brumora {

class AppStrings;

// ---- Team picker ----------------------------------------------------------------------------

// One team as the picker lists it, whichever discipline it comes from.
struct PickerTeam {
  QString name;
  QStringList playerNames;
  QString subtitle;
};

// The list the picker uses: the mixed-doubles teams when given and non-empty, else the classic.
[[nodiscard]] std::vector<PickerTeam> pickerTeams(const AppStrings& s, const std::vector<Team>& classic,
                                                  const std::vector<DmTeam>& dm);
// The typed text as the picker compares it: trimmed, lower case.
[[nodiscard]] QString pickerQuery(const QString& typed);
[[nodiscard]] bool pickerMatches(const PickerTeam& team, const QString& query);

// One row of the list area: a section header or a team (by index into the list in use).
struct PickerRow {
  enum class Kind { header, gap, team } kind = Kind::team;
  QString header;  // the header's text, already upper case
  int team = -1;
};
// The list area for `query`; empty when no team is kept (the empty state).
[[nodiscard]] std::vector<PickerRow> pickerRows(const AppStrings& s, const std::vector<PickerTeam>& teams,
                                                const QString& query);

[[nodiscard]] QString pickerClassicSubtitle(const AppStrings& s, const Team& team);
[[nodiscard]] QString pickerDmSubtitle(const AppStrings& s, const DmTeam& team);
// The first user-perceived character of the name in upper case; "?" for an empty name.
[[nodiscard]] QString pickerAvatarLetter(const QString& name);

enum class PickerMark { none, chosen, opponent };
[[nodiscard]] PickerMark pickerMark(const QString& name, const std::optional<QString>& current,
                                    const std::optional<QString>& opponent);

// ---- New game sheet -------------------------------------------------------------------------

// What the sheet completes with. Team 1 is always the "red" side, team 2 the "yellow" side.
struct NewGameResult {
  QString team1Name;
  QString team2Name;
  QString team1Color;
  QString team2Color;
  int ends = 8;
  QString hammerColor;
  double buttonRadiusFeet = 1.6;

  friend bool operator==(const NewGameResult&, const NewGameResult&) = default;
};

// The four stone colours the sheet offers, in order.
[[nodiscard]] const QStringList& newGameStoneColors();
[[nodiscard]] const std::array<double, 3>& newGameButtonSizes();

struct NewGameModalArgs {
  std::vector<Team> classicTeams{};
  std::vector<DmTeam> dmTeams{};
  // The new game's discipline: the pairs' teams and its fixed number of ends (classic by default).
  Discipline discipline{};
  std::optional<double> defaultButtonRadiusFeet{};
  std::optional<QString> defaultTeam1Color{};
  std::optional<QString> defaultTeam2Color{};
  std::optional<QString> initialTeam1Name{};
  std::optional<QString> initialTeam2Name{};
  bool preview = false;
};

// The rules of the open sheet, without widgets.
class NewGameModel {
 public:
  explicit NewGameModel(const NewGameModalArgs& args);

  [[nodiscard]] int step() const { return _step; }
  [[nodiscard]] const std::optional<QString>& teamName(int side) const { return side == 1 ? _team1 : _team2; }
  [[nodiscard]] const QString& teamColor(int side) const { return side == 1 ? _color1 : _color2; }
  [[nodiscard]] const QString& hammer() const { return _hammer; }
  [[nodiscard]] int ends() const { return _ends; }
  [[nodiscard]] double buttonRadiusFeet() const { return _buttonRadiusFeet; }
  [[nodiscard]] const std::optional<QString>& error() const { return _error; }

  // A team picked for `side`: picking the other side's team moves this side's previous one there.
  void pickTeam(int side, const QString& name);
  // Picking the other side's colour gives that side this side's previous colour.
  void pickColor(int side, const QString& color);
  void swapTeams();
  void setHammer(const QString& side) { _hammer = side; }
  void setEnds(int ends) { _ends = ends; }
  void setButtonRadiusFeet(double feet) { _buttonRadiusFeet = feet; }
  // Checks step 1 and moves on; false (with the error set) when something is missing.
  bool goToStep2(const AppStrings& s);
  void back() { _step = 1; }
  // The tutorial's page, shown without checks.
  void showPage(int page) { _step = page; }
  [[nodiscard]] NewGameResult result() const;

 private:
  DisciplineRules _rules;
  int _step = 1;
  std::optional<QString> _team1;
  std::optional<QString> _team2;
  QString _color1;
  QString _color2;
  QString _hammer = QStringLiteral("yellow");
  int _ends = 8;
  double _buttonRadiusFeet;
  std::optional<QString> _error;
};

// The subtitle under a chosen team's name on the sheet's card; empty for none or an unknown name.
[[nodiscard]] QString newGameTeamSubtitle(const AppStrings& s, const std::optional<QString>& name,
                                          const std::vector<Team>& classic, const std::vector<DmTeam>& dm,
                                          bool pairs);

// The lesson run as the sheet reads it: the anchor of each step (none for a step without one),
// the current step and whether the run has finished.
struct NewGameLessonRun {
  std::vector<std::optional<TutorialAnchor>> stepAnchors;
  int currentStep = 0;
  bool finished = false;
};
// The sheet's page the run's current step needs: 1, 2, or none.
[[nodiscard]] std::optional<int> tutorialNewGamePage(const std::optional<NewGameLessonRun>& run);

// ---- Guard placement ------------------------------------------------------------------------

// The layout of the guard sheet drawing in a view of the given size; y grows downward.
struct DmGuardSheetGeometry {
  double scale = 0;  // pixels per metre
  double stoneRadius = 0;
  double left = 0;
  double right = 0;
  double centerX = 0;
  double teeY = 0;
  double houseFrontY = 0;
  double hogY = 0;

  [[nodiscard]] static DmGuardSheetGeometry forSize(double width, double height);
  [[nodiscard]] double stoneDiameter() const { return 2 * stoneRadius; }
  [[nodiscard]] QPointF position(DmGuardPlacement placement) const;
  [[nodiscard]] double hitReach() const;
  // The nearest placement within reach of the tap; ties go to the earlier placement.
  [[nodiscard]] std::optional<DmGuardPlacement> hitTest(QPointF tap) const;
};

// The info card's two lines for the placement.
[[nodiscard]] QStringList dmGuardInfoLines(const AppStrings& s, DmGuardPlacement placement);
// The mark label on the drawing: "6' 6\" (1.981м)".
[[nodiscard]] QString dmGuardMarkLabel(const DmPointInfo& info);

// The layout of the guard dialog in a window of the given size.
struct DmGuardDialogLayout {
  bool tablet = false;
  bool wide = false;
  int maxWidth = 440;
  int maxHeight = 0;
  int sideMargin = 16;
  int verticalMargin = 20;
  [[nodiscard]] static DmGuardDialogLayout forWindow(QSize window);
};

// ---- The new game ---------------------------------------------------------------------------

// The record stored for a new game: team 1 red, team 2 yellow; mixed doubles always 8 ends.
[[nodiscard]] Game buildNewGame(const NewGameResult& result, bool isMixedDoubles,
                                std::optional<DmGuardPlacement> guard);

}  // namespace brumora
