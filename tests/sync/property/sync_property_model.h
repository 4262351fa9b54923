#pragma once

// A model of two devices and two accounts written from the synchronisation's rules: per record,
// the device's content, what the device's state remembers of it (base and server digests, version
// time, dirty, deleted), and the back end's version of it. Record content is reduced to the fields
// the actions change, as field -> value; two contents are one version when their fields are equal.

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace brumora::testing::syncprop {

inline const QString kAccountA = QStringLiteral("1001");
inline const QString kAccountB = QStringLiteral("2002");

enum class ActionKind : char {
  newGame = 'g',
  deliver = 'd',       // one to three deliveries; the sixteenth of an end stores its score
  undo = 'u',          // the last delivery taken back (with its end's score when it ended the end)
  correct = 'c',       // a scored end's score changed
  finish = 'f',        // the game completed with its totals
  deleteGame = 'x',
  newTeam = 't',
  editTeam = 'e',      // one player's last name
  newTournament = 'n',
  renameTournament = 'm',
  pickTracked = 'p',   // the tournament's tracked team picked (or cleared)
  saveTactic = 'a',
  run = 'r',
  failingRun = 'F',    // a run whose push, manifest or fetch the back end fails
  restart = 's',       // the program started again over the same folder (and its start-up run)
  switchAccount = 'w', // sign out, sign in to the other account, the account question answered
  clockAhead = 'k',    // the device's clock gains a few milliseconds on the other's
  runUnderEdit = 'R',  // a run during which the user edits on the same device (at its manifest or fetch)
  openReview = 'v',    // a delivery's editor opened in the game's review, and left open
  saveReview = 'V',    // the open review's editor: a note typed and "Done" pressed
};

struct Action {
  ActionKind kind = ActionKind::run;
  int device = 0;  // 0 or 1
  std::uint32_t seed = 0;
};

// Draws from one seed; the same stream on every platform. The seed is mixed before use, so that
// neighbouring seeds draw unrelated streams.
class Draw {
 public:
  explicit Draw(std::uint64_t seed) : _s(mixed(seed ^ 0x2F4A7C15D1B54A32ULL)) {}
  std::uint64_t next();
  [[nodiscard]] static std::uint64_t mixed(std::uint64_t z);
  int below(int n) { return n <= 0 ? 0 : static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
  bool chance(int percent) { return below(100) < percent; }

 private:
  std::uint64_t _s;
};

[[nodiscard]] std::vector<Action> generateActions(std::uint64_t seed);
// "g0:12 d1:7 w0:3 ...": the plain form printed with a failure, read back to replay it.
[[nodiscard]] QString actionsText(const std::vector<Action>& actions);
[[nodiscard]] std::vector<Action> parseActions(const QString& text);

// A record's content as the property compares it.
using Fields = QMap<QString, QString>;
[[nodiscard]] QString digestOf(const Fields& fields);
[[nodiscard]] int shotsOf(const QString& key, const Fields& fields);
// "field: a != b" for every field that differs; empty when equal.
[[nodiscard]] QStringList fieldDifferences(const Fields& expected, const Fields& actual);

// How a failing run fails.
enum class Fault { none, pushAnsweredWithError, manifestFails, getFails };

// One record as the back end holds it: live data or a deletion.
struct ServerItem {
  std::optional<Fields> data;  // none: a deletion
  std::int64_t updatedAt = 0;
  [[nodiscard]] QString etag() const { return data ? digestOf(*data) : QStringLiteral("deleted"); }
};

struct Entry {
  std::optional<QString> base;
  std::optional<QString> server;
  std::int64_t updatedAt = 0;
  bool dirty = false;
  bool deleted = false;
  std::optional<int> shots;
};

struct StateModel {
  std::optional<QString> account;
  bool migrated = false;
  std::map<QString, Entry> entries;
};

struct DeviceModel {
  QMap<QString, Fields> local;
  // Keys of games and tournaments deleted on this device (by its user or a run).
  QSet<QString> tombstones;
  StateModel state;
  std::optional<QString> signedIn;
  std::optional<QString> acceptedFor;
  // The account whose data the device holds.
  QString owner = kAccountA;
};

// Counters of a run, as the engine reports them.
struct RunCounts {
  int pushed = 0;
  int pulled = 0;
  int deleted = 0;
};

// What a run came to.
struct RunOutcome {
  QString result;  // "" for a good run
  RunCounts counts;
  // The account question is asked: set when the run stopped for it.
  bool decision = false;
  bool hasUnsent = false;
};

// An edit the user makes while a run waits for the back end: at its first manifest, or at its
// first fetch.
struct RunHook {
  bool atFetch = false;
  std::function<void()> edit;
  bool fired = false;
};

class WorldModel {
 public:
  DeviceModel devices[2];
  QMap<QString, QMap<QString, ServerItem>> backend;
  // Keys each account's back end may hold: made under it, taken in from it, or brought to it
  // by a run that was allowed to (a "Transfer" answer, or an account with no data of its own).
  QMap<QString, QSet<QString>> allowed;
  // Each device's clock, in ms since the epoch.
  std::int64_t clock[2] = {0, 0};

  // A record made or changed on a device by its user.
  void userWrite(int device, const QString& key, const Fields& fields);
  void userDelete(int device, const QString& key);

  // One run of a signed-in device, by the rules.
  RunOutcome run(int device, Fault fault = Fault::none, RunHook* hook = nullptr);
  // The account question's answers.
  RunOutcome acceptTransfer(int device);
  // Whether "Don't transfer" is offered (no unsent changes); when so, the device is emptied, the
  // state begins afresh for the signed-in account and a run follows.
  RunOutcome declineTransfer(int device);
  void signOut(int device);
  void signIn(int device, const QString& account);

  [[nodiscard]] bool hasUnsent(int device) const;

 private:
  struct Cycle;
  void detect(StateModel& s, const QMap<QString, Fields>& local, std::int64_t at) const;
  [[nodiscard]] bool suspicious(const std::map<QString, std::optional<int>>& liveBefore, const StateModel& s,
                                const DeviceModel& d, bool withDeletions) const;
  void push(Cycle& c);
  void pushOnce(Cycle& c, std::vector<QString> keys, std::vector<QString>& retry);
  bool apply(Cycle& c, const std::vector<QString>& keys);
  void firstRun(Cycle& c);
  void normal(Cycle& c);
};

}  // namespace brumora::testing::syncprop
