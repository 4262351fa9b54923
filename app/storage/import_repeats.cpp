/*
 * Takes repeated records out of lists, keeping the first of each key and the order of the rest.
 * The work is done in one template, which is given a hash and an equality for each kind of record;
 * records that compare equal must also hash equal, or repeats would slip through. It marks the
 * repeats first and closes the gaps afterwards. The entry points differ in the container they take
 * and in whether they handle one list or a whole document.
 */
#include "storage/import_repeats.h"

#include "models/shot_record.h"

#include <QHashFunctions>

#include <bit>
#include <cstdint>
#include <functional>
#include <unordered_set>
#include <vector>

namespace brumora {

namespace {

std::size_t mix(std::size_t seed, std::size_t value) {
  // The order of the parts counts, so end 1, shot 2 and end 2, shot 1 normally hash apart.
  return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

std::size_t hashOf(const QString& text) { return qHash(text); }
std::size_t hashOf(std::int64_t n) { return std::hash<std::int64_t>{}(n); }
// Hashes the bits because samePlace compares the bits.
std::size_t hashOf(double v) { return std::hash<std::uint64_t>{}(std::bit_cast<std::uint64_t>(v)); }

// Two places are one when their texts are: the same bits (a stored -0.0 is not 0.0).
bool samePlace(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// Takes out of `list` every record whose key an earlier record had; how many. The records are
// compared where they lie (no key is built), and moved only once every one has been judged.
template <class List, class Hash, class Same>
int dropLater(List& list, Hash hash, Same same) {
  using T = typename List::value_type;
  if (list.size() < 2) return 0;
  const auto hashAt = [&](const T* r) { return hash(*r); };
  const auto sameAt = [&](const T* a, const T* b) { return same(*a, *b); };
  std::vector<bool> later(static_cast<std::size_t>(list.size()), false);
  int dropped = 0;
  {
    // The set holds pointers into the list, so no record may move while it is in use; the
    // enclosing block ends it before the gaps are closed.
    std::unordered_set<const T*, decltype(hashAt), decltype(sameAt)> seen(
        static_cast<std::size_t>(list.size()), hashAt, sameAt);
    // Read through a const reference, so that indexing a shared QList does not detach it and copy
    // the records.
    const List& records = list;
    for (std::size_t i = 0; i < static_cast<std::size_t>(records.size()); ++i) {
      if (!seen.insert(&records[i]).second) {
        later[static_cast<std::size_t>(i)] = true;
        ++dropped;
      }
    }
  }
  // Leaves a list without repeats untouched, so a shared QList is not copied here either.
  if (dropped == 0) return 0;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < static_cast<std::size_t>(list.size()); ++i) {
    if (later[i]) continue;
    // With records A, B, A, C the third is marked: C moves from index 3 to 2, kept ends at 3, and
    // the erase below cuts off the last slot.
    if (kept != i) list[kept] = std::move(list[i]);
    ++kept;
  }
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(kept), list.end());
  return dropped;
}

template <class List, class Text>
int dropLaterByText(List& list, Text text) {
  using T = typename List::value_type;
  return dropLater(
      list, [&](const T& r) { return hashOf(text(r)); },
      [&](const T& a, const T& b) { return text(a) == text(b); });
}

// Shots by game, end and shot.
template <class List>
int dropLaterShots(List& shots) {
  return dropLater(
      shots,
      [](const ShotRecord& s) { return mix(mix(hashOf(s.gameId), hashOf(s.endNumber)), hashOf(s.shotNumber)); },
      [](const ShotRecord& a, const ShotRecord& b) {
        // The numbers are compared first, being cheaper than the text of the game id.
        return a.endNumber == b.endNumber && a.shotNumber == b.shotNumber && a.gameId == b.gameId;
      });
}

// Stone positions by game, end, shot, team and place.
template <class List>
int dropLaterStones(List& stones) {
  return dropLater(
      stones,
      [](const StonePosition& p) {
        std::size_t h = mix(mix(hashOf(p.gameId), hashOf(p.endNumber)), hashOf(p.shotNumber));
        return mix(mix(mix(h, hashOf(p.team)), hashOf(p.x)), hashOf(p.y));
      },
      [](const StonePosition& a, const StonePosition& b) {
        // Places match without any tolerance: two stones 0.001 apart are both kept.
        return a.endNumber == b.endNumber && a.shotNumber == b.shotNumber && samePlace(a.x, b.x) &&
               samePlace(a.y, b.y) && a.gameId == b.gameId && a.team == b.team;
      });
}

// End scores by game and end.
template <class List>
int dropLaterEndScores(List& scores) {
  return dropLater(
      scores, [](const EndScore& e) { return mix(hashOf(e.gameId), hashOf(e.endNumber)); },
      [](const EndScore& a, const EndScore& b) { return a.endNumber == b.endNumber && a.gameId == b.gameId; });
}

}  // namespace

int keepFirstShotOfEachKey(QList<ShotRecord>& shots) { return dropLaterShots(shots); }

// Can be run repeatedly on a growing list: the first record of a key stays ahead of later ones, so
// the survivors are those of a single run at the end.
void keepFirstShots(QList<ShotRecord>& shots) { (void)keepFirstShotOfEachKey(shots); }

int keepFirstOfEachKey(std::vector<ShotRecord>& shots) { return dropLaterShots(shots); }
int keepFirstOfEachKey(std::vector<StonePosition>& stones) { return dropLaterStones(stones); }
int keepFirstOfEachKey(std::vector<EndScore>& scores) { return dropLaterEndScores(scores); }

// Empty keys are compared like others, so of two games with an empty id just the first stays.
ImportCounts dropRepeatedRecords(ExportSnapshot& document, bool pairs) {
  ImportCounts dropped;
  dropped.teams = pairs ? dropLaterByText(document.dmTeams, [](const DmTeam& t) -> const QString& { return t.name; })
                        : dropLaterByText(document.teams, [](const Team& t) -> const QString& { return t.name; });
  dropped.games = dropLaterByText(document.games, [](const Game& g) -> const QString& { return g.id; });
  dropped.shots = dropLaterShots(document.shots);
  dropped.stones = dropLaterStones(document.stones);
  dropped.endScores = dropLaterEndScores(document.endScores);
  dropped.tournaments =
      dropLaterByText(document.tournaments, [](const Tournament& t) -> const QString& { return t.id; });
  dropped.lineups = dropLaterByText(document.lineups,
                                    [](const ExportSnapshot::Lineup& l) -> const QString& { return l.gameId; });
  return dropped;
}

}  // namespace brumora
