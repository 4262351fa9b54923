#pragma once

// The pulled data set of the whole-data exchange, read record by record from the bytes as they
// arrive, so that a season of data never exists as one text or one JSON tree.

#include "json/json_fwd.h"
#include "models/dm_team.h"
#include "models/end_score.h"
#include "models/game.h"
#include "models/shot_record.h"
#include "models/stone_position.h"
#include "models/tactic_board.h"
#include "models/team.h"
#include "models/tournament.h"

#include <QString>

#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace brumora {

// The records of one list of the set, in received order. A record that could not be read ends
// the list: `error` holds what reading it threw, and the records after it are not read.
template <typename T>
struct LegacyPulledList {
  std::vector<T> records;
  std::exception_ptr error;

  [[nodiscard]] bool isEmpty() const { return records.empty() && !error; }
};

struct LegacyPulledTournament {
  Tournament tournament;
  bool doubleMixed = false;
};

// One game package with its own records (those of another game are dropped).
struct LegacyPulledGame {
  // How far reading got: the merge fails where it meets a package it needs that could not be
  // read, and passes over one it skips anyway (deleted on the device, or already taken).
  enum class Fault { none, id, discipline, records };
  Fault fault = Fault::none;
  std::exception_ptr error;
  QString id;
  bool doubleMixed = false;
  Game game;
  std::vector<ShotRecord> shots;
  std::vector<StonePosition> stones;
  std::vector<EndScore> endScores;
};

struct LegacyPullSet {
  LegacyPulledList<TacticBoard> tactics;
  LegacyPulledList<Team> teams;
  LegacyPulledList<DmTeam> dmTeams;
  LegacyPulledList<LegacyPulledTournament> tournaments;
  std::vector<LegacyPulledGame> games;

  // The set of a whole answer held as a value. Throws (json errors) when it is not an object or
  // a list has the wrong type.
  [[nodiscard]] static LegacyPullSet fromAnswer(const json::Object& answer);
};

// Reads the answer of "/sync/pull" from its bytes, given in pieces of any size. Each element of
// "games", "teams", "dm_teams", "tournaments" and "tactics" is parsed alone and kept as records;
// the rest of the text is kept only as a small frame, checked when the answer ends. Text that is
// not JSON throws json::FormatError as soon as it is seen; a list of the wrong type throws
// json::TypeError at the end.
class LegacyPullReader {
 public:
  LegacyPullReader();
  ~LegacyPullReader();
  LegacyPullReader(const LegacyPullReader&) = delete;
  LegacyPullReader& operator=(const LegacyPullReader&) = delete;

  void write(std::string_view bytes);
  // The answer ended: the set it held. Throws when the text ended before its end.
  [[nodiscard]] LegacyPullSet finish();

 private:
  struct State;
  std::unique_ptr<State> _state;
};

}  // namespace brumora
