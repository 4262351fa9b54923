// The streaming reader of an older back end's whole-data answer, the one the program reads the
// pull with, against the reader of the same answer held as one JSON tree.
// The first byte sets the size of the pieces the answer arrives in (1 to 64 bytes, or whole);
// the rest is the answer.
// Promises: the text is refused (a json::JsonError, nothing else) exactly when the tree reader
// refuses it; otherwise both give the same set: the same records of every list in the same order,
// the same record that ended a list and why, the same game packages with their own records and
// faults. Pieces of any size give what the whole text gives.

#include "fuzz/fuzz_target.h"
#include "services/sync/service/legacy_pull_reader.h"

#include "json/json.h"

#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace brumora;

namespace {

// What an exception that ended a list or a package says; empty for none.
std::string messageOf(const std::exception_ptr& error) {
  if (!error) return {};
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return std::string("error: ") + e.what();
  } catch (...) {
    return "error of no known type";
  }
}

// A record's JSON text without its creation time: a record read without one takes the time it
// was read at, which differs between two readings.
template <typename T>
std::string textOf(const T& record) {
  json::Object object = record.toJson();
  object.erase("createdAt");
  return json::write(object);
}

// The whole set as text, list by list, record by record.
std::string describe(const LegacyPullSet& set) {
  std::string out;
  const auto list = [&out](const char* name, const auto& pulled, auto write) {
    out += name;
    out += ":\n";
    for (const auto& record : pulled.records) out += " " + write(record) + "\n";
    out += " " + messageOf(pulled.error) + "\n";
  };
  const auto plain = [](const auto& record) { return textOf(record); };
  list("tactics", set.tactics, plain);
  list("teams", set.teams, plain);
  list("dm_teams", set.dmTeams, plain);
  list("tournaments", set.tournaments, [](const LegacyPulledTournament& t) {
    return textOf(t.tournament) + (t.doubleMixed ? " dm" : " classic");
  });
  out += "games:\n";
  for (const LegacyPulledGame& game : set.games) {
    out += " fault " + std::to_string(static_cast<int>(game.fault)) + " " + messageOf(game.error) +
           " id " + game.id.toStdString() + (game.doubleMixed ? " dm " : " classic ") +
           textOf(game.game) + "\n";
    for (const ShotRecord& shot : game.shots) out += "  shot " + textOf(shot) + "\n";
    for (const StonePosition& stone : game.stones) out += "  stone " + textOf(stone) + "\n";
    for (const EndScore& score : game.endScores) out += "  score " + textOf(score) + "\n";
  }
  return out;
}

// The set as the tree reader gives it; none when it refuses the text.
std::optional<std::string> treeRead(std::string_view text) {
  try {
    const json::Value value = json::parse(text, "pull answer");
    return describe(LegacyPullSet::fromAnswer(json::asObject(value, "pull answer")));
  } catch (const json::JsonError&) {
    return std::nullopt;
  }
}

// The set as the streaming reader gives it from pieces of `piece` bytes (0: the whole text at
// once); none when it refuses the text.
std::optional<std::string> streamRead(std::string_view text, std::size_t piece) {
  try {
    LegacyPullReader reader;
    if (piece == 0) {
      reader.write(text);
    } else {
      for (std::size_t at = 0; at < text.size(); at += piece) reader.write(text.substr(at, piece));
    }
    return describe(reader.finish());
  } catch (const json::JsonError&) {
    return std::nullopt;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::silenceDiagnostics();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = data[0] % 65;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::optional<std::string> tree = treeRead(text);
  const std::optional<std::string> stream = streamRead(text, piece);
  if (tree.has_value() != stream.has_value()) {
    std::fprintf(stderr, "the tree reader %s the answer, the streaming reader %s it\n",
                 tree ? "takes" : "refuses", stream ? "takes" : "refuses");
  }
  FUZZ_CHECK(tree.has_value() == stream.has_value());
  if (tree && *tree != *stream) {
    std::fprintf(stderr, "tree:\n%s\nstream:\n%s\n", tree->c_str(), stream->c_str());
  }
  FUZZ_CHECK(tree == stream);
  if (piece != 0 && stream) {
    const std::optional<std::string> whole = streamRead(text, 0);
    if (whole != stream) {
      std::fprintf(stderr, "whole:\n%s\npieces:\n%s\n", whole ? whole->c_str() : "refused", stream->c_str());
    }
    FUZZ_CHECK(whole == stream);
  }
  return 0;
}
