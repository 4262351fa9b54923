/*
 * Converts end scores to and from JSON and reduces a list to the first score of each game and end.
 * Both filters share visitFirstScores and differ in what they do with an index: one collects
 * pointers, the other moves records out.
 */
#include "models/end_score.h"

#include "json/json.h"

#include <QHash>
#include <QSet>

#include <utility>

namespace brumora {

EndScore EndScore::fromJson(const json::Object& map) {
  EndScore s;
  s.gameId = json::requireString(map, "gameId");
  s.endNumber = json::requireInteger(map, "endNumber");
  s.redScore = json::requireInteger(map, "redScore");
  s.yellowScore = json::requireInteger(map, "yellowScore");
  return s;
}

json::Object EndScore::toJson() const {
  json::Object o;
  o.reserve(4);
  o["gameId"] = json::str(gameId);
  o["endNumber"] = endNumber;
  o["redScore"] = redScore;
  o["yellowScore"] = yellowScore;
  return o;
}

namespace {

// Calls `keep` with the index of each score no earlier one of its game and end precedes.
template <class Keep>
void visitFirstScores(std::span<const EndScore> scores, Keep keep) {
  QSet<std::pair<QString, std::int64_t>> seen;
  seen.reserve(static_cast<qsizetype>(scores.size()));
  for (std::size_t i = 0; i < scores.size(); ++i) {
    const EndScore& s = scores[i];
    const qsizetype before = seen.size();
    seen.insert({s.gameId, s.endNumber});
    // The set grows only for a new pair: ends 1, 2, 1 of one game keep indexes 0 and 1. The key is
    // copied before `keep` runs, so `keep` may move the score away.
    if (seen.size() != before) keep(i);
  }
}

}  // namespace

std::vector<const EndScore*> firstScoreOfEachEnd(std::span<const EndScore> scores) {
  std::vector<const EndScore*> out;
  out.reserve(scores.size());
  // The pointers lead into the caller's storage and hold only while it stays in place.
  visitFirstScores(scores, [&](std::size_t i) { out.push_back(&scores[i]); });
  return out;
}

std::vector<EndScore> withFirstScoreOfEachEnd(std::vector<EndScore> scores) {
  std::vector<EndScore> out;
  out.reserve(scores.size());
  visitFirstScores(scores, [&](std::size_t i) { out.push_back(std::move(scores[i])); });
  return out;
}

}  // namespace brumora
