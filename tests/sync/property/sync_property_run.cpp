/*
 * Plays a sequence of user actions on two installations of the program that share one fake back
 * end, and holds the result against a model of the sync rules. An action is done twice, once on
 * the real stores and services and once on the model, and after it the device stores and the back
 * end are read back and compared with the model field by field. A sync run is also compared with
 * the run the model predicts: its result, its counts and whether it asks the account question. The
 * device clocks are copied into the model after they move, so versions can be compared to the
 * millisecond. A mismatch is thrown as a Failure, which playCase turns into an outcome and
 * shrinkCase uses to cut the sequence down to a shorter one that fails in the same way.
 */
#include "sync_property_run.h"

#include "frame/app_context.h"
#include "json/json.h"
#include "models/end_score.h"
#include "models/game.h"
#include "models/shot_record.h"
#include "models/stone_position.h"
#include "models/tactic_board.h"
#include "models/team.h"
#include "models/tournament.h"
#include "board/shot_details_dialog.h"
#include "board/shot_details_parts.h"
#include "l10n/app_locale.h"
#include "net/backend_settings.h"
#include "platform/fake_clock.h"
#include "platform/memory_secret_store.h"
#include "services/auth/auth_service.h"
#include "services/sync/service/cloud_sync_service.h"
#include "storage/data_paths.h"
#include "storage/game_store.h"
#include "storage/local_storage.h"
#include "storage/memory_preference_store.h"
#include "support/await_task.h"
#include "support/event_loop.h"
#include "support/fake_backend.h"
#include "support/fake_http_server.h"
#include "support/shrink_actions.h"
#include "screens/review/review_screen.h"
#include "screens/review/review_selector_row.h"
#include "ui/app_navigator.h"
#include "ui/app_root.h"
#include "ui/motion.h"
#include "ui/route.h"
#include "ui/snack_bar.h"

#include <QPointer>
#include <QTest>

#include <QTemporaryDir>

#include <algorithm>
#include <memory>

namespace brumora::testing::syncprop {
namespace {

constexpr int kClassicShotsPerEnd = 16;
constexpr int kPairsShotsPerEnd = 10;
const QString kDisciplineField = QStringLiteral("discipline");

// Which store holds a record: "classic" or "pairs".
bool isPairs(const Fields& f) { return f.value(kDisciplineField) == QLatin1String("pairs"); }
// A record without the discipline field counts as classic, so a missing field gives 16 deliveries
// an end and not 10.
int shotsPerEnd(const Fields& game) { return isPairs(game) ? kPairsShotsPerEnd : kClassicShotsPerEnd; }
constexpr int kEnds = 10;

// Pads to two digits. Field names then sort in playing order inside the map, and the end and the
// shot sit at fixed offsets that other functions cut out: "shot 03.07" has its end at 5 and its
// shot at 8.
QString two(std::int64_t n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }
QString shotField(std::int64_t end, std::int64_t shot) { return QStringLiteral("shot %1.%2").arg(two(end), two(shot)); }
QString stonesField(std::int64_t end, std::int64_t shot) { return QStringLiteral("stones %1.%2").arg(two(end), two(shot)); }
QString scoreField(std::int64_t end) { return QStringLiteral("score %1").arg(two(end)); }
QString playerField(int index) { return QStringLiteral("player %1").arg(index); }

// The records as the property compares them.
Fields gameFields(const Game& game, const std::vector<ShotRecord>& shots, const std::vector<StonePosition>& stones,
                  const std::vector<EndScore>& scores) {
  Fields f;
  f[QStringLiteral("status")] = gameStatusName(game.status);
  // The final score becomes a field when both sides are set. A game still being played therefore
  // has no "final" field at all, and the actions that write the model must leave it out as well.
  if (game.finalRedScore && game.finalYellowScore) {
    f[QStringLiteral("final")] = QStringLiteral("%1-%2").arg(*game.finalRedScore).arg(*game.finalYellowScore);
  }
  if (game.winnerTeamName) f[QStringLiteral("winner")] = *game.winnerTeamName;
  if (game.tournamentId) f[QStringLiteral("tournament")] = *game.tournamentId;
  // The presence of the field stands for the delivery and its value for the note. A delivery
  // without a note gives an empty string, so it still differs from a delivery that is missing.
  for (const ShotRecord& s : shots) f[shotField(s.endNumber, s.shotNumber)] = s.note.value_or(QString());
  QMap<QString, int> stoneCounts;
  // Stones are compared by how many a delivery has, not by where they lie. A delivery with no
  // stones gets no field, not a "0".
  for (const StonePosition& p : stones) ++stoneCounts[stonesField(p.endNumber, p.shotNumber)];
  for (auto it = stoneCounts.cbegin(); it != stoneCounts.cend(); ++it) f[it.key()] = QString::number(it.value());
  for (const EndScore& e : scores) f[scoreField(e.endNumber)] = QStringLiteral("%1-%2").arg(e.redScore).arg(e.yellowScore);
  return f;
}

Fields teamFields(const Team& team) {
  Fields f;
  f[QStringLiteral("name")] = team.name;
  // The field name carries the position in the list, so a changed order of players shows up as
  // changed last names. First names and the player's number are not compared.
  for (int i = 0; i < team.players.size(); ++i) f[playerField(i)] = team.players[i].lastName;
  return f;
}

Fields tournamentFields(const Tournament& t) {
  Fields f;
  f[QStringLiteral("name")] = t.name;
  // An unset tracked team leaves the field out. The pickTracked action removes it from the model
  // for the same reason.
  if (t.trackedTeamName) f[QStringLiteral("tracked")] = *t.trackedTeamName;
  return f;
}

Fields tacticFields(const TacticBoard& b) {
  Fields f;
  f[QStringLiteral("name")] = b.name;
  return f;
}

template <class Record>
std::vector<Record> recordsOf(const json::Object& package, std::string_view name) {
  std::vector<Record> out;
  // A package without this array gives an empty list, the same as one with an empty array.
  if (const json::Array* list = json::optArray(package, name)) {
    for (const json::Value& v : *list) out.push_back(Record::fromJson(json::asObject(v)));
  }
  return out;
}

// A record as the back end holds it, read by the records' own readers.
Fields fieldsOfData(const QString& key, const json::Object& data) {
  // The prefix of the key chooses the reader, and a key with none of the three known prefixes is
  // read as a tactic board. The discipline is not set here, because it stands beside the data in
  // the back end's item; backendOf adds it.
  if (key.startsWith(QLatin1String("game:"))) {
    return gameFields(Game::fromJson(data), recordsOf<ShotRecord>(data, "shots"),
                      recordsOf<StonePosition>(data, "stones"), recordsOf<EndScore>(data, "endScores"));
  }
  if (key.startsWith(QLatin1String("team:"))) return teamFields(Team::fromJson(data));
  if (key.startsWith(QLatin1String("tournament:"))) return tournamentFields(Tournament::fromJson(data));
  return tacticFields(TacticBoard::fromJson(data));
}

QString otherAccount(const QString& account) { return account == kAccountA ? kAccountB : kAccountA; }

QString sortedKeys(const QMap<QString, Fields>& m) { return QStringList(m.keys()).join(QLatin1Char(',')); }

// One fixed creation time for all records made here. It is not among the compared fields, so it
// takes no part in the check.
const DateTime kCreated = DateTime::utc(2025, 1, 1, 11, 0);

// One installation of the program: its data folder, preferences, credential store and clock
// outlive a restart; stores and services are made again.
struct Installation {
  QString name;
  QTemporaryDir dir;
  MemoryPreferenceStore prefs;
  MemorySecretStore secrets;
  FakeClock clock;
  // The context is built on the two stores, so it is declared after them: members are destroyed in
  // reverse order, and the context goes first even when close was not called.
  std::unique_ptr<LocalStorage> classic;
  std::unique_ptr<LocalStorage> dm;
  std::unique_ptr<AppContext> context;

  void open(const QString& base) {
    // Both stores share one folder and one set of preferences and differ by discipline. A later
    // open on the same installation uses the same folder, which is how records come back after a
    // restart.
    const DataPaths paths(dir.path(), dir.filePath(QStringLiteral("prefs.json")));
    classic = std::make_unique<LocalStorage>(GameDiscipline::classic, paths, prefs);
    dm = std::make_unique<LocalStorage>(GameDiscipline::doubleMixed, paths, prefs);
    context = std::make_unique<AppContext>(
        prefs, *classic, *dm, clock, AppContext::Hooks{},
        AppContext::Backend{.settings = [base] { return BackendSettings::forLoopback(base); }, .secrets = &secrets});
    // The sign-in state is loaded to its end before the sync service is started, so the service
    // does not start while the load is still under way.
    test::awaitTask(context->auth().load());
    context->cloudSync().init();
  }
  // Releases in the reverse order of open. The folder, preferences, credentials and clock stay, so
  // open can be called again.
  void close() {
    context.reset();
    dm.reset();
    classic.reset();
  }
  // Needs an open installation: between close and the next open both store pointers are null.
  [[nodiscard]] GameStore& games(bool pairs = false) const { return (pairs ? dm : classic)->gameStore(); }
  [[nodiscard]] GameStore& gamesOf(const Fields& record) const { return games(isPairs(record)); }
};

// A game's review in a window of its own, with a delivery's editor open on it.
struct OpenReview {
  QString key;
  int end = 0;
  int shot = 0;
  FakeClock clock;
  std::unique_ptr<AppRoot> root;
  std::optional<RouteFuture<std::any>> future;
  QPointer<GameReviewScreen> screen;

  // Looked up anew at each call, so it gives null once the editor has gone. It needs root to be
  // set.
  [[nodiscard]] ShotDetailsDialog* dialog() const { return root->findChild<ShotDetailsDialog*>(); }
  ~OpenReview() {
    // An object abandoned before its window was made has nothing to close. Otherwise the pages are
    // popped and the event loop is given time to finish their closing before the window is
    // destroyed.
    if (!root) return;
    while (root->navigator().canPop()) root->navigator().pop();
    test::settle();
    root.reset();
  }
};

// The reply and the device name are taken by value because a coroutine keeps its parameters in its
// own frame, while a reference could outlast the caller's object. The service is passed by pointer
// and must outlive the task.
QCoro::Task<> signInTask(AuthService* auth, json::Object reply, QString device) {
  (void)co_await auth->applyLoginResponse(std::move(reply), std::move(device));
}

QCoro::Task<SyncReport> acceptTask(CloudSyncService* sync) { co_return co_await sync->acceptAccountTransfer(); }
QCoro::Task<SyncReport> declineTask(CloudSyncService* sync) { co_return co_await sync->declineAccountTransfer(); }

// What a broken rule throws. The text before the first colon is the kind of failure, which
// shrinkCase compares, so a new message needs a short fixed word or phrase there and its details
// after the colon.
struct Failure {
  QString message;
};

// The real side and the model side of one case. An action first changes the stores or runs the
// service, then tells the model the same thing; check compares the two. A case gets a World of its
// own, so nothing stored carries over from one case to the next.
class World {
 public:
  World() {
    motion::setAnimationsEnabled(false);
    backend.dataSharing = true;
    dev[0].name = QStringLiteral("pc-1");
    dev[1].name = QStringLiteral("pc-2");
    // Done before the first sign-in, so the model and the devices start from the same time.
    syncClocks();
    // Comes before the two devices sign in, so the second account already holds records when a
    // device first switches to it.
    seedSecondAccount();
    for (int i = 0; i < 2; ++i) {
      dev[i].open(server.baseAddress());
      signIn(i, kAccountA);
    }
  }
  ~World() {
    // An open review borrows a device's game store, so the reviews are closed before the
    // installations drop their stores.
    for (auto& r : reviews) r.reset();
    for (Installation& d : dev) d.close();
  }

  void play(const Action& a);
  // One action without the clock's tick; whether it did anything.
  bool perform(const Action& a);
  void finalExchange();
  void check() const;

  // Labels of the situations this case came through. playCase hands them out even when the case
  // fails.
  QSet<QString> reached;

 private:
  // A millisecond an action: a whole sequence stays far below the scheduler's 2 s and 15 s
  // timers, so every run is one the property starts and the model knows of.
  void tick() {
    // Both clocks move together, so a difference made by clockAhead stays until another clockAhead
    // changes it.
    for (Installation& d : dev) d.clock.advance(std::chrono::milliseconds(1));
    syncClocks();
  }
  // Copies the device clocks into the model. It must follow each change of a device clock,
  // otherwise the model works with an older time and the version times compared in check no longer
  // match.
  void syncClocks() {
    for (int i = 0; i < 2; ++i) model.clock[i] = dev[i].clock.now().toMSecsSinceEpoch();
  }
  void seedSecondAccount();
  void signIn(int i, const QString& account);
  void signOut(int i);
  SyncReport runActual(int i);
  void expectRun(int i, const SyncReport& actual, const RunOutcome& expected, const QString& what);
  void answerQuestion(int i, int answer);
  [[nodiscard]] QMap<QString, Fields> localOf(int i) const;
  [[nodiscard]] QMap<QString, std::optional<Fields>> backendOf(const QString& account) const;
  [[nodiscard]] QStringList keysOf(int i, const QString& prefix) const;

  bool openReview(int i, Draw& d);
  bool saveReview(int i, Draw& d);
  bool deliver(int i, Draw& d);
  bool undo(int i, Draw& d);
  bool correct(int i, Draw& d);
  bool finish(int i, Draw& d);

  // The order of these members matters: the back end is built on the server, and the
  // installations, declared later, are destroyed while both still exist.
  test::FakeHttpServer server;
  test::FakeBackend backend{server};
  Installation dev[2];
  // Closed before the installations they read.
  std::unique_ptr<OpenReview> reviews[2];
  WorldModel model;
  // Keys a user deleted on either device.
  QSet<QString> deletedByUser;
  // Counts sign-ins over both devices, so a session token is not used twice: the first sign-ins
  // give "tok-0-1" and "tok-1-2".
  int tokens = 0;
};

void World::seedSecondAccount() {
  // The second account keeps a team and a tournament of its own, sent by a device of its own, so
  // that signing in to it with another account's data on the device asks the question.
  Installation other;
  other.name = QStringLiteral("pc-b");
  other.open(server.baseAddress());
  const QString token = QStringLiteral("tok-b");
  backend.addSession(token, kAccountB);
  json::Object reply;
  reply["session_token"] = json::str(token);
  reply["tg_user_id"] = json::str(kAccountB);
  reply["username"] = json::str(QStringLiteral("coach_b"));
  test::awaitTask(signInTask(&other.context->auth(), std::move(reply), other.name));
  Team team{.id = QStringLiteral("tB"), .name = QStringLiteral("Comets"), .players = {}};
  for (int p = 0; p < 4; ++p) {
    team.players.append(Player{QStringLiteral("B%1").arg(p), QStringLiteral("M%1").arg(p), p + 1});
  }
  // The records go through the device's own stores and then through a real sync run, so the back
  // end holds them in the form the program itself sends.
  other.classic->teams().put(team);
  Tournament cup;
  cup.id = QStringLiteral("nB");
  cup.name = QStringLiteral("Winter Cup");
  cup.createdAt = kCreated;
  other.games().addTournament(cup);
  const SyncReport report = test::awaitTask(other.context->cloudSync().syncNow());
  // A run that went well carries no result, so a set result means the records may not have arrived
  // and the case cannot start from the state the model assumes.
  if (report.result) throw Failure{QStringLiteral("setup: the second account's device could not send its data")};
  // Enters a sent record in the model. The version time is read back from the back end and not
  // computed, and the key is marked as allowed for the account, without which check would report
  // it as a crossing.
  const auto known = [this](const QString& key, const Fields& fields) {
    const std::int64_t at = json::integer(backend.entities.value(kAccountB).value(key), "updated_at", 0);
    model.backend[kAccountB][key] = ServerItem{.data = fields, .updatedAt = at};
    model.allowed[kAccountB].insert(key);
  };
  known(QStringLiteral("team:classic:tB"), teamFields(team));
  Fields cupFields = tournamentFields(cup);
  // backendOf adds the discipline to tournaments but not to teams, so the model's tournament needs
  // the field and the team above does not.
  cupFields[kDisciplineField] = QStringLiteral("classic");
  known(QStringLiteral("tournament:nB"), cupFields);
  other.close();
}

// Starts a run and waits for its end, so the stores and the back end are at rest when the caller
// goes on to compare.
SyncReport World::runActual(int i) { return test::awaitTask(dev[i].context->cloudSync().syncNow()); }

// Compares one real run with the model's in the order result, counts, account question, unsent
// flag, and throws at the first difference. `what` names the occasion in the message. Call it with
// a model outcome computed at the same clock time as the real run.
void World::expectRun(int i, const SyncReport& actual, const RunOutcome& expected, const QString& what) {
  const QString found = actual.result.value_or(QString());
  if (found != expected.result) {
    throw Failure{QStringLiteral("run result: %1 on device %2: the rules give \"%3\", the run ended \"%4\"")
                      .arg(what)
                      .arg(i)
                      .arg(expected.result, found)};
  }
  // Labels are added after their comparison has passed, so they stand for situations in which
  // program and rules agreed.
  if (!expected.result.isEmpty()) reached.insert(QStringLiteral("run ended ") + expected.result);
  const RunCounts& n = expected.counts;
  if (actual.pushed != n.pushed || actual.pulled != n.pulled || actual.deleted != n.deleted) {
    throw Failure{QStringLiteral("run counts: %1 on device %2: pushed %3, pulled %4, deleted %5; the rules: %6, %7, %8")
                      .arg(what)
                      .arg(i)
                      .arg(actual.pushed)
                      .arg(actual.pulled)
                      .arg(actual.deleted)
                      .arg(n.pushed)
                      .arg(n.pulled)
                      .arg(n.deleted)};
  }
  if (n.pulled > 0) reached.insert(QStringLiteral("pulled"));
  if (n.deleted > 0) reached.insert(QStringLiteral("deletion applied"));
  // The question is read from the service as it stands after the run, while the expected answer is
  // part of the model's outcome.
  const bool asked = dev[i].context->cloudSync().decision().has_value();
  if (asked != expected.decision) {
    throw Failure{QStringLiteral("question: %1 on device %2: the rules %3 the account question")
                      .arg(what)
                      .arg(i)
                      .arg(expected.decision ? QStringLiteral("ask") : QStringLiteral("do not ask"))};
  }
  // By now both sides agree on whether the question stands, so the flag is compared when there is
  // one.
  if (asked && dev[i].context->cloudSync().decision()->hasUnsent != expected.hasUnsent) {
    throw Failure{QStringLiteral("question: the account question on device %1 says unsent changes: %2; the rules: %3")
                      .arg(i)
                      .arg(dev[i].context->cloudSync().decision()->hasUnsent)
                      .arg(expected.hasUnsent)};
  }
}

void World::signIn(int i, const QString& account) {
  const QString token = QStringLiteral("tok-%1-%2").arg(i).arg(++tokens);
  backend.addSession(token, account);
  json::Object reply;
  reply["session_token"] = json::str(token);
  reply["tg_user_id"] = json::str(account);
  reply["username"] = json::str(QStringLiteral("coach_") + account);
  test::awaitTask(signInTask(&dev[i].context->auth(), std::move(reply), dev[i].name));
  // The sign-in's own run, and this one after it.
  const SyncReport report = runActual(i);
  // The model must know the account before it runs. Its first run stands for the one the sign-in
  // itself starts; that one has no report here, so its outcome is dropped, but its effect on the
  // model is needed for the second run to match.
  model.signIn(i, account);
  (void)model.run(i);
  expectRun(i, report, model.run(i), QStringLiteral("sign-in to %1").arg(account));
}

void World::signOut(int i) {
  test::awaitTask(dev[i].context->auth().logout());
  model.signOut(i);
  // A device signed out with deletions still pending keeps them in the model, to be dealt with by
  // a later run.
  if (!model.devices[i].tombstones.isEmpty()) reached.insert(QStringLiteral("deletions kept over a sign-out"));
}

void World::answerQuestion(int i, int answer) {
  // Here 0 means "Transfer", 1 "Don't transfer" and anything else "Sign out". The question must be
  // standing, since its unsent flag is read without a test for a missing decision.
  CloudSyncService& sync = dev[i].context->cloudSync();
  // With unsent changes the question offers no "Don't transfer".
  if (answer == 1 && sync.decision()->hasUnsent) answer = 2;
  if (answer == 0) {
    reached.insert(QStringLiteral("answer Transfer"));
    // The answer performs a run itself and returns its report, so no further run is started before
    // the comparison.
    const SyncReport report = test::awaitTask(acceptTask(&sync));
    expectRun(i, report, model.acceptTransfer(i), QStringLiteral("\"Transfer\""));
  } else if (answer == 1) {
    reached.insert(QStringLiteral("answer Don't transfer"));
    const SyncReport report = test::awaitTask(declineTask(&sync));
    expectRun(i, report, model.declineTransfer(i), QStringLiteral("\"Don't transfer\""));
  } else {
    reached.insert(QStringLiteral("answer Sign out"));
    // What the question's "Sign out" does.
    test::awaitTask(dev[i].context->auth().logout());
    // Closing the question is done by hand here because no dialog is shown in this case. The
    // counter goes up by one so that a second sign-out gives a new value again.
    sync.decision.set(std::nullopt);
    sync.reset.set(sync.reset() + 1);
    model.signOut(i);
    if (!model.devices[i].tombstones.isEmpty()) reached.insert(QStringLiteral("deletions kept over a sign-out"));
  }
}

// Reads the model and not the stores, so an action chooses from what the rules say the device
// holds. The keys come in sorted order, which makes a drawn position mean the same record when a
// case is replayed.
QStringList World::keysOf(int i, const QString& prefix) const {
  QStringList out;
  const QMap<QString, Fields>& local = model.devices[i].local;
  for (auto it = local.cbegin(); it != local.cend(); ++it) {
    if (it.key().startsWith(prefix)) out << it.key();
  }
  return out;
}

// The next delivery of a game: end and shot.
std::pair<int, int> nextDelivery(const Fields& game) {
  // Starting from end 1, shot 0 gives delivery 1 of end 1 for a game without deliveries.
  int end = 1;
  int shot = 0;
  for (auto it = game.cbegin(); it != game.cend(); ++it) {
    if (!it.key().startsWith(QLatin1String("shot "))) continue;
    // Offsets into "shot 03.07": two digits at 5 for the end and two at 8 for the shot.
    const int e = it.key().mid(5, 2).toInt();
    const int s = it.key().mid(8, 2).toInt();
    if (e > end || (e == end && s > shot)) {
      end = e;
      shot = s;
    }
  }
  // After the last delivery of an end comes the first of the next: 3.10 leads to 4.1 in pairs but
  // to 3.11 in classic. The end is not limited here, so the caller must compare it with kEnds.
  return shot == shotsPerEnd(game) ? std::pair{end + 1, 1} : std::pair{end, shot + 1};
}

// Works back from the next delivery: next 3.5 gives 3.4, next 4.1 gives 3.16 in a classic game and
// 3.10 in pairs, and next 1.1 gives nothing.
std::optional<std::pair<int, int>> lastDelivery(const Fields& game) {
  const auto [end, shot] = nextDelivery(game);
  if (shot > 1) return std::pair{end, shot - 1};
  if (end > 1 && game.contains(shotField(end - 1, shotsPerEnd(game)))) return std::pair{end - 1, shotsPerEnd(game)};
  return std::nullopt;
}

// Records an edit under a run goes for first: those the run is fetching.
QStringList& preferredKeys() {
  // State shared between runUnderEdit, which fills it for the length of one edit, and pick, which
  // reads it. If it were left filled, later actions would draw from the wrong records.
  static QStringList keys;
  return keys;
}

// One of `keys` (a record's key, or a key and a field joined by "|"), drawn; among those the run
// under way fetches when there are any.
QString pick(const QStringList& keys, Draw& d) {
  QStringList preferred;
  for (const QString& key : keys) {
    // The part before "|" is the record's key; a string without "|" is compared whole. Plain field
    // names such as "score 03" match no record key, so drawing among them is not influenced.
    if (preferredKeys().contains(key.section(QLatin1Char('|'), 0, 0))) preferred << key;
  }
  const QStringList& from = preferred.isEmpty() ? keys : preferred;
  // An empty string tells the caller there was nothing to choose. In that case no number is drawn.
  return from.isEmpty() ? QString() : from.at(d.below(int(from.size())));
}

// The id follows the last colon, which serves both "game:g0000002a" and the longer
// "team:classic:t0000002a".
QString idOf(const QString& key) { return key.mid(key.lastIndexOf(QLatin1Char(':')) + 1); }

// Opens the real review page and its editor and leaves them open, so that other actions and runs
// can change the game underneath until saveReview. One review is kept per device, and opening it
// changes nothing in the model.
bool World::openReview(int i, Draw& d) {
  if (reviews[i]) return false;
  // An entry holds the record's key and the delivery's field, as in "game:g0000002a|shot 03.07",
  // so one draw chooses both.
  QStringList deliveries;
  for (const QString& key : keysOf(i, QStringLiteral("game:"))) {
    const Fields& f = model.devices[i].local[key];
    for (auto it = f.cbegin(); it != f.cend(); ++it) {
      if (it.key().startsWith(QLatin1String("shot "))) deliveries << key + QLatin1Char('|') + it.key();
    }
  }
  const QString chosen = pick(deliveries, d);
  if (chosen.isEmpty()) return false;
  // Kept in a local pointer until the editor is known to be open. If a step throws, the destructor
  // closes the window and the device still has no open review.
  auto review = std::make_unique<OpenReview>();
  review->key = chosen.section(QLatin1Char('|'), 0, 0);
  const QString field = chosen.section(QLatin1Char('|'), 1);
  review->end = field.mid(5, 2).toInt();
  review->shot = field.mid(8, 2).toInt();
  const QString id = idOf(review->key);
  const bool pairs = isPairs(model.devices[i].local.value(review->key));
  GameStore& store = dev[i].games(pairs);
  Game game;
  for (const Game& g : store.loadGames(true)) {
    if (g.id == id) game = g;
  }
  // The page gets the deliveries as they are now. Later changes by a run reach the store and not
  // necessarily this list, which is the situation saveReview tests.
  auto shots = std::make_shared<std::vector<ShotRecord>>(store.loadShotsOfGames({id}));
  review->root = std::make_unique<AppRoot>(review->clock);
  review->root->resize(420, 820);
  review->root->show();
  (void)review->root->navigator().push(std::make_unique<PageRoute>(new QWidget, QStringLiteral("opener")));
  test::settle();
  review->future.emplace(GameReviewScreen::open(
      review->root->navigator(),
      {.storage = borrowedStore(store), .discipline = pairs ? GameDiscipline::doubleMixed : GameDiscipline::classic, .game = game, .shots = shots,
       .teams = {}, .targetBoardBottom = 0, .positions = std::nullopt, .readOnly = false, .openAtLastShot = false},
      ReviewScreenEnv{.snackBars = &review->root->snackBars()}));
  test::settle();
  // The cast gives null when the page on top is not a review, which is reported here instead of
  // failing at the next use.
  review->screen = qobject_cast<GameReviewScreen*>(review->root->navigator().currentRoute()->view());
  if (review->screen.isNull()) throw Failure{QStringLiteral("review: the review of %1 did not open").arg(review->key)};
  // The end has to be selected first, because editShot is given just the shot number.
  ReviewSelectorRow* ends = review->screen->endRow();
  QTest::mouseClick(ends->strip(), Qt::LeftButton, {}, ends->strip()->cellRect(review->end).center());
  test::settle();
  // What a long press on the delivery's cell opens.
  QCoro::Task<> editing = review->screen->editShot(review->shot);
  (void)editing;
  test::settle();
  if (review->dialog() == nullptr) {
    throw Failure{QStringLiteral("review: no editor opened on %1, end %2, shot %3").arg(review->key).arg(review->end).arg(review->shot)};
  }
  // From here on the review belongs to the World and stays open across actions until it is saved,
  // the device restarts or the World ends.
  reviews[i] = std::move(review);
  return true;
}

// Types a note into the editor left open, confirms it, and checks one of two results: the note is
// stored on a delivery that still exists, or the user is told that the delivery or its game was
// removed.
bool World::saveReview(int i, Draw& d) {
  if (!reviews[i]) return false;
  OpenReview& review = *reviews[i];
  ShotDetailsDialog* dialog = review.dialog();
  if (dialog == nullptr) throw Failure{QStringLiteral("review: the editor left open on device %1 closed by itself").arg(i)};
  const QString note = QStringLiteral("r%1").arg(d.below(1000));
  dialog->noteField()->setText(note);
  QTest::mouseClick(dialog->doneButton(), Qt::LeftButton);
  test::settle();
  // The edit goes onto the delivery as stored now, or nowhere when it is gone; the user is told.
  Fields fields = model.devices[i].local.value(review.key);
  const QString field = shotField(review.end, review.shot);
  // The model decides whether the delivery still exists. A run since the opening, or an undo or
  // deletion on this device, may have taken it away.
  if (model.devices[i].local.contains(review.key) && fields.contains(field)) {
    fields[field] = note;
    model.userWrite(i, review.key, fields);
    reached.insert(QStringLiteral("review edit stored"));
  } else {
    // Nothing is written to the model in this branch, so if the program did store the edit after
    // all, the check that follows the action finds it.
    const QString told = review.root->snackBars().currentMessage();
    const AppStrings& s = AppLocale::s();
    if (told != s.shotRemovedElsewhere() && told != s.gameRemovedElsewhere()) {
      throw Failure{QStringLiteral("review: the edited delivery %1 %2 is gone and the user was told \"%3\"")
                        .arg(review.key, field, told)};
    }
    reached.insert(QStringLiteral("review edit of a removed delivery"));
  }
  // The editor has done its work in both branches, so the window is closed and the device can open
  // another review.
  reviews[i].reset();
  return true;
}

bool World::deliver(int i, Draw& d) {
  QStringList games;
  for (const QString& key : keysOf(i, QStringLiteral("game:"))) {
    // A completed game takes no more deliveries, so it is left out of the draw.
    if (model.devices[i].local.value(key).value(QStringLiteral("status")) == QLatin1String("ongoing")) games << key;
  }
  const QString key = pick(games, d);
  if (key.isEmpty()) return false;
  const QString id = idOf(key);
  // Mostly one or a few deliveries; now and then the rest of the end, which stores its score.
  const int count = d.chance(20) ? kClassicShotsPerEnd : 1 + d.below(3);
  bool any = false;
  for (int n = 0; n < count; ++n) {
    // Read again on each pass, because the model's record was changed by the delivery before.
    Fields fields = model.devices[i].local.value(key);
    const auto [end, shot] = nextDelivery(fields);
    // Stops at the end of the tenth end, and also when a later pass reaches a new end. With 16
    // passes asked for and 2.14 next in a classic game, the loop plays 2.14, 2.15 and 2.16 and
    // leaves at 3.1; starting at 3.1 it plays the whole end.
    if (end > kEnds || (n > 0 && shot == 1)) break;
    // As the live screen: the game must still be stored.
    GameStore& store = dev[i].gamesOf(fields);
    if (!store.holdsGame(id)) break;
    ShotRecord record;
    record.gameId = id;
    record.endNumber = end;
    record.shotNumber = shot;
    // Odd shots are red and even ones yellow; the one stone recorded with the delivery gets the
    // same team.
    record.team = shot % 2 == 1 ? QStringLiteral("red") : QStringLiteral("yellow");
    record.note = QStringLiteral("n%1").arg(d.below(1000));
    StonePosition stone;
    stone.gameId = id;
    stone.endNumber = end;
    stone.shotNumber = shot;
    stone.team = record.team;
    stone.x = 0.5;
    stone.y = 0.05 + 0.05 * shot;
    store.recordDelivery(record, {stone});
    fields[shotField(end, shot)] = *record.note;
    fields[stonesField(end, shot)] = QStringLiteral("1");
    // The last delivery of an end stores the end's score as well. The two scores are drawn in the
    // order written, since a braced list is evaluated from left to right, so a replay gives the
    // same numbers.
    if (shot == shotsPerEnd(fields)) {
      const EndScore score{.gameId = id, .endNumber = end, .redScore = d.below(3), .yellowScore = d.below(3)};
      store.upsertEndScore(score);
      fields[scoreField(end)] = QStringLiteral("%1-%2").arg(score.redScore).arg(score.yellowScore);
    }
    // The model takes the delivery together with its stone count and score as a single write,
    // after the store has them.
    model.userWrite(i, key, fields);
    any = true;
  }
  return any;
}

bool World::undo(int i, Draw& d) {
  QStringList games;
  for (const QString& key : keysOf(i, QStringLiteral("game:"))) {
    const Fields& f = model.devices[i].local[key];
    // The game must be ongoing and have a delivery to take back; this also makes the unchecked use
    // of lastDelivery below valid.
    if (f.value(QStringLiteral("status")) == QLatin1String("ongoing") && lastDelivery(f)) games << key;
  }
  const QString key = pick(games, d);
  if (key.isEmpty()) return false;
  Fields fields = model.devices[i].local.value(key);
  const auto [end, shot] = *lastDelivery(fields);
  // An end's score exists because of its last delivery, so it goes with it: taking back 3.16 in a
  // classic game removes "score 03", while taking back 3.15 leaves scores alone.
  const bool withScore = shot == shotsPerEnd(fields) && fields.contains(scoreField(end));
  dev[i].gamesOf(fields).undoDelivery(idOf(key), end, shot, withScore);
  fields.remove(shotField(end, shot));
  fields.remove(stonesField(end, shot));
  if (withScore) fields.remove(scoreField(end));
  model.userWrite(i, key, fields);
  return true;
}

// Replaces the score of an end already scored. Completed games are included, and their final score
// and winner stay as they were, in the store and in the model.
bool World::correct(int i, Draw& d) {
  QStringList games;
  for (const QString& key : keysOf(i, QStringLiteral("game:"))) {
    const Fields& f = model.devices[i].local[key];
    for (auto it = f.cbegin(); it != f.cend(); ++it) {
      if (it.key().startsWith(QLatin1String("score "))) {
        games << key;
        // One score is enough to make the game eligible; going on would list it several times and
        // make it likelier to be drawn.
        break;
      }
    }
  }
  const QString key = pick(games, d);
  if (key.isEmpty()) return false;
  Fields fields = model.devices[i].local.value(key);
  QStringList ends;
  for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
    if (it.key().startsWith(QLatin1String("score "))) ends << it.key();
  }
  const QString field = pick(ends, d);
  // "score 07" gives end 7. The new score may equal the old one, and is still reported to the
  // model as a write.
  const EndScore score{.gameId = idOf(key), .endNumber = field.mid(6).toInt(), .redScore = d.below(4),
                       .yellowScore = d.below(4)};
  dev[i].gamesOf(fields).upsertEndScore(score);
  fields[field] = QStringLiteral("%1-%2").arg(score.redScore).arg(score.yellowScore);
  model.userWrite(i, key, fields);
  return true;
}

// Adds up the end scores and marks the game as completed. Ends of 2-0, 0-1 and 1-1 give 3-2 and
// the winner Red; a game without scores ends 0-0 with no winner.
bool World::finish(int i, Draw& d) {
  QStringList games;
  for (const QString& key : keysOf(i, QStringLiteral("game:"))) {
    if (model.devices[i].local.value(key).value(QStringLiteral("status")) == QLatin1String("ongoing")) games << key;
  }
  const QString key = pick(games, d);
  if (key.isEmpty()) return false;
  Fields fields = model.devices[i].local.value(key);
  int red = 0;
  int yellow = 0;
  for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
    if (!it.key().startsWith(QLatin1String("score "))) continue;
    red += it.value().section(QLatin1Char('-'), 0, 0).toInt();
    yellow += it.value().section(QLatin1Char('-'), 1, 1).toInt();
  }
  const std::optional<QString> winner = red > yellow   ? std::optional<QString>(QStringLiteral("Red"))
                                        : yellow > red ? std::optional<QString>(QStringLiteral("Yellow"))
                                                       : std::nullopt;
  // The change is made on the game as the store holds it now. An empty return means the store
  // lacks a game the model has, which is a failure in itself.
  const std::optional<Game> changed = dev[i].gamesOf(fields).changeGame(idOf(key), [&](Game& g) {
    g.status = GameStatus::completed;
    g.finalRedScore = red;
    g.finalYellowScore = yellow;
    g.winnerTeamName = winner;
  });
  if (!changed) throw Failure{QStringLiteral("store: \"Finish\" found no stored game %1").arg(key)};
  fields[QStringLiteral("status")] = QStringLiteral("completed");
  fields[QStringLiteral("final")] = QStringLiteral("%1-%2").arg(red).arg(yellow);
  // A draw leaves the field out, in line with gameFields, which skips an unset winner.
  if (winner) fields[QStringLiteral("winner")] = *winner;
  model.userWrite(i, key, fields);
  return true;
}

// The clocks move even if the action then does nothing, so the time at a given step does not
// depend on what was possible. The label added is the letter that the action's kind is coded as.
void World::play(const Action& a) {
  tick();
  if (perform(a)) reached.insert(QString(QChar::fromLatin1(static_cast<char>(a.kind))));
}

bool World::perform(const Action& a) {
  const int i = a.device;
  // An action's choices come from its own seed and the state it meets, not from a generator shared
  // by the sequence. Taking other actions out while shrinking therefore leaves its draws the same.
  Draw d(a.seed);
  Installation& inst = dev[i];
  DeviceModel& m = model.devices[i];
  bool did = true;
  switch (a.kind) {
    case ActionKind::newGame: {
      Game game;
      // The id is the seed as eight hexadecimal digits, so seed 42 gives "g0000002a". It does not
      // depend on the device or the time.
      game.id = QStringLiteral("g%1").arg(a.seed, 8, 16, QLatin1Char('0'));
      game.redTeamName = QStringLiteral("Red");
      game.yellowTeamName = QStringLiteral("Yellow");
      game.createdAt = kCreated;
      const bool pairs = d.chance(35);
      Fields fields{{QStringLiteral("status"), QStringLiteral("ongoing")},
                    {kDisciplineField, pairs ? QStringLiteral("pairs") : QStringLiteral("classic")}};
      QStringList cups;
      for (const QString& key : keysOf(i, QStringLiteral("tournament:"))) {
        // A game can join a tournament of its own discipline and no other, since the two
        // disciplines are kept in separate stores.
        if (isPairs(m.local.value(key)) == pairs) cups << key;
      }
      if (!cups.isEmpty() && d.chance(50)) {
        game.tournamentId = idOf(pick(cups, d));
        fields[QStringLiteral("tournament")] = *game.tournamentId;
      }
      // Two actions with the same seed give the same id. Nothing has been written yet, so the
      // second one can be dropped without a trace.
      if (m.local.contains(QStringLiteral("game:") + game.id)) {
        did = false;
        break;
      }
      inst.games(pairs).addGame(game);
      model.userWrite(i, QStringLiteral("game:") + game.id, fields);
      break;
    }
    case ActionKind::deliver: did = deliver(i, d); break;
    case ActionKind::undo: did = undo(i, d); break;
    case ActionKind::correct: did = correct(i, d); break;
    case ActionKind::finish: did = finish(i, d); break;
    case ActionKind::deleteGame: {
      const QString key = pick(keysOf(i, QStringLiteral("game:")), d);
      if (key.isEmpty()) {
        did = false;
        break;
      }
      // The store is chosen from the model's record, so this has to come before the model forgets
      // the game.
      inst.gamesOf(m.local.value(key)).deleteGame(idOf(key));
      model.userDelete(i, key);
      // Used for wording in check: a deleted game that turns up again is reported as "returned",
      // other surplus records as "extra".
      deletedByUser.insert(key);
      break;
    }
    case ActionKind::newTeam: {
      Team team{.id = QStringLiteral("t%1").arg(a.seed, 8, 16, QLatin1Char('0')),
                .name = QStringLiteral("Team %1").arg(a.seed % 1000), .players = {}};
      for (int p = 0; p < 4; ++p) {
        team.players.append(Player{QStringLiteral("P%1").arg(p), QStringLiteral("L%1").arg(p), p + 1});
      }
      const QString key = QStringLiteral("team:classic:") + *team.id;
      if (m.local.contains(key)) {
        did = false;
        break;
      }
      inst.classic->teams().put(team);
      model.userWrite(i, key, teamFields(team));
      break;
    }
    case ActionKind::editTeam: {
      const QString key = pick(keysOf(i, QStringLiteral("team:")), d);
      if (key.isEmpty()) {
        did = false;
        break;
      }
      Fields fields = m.local.value(key);
      QStringList players;
      for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        if (it.key().startsWith(QLatin1String("player "))) players << it.key();
      }
      const QString field = pick(players, d);
      if (field.isEmpty()) {
        did = false;
        break;
      }
      const QString last = QStringLiteral("K%1").arg(d.below(1000));
      // "player 2" gives index 2. The lambda below uses it without a range check, relying on the
      // stored team having as many players as the model's.
      const int index = field.mid(7).toInt();
      const std::optional<Team> changed =
          inst.classic->teams().change(idOf(key), [&](Team& t) { t.players[index].lastName = last; });
      if (!changed) throw Failure{QStringLiteral("store: the team builder found no stored team %1").arg(key)};
      fields[field] = last;
      model.userWrite(i, key, fields);
      break;
    }
    case ActionKind::newTournament: {
      Tournament cup;
      cup.id = QStringLiteral("n%1").arg(a.seed, 8, 16, QLatin1Char('0'));
      cup.name = QStringLiteral("Cup %1").arg(a.seed % 1000);
      cup.createdAt = kCreated;
      const QString key = QStringLiteral("tournament:") + cup.id;
      if (m.local.contains(key)) {
        did = false;
        break;
      }
      const bool pairs = d.chance(35);
      inst.games(pairs).addTournament(cup);
      Fields fields = tournamentFields(cup);
      fields[kDisciplineField] = pairs ? QStringLiteral("pairs") : QStringLiteral("classic");
      model.userWrite(i, key, fields);
      break;
    }
    // Both change one field of a stored tournament and share the draw, the store check and the
    // write to the model.
    case ActionKind::renameTournament:
    case ActionKind::pickTracked: {
      const QString key = pick(keysOf(i, QStringLiteral("tournament:")), d);
      if (key.isEmpty()) {
        did = false;
        break;
      }
      Fields fields = m.local.value(key);
      std::optional<Tournament> changed;
      if (a.kind == ActionKind::renameTournament) {
        const QString name = QStringLiteral("Cup %1").arg(d.below(1000));
        changed = inst.gamesOf(fields).changeTournament(idOf(key), [&](Tournament& t) { t.name = name; });
        fields[QStringLiteral("name")] = name;
      } else {
        std::optional<QString> tracked;
        const QString team = pick(keysOf(i, QStringLiteral("team:")), d);
        // About one time in five, and whenever the device has no team, the tracked team is
        // cleared. The team's name is stored and not its key, so a later change to the team does
        // not alter the tournament.
        if (!team.isEmpty() && d.chance(80)) tracked = m.local.value(team).value(QStringLiteral("name"));
        changed = inst.gamesOf(fields).changeTournament(idOf(key), [&](Tournament& t) { t.trackedTeamName = tracked; });
        if (tracked) {
          fields[QStringLiteral("tracked")] = *tracked;
        } else {
          fields.remove(QStringLiteral("tracked"));
        }
      }
      if (!changed) throw Failure{QStringLiteral("store: the tournament page found no stored tournament %1").arg(key)};
      model.userWrite(i, key, fields);
      break;
    }
    case ActionKind::saveTactic: {
      TacticBoard board;
      board.id = QStringLiteral("a%1").arg(a.seed, 8, 16, QLatin1Char('0'));
      board.name = QStringLiteral("Board %1").arg(a.seed % 1000);
      board.createdAt = kCreated;
      const QString key = QStringLiteral("tactic:") + board.id;
      if (m.local.contains(key)) {
        did = false;
        break;
      }
      // Boards are kept in the classic store, where localOf looks for them, and have no discipline
      // field.
      inst.classic->tacticBoards().add(board);
      model.userWrite(i, key, tacticFields(board));
      break;
    }
    case ActionKind::run: {
      if (!m.signedIn) {
        did = false;
        break;
      }
      const SyncReport report = runActual(i);
      expectRun(i, report, model.run(i), QStringLiteral("a run"));
      break;
    }
    case ActionKind::failingRun: {
      if (!m.signedIn) {
        did = false;
        break;
      }
      // The two tables run in parallel: the same index picks the request that fails on the wire
      // and the fault the model is told about.
      static const QString kPaths[] = {QStringLiteral("/sync/v3/push"), QStringLiteral("/sync/v3/manifest"),
                                       QStringLiteral("/sync/v3/get")};
      static const Fault kFaults[] = {Fault::pushAnsweredWithError, Fault::manifestFails, Fault::getFails};
      const int which = d.below(3);
      const QString path = kPaths[which];
      backend.alterReply = [path](const test::FakeRequest& request, test::FakeReply& reply) {
        if (request.path == path) reply = test::FakeReply{.status = 500, .body = "fault"};
      };
      reached.insert(QStringLiteral("fault ") + path);
      SyncReport report;
      try {
        report = runActual(i);
      } catch (...) {
        // Removed on both ways out, so later runs get unaltered answers and a failure is not
        // hidden by a second one.
        backend.alterReply = nullptr;
        throw;
      }
      backend.alterReply = nullptr;
      // The model runs with the matching fault, so what a failed run may leave behind is checked
      // as strictly as the outcome of a good one.
      expectRun(i, report, model.run(i, kFaults[which]), QStringLiteral("a run failing at ") + path);
      break;
    }
    case ActionKind::restart: {
      // The program's end discards an open editor.
      reviews[i].reset();
      // The stores are dropped and made again on the same folder, so what was not written to it or
      // to the preferences and credentials is gone.
      inst.close();
      inst.open(server.baseAddress());
      // The model's sign-in carries over a restart, so the reopened program must still be signed
      // in for its run to match. A signed-out device starts without a run.
      if (m.signedIn) {
        const SyncReport report = runActual(i);
        expectRun(i, report, model.run(i), QStringLiteral("the start-up run"));
      }
      break;
    }
    case ActionKind::switchAccount: {
      // Drawn before it is known whether the question will come, so the draws that follow do not
      // depend on it.
      const int answer = d.below(3);
      QString target = d.chance(50) ? kAccountA : kAccountB;
      if (m.signedIn) {
        // A signed-in device moves to the other account and signs out first; the drawn target
        // counts for a signed-out device.
        target = otherAccount(*m.signedIn);
        signOut(i);
      }
      signIn(i, target);
      reached.insert(QStringLiteral("sign-in to ") + (target == kAccountA ? QStringLiteral("A") : QStringLiteral("B")));
      if (inst.context->cloudSync().decision()) {
        reached.insert(QStringLiteral("account question"));
        answerQuestion(i, answer);
      }
      break;
    }
    case ActionKind::clockAhead:
      // Devices' clocks never agree exactly: ties and a clock behind the versions it sees.
      inst.clock.advance(std::chrono::milliseconds(1 + d.below(4)));
      // One clock has moved outside tick, so the copy in the model has to be renewed here too.
      syncClocks();
      break;
    case ActionKind::openReview: did = openReview(i, d); break;
    case ActionKind::saveReview: did = saveReview(i, d); break;
    // Performs a user's edit while the real run waits for an answer, then has the model's run meet
    // the same edit at the same step. The edit updates the model when it is performed, which is
    // before the model's run, so its result is set aside and put back in by the hook.
    case ActionKind::runUnderEdit: {
      if (!m.signedIn) {
        did = false;
        break;
      }
      // Edits by the user and nothing else: a run, a restart or an account change in this list
      // would start inside the run that is still waiting.
      static const ActionKind kEdits[] = {ActionKind::newGame,       ActionKind::deliver,       ActionKind::undo,
                                          ActionKind::correct,       ActionKind::finish,        ActionKind::deleteGame,
                                          ActionKind::editTeam,      ActionKind::renameTournament, ActionKind::pickTracked,
                                          ActionKind::saveTactic};
      const bool atFetch = d.chance(50);
      // The edit gets a seed of its own from this action's generator, so it replays together with
      // it.
      const Action edit{.kind = kEdits[d.below(int(std::size(kEdits)))], .device = i,
                        .seed = static_cast<std::uint32_t>(d.next())};
      const QString path = atFetch ? QStringLiteral("/sync/v3/get") : QStringLiteral("/sync/v3/manifest");
      bool fired = false;
      bool edited = false;
      std::optional<Failure> failure;
      QMap<QString, Fields> localAfter;
      QSet<QString> tombstonesAfter;
      backend.alterReply = [&](const test::FakeRequest& request, test::FakeReply&) {
        // The edit lands at the first such request; further ones in the same run pass unchanged.
        if (fired || request.path != path) return;
        fired = true;
        // The user's edit lands while the run waits for this answer; the model takes it at the
        // same step of its run.
        const DeviceModel before = model.devices[i];
        try {
          if (atFetch) {
            // The request's own list of keys says which records are on their way. Preferring them
            // makes the edit likely to hit a record that the run is about to replace.
            const json::Value body = json::parse(request.body.toStdString());
            if (const json::Array* asked = json::optArray(json::asObject(body), "keys")) {
              for (const json::Value& key : *asked) preferredKeys() << json::toQString(key.as_string());
            }
          }
          edited = perform(edit);
          preferredKeys().clear();
        } catch (const Failure& f) {
          preferredKeys().clear();
          // Kept and thrown after the run, so that an exception does not travel through the
          // server's reply handling.
          failure = f;
        } catch (const std::exception& e) {
          preferredKeys().clear();
          failure = Failure{QStringLiteral("threw: ") + QString::fromUtf8(e.what())};
        }
        // What the edit made of the records and deletions is saved, and the model goes back to its
        // state before the edit. Without that step the model's run would see the edit from its
        // start and not midway.
        localAfter = model.devices[i].local;
        tombstonesAfter = model.devices[i].tombstones;
        model.devices[i].local = before.local;
        model.devices[i].tombstones = before.tombstones;
      };
      SyncReport report;
      try {
        report = runActual(i);
      } catch (...) {
        // The handler refers to local variables of this block, so it must be removed before they
        // go out of scope.
        backend.alterReply = nullptr;
        throw;
      }
      backend.alterReply = nullptr;
      // A failure of the edit itself comes before the comparisons, which would otherwise report
      // its consequences.
      if (failure) throw *failure;
      // Puts the saved state into the model at the chosen step. The two maps are replaced whole,
      // so anything the model's run had changed in them before this step would be lost.
      RunHook hook{.atFetch = atFetch, .edit = [&] {
                     if (!fired) return;
                     model.devices[i].local = localAfter;
                     model.devices[i].tombstones = tombstonesAfter;
                   }};
      const RunOutcome expected = model.run(i, Fault::none, &hook);
      // The program and the rules must agree on whether the request is made at all. A run with
      // nothing to fetch, for instance, should leave both flags false at the fetch.
      if (hook.fired != fired) {
        throw Failure{QStringLiteral("requests: the run on device %1 %2 %3; the rules %4")
                          .arg(i)
                          .arg(fired ? QStringLiteral("asked for") : QStringLiteral("never asked for"), path)
                          .arg(hook.fired ? QStringLiteral("ask for it") : QStringLiteral("do not"))};
      }
      if (edited) reached.insert(QStringLiteral("edit during a run at ") + path);
      expectRun(i, report, expected, QStringLiteral("a run with an edit at ") + path);
      // The action counts as done when the edit did something; the run alone does not make it
      // count.
      did = edited;
      break;
    }
  }
  return did;
}

// Reads what a device holds from its stores, in the same keys and fields as the model. It also
// throws on what the model has no place for: one id in both disciplines' stores, rows of a game
// that is gone, and mixed-doubles teams.
QMap<QString, Fields> World::localOf(int i) const {
  QMap<QString, Fields> out;
  LocalStorage& store = *dev[i].classic;
  for (const bool pairs : {false, true}) {
    GameStore& games = dev[i].games(pairs);
    const QString discipline = pairs ? QStringLiteral("pairs") : QStringLiteral("classic");
    const std::vector<ShotRecord> shots = games.loadShots(true);
    const std::vector<StonePosition> stones = games.loadStonePositions(true);
    const std::vector<EndScore> scores = games.loadEndScores();
    QSet<QString> ids;
    for (const Game& game : games.loadGames(true)) {
      ids.insert(game.id);
      std::vector<ShotRecord> s;
      std::vector<StonePosition> p;
      std::vector<EndScore> e;
      std::copy_if(shots.begin(), shots.end(), std::back_inserter(s), [&](const ShotRecord& r) { return r.gameId == game.id; });
      std::copy_if(stones.begin(), stones.end(), std::back_inserter(p), [&](const StonePosition& r) { return r.gameId == game.id; });
      std::copy_if(scores.begin(), scores.end(), std::back_inserter(e), [&](const EndScore& r) { return r.gameId == game.id; });
      const QString key = QStringLiteral("game:") + game.id;
      // Both stores feed one map, so without this test the second record would silently replace
      // the first.
      if (out.contains(key)) throw Failure{QStringLiteral("extra: device %1 holds %2 in both disciplines' stores").arg(i).arg(key)};
      out[key] = gameFields(game, s, p, e);
      out[key][kDisciplineField] = discipline;
    }
    // No record of a game that no longer exists.
    for (const ShotRecord& r : shots) {
      if (!ids.contains(r.gameId)) throw Failure{QStringLiteral("orphan: device %1 holds a delivery of game %2, which its %3 store no longer has").arg(i).arg(r.gameId, discipline)};
    }
    for (const StonePosition& r : stones) {
      if (!ids.contains(r.gameId)) throw Failure{QStringLiteral("orphan: device %1 holds stones of game %2, which its %3 store no longer has").arg(i).arg(r.gameId, discipline)};
    }
    for (const EndScore& r : scores) {
      if (!ids.contains(r.gameId)) throw Failure{QStringLiteral("orphan: device %1 holds an end score of game %2, which its %3 store no longer has").arg(i).arg(r.gameId, discipline)};
    }
    for (const Tournament& t : games.loadTournaments(true)) {
      const QString key = QStringLiteral("tournament:") + t.id;
      if (out.contains(key)) throw Failure{QStringLiteral("extra: device %1 holds %2 in both disciplines' stores").arg(i).arg(key)};
      out[key] = tournamentFields(t);
      out[key][kDisciplineField] = discipline;
    }
  }
  for (const Team& team : store.teams().loadClassic(true)) out[QStringLiteral("team:classic:") + team.id.value_or(QString())] = teamFields(team);
  // The actions make teams in the classic store alone, so a team here can only have come from a
  // run that put it in the wrong place.
  if (!dev[i].dm->teams().loadDm(true).empty()) {
    throw Failure{QStringLiteral("extra: device %1 holds mixed-doubles pairs no action made").arg(i)};
  }
  for (const TacticBoard& b : store.tacticBoards().load(true)) out[QStringLiteral("tactic:") + b.id] = tacticFields(b);
  return out;
}

// Reads an account's items as the fake back end keeps them. A present key with an empty value is a
// recorded deletion, while an absent key means the back end has no item for it; check tells the
// two apart.
QMap<QString, std::optional<Fields>> World::backendOf(const QString& account) const {
  QMap<QString, std::optional<Fields>> out;
  const QMap<QString, json::Object> items = backend.entities.value(account);
  for (auto it = items.cbegin(); it != items.cend(); ++it) {
    if (json::boolean(*it, "deleted", false)) {
      out[it.key()] = std::nullopt;
      continue;
    }
    const json::Object* data = json::optObject(*it, "data");
    // An item that is live but has no data gives an empty record, so it shows as missing fields
    // instead of being passed over.
    Fields fields = data ? fieldsOfData(it.key(), *data) : Fields{};
    if (!it.key().startsWith(QLatin1String("team:")) && !it.key().startsWith(QLatin1String("tactic:"))) {
      // The discipline comes from the item itself and not from its data. Teams and boards get
      // none, as in localOf, so the two sides can be compared directly.
      fields[kDisciplineField] = json::string(*it, "discipline") == QLatin1String("double_mixed") ? QStringLiteral("pairs")
                                                                                                   : QStringLiteral("classic");
    }
    out[it.key()] = fields;
  }
  return out;
}

// Compares the whole real state with the model and throws at the first difference: both accounts'
// back ends first, then both devices. It changes nothing, so it can follow each action.
void World::check() const {
  for (const QString& account : {kAccountA, kAccountB}) {
    const QMap<QString, std::optional<Fields>> actual = backendOf(account);
    // Nothing of one account reaches the other's back end unless it was allowed to.
    for (auto it = actual.cbegin(); it != actual.cend(); ++it) {
      // Tested ahead of the general comparison, so a record that reached the wrong account is
      // named as a crossing and not as a mere extra.
      if (it.value() && !model.allowed.value(account).contains(it.key())) {
        throw Failure{QStringLiteral("crossing: account %1's back end holds %2, which never belonged to it")
                          .arg(account, it.key())};
      }
    }
    const QMap<QString, ServerItem> expected = model.backend.value(account);
    // The union of both sides' keys, so a record held by one side alone is found whichever side it
    // is.
    QSet<QString> keys(actual.keyBegin(), actual.keyEnd());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) keys.insert(it.key());
    for (const QString& key : keys) {
      const QString where = QStringLiteral("back end %1, %2").arg(account, key);
      if (!expected.contains(key)) throw Failure{QStringLiteral("extra: %1: held, the rules give it nothing").arg(where)};
      if (!actual.contains(key)) throw Failure{QStringLiteral("missing: %1: the rules give it, not held").arg(where)};
      const ServerItem& e = expected[key];
      const std::optional<Fields>& a = actual[key];
      if (e.data && !a) throw Failure{QStringLiteral("deleted: %1: held as deleted, the rules keep it live").arg(where)};
      if (!e.data && a) {
        throw Failure{QStringLiteral("%1: %2: live, the rules give a deletion")
                          .arg(deletedByUser.contains(key) ? QStringLiteral("returned") : QStringLiteral("extra"), where)};
      }
      // The two tests above leave the pair both live or both deleted, so a live expectation
      // guarantees that the actual fields exist.
      if (e.data) {
        const QStringList diff = fieldDifferences(*e.data, *a);
        if (!diff.isEmpty()) throw Failure{QStringLiteral("lost edit: %1: %2").arg(where, diff.join(QStringLiteral("; ")))};
      }
      // Compared for deletions too. An item without a time reads as -1, so it is not taken for a
      // time of zero.
      const std::int64_t at = json::integer(backend.entities.value(account).value(key), "updated_at", -1);
      if (at != e.updatedAt) {
        throw Failure{QStringLiteral("version time: %1: %2, the rules give %3").arg(where).arg(at).arg(e.updatedAt)};
      }
    }
  }
  for (int i = 0; i < 2; ++i) {
    const QMap<QString, Fields> actual = localOf(i);
    const QMap<QString, Fields>& expected = model.devices[i].local;
    QSet<QString> keys(actual.keyBegin(), actual.keyEnd());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) keys.insert(it.key());
    for (const QString& key : keys) {
      const QString where = QStringLiteral("device %1, %2").arg(i).arg(key);
      if (!expected.contains(key)) {
        // Lists the keys the device holds, because a surplus record is often easier to explain
        // when its neighbours are seen.
        throw Failure{QStringLiteral("%1: %2: held, the rules give the device nothing (device holds %3)")
                          .arg(deletedByUser.contains(key) ? QStringLiteral("returned") : QStringLiteral("extra"), where,
                               sortedKeys(actual))};
      }
      if (!actual.contains(key)) throw Failure{QStringLiteral("missing: %1: the rules give it, not held").arg(where)};
      const QStringList diff = fieldDifferences(expected[key], actual[key]);
      if (!diff.isEmpty()) throw Failure{QStringLiteral("lost edit: %1: %2").arg(where, diff.join(QStringLiteral("; ")))};
    }
  }
}

// Lets the signed-in devices exchange what is left, then demands that they agree with their back
// end directly, not just with the model. A signed-out device makes no runs here and is covered by
// check alone.
void World::finalExchange() {
  // Each signed-in device runs until a round changes nothing anywhere.
  bool blocked[2] = {false, false};
  for (int round = 0; round < 6; ++round) {
    bool changed = false;
    for (int i = 0; i < 2; ++i) {
      if (!model.devices[i].signedIn) continue;
      // The clock moves before a run here as it does before an action, so successive runs happen
      // at different times.
      tick();
      const SyncReport report = runActual(i);
      const RunOutcome expected = model.run(i);
      expectRun(i, report, expected, QStringLiteral("the final exchange"));
      blocked[i] = expected.result == QLatin1String("suspicious_snapshot");
      // A round in which no run sent, fetched or deleted anything ends the loop. A change may need
      // several rounds: one device sends it in the first, and the other may fetch it in that round
      // or the next.
      changed = changed || report.pushed > 0 || report.pulled > 0 || report.deleted > 0;
    }
    if (!changed) break;
  }
  // The comparison with the model comes first, so a record that breaks a rule is reported under
  // that rule's kind and not as a failure to converge.
  check();
  // Both devices of one account and its back end hold the same records, field by field.
  for (int i = 0; i < 2; ++i) {
    if (!model.devices[i].signedIn) continue;
    // Holds the outcome of the device's last run, as earlier rounds are overwritten. Such a run
    // moves no records, so the loop can end quietly with changes still unsent.
    if (blocked[i]) {
      throw Failure{QStringLiteral("blocked: device %1's every run ends \"suspicious_snapshot\": its changes never "
                                   "reach account %2")
                        .arg(i)
                        .arg(*model.devices[i].signedIn)};
    }
    const QString account = *model.devices[i].signedIn;
    const QMap<QString, Fields> local = localOf(i);
    // Deleted items are left out, since a device that has applied a deletion holds nothing under
    // that key.
    QMap<QString, Fields> live;
    const QMap<QString, std::optional<Fields>> server = backendOf(account);
    for (auto it = server.cbegin(); it != server.cend(); ++it) {
      if (it.value()) live[it.key()] = *it.value();
    }
    // Both maps give their keys sorted, so comparing the lists compares the sets of records. Equal
    // keys also make the lookup below find a record for each local one.
    if (local.keys() != live.keys()) {
      throw Failure{QStringLiteral("converge: device %1 holds [%2], account %3's back end [%4]")
                        .arg(i)
                        .arg(sortedKeys(local), account, sortedKeys(live))};
    }
    for (auto it = local.cbegin(); it != local.cend(); ++it) {
      const QStringList diff = fieldDifferences(live.value(it.key()), it.value());
      if (!diff.isEmpty()) {
        throw Failure{QStringLiteral("converge: device %1, %2 differs from the back end: %3")
                          .arg(i)
                          .arg(it.key(), diff.join(QStringLiteral("; ")))};
      }
    }
  }
}

// "lost edit: device 0, game:g0000002a" gives "lost edit".
QString failureKind(const QString& message) { return message.section(QLatin1Char(':'), 0, 0); }

}  // namespace

SyncCase caseOfSeed(std::uint64_t seed) { return SyncCase{generateActions(seed)}; }

// The inverse of parseCase, so a failing case can be printed and played again from its text.
QString caseText(const SyncCase& c) { return QStringLiteral("sync ") + actionsText(c.actions); }

SyncCase parseCase(const QString& text) {
  const QString body = text.trimmed();
  // Text without the leading word gives a case with no actions. What follows the word, including
  // the space, goes to the action parser.
  if (!body.startsWith(QLatin1String("sync"))) return {};
  return SyncCase{parseActions(body.mid(4))};
}

// Plays one case from a fresh World and reports failures in the outcome instead of throwing.
// failedAt is -1 when the setup or the first check fails, the position of the action when one
// fails, and the number of actions when the final exchange does: for five actions, 5 means that
// all were played.
SyncOutcome playCase(const SyncCase& c) {
  SyncOutcome out;
  int index = -1;
  try {
    World world;
    try {
      // Checks the starting state, so a wrong setup is not blamed on the first action.
      world.check();
      for (const Action& a : c.actions) {
        ++index;
        world.play(a);
        world.check();
      }
      index = int(c.actions.size());
      world.finalExchange();
      out.reached = world.reached;
    } catch (...) {
      // The labels live in the World, which is destroyed on leaving the outer block, so they are
      // copied out before the exception goes on.
      out.reached = world.reached;
      throw;
    }
  } catch (const Failure& f) {
    out.ok = false;
    out.failedAt = index;
    out.message = f.message;
  } catch (const std::exception& e) {
    // Other exceptions count as failures under the kind "threw", whatever their text.
    out.ok = false;
    out.failedAt = index;
    out.message = QStringLiteral("threw: ") + QString::fromUtf8(e.what());
  }
  return out;
}

// Looks for a shorter sequence that still fails. A trial is a full playCase, so it starts from
// nothing; it is accepted by the kind of its failure and not its whole message, because ids,
// counts and device numbers change as actions are taken out.
SyncCase shrinkCase(const SyncCase& failing, const SyncOutcome& outcome, int budget) {
  // A limit of four minutes in milliseconds, passed on beside the caller's budget.
  constexpr qint64 kShrinkMs = 240000;
  const QString kind = failureKind(outcome.message);
  return test::shrinkActions(
      failing, outcome.failedAt, [](const SyncCase& trial) { return playCase(trial); },
      [&](const QString& message) { return failureKind(message) == kind; }, budget, kShrinkMs);
}

}  // namespace brumora::testing::syncprop
