// Writes the seed corpus of every fuzz target from this program's own code and files: a small
// generated data set stored, exported and answered as the stores, the exchange documents and the
// back end carry it, and the program's own stone picture as a preview.
// Usage: fuzz_seed_maker <tests/fuzz/corpus>. Not part of the tests; run it again when a format
// changes, then keep the corpus small.

#include "fuzz/fuzz_folder.h"
#include "json/json.h"
#include "screens/tactics/core/tactics_autosave.h"
#include "services/sync/engine/device_sync_local_store.h"
#include "services/sync/engine/sync_changed_keys.h"
#include "services/sync/engine/sync_state.h"
#include "services/sync/protocol/push_result.h"
#include "services/sync/protocol/sync_item.h"
#include "services/sync/protocol/sync_keys.h"
#include "services/sync/service/legacy_sync_data.h"
#include "storage/data_paths.h"
#include "storage/json_file_preference_store.h"
#include "storage/lineup_codec.h"
#include "storage/redo_journal.h"
#include "storage/local_storage.h"
#include "support/sync_fixture_data.h"

#include <QBuffer>
#include <QColorSpace>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <cstdio>

using namespace brumora;

namespace {

// Set once in main from the first argument and read by put on each write, so it has to be filled
// before the first seed is written; while empty, the paths would start at the file system's root.
QString corpusRoot;

// Writes one seed as <corpus>/<target>/<name>, making the target's folder when needed. A seed of
// the same name is replaced whole, while files under other names stay, so a renamed seed leaves
// its old file behind. The result of mkpath goes unchecked because a folder that could not be made
// shows up as a failed open.
void put(const QString& target, const QString& name, const QByteArray& bytes) {
  QDir().mkpath(corpusRoot + "/" + target);
  QFile file(corpusRoot + "/" + target + "/" + name);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
    // exit does not unwind main, so its temporary folders are not removed on this path.
    std::exit(1);
  }
}

QByteArray text(const json::Value& value) { return QByteArray::fromStdString(json::write(value)); }

// A first byte that chooses the target's reader, then the content.
QByteArray chosen(int choice, const QByteArray& content) {
  // The count-and-character constructor keeps a choice of 0 as a real byte; as a C string it would
  // be empty. The choice has to fit in one byte.
  return QByteArray(1, static_cast<char>(choice)) + content;
}

// A file that cannot be opened gives an empty array, the same as an empty file, so a wrong path
// here yields an empty seed and no error.
QByteArray fileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Builds an item whose etag is computed from the very data it carries. The update time is a
// constant, not the clock, so the same data gives the same item on each run.
SyncItem itemOf(const QString& key, SyncKind kind, json::Object data) {
  SyncItem item{.key = key, .kind = kind, .discipline = kDisciplineClassic, .updatedAt = 1767225600000};
  // The etag has to be taken before the next line moves the data away.
  item.etag = QString::fromStdString(json::etagOf(data));
  item.data = std::move(data);
  return item;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // The program's own name counts too, so 3 means two arguments: the corpus folder and a picture.
  // Wrong usage returns 2, a failed write ends with 1.
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <corpus folder> <stone picture>\n", argv[0]);
    return 2;
  }
  corpusRoot = QString::fromLocal8Bit(argv[1]);

  // Lives until main returns, since the list files and preferences are read back from it after the
  // stores' block has ended.
  QTemporaryDir folder;
  const QString dir = folder.path();
  // The counts are small to keep the seeds short, but must leave each list that front() is called
  // on further down with at least one record. The seed is fixed and is passed to the generator as
  // well.
  test::SyncFixtureShape shape{.games = 2, .dmEvery = 2, .ends = 1, .deliveriesPerEnd = 2,
                               .stonesPerDelivery = 2, .teams = 2, .tournaments = 1, .tactics = 1,
                               .previewBytes = 48, .seed = 3};
  const test::SyncFixtureData data = test::SyncFixtureGenerator(shape.seed).make(shape);
  {
    // Both disciplines share one folder and one preference store. The block destroys the stores
    // before the list files and preferences.json are read further down.
    JsonFilePreferenceStore prefs(dir + "/preferences.json");
    LocalStorage classic(GameDiscipline::classic, DataPaths(dir), prefs);
    LocalStorage dm(GameDiscipline::doubleMixed, DataPaths(dir), prefs);
    test::storeFixture(data, classic, dm);
    // The deletions and settings are made before the exports, the whole-data set and the device
    // snapshot, so all of these are taken from stores that already hold them.
    classic.deletions().markGameDeleted(QStringLiteral("g-deleted"));
    classic.deletions().markTeamDeleted(QStringLiteral("Old team"), QStringLiteral("t-old"));
    classic.saveLocale(QStringLiteral("en"));
    classic.saveOnboardingDone();

    // Exchange documents of both disciplines, as exported.
    put("import", "classic_export.json", fileBytes(classic.exportAllDataToFile()));
    put("import", "dm_export.json", fileBytes(dm.exportAllDataToFile()));
    // A whole-data set in the older exchange's form (what a push sends, a pull answers).
    put("legacy_pull", "whole_data.json", QByteArray::fromStdString(readLegacyPush(classic, dm).body));

    // The device's entities as a get answer carries them, and the state a run leaves.
    DeviceSyncLocalStore device(SyncStores::of(test::disciplinesOver(classic, dm)), nullptr);
    const SyncEntities entities = device.snapshot();
    json::Array items;
    SyncState state{.account = QStringLiteral("12345"), .migrated = true};
    SyncChangedKeys changed;
    json::Object disciplines;
    QSet<SyncKind> kinds;
    // Every entity goes into the state and the discipline map, but only the first of each kind
    // becomes an item and a changed key. That keeps the answer small while it still shows each
    // kind present in the data.
    for (const LocalEntity& e : entities) {
      SyncItem item{.key = e.key, .kind = e.kind, .discipline = e.discipline, .updatedAt = 1767225600000,
                    .etag = e.etag(), .data = e.data()};
      // Both etags are the entity's present one, so base and server agree. Only a game has a shots
      // value; the other kinds store nothing there.
      state.items.set(e.key, {.baseEtag = e.etag(), .serverEtag = e.etag(), .updatedAt = 1767225600000,
                              .shots = e.kind == SyncKind::game ? std::optional(e.shots()) : std::nullopt});
      disciplines[e.key.toStdString()] = json::str(e.discipline);
      // One entity of each kind on its own, as the administrator reads them.
      if (!kinds.contains(e.kind)) {
        kinds.insert(e.kind);
        // The first bytes 5 to 7 continue the numbering of the hand-written administrator answers
        // below, which use 0 to 4. Changing a number here sends the seed to another choice.
        if (e.kind == SyncKind::game) put("admin_answers", "game_package.json", chosen(7, text(e.data())));
        if (e.kind == SyncKind::team) put("admin_answers", "team_item.json", chosen(6, text(e.data())));
        if (e.kind == SyncKind::tactic) put("admin_answers", "tactic_board.json", chosen(5, text(e.data())));
        items.push_back(item.toJson());
        changed.addKey(e.key);
      }
    }
    // A deletion carries neither etag nor data, so the answer below mixes items with content and
    // one without.
    SyncItem deletion{.key = QStringLiteral("game:g-gone"), .kind = SyncKind::game,
                      .discipline = kDisciplineClassic, .updatedAt = 1767225600000, .deleted = true};
    items.push_back(deletion.toJson());
    put("sync_apply", "get.json", text(json::Object{{"items", items}}));
    put("sync_state", "state.json", chosen(0, text(state.toJson())));
    put("sync_state", "applying.json", chosen(1, text(json::Object{{"keys", json::Array{"game:g1", "team:classic:t1"}}})));
    changed.addList(QStringLiteral("tactics"));
    // Taken after addList, so the document holds the list name as well as the keys; a change added
    // to the set later would not reach it.
    json::Object changedDoc = changed.toJson();
    changedDoc["version"] = 1;
    // Has to equal the id of the document written on the line before it in quiet.json, which is
    // also b1; this is how the changes name the base they belong to.
    changedDoc["base"] = "b1";
    changedDoc["stamp"] = "01";
    // Two JSON documents behind one choice byte, separated by a line break: first the base with
    // its discipline map, then the changes made on top of it.
    put("sync_state", "quiet.json",
        chosen(2, text(json::Object{{"version", 2}, {"id", "b1"}, {"disciplines", disciplines}}) + '\n' +
                      text(changedDoc)));
  }

  // The list files, each behind the byte that chooses it.
  const char* lists[] = {"teams.json",    "games.json",    "shots.json",    "stones.json",
                         "tactic_boards.json", "dm_teams.json", "dm_games.json", "dm_shots.json",
                         "dm_stones.json"};
  // The index is written as the choice byte, so the order of the names is part of the format:
  // shots.json is 2, dm_teams.json is 5. A name added to the array also needs the loop's bound
  // raised.
  for (int i = 0; i < 9; ++i) {
    const QByteArray bytes = fileBytes(dir + "/" + lists[i]);
    put("store_open", lists[i], QByteArray(1, static_cast<char>(i)) + bytes);
    // The first five lists also go in without the choice byte, as plain JSON text.
    if (i < 5) put("json_text", lists[i], bytes);
  }
  put("preferences", "preferences.json", fileBytes(dir + "/preferences.json"));
  put("json_text", "preferences.json", fileBytes(dir + "/preferences.json"));

  // One record of each kind on its own.
  const auto& c = data.classic;
  // front() needs a non-empty list, which the counts in the shape have to provide. The lineups are
  // looked up in maps that may be empty, so they are tested first.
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
  // The loop variable is a copy, so dropping its data leaves gameItem whole for the get and push
  // answers below. The manifest thus lists key and etag without content.
  for (SyncItem item : {gameItem, tournamentItem}) {
    item.data.reset();
    manifest.push_back(item.toJson());
  }
  put("sync_answers", "manifest.json", text(json::Object{{"items", manifest}}));
  // A partial answer: the game comes in full, while the tournament is only named under rest.
  put("sync_answers", "get.json",
      text(json::Object{{"items", json::Array{gameItem.toJson()}},
                        {"rest", json::Array{json::str(tournamentItem.key)}}}));
  // Of the three push results only the stale one carries the server's item; the other two have
  // just key and status. All three go into one answer, so a single seed covers each status.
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

  // The administrator's answers: one element of each list.
  put("admin_answers", "user.json",
      chosen(0, R"({"tg_user_id":"vk_2002","username":"coach","full_name":"Anna Coach","team_names":["Alpha"],)"
                R"("tournament_names":["Cup"],"recent_match":"Alpha - Beta","provider":"vk","games_count":12})"));
  put("admin_answers", "item.json",
      chosen(1, R"({"key":"game:g1","kind":"game","discipline":"classic","updated_at":1767225600000,"etag":"e1"})"));
  // The keys deliberately mix camel case and snake case, and one final score is a whole number
  // while the other is 3.7, so one seed reaches both spellings and both number forms.
  put("admin_answers", "game.json",
      chosen(2, R"({"id":"g1","redTeamName":"Alpha","yellow_team_name":"Beta","discipline":"double_mixed",)"
                R"("createdAt":"2026-01-01T10:00:00.000Z","ends":8,"finalRedScore":5,"final_yellow_score":3.7,)"
                R"("tournamentId":"t1","deleted":false})"));
  put("admin_answers", "team.json",
      chosen(3, R"({"id":"t1","name":"Alpha","discipline":"double_mixed","lead":"Anna","second":"Ivan"})"));
  // The teams list holds a plain text and an object with a name, two forms of the same thing in
  // one array.
  put("admin_answers", "tournament.json",
      chosen(4, R"({"tournament_id":"t1","name":"Cup","date":"2026-01-01","teams":["Alpha",{"name":"Beta"}],)"
                R"("game_ids":["g1","g2"]})"));

  // VK ID: start and poll answers (the first byte: the request, then the status).
  put("vk_answers", "start.json",
      chosen(0, R"({"auth_url":"https://id.vk.com/authorize?state=s1","login_id":"l-1","poll_token":"p-1",)"
                R"("confirm_code":"4821"})"));
  // The lowest bit of the first byte is the request and the bits above it choose the status: 5 <<
  // 1 is 10, a start request with status choice 5.
  put("vk_answers", "start_not_configured.json", chosen(5 << 1, R"({"error":"vk_not_configured"})"));
  put("vk_answers", "poll_pending.json", chosen(1, R"({"status":"pending"})"));
  put("vk_answers", "poll_done.json",
      chosen(1, R"({"status":"done","session_token":"tok-1","tg_user_id":"vk_2002","username":"vk_coach",)"
                R"("vk_linked":true})"));
  put("vk_answers", "poll_error.json", chosen(1, R"({"status":"error","error":"vk_already_used"})"));
  // (4 << 1) | 1 is 9: the low bit makes it a poll, and the rest gives status choice 4.
  put("vk_answers", "poll_expired.json", chosen((4 << 1) | 1, R"({"error":"not_found"})"));

  // The version check and the session check's consent flag (the first byte: the reader, then the
  // status).
  put("version_consent", "version.json",
      chosen(0, R"({"min_version":"1.2.0","latest_version":"1.5.0+40","update_url":"https://brumora.example/get",)"
                R"("force_update":false})"));
  put("version_consent", "version_forced.json",
      chosen(1, R"({"min_version":"2.0.0","latest_version":"2.0.1","update_url":"https://brumora.example/get"})"));
  put("version_consent", "consent.json",
      chosen(2, R"({"tg_user_id":"12345","username":"coach","device_id":"d-1","data_sharing":true})"));
  put("version_consent", "consent_pending.json", chosen(3, R"({"tg_user_id":"12345","data_sharing":false})"));

  // What a server sends: whole, cut short, chunked; the dataset in a declared character set.
  put("http_body", "whole.txt",
      chosen(0, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 11\r\n\r\n{\"ok\":true}"));
  // The header announces 40 bytes but only 13 follow, so the body ends 27 bytes early, in the
  // middle of an array. In whole.txt the announced 11 bytes are exactly the body's length.
  put("http_body", "cut.txt", chosen(0, "HTTP/1.1 200 OK\r\nContent-Length: 40\r\n\r\n{\"items\":[1,2"));
  // Chunk sizes are hexadecimal and count only the data, not the line ends: 5 bytes, then 2, then
  // the closing 0. Joined, they give {"a":1}. An edit to the content has to change its size too.
  put("http_body", "chunked.txt",
      chosen(0, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\n{\"a\":\r\n2\r\n1}\r\n0\r\n\r\n"));
  // The first line is the content type and the rest is the body. No character set is named here,
  // unlike in the next seed.
  put("http_body", "dataset_utf8.txt",
      chosen(1, "application/x-ndjson\n" + QStringLiteral("{\"player\":\"Анна\"}\n{\"player\":\"Иван\"}\n").toUtf8()));
  // In the declared set each letter is one byte, so these bytes are not valid UTF-8 and read
  // correctly only if the charset is honoured.
  put("http_body", "dataset_1251.txt",
      chosen(1, "application/x-ndjson; charset=\"windows-1251\"\n{\"player\":\"\xc0\xed\xed\xe0\"}\n"));
  // Not text in its set: its last character cut, a byte that is no UTF-8.
  put("http_body", "dataset_cut_character.txt", chosen(1, "application/x-ndjson\n{\"player\":\"\xd0\x90\xd0"));
  // In UTF-8 the byte E9 opens a three-byte sequence, but a quote follows it, so the text is
  // invalid in the middle, not at its end.
  put("http_body", "dataset_not_utf8.txt", chosen(1, "application/x-ndjson\n{\"player\":\"caf\xe9\"}\n"));

  // The stores' side files, over the three games' lists the target writes.
  {
    QTemporaryDir lists;
    // The redo_index target fills its folder with the same call. The lengths and ranges recorded
    // below fit its lists only as long as both produce the same bytes.
    fuzz::storeThreeGames(lists.path());
    const QString shotsPath = lists.path() + "/shots.json";
    const QByteArray shots = fileBytes(shotsPath);
    // Continues a list whose closing bracket has been cut off: it starts with the comma after the
    // last record and brings its own bracket. For a list of 100 bytes the record keeps 99 and
    // appends this, which gives a complete array again. That needs a list that is not empty and
    // whose last byte is the bracket.
    const std::string tail = R"(,{"gameId":"g4","endNumber":1,"shotNumber":1,"playerName":"Q"}])";
    RedoRecord{.keepLength = shots.size() - 1, .oldSize = shots.size(), .tail = tail}.write(lists.path() + "/one");
    // The target takes its content from the third byte on, so a second byte is needed even where,
    // as here, its value is not used. Without it the record would lose its first character.
    put("redo_index", "redo_one.txt", chosen(0, QByteArray(1, '\0') + fileBytes(lists.path() + "/one")));
    const QByteArray stones = fileBytes(lists.path() + "/stones.json");
    const std::string stoneTail = R"(,{"gameId":"g4","x":0.5,"y":0.5}])";
    JointRedoRecord{{{"shots.json", shots.size() - 1, shots.size(), tail},
                     {"stones.json", stones.size() - 1, stones.size(), stoneTail}}}
        .write(lists.path() + "/joint");
    put("redo_index", "redo_joint.txt", chosen(0, QByteArray(1, '\0') + fileBytes(lists.path() + "/joint")));
    // Only the line with the kept and old length, then the tail. The target itself adds the first
    // line, the tail's length and the checksum, so writing them here would make the record
    // malformed.
    put("redo_index", "redo_one_body.txt",
        chosen(1, QByteArray(1, '\0') + QByteArray::number(shots.size() - 1) + ' ' +
                      QByteArray::number(shots.size()) + '\n' + QByteArray::fromStdString(tail)));
    // Here the second byte counts: it is the number of entries, 1. The entry's line gives kept
    // length, old length, tail length and file name, and the target puts the header with the
    // checksum in front.
    put("redo_index", "redo_joint_body.txt",
        chosen(2, QByteArray(1, '\1') + QByteArray::number(stones.size() - 1) + ' ' +
                      QByteArray::number(stones.size()) + ' ' + QByteArray::number(stoneTail.size()) +
                      " stones.json\n" + QByteArray::fromStdString(stoneTail)));
    // The index of games: each record's range, found from where each object of the list begins.
    QByteArray index;
    QString game;
    qsizetype begin = -1;
    int depth = 0;
    // Finds each record by counting braces, so nested objects stay inside their record. Braces
    // inside strings would be counted too, so the stones' texts must contain none.
    for (qsizetype i = 0; i < stones.size(); ++i) {
      // The depth is raised on each opening brace, but only the outermost one, met at depth 0,
      // marks where a record begins.
      if (stones[i] == '{' && depth++ == 0) begin = i;
      if (stones[i] == '}' && --depth == 0) {
        const QByteArray record = stones.mid(begin, i + 1 - begin);
        const QString id = QString::fromStdString(
            json::string(json::asObject(json::parse(record.toStdString())), "gameId").toStdString());
        // Neighbouring records of one game share a line, joined by commas; a change of game starts
        // a new line with the id in Base64. The end is exclusive: two g1 records at bytes 1 to 50
        // and 52 to 101 give "ZzE= 1-51,52-102".
        index += (id == game ? QByteArray(",") : (index.isEmpty() ? "" : "\n") + id.toUtf8().toBase64() + ' ') +
                 QByteArray::number(begin) + '-' + QByteArray::number(i + 1);
        game = id;
      }
    }
    index += '\n';
    // Just the index's body: for choice 3 the target builds the header from the list's size and
    // the checksums of the list's end and of this body.
    put("redo_index", "index_body.txt", chosen(3, QByteArray(1, '\0') + index));
  }

  // The boards' own texts: an autosave, a delivery's shifts and stones out.
  const TacticBoard& board = data.tactics.front();
  put("board_texts", "autosave.json",
      chosen(0, encodeTacticsAutosave(board.stones, board.strokes, QSizeF(420, 780)).toUtf8()));
  // Two spellings of a shift in one list: the first has separate normalised coordinates,
  // stoneNumber and isOut, the second only fractions, number and isOutStone.
  const QByteArray shifts =
      R"([{"fromX":120.0,"fromY":300.0,"toX":140.0,"toY":80.0,"fromNormX":0.4,"fromNormY":0.5,"toNormX":0.46,)"
      R"("toNormY":0.13,"team":"yellow","stoneNumber":3,"isOut":false,"isStatic":false},)"
      R"({"fromX":0.2,"fromY":0.3,"toX":0.2,"toY":0.9,"team":"red","number":2,"isOutStone":true}])";
  const QByteArray outs = R"([{"team":"red","number":2,"isStatic":false,"x":0.2,"y":0.9,"fromX":0.2,"fromY":0.3}])";
  put("board_texts", "shifts.json", chosen(1, shifts));
  put("board_texts", "stones_out.json", chosen(2, outs));
  put("board_texts", "review_shifts.json", chosen(3, shifts));
  // Shares choice 3 with the shifts above, so that choice gets both kinds of list.
  put("board_texts", "review_stones_out.json", chosen(3, outs));

  // The program's stone picture, small, as a board preview in both forms, and in the other forms
  // a PNG takes (palette with transparency, grey, 16-bit channels, one bit, text chunks), so that
  // the image decoder meets each of them.
  QImage stone(QString::fromLocal8Bit(argv[2]));
  // Keeping the aspect ratio makes 16 by 16 a bound, not the exact size: a picture of 64 by 32
  // becomes 16 by 8.
  stone = stone.scaled(16, 16, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  // The format is named because a buffer has no file name to take it from. An image that cannot be
  // saved, such as a null one from an unreadable picture, gives an empty array.
  const auto pngOf = [](const QImage& image) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
  };
  const QByteArray png = pngOf(stone);
  // The first byte tells the two preview forms apart: 0 for Base64 text, 1 for the PNG's raw
  // bytes. The forms written by the loop below all use 1.
  put("tactics_preview", "text.txt", QByteArray(1, '\0') + png.toBase64());
  put("tactics_preview", "picture.png", QByteArray(1, '\1') + png);
  // Copies of a QImage share pixels until one is changed, so the texts set here do not appear in
  // stone or in the forms converted from it.
  QImage described = stone;
  described.setText(QStringLiteral("Title"), QStringLiteral("Board"));
  described.setText(QStringLiteral("Comment"), QString(200, u'x'));
  // Compressed international text and a colour profile, which the decoder passes over.
  QImage profiled = described;
  profiled.setText(QStringLiteral("Author"), QStringLiteral("Тренер"));
  // Only attaches the colour space and leaves the pixel values as they are; described, copied from
  // before, stays without it.
  profiled.setColorSpace(QColorSpace::AdobeRgb);
  const std::pair<const char*, QImage> forms[] = {
      {"palette", stone.convertToFormat(QImage::Format_Indexed8)},
      {"grey", stone.convertToFormat(QImage::Format_Grayscale8)},
      {"grey16", stone.convertToFormat(QImage::Format_Grayscale16)},
      {"rgb", stone.convertToFormat(QImage::Format_RGB32)},
      {"rgba64", stone.convertToFormat(QImage::Format_RGBA64)},
      {"mono", stone.convertToFormat(QImage::Format_Mono)},
      {"text_chunks", described},
      {"colour_profile", profiled},
  };
  for (const auto& [name, image] : forms) {
    put("tactics_preview", QString::fromLatin1(name) + ".png", QByteArray(1, '\1') + pngOf(image));
  }
  return 0;
}
