// Writes the seed corpus of every fuzz target from this program's own code and files: a small
// generated data set stored, exported and answered as the stores, the exchange documents and the
// back end carry it, and the program's own stone picture as a preview.
// Usage: fuzz_seed_maker <tests/fuzz/corpus>. Not part of the tests; run it again when a format
// changes, then keep the corpus small.

#include "json/json.h"
#include "services/sync/protocol/push_result.h"
#include "services/sync/protocol/sync_item.h"
#include "services/sync/protocol/sync_keys.h"
#include "services/sync/service/legacy_sync_data.h"
#include "storage/data_paths.h"
#include "storage/json_file_preference_store.h"
#include "storage/lineup_codec.h"
#include "storage/local_storage.h"
#include "storage/local_storage_dm.h"
#include "support/sync_fixture_data.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <cstdio>

using namespace brumora;

namespace {

QString corpusRoot;

void put(const QString& target, const QString& name, const QByteArray& bytes) {
  QDir().mkpath(corpusRoot + "/" + target);
  QFile file(corpusRoot + "/" + target + "/" + name);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
    std::exit(1);
  }
}

QByteArray text(const json::Value& value) { return QByteArray::fromStdString(json::write(value)); }

QByteArray fileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

SyncItem itemOf(const QString& key, SyncKind kind, json::Object data) {
  SyncItem item{.key = key, .kind = kind, .discipline = kDisciplineClassic, .updatedAt = 1767225600000};
  item.etag = QString::fromStdString(json::etagOf(data));
  item.data = std::move(data);
  return item;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <corpus folder> <stone picture>\n", argv[0]);
    return 2;
  }
  corpusRoot = QString::fromLocal8Bit(argv[1]);

  QTemporaryDir folder;
  const QString dir = folder.path();
  test::SyncFixtureShape shape{.games = 2, .dmEvery = 2, .ends = 1, .deliveriesPerEnd = 2,
                               .stonesPerDelivery = 2, .teams = 2, .tournaments = 1, .tactics = 1,
                               .previewBytes = 48, .seed = 3};
  const test::SyncFixtureData data = test::SyncFixtureGenerator(shape.seed).make(shape);
  {
    JsonFilePreferenceStore prefs(dir + "/preferences.json");
    LocalStorage classic(DataPaths(dir), prefs);
    LocalStorageDm dm(DataPaths(dir), prefs);
    test::storeFixture(data, classic, dm);
    classic.markGameDeleted(QStringLiteral("g-deleted"));
    classic.markTeamDeleted(QStringLiteral("Old team"), QStringLiteral("t-old"));
    classic.saveLocale(QStringLiteral("en"));
    classic.saveOnboardingDone();

    // Exchange documents of both disciplines, as exported.
    put("import", "classic_export.json", fileBytes(classic.exportAllDataToFile()));
    put("import", "dm_export.json", fileBytes(dm.exportAllDataToFile()));
    // A whole-data set in the older exchange's form (what a push sends, a pull answers).
    put("legacy_pull", "whole_data.json", QByteArray::fromStdString(readLegacyPush(classic, dm).body));
  }

  // The list files, each behind the byte that chooses it.
  const char* lists[] = {"teams.json",    "games.json",    "shots.json",    "stones.json",
                         "tactic_boards.json", "dm_teams.json", "dm_games.json", "dm_shots.json",
                         "dm_stones.json"};
  for (int i = 0; i < 9; ++i) {
    const QByteArray bytes = fileBytes(dir + "/" + lists[i]);
    put("store_open", lists[i], QByteArray(1, static_cast<char>(i)) + bytes);
    if (i < 5) put("json_text", lists[i], bytes);
  }
  put("preferences", "preferences.json", fileBytes(dir + "/preferences.json"));
  put("json_text", "preferences.json", fileBytes(dir + "/preferences.json"));

  // One record of each kind on its own.
  const auto& c = data.classic;
  put("records", "game.json", text(c.games.front().toJson()));
  put("records", "shot.json", text(c.shots.front().toJson()));
  put("records", "stone.json", text(c.stones.front().toJson()));
  put("records", "end_score.json", text(c.scores.front().toJson()));
  put("records", "tournament.json", text(c.tournaments.front().toJson()));
  put("records", "team.json", text(data.classicTeams.front().toJson()));
  put("records", "dm_team.json", text(data.dmTeams.front().toJson()));
  put("records", "tactic_board.json", text(data.tactics.front().toJson()));
  put("records", "dm_game.json", text(data.dm.games.front().toJson()));
  if (!data.classicLineups.empty())
    put("records", "lineups.json", text(classicLineupsToJson(data.classicLineups.begin()->second)));
  if (!data.dmLineups.empty()) put("records", "dm_lineup.json", text(data.dmLineups.begin()->second.toJson()));

  // The synchronisation answers.
  const Game& game = c.games.front();
  const Tournament& tournament = c.tournaments.front();
  SyncItem gameItem = itemOf(SyncKeys::game(game.id), SyncKind::game, game.toJson());
  SyncItem tournamentItem =
      itemOf(SyncKeys::tournament(tournament.id), SyncKind::tournament, tournament.toJson());
  json::Array manifest;
  for (SyncItem item : {gameItem, tournamentItem}) {
    item.data.reset();
    manifest.push_back(item.toJson());
  }
  put("sync_answers", "manifest.json", text(json::Object{{"items", manifest}}));
  put("sync_answers", "get.json",
      text(json::Object{{"items", json::Array{gameItem.toJson()}},
                        {"rest", json::Array{json::str(tournamentItem.key)}}}));
  json::Object stale{{"key", json::str(gameItem.key)}, {"status", "stale"}, {"server", gameItem.toJson()}};
  json::Object ok{{"key", json::str(tournamentItem.key)}, {"status", "ok"}};
  json::Object tooLarge{{"key", "tactic:b1"}, {"status", "too_large"}};
  put("sync_answers", "push.json", text(json::Object{{"items", json::Array{stale, ok, tooLarge}}}));
  put("sync_answers", "refused.json", R"({"error":"invalid_session"})");

  // The sign-in answers.
  put("auth_answers", "request.json", R"({"deep_link":"https://t.me/brumora_bot?start=abc"})");
  put("auth_answers", "verify.json",
      R"({"session_token":"tok-1","tg_user_id":"12345","username":"coach","vk_linked":false})");
  put("auth_answers", "check.json",
      R"({"tg_user_id":"12345","username":"coach","device_id":"d-1","vk_linked":true,"data_sharing":true})");
  put("auth_answers", "replaced.json", R"({"error":"session_replaced","platform":"ios"})");

  // The program's stone picture, small, as a board preview in both forms.
  QImage stone(QString::fromLocal8Bit(argv[2]));
  stone = stone.scaled(16, 16, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  stone.save(&buffer, "PNG");
  put("tactics_preview", "text.txt", QByteArray(1, '\0') + png.toBase64());
  put("tactics_preview", "picture.png", QByteArray(1, '\1') + png);
  return 0;
}
