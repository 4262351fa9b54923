/*
 * Joins a discipline's shots with their games, tournaments, teams and end scores and writes them
 * as CSV text into a single string. The loaders fill a CsvExportInput; buildShotsCsv indexes it by
 * id, groups the shots by game and sends the fields through RowWriter, which closes a field with a
 * comma that endLine turns into the line break. FirstStoneWalk carries the hammer from end to end,
 * so a game's rows have to be sorted by end before they are written. The indexes hold pointers
 * into the input, which must stay unchanged meanwhile.
 */
#include "services/export/shots_csv.h"

#include "json/real_format.h"
#include "models/discipline_teams.h"
#include "models/dm_power_play.h"
#include "stats/player_attribution.h"
#include "stats/shot_groups.h"
#include "storage/game_store.h"

#include <QHash>
#include <QStringEncoder>

#include <algorithm>
#include <charconv>
#include <limits>
#include <map>
#include <optional>

namespace brumora {

namespace {

// The names stand in the order in which buildShotsCsv writes its fields. A column added or moved
// here needs the same change there, as nothing checks the two against each other.
constexpr std::string_view kHeader =
    "game_id,game_date,game_title,game_status,final_red_score,final_yellow_score,tournament_id,"
    "tournament_name,end_number,shot_number,team_color,team_name,player_name,player_position,"
    "shot_type,difficulty,score_percent,turn,target_x,target_y,broom_x,broom_y,note,tactic_note,"
    "team_note,first_stone_team,hammer_team,has_hammer,end_red_score,end_yellow_score,"
    "end_result_type\n";

// A byte search is enough on UTF-8 text, because these four ASCII characters never occur inside a
// multi-byte sequence.
bool needsQuotes(std::string_view field) {
  return field.find_first_of(",\"\n\r") != std::string_view::npos;
}

void appendQuoted(std::string& out, std::string_view field) {
  out.push_back('"');
  for (char c : field) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

// Appends rows into one buffer; every field goes through the CSV quoting.
class RowWriter {
 public:
  explicit RowWriter(std::string& out) : _out(out) {}

  // Encodes straight into the row buffer. One UTF-16 unit takes at most 3 bytes of UTF-8 (a
  // surrogate pair takes 4 for its two units), so the buffer is first grown to that bound and then
  // cut back to what was written.
  void text(QStringView value) {
    const std::size_t start = _out.size();
    _out.resize(start + std::size_t(value.size()) * 3);
    char* end = _encoder.appendToBuffer(_out.data() + start, value);
    _out.resize(std::size_t(end - _out.data()));
    const std::string_view written(_out.data() + start, _out.size() - start);
    if (needsQuotes(written)) {
      // The copy is needed: the field's bytes sit in the very buffer that is cut back and then
      // overwritten with the quoted form.
      const std::string field(written);
      _out.resize(start);
      appendQuoted(_out, field);
    }
    _out.push_back(',');
  }
  void text(const QString& value) { text(QStringView(value)); }
  void text(const std::optional<QString>& value) {
    if (value) text(QStringView(*value));
    else empty();
  }
  void ascii(std::string_view value) {  // known not to need quotes
    _out += value;
    _out.push_back(',');
  }
  void integer(std::int64_t value) {
    // The longest 64-bit value, -9223372036854775808, has 20 characters, so the conversion cannot
    // run out of room.
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    _out.append(buf, r.ptr);
    _out.push_back(',');
  }
  void integer(const std::optional<std::int64_t>& value) {
    if (value) integer(*value);
    else empty();
  }
  void real(const std::optional<double>& value) {
    if (value) json::appendReal(_out, *value);
    _out.push_back(',');
  }
  void empty() { _out.push_back(','); }
  // The last field of a line: its separator becomes the line end.
  void endLine() { _out.back() = '\n'; }

  [[nodiscard]] std::string& buffer() { return _out; }

 private:
  std::string& _out;
  // Stateless, so nothing left over from one field, such as half a surrogate pair, reaches the
  // next.
  QStringEncoder _encoder{QStringEncoder::Utf8, QStringEncoder::Flag::Stateless};
};

// The side that throws first in each end, walked from end 1: the scorer of an end gives up the
// hammer; a blank end, or one without a score, keeps it in classic play and passes it in mixed
// doubles. Ends are asked for in ascending order; long runs without scores are skipped at once.
class FirstStoneWalk {
 public:
  FirstStoneWalk(const std::map<std::int64_t, const EndScore*>& scores, bool firstRed,
                 bool mixedDoubles)
      : _scores(scores), _firstRed(firstRed), _mixedDoubles(mixedDoubles) {}

  // Whether red throws first in `end` (at least 1, not below an end asked before).
  bool firstRedIn(std::int64_t end) {
    // _firstRed holds for the end _end, and both move forward together. Classic example, red first
    // and red scoring 2 in end 3: asking for end 3 passes over ends 1 and 2 and keeps red; asking
    // for end 4 takes in the score, and red, having scored, throws first again.
    while (_end < end) {
      const auto it = _scores.lower_bound(_end);
      // With no score left the maximum stands in, so the test below succeeds and the loop ends. It
      // also means that scored + 1 cannot overflow, as that line is reached only with scored below
      // end.
      const std::int64_t scored = it == _scores.end() ? std::numeric_limits<std::int64_t>::max()
                                                      : it->first;
      if (scored >= end) {
        passOver(end - _end);
        _end = end;
        break;
      }
      passOver(scored - _end);
      const EndScore& s = *it->second;
      if (s.redScore == 0 && s.yellowScore == 0) {
        passOver(1);
      } else {
        _firstRed = s.redScore > s.yellowScore;
      }
      _end = scored + 1;
    }
    return _firstRed;
  }

 private:
  // `count` ends without a score (or blank).
  void passOver(std::int64_t count) {
    // Only the parity counts, as two passes cancel out: 3 ends without a score swap the sides
    // once, 4 leave them as they were.
    if (_mixedDoubles && (count & 1) != 0) _firstRed = !_firstRed;
  }

  const std::map<std::int64_t, const EndScore*>& _scores;
  bool _firstRed;
  bool _mixedDoubles;
  std::int64_t _end = 1;
};

std::string_view colourWord(bool red) { return red ? "red" : "yellow"; }

// Empty without a stored score. With the hammer at red, 1 point for red is a "force", 2 are
// "score_with_hammer" and 1 for yellow is a "steal"; points scored while the hammer side is
// unknown are just "score".
std::string_view endResultType(const EndScore* score, std::optional<bool> hammerRed) {
  if (!score) return {};
  if (score->redScore == 0 && score->yellowScore == 0) return "blank";
  if (!hammerRed) return "score";
  const bool scorerRed = score->redScore > score->yellowScore;
  if (scorerRed != *hammerRed) return "steal";
  const std::int64_t hammerPoints = *hammerRed ? score->redScore : score->yellowScore;
  return hammerPoints == 1 ? "force" : "score_with_hammer";
}

// Each delivery's place in its side's throwing order of the end, compared by the exact stored
// side word; for games whose shots carry a word other than "red" and "yellow".
std::optional<std::size_t> exactDeliveryIndex(std::span<const ShotRecord* const> gameShots,
                                              const ShotRecord& shot) {
  std::vector<std::int64_t> numbers;
  for (const ShotRecord* s : gameShots) {
    if (s->shotNumber > 0 && s->endNumber == shot.endNumber && s->team == shot.team) {
      numbers.push_back(s->shotNumber);
    }
  }
  std::sort(numbers.begin(), numbers.end());
  // The first equal number is found, so among 2, 4 and 6 shot 4 has index 1, and two records both
  // numbered 4 would share it.
  const auto it = std::lower_bound(numbers.begin(), numbers.end(), shot.shotNumber);
  if (it == numbers.end() || *it != shot.shotNumber) return std::nullopt;
  return std::size_t(it - numbers.begin());
}


}  // namespace

CsvExportInput loadCsvExportInput(GameStore& store) {
  std::vector<ShotRecord> shots = store.loadShots(true);
  CsvExportInput input = loadCsvExportLists(store);
  input.shots = std::move(shots);
  return input;
}

CsvExportInput loadCsvExportLists(GameStore& store) {
  CsvExportInput input;
  input.games = store.loadGames(true);
  input.teams = store.loadDisciplineTeams(true).asClassicTeams();
  input.endScores = store.loadEndScores();
  input.tournaments = store.loadTournaments(true);
  return input;
}

std::string csvEscape(std::string_view field) {
  std::string out;
  csvEscape(out, field);
  return out;
}

// Appends, keeping what `out` already holds; `field` must not point into `out`, whose growth can
// move the bytes.
void csvEscape(std::string& out, std::string_view field) {
  if (needsQuotes(field)) appendQuoted(out, field);
  else out += field;
}

std::string buildShotsCsv(const CsvExportInput& input) {
  // Later entries of one key replace earlier ones.
  QHash<QString, const Game*> games;
  for (const Game& g : input.games) games.insert(g.id, &g);
  QHash<QString, const Tournament*> tournaments;
  for (const Tournament& t : input.tournaments) tournaments.insert(t.id, &t);
  QHash<QString, std::map<std::int64_t, const EndScore*>> scoresByGame;
  // The first score of each end.
  for (const EndScore& s : input.endScores) scoresByGame[s.gameId].emplace(s.endNumber, &s);
  // Static because the walk keeps a reference to the map it is given; one shared empty map serves
  // the games without scores.
  static const std::map<std::int64_t, const EndScore*> kNoScores;

  const ShotsByGame byGame(input.shots);
  std::vector<const ShotsByGame::Group*> groups;
  groups.reserve(byGame.groups().size());
  for (const ShotsByGame::Group& g : byGame.groups()) groups.push_back(&g);
  std::sort(groups.begin(), groups.end(),
            [](const auto* a, const auto* b) { return a->gameId < b->gameId; });

  const TeamRoster roster(input.teams);
  std::string out;
  // Rows run to about 300 bytes; longer ones let the buffer grow once, geometrically.
  out.reserve(kHeader.size() + input.shots.size() * 320);
  out += kHeader;
  RowWriter row(out);
  std::vector<ShotKey> keys;
  std::vector<const ShotRecord*> rows;
  std::string prefix;

  for (const ShotsByGame::Group* group : groups) {
    const Game* game = games.value(group->gameId, nullptr);
    const auto scoresIt = scoresByGame.constFind(group->gameId);
    const auto& scores = scoresIt == scoresByGame.cend() ? kNoScores : *scoresIt;

    rows.clear();
    bool oddSides = false;
    for (const ShotRecord* s : group->shots) {
      // One unusual side word, even on a marker, switches the whole game to exactDeliveryIndex,
      // since the index's own lookup is told only red or not red.
      if (s->team != u"red" && s->team != u"yellow") oddSides = true;
      if (!isDmPowerPlayMarker(*s)) rows.push_back(s);
    }
    if (rows.empty()) continue;
    // FirstStoneWalk relies on ascending ends; the stable sort keeps records with equal end and
    // shot numbers in the order the group lists them.
    std::stable_sort(rows.begin(), rows.end(), [](const ShotRecord* a, const ShotRecord* b) {
      return a->endNumber != b->endNumber ? a->endNumber < b->endNumber
                                          : a->shotNumber < b->shotNumber;
    });

    fillShotKeys(group->shots, keys);
    const GameShotsIndex index(roster, group->shots, keys, game ? game->redTeamName : QString(),
                               game ? game->yellowTeamName : QString());
    // Either sign is enough: a guard placement stored with the game, or the roster, which also
    // covers shots whose game is not in the list.
    const bool mixedDoubles =
        (game && game->dmGuardPlacementIndex.has_value()) || roster.isMixedDoubles();
    std::optional<FirstStoneWalk> walk;
    // The side without the hammer throws first, so a game hammer of "red" starts with yellow and
    // any other value with red.
    if (game) walk.emplace(scores, game->hammerTeamColor != u"red", mixedDoubles);

    // The game's eight columns, the same on each of its rows.
    const std::size_t rowStart = out.size();
    row.text(group->gameId);
    if (game) {
      row.text(game->createdAt.toIso8601());
      row.text(QString(game->redTeamName + QStringLiteral(" vs ") + game->yellowTeamName));
      row.text(gameStatusName(game->status));
      row.integer(game->finalRedScore);
      row.integer(game->finalYellowScore);
      row.text(game->tournamentId);
      const Tournament* t =
          game->tournamentId ? tournaments.value(*game->tournamentId, nullptr) : nullptr;
      if (t) row.text(t->name);
      else row.empty();
    } else {
      for (int i = 0; i < 7; ++i) row.empty();
    }
    // The columns are written once, kept here and cut off the buffer again, so encoding and
    // quoting them happens once per game and not for each shot.
    prefix.assign(out, rowStart, std::string::npos);
    out.resize(rowStart);

    for (const ShotRecord* shotPtr : rows) {
      const ShotRecord& shot = *shotPtr;
      out += prefix;
      row.integer(shot.endNumber);
      row.integer(shot.shotNumber);
      row.text(shot.team);
      const bool red = shot.team == u"red";
      if (game) row.text(red ? game->redTeamName : game->yellowTeamName);
      else row.empty();
      row.text(game ? index.playerName(shot) : shot.playerName);

      std::optional<std::size_t> place;
      if (shot.shotNumber > 0) {
        place = oddSides ? exactDeliveryIndex(group->shots, shot)
                         : index.deliveryIndex(shot.endNumber, shot.shotNumber, red);
      }
      // Places count from 0. In mixed doubles 0 and 4 give "1" and the others "2"; otherwise a
      // player has two stones in a row, so 0 and 1 give 1, and 6 and 7 give 4.
      if (!place) row.empty();
      else if (mixedDoubles) row.ascii(*place == 0 || *place == 4 ? "1" : "2");
      else row.integer(std::int64_t(*place / 2 + 1));

      row.text(shot.shotCategory);
      row.integer(shot.difficulty);
      row.integer(shot.scorePercent);
      row.text(shot.turn);
      row.real(shot.targetX);
      row.real(shot.targetY);
      row.real(shot.broomX);
      row.real(shot.broomY);
      row.text(shot.note);
      row.text(shot.tacticNote);
      row.text(shot.teamNote);

      std::optional<bool> hammerRed;
      // The walk starts at end 1, so a lower end number leaves the three hammer columns empty and
      // hammerRed unset.
      if (walk && shot.endNumber >= 1) {
        const bool firstRed = walk->firstRedIn(shot.endNumber);
        hammerRed = !firstRed;
        row.ascii(colourWord(firstRed));
        row.ascii(colourWord(!firstRed));
        row.ascii(shot.team == (firstRed ? u"yellow" : u"red") ? "true" : "false");
      } else {
        row.empty();
        row.empty();
        row.empty();
      }
      const auto scoreIt = scores.find(shot.endNumber);
      const EndScore* score = scoreIt == scores.end() ? nullptr : scoreIt->second;
      if (score) {
        row.integer(score->redScore);
        row.integer(score->yellowScore);
      } else {
        row.empty();
        row.empty();
      }
      // Without a score the word is empty, but its comma is still written, which endLine needs as
      // the character to replace.
      row.ascii(endResultType(score, hammerRed));
      row.endLine();
    }
  }
  return out;
}

}  // namespace brumora
