/*
 * Holds the logic of the new game flow apart from its widgets: picker rows, the sheet's choices
 * and checks, guard stone placement and the creation of a Game. For the picker, teams of either
 * kind become PickerTeam entries, and rows then refer to those by index. NewGameModel keeps the
 * sheet's state: pickTeam() and pickColor() settle clashes between the sides by swapping,
 * goToStep2() is the check before page two, and result() gives the choices that buildNewGame()
 * turns into a game.
 */
#include "screens/home/new_game/new_game_rules.h"

#include "l10n/app_strings.h"
#include "sheet/sheet_geometry.h"

#include <QTextBoundaryFinder>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <limits>

namespace brumora {
namespace {

// Takes the first player with position number 4, or else the first player listed. An empty team
// gives a static blank player, so callers can read the names without a check. The reference may
// point into the team, which has to outlive it.
const Player& classicSkip(const Team& team) {
  static const Player kNobody{};
  for (const Player& p : team.players)
    if (p.positionNumber == 4) return p;
  return team.players.isEmpty() ? kNobody : team.players.first();
}

// Falls back to the full name when there is no short one.
QString dmPlayerText(const DmPlayer& p) {
  const QString shortName = p.shortName();
  return shortName.isEmpty() ? p.fullName() : shortName;
}

QString metres2(double metres) { return QString::number(metres, 'f', 2); }

}  // namespace

// ---- Team picker ----------------------------------------------------------------------------

std::vector<PickerTeam> pickerTeams(const AppStrings& s, const std::vector<Team>& classic,
                                    const std::vector<DmTeam>& dm) {
  std::vector<PickerTeam> out;
  // The two kinds are not mixed: a single doubles team is enough for the classic list to be
  // ignored.
  if (!dm.empty()) {
    for (const DmTeam& t : dm)
      out.push_back({t.name, {t.lead.fullName(), t.second.fullName()}, pickerDmSubtitle(s, t)});
    return out;
  }
  for (const Team& t : classic) {
    QStringList names;
    for (const Player& p : t.players) names << p.firstName + QLatin1Char(' ') + p.lastName;
    out.push_back({t.name, names, pickerClassicSubtitle(s, t)});
  }
  return out;
}

// pickerMatches() lowers the team's text but not the query, so typed text has to pass through here
// first. Input of blanks alone becomes empty and matches every team.
QString pickerQuery(const QString& typed) { return typed.trimmed().toLower(); }

bool pickerMatches(const PickerTeam& team, const QString& query) {
  if (query.isEmpty()) return true;
  if (team.name.toLower().contains(query)) return true;
  // A team is also found by any of its players, even when its own name doesn't match.
  return std::any_of(team.playerNames.begin(), team.playerNames.end(),
                     [&query](const QString& n) { return n.toLower().contains(query); });
}

std::vector<PickerRow> pickerRows(const AppStrings& s, const std::vector<PickerTeam>& teams,
                                  const QString& query) {
  std::vector<PickerRow> rows;
  // Holds positions in teams, not in the filtered list, so a row's index can be used on the
  // unfiltered vector.
  std::vector<int> kept;
  for (int i = 0; i < static_cast<int>(teams.size()); ++i)
    if (pickerMatches(teams[static_cast<std::size_t>(i)], query)) kept.push_back(i);
  if (kept.empty()) return rows;
  // A search or a list of fewer than five teams gives plain team rows without headers.
  if (!query.isEmpty() || teams.size() < 5) {
    for (int i : kept) rows.push_back({PickerRow::Kind::team, {}, i});
    return rows;
  }
  rows.push_back({PickerRow::Kind::header, s.recentTeams().toUpper(), -1});
  // The query is empty here and there are at least five teams, so the first three exist. They
  // appear again under the second header: five teams give 1 + 3 + 1 + 1 + 5 = 11 rows. Headers and
  // the gap carry index -1 and must not be used to look up a team.
  for (int i = 0; i < 3; ++i) rows.push_back({PickerRow::Kind::team, {}, i});
  rows.push_back({PickerRow::Kind::gap, {}, -1});
  rows.push_back({PickerRow::Kind::header, s.allTeams().toUpper(), -1});
  for (int i = 0; i < static_cast<int>(teams.size()); ++i) rows.push_back({PickerRow::Kind::team, {}, i});
  return rows;
}

QString pickerClassicSubtitle(const AppStrings& s, const Team& team) {
  const Player& skip = classicSkip(team);
  const QString skipName = (skip.firstName + QLatin1Char(' ') + skip.lastName).trimmed();
  if (!skipName.isEmpty()) {
    QString text = s.skipLabel() + QStringLiteral(": ") + skipName;
    // The player count is added only when there is someone besides the skip.
    if (team.players.size() > 1)
      text += QStringLiteral(" • ") + s.playersWithCount(team.players.size());
    return text;
  }
  // Reached when the skip has no name at all. The players' last names are listed instead, or first
  // names where the last is missing; nameless players leave no stray comma.
  QStringList names;
  for (const Player& p : team.players) {
    const QString n = p.lastName.isEmpty() ? p.firstName : p.lastName;
    if (!n.isEmpty()) names << n;
  }
  return names.join(QStringLiteral(", "));
}

QString pickerDmSubtitle(const AppStrings& s, const DmTeam& team) {
  return s.leadLabel() + QStringLiteral(": ") + dmPlayerText(team.lead) + QStringLiteral(" • ") +
         s.secondLabel() + QStringLiteral(": ") + dmPlayerText(team.second);
}

QString pickerAvatarLetter(const QString& name) {
  if (name.isEmpty()) return QStringLiteral("?");
  // Cuts at a grapheme boundary, so a letter with a combining mark or an emoji made of several
  // code units stays whole; left(1) could split it.
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
  const qsizetype end = finder.toNextBoundary();
  return name.left(end > 0 ? end : name.size()).toUpper();
}

PickerMark pickerMark(const QString& name, const std::optional<QString>& current,
                      const std::optional<QString>& opponent) {
  // The own choice is tested first, so it wins if both sides have the same name.
  if (current && *current == name) return PickerMark::chosen;
  if (opponent && *opponent == name) return PickerMark::opponent;
  return PickerMark::none;
}

// ---- New game sheet -------------------------------------------------------------------------

const QStringList& newGameStoneColors() {
  static const QStringList kColors{QStringLiteral("red"), QStringLiteral("yellow"), QStringLiteral("blue"),
                                   QStringLiteral("green")};
  return kColors;
}

const std::array<double, 3>& newGameButtonSizes() {
  // The sheet picks sizes by position and finds the current one with ==, so order and exact values
  // both matter.
  static constexpr std::array<double, 3> kSizes{1.0, 1.6, 2.0};
  return kSizes;
}

NewGameModel::NewGameModel(const NewGameModalArgs& args)
    : _rules(args.discipline.rules()),
      _team1(args.initialTeam1Name),
      _team2(args.initialTeam2Name),
      _color1(args.defaultTeam1Color.value_or(QStringLiteral("red"))),
      _color2(args.defaultTeam2Color.value_or(QStringLiteral("yellow"))),
      _buttonRadiusFeet(args.defaultButtonRadiusFeet.value_or(1.6)) {
  // Two equal colours open with team 2 yellow; two given yellows therefore stay equal and
  // Next refuses them until one is changed.
  if (_color1 == _color2) _color2 = QStringLiteral("yellow");
}

void NewGameModel::pickTeam(int side, const QString& name) {
  std::optional<QString>& mine = side == 1 ? _team1 : _team2;
  std::optional<QString>& other = side == 1 ? _team2 : _team1;
  // Taking the opponent's team swaps the two: with A against B, side 1 picking B gives B against
  // A. If side 1 had no team, side 2 is left empty. This has to happen before mine is overwritten.
  if (other && *other == name) other = mine;
  mine = name;
  _error.reset();
}

void NewGameModel::pickColor(int side, const QString& color) {
  QString& mine = side == 1 ? _color1 : _color2;
  QString& other = side == 1 ? _color2 : _color1;
  // Same swap as for teams: with red against yellow, side 1 picking yellow leaves side 2 with red.
  if (other == color) other = mine;
  mine = color;
  _error.reset();
}

void NewGameModel::swapTeams() {
  // Names and colours change sides together. _hammer isn't touched, so the hammer stays with the
  // side and not with the team that moved.
  std::swap(_team1, _team2);
  std::swap(_color1, _color2);
  _error.reset();
}

bool NewGameModel::goToStep2(const AppStrings& s) {
  // Stops at the first problem, and a refusal leaves the step as it was. Missing teams are tested
  // first because the next comparison reads both optionals. Equal names can come from the initial
  // arguments, as pickTeam() swaps instead of duplicating.
  if (!_team1 || !_team2) {
    _error = s.selectBothTeams();
  } else if (*_team1 == *_team2) {
    _error = s.teamsMustDiffer();
  } else if (_color1 == _color2) {
    _error = s.sameColorError();
  } else {
    _error.reset();
    _step = 2;
    return true;
  }
  return false;
}

// Does no checking of its own; a team that was not chosen comes out as an empty name.
NewGameResult NewGameModel::result() const {
  return {.team1Name = _team1.value_or(QString()),
          .team2Name = _team2.value_or(QString()),
          .team1Color = _color1,
          .team2Color = _color2,
          .ends = _rules.endsOf(_ends),
          .hammerColor = _hammer,
          .buttonRadiusFeet = _buttonRadiusFeet};
}

QString newGameTeamSubtitle(const AppStrings& s, const std::optional<QString>& name,
                            const std::vector<Team>& classic, const std::vector<DmTeam>& dm,
                            bool pairs) {
  if (!name) return {};
  // The flag decides which list is searched. The first team with the name counts, and an unknown
  // name gives an empty subtitle.
  if (pairs) {
    for (const DmTeam& t : dm)
      if (t.name == *name) return dmPlayerText(t.lead) + QStringLiteral(" / ") + dmPlayerText(t.second);
    return {};
  }
  for (const Team& t : classic) {
    if (t.name != *name) continue;
    const Player& skip = classicSkip(t);
    const QString skipName = (skip.firstName + QLatin1Char(' ') + skip.lastName).trimmed();
    if (!skipName.isEmpty()) return s.skipLabel() + QStringLiteral(": ") + skipName;
    // Without a named skip this shows the number of players, where the picker's subtitle lists
    // their names.
    return s.playersWithCount(t.players.size());
  }
  return {};
}

// Tells which page holds the control a lesson step points at, or nothing if the page should stay
// as it is: no run, a finished one, a step outside the list, or an anchor not on this sheet.
std::optional<int> tutorialNewGamePage(const std::optional<NewGameLessonRun>& run) {
  if (!run || run->finished) return std::nullopt;
  if (run->currentStep < 0 || run->currentStep >= static_cast<int>(run->stepAnchors.size()))
    return std::nullopt;
  const std::optional<TutorialAnchor> anchor = run->stepAnchors[static_cast<std::size_t>(run->currentStep)];
  if (!anchor) return std::nullopt;
  switch (*anchor) {
    case TutorialAnchor::newGameTeam1:
    case TutorialAnchor::newGameTeam2:
    case TutorialAnchor::newGameSwap:
    case TutorialAnchor::newGameHammer:
    case TutorialAnchor::newGameNext:
      return 1;
    case TutorialAnchor::newGameEnds:
    case TutorialAnchor::newGameButtonSize:
    case TutorialAnchor::newGameStart:
      return 2;
    default:
      return std::nullopt;
  }
}

// ---- Guard placement ------------------------------------------------------------------------

DmGuardSheetGeometry DmGuardSheetGeometry::forSize(double width, double height) {
  DmGuardSheetGeometry g;
  // Pixels per metre, the smaller of two fits, so that the drawing stays within 90% of the width
  // and inside the height less 24. At height 454 the second term is 430 / 8.6 = 50.
  g.scale = std::min(0.9 * width / sheet::kWidth, (height - 24) / 8.6);
  g.stoneRadius = sheet::kStoneDiameter * g.scale / 2;
  g.left = (width - sheet::kWidth * g.scale) / 2;
  g.right = g.left + sheet::kWidth * g.scale;
  g.centerX = width / 2;
  g.hogY = height - 12;
  g.teeY = height - 12 - sheet::kHogToTee * g.scale;
  g.houseFrontY = g.teeY + sheet::kTwelveFootRadius * g.scale;
  return g;
}

QPointF DmGuardSheetGeometry::position(DmGuardPlacement placement) const {
  const DmGuardPlacementInfo& info = dmGuardPlacementInfo(placement);
  const double markY = houseFrontY + info.markMeters * scale;
  // The stone touches the mark with its edge, not its centre. With the house front at 200, scale
  // 50 and a mark at 1 m, the mark is at 250; a radius of 7 puts the centre at 243 above it or 257
  // below.
  return {centerX, info.above ? markY - stoneRadius : markY + stoneRadius};
}

// The lower limit keeps small drawings tappable: a stone 14 pixels wide would give 22.4, so 26
// applies, while one of 20 gives 32.
double DmGuardSheetGeometry::hitReach() const { return std::max(1.6 * stoneDiameter(), 26.0); }

std::optional<DmGuardPlacement> DmGuardSheetGeometry::hitTest(QPointF tap) const {
  std::optional<DmGuardPlacement> nearest;
  double best = std::numeric_limits<double>::infinity();
  for (const DmGuardPlacementInfo& info : dmGuardPlacements()) {
    const QPointF d = tap - position(info.value);
    const double distance = std::hypot(d.x(), d.y());
    // Strictly less, so on a tie the earlier placement in the list stays.
    if (distance < best) {
      best = distance;
      nearest = info.value;
    }
  }
  // The nearest placement counts only within reach; a tap exactly at the reach distance already
  // misses.
  if (nearest && best < hitReach()) return nearest;
  return std::nullopt;
}

QStringList dmGuardInfoLines(const AppStrings& s, DmGuardPlacement placement) {
  const DmGuardPlacementInfo& info = dmGuardPlacementInfo(placement);
  // The metre sign is the same in every language.
  const QString metre = QString::fromUtf8(" \xD0\xBC)");
  return {QString::fromUtf8(info.markFeet) + QStringLiteral(" (") + metres2(info.markMeters) + metre +
              QStringLiteral(" · ") + (info.above ? s.guardAbovePoint() : s.guardBelowPoint()),
          s.powerPlayOffset() + QLatin1Char(' ') + QString::fromUtf8(info.powerPlayOffsetFeet) +
              QStringLiteral(" (") + metres2(info.powerPlayOffsetMeters) + metre};
}

QString dmGuardMarkLabel(const DmPointInfo& info) {
  // The 'g' format drops trailing zeros, so 1.5 reads "1.5" here but "1.50" in the info lines,
  // which use two fixed decimals.
  return QString::fromUtf8(info.markFeet) + QStringLiteral(" (") + QString::number(info.markMeters, 'g', 10) +
         QString::fromUtf8("\xD0\xBC)");
}

DmGuardDialogLayout DmGuardDialogLayout::forWindow(QSize window) {
  DmGuardDialogLayout l;
  // The shorter side decides, so turning the device doesn't change the class. 1024 x 768 is wide
  // with a maximum width of 740 and height of 691, 768 x 1024 gets 560, and 900 x 500 gets 440.
  l.tablet = std::min(window.width(), window.height()) >= 600;
  l.wide = l.tablet && window.width() > window.height() && window.width() >= 700;
  l.maxWidth = l.wide ? 740 : l.tablet ? 560 : 440;
  l.maxHeight = static_cast<int>(window.height() * 0.9);
  l.sideMargin = l.tablet ? 32 : 16;
  l.verticalMargin = l.tablet ? 24 : 20;
  return l;
}

// ---- The new game ---------------------------------------------------------------------------

Game buildNewGame(const NewGameResult& result, bool isMixedDoubles, std::optional<DmGuardPlacement> guard) {
  Game game;
  game.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
  // Team 1 goes into the red field and team 2 into the yellow one whatever their stones; the
  // colours really played are in team1Color and team2Color. This matches hammerColor, where "red"
  // means side 1.
  game.redTeamName = result.team1Name;
  game.yellowTeamName = result.team2Name;
  game.createdAt = DateTime::now();
  // Mixed doubles is set to 8 ends here regardless of what the result carries.
  game.ends = isMixedDoubles ? 8 : result.ends;
  game.tournamentId.reset();
  game.status = GameStatus::ongoing;
  game.hammerTeamColor = result.hammerColor;
  // Stores the enumerator's number, so renumbering DmGuardPlacement would change the meaning of
  // games that already hold one. A guard passed for a classic game is ignored.
  if (isMixedDoubles && guard) game.dmGuardPlacementIndex = static_cast<int>(*guard);
  game.team1Color = result.team1Color;
  game.team2Color = result.team2Color;
  game.buttonRadiusFeet = result.buttonRadiusFeet;
  return game;
}

}  // namespace brumora
