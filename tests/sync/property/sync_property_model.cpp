/*
 * Plays the synchronisation rules on in-memory data, and supplies the random action lists that
 * drive them and the texts that report on them. A run copies the device's state, lets detect
 * compare it with the local records, and stops there if too much seems lost. Otherwise a Cycle
 * carries the copy through firstRun, while the state is not yet migrated, and then normal: push,
 * read the back end's listing, fetch, apply. Local records and the back end change as the run
 * goes, while the state is stored back at its end, after a failure too. Who wins is settled by
 * updatedAt and by digests of the fields, so versions must rise with each change to a record.
 */
#include "sync_property_model.h"

#include <algorithm>

namespace brumora::testing::syncprop {

// Both shift-and-xor steps and both multiplications by odd constants can be undone modulo 2^64, so
// two different inputs never give the same output.
std::uint64_t Draw::mixed(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

std::uint64_t Draw::next() { return mixed(_s += 0x9E3779B97F4A7C15ULL); }

// The list depends on the seed alone. The order of the draws is part of that: length first, then
// seed, device and kind for each action. Moving or adding a draw changes the list that an already
// noted seed stands for.
std::vector<Action> generateActions(std::uint64_t seed) {
  Draw d(seed);
  // Weights of the action kinds.
  struct Weight {
    ActionKind kind;
    int weight;
  };
  static const Weight kWeights[] = {
      {ActionKind::newGame, 8},       {ActionKind::deliver, 15},        {ActionKind::undo, 8},
      {ActionKind::correct, 4},       {ActionKind::finish, 3},          {ActionKind::deleteGame, 5},
      {ActionKind::newTeam, 3},       {ActionKind::editTeam, 6},        {ActionKind::newTournament, 3},
      {ActionKind::renameTournament, 4}, {ActionKind::pickTracked, 4}, {ActionKind::saveTactic, 3},
      {ActionKind::run, 13},          {ActionKind::failingRun, 4},      {ActionKind::restart, 3},
      {ActionKind::switchAccount, 4}, {ActionKind::runUnderEdit, 6}, {ActionKind::openReview, 3},
      {ActionKind::saveReview, 4},
      {ActionKind::clockAhead, 3},
  };
  int total = 0;
  for (const Weight& w : kWeights) total += w.weight;
  // Gives 40 to 80 actions, as below(41) yields 0 to 40.
  const int length = 40 + d.below(41);
  std::vector<Action> out;
  for (int i = 0; i < length; ++i) {
    Action a;
    a.seed = static_cast<std::uint32_t>(d.next());
    a.device = d.below(2);
    int roll = d.below(total);
    // Walks the table, taking each weight off the roll until the roll falls inside one. A roll of
    // 25 becomes 17 after newGame (8) and 2 after deliver (15), which is below 8, so the kind is
    // undo. The roll starts below the total, so some row matches.
    for (const Weight& w : kWeights) {
      if (roll < w.weight) {
        a.kind = w.kind;
        break;
      }
      roll -= w.weight;
    }
    out.push_back(a);
  }
  return out;
}

QString actionsText(const std::vector<Action>& actions) {
  QStringList parts;
  for (const Action& a : actions) {
    parts << QStringLiteral("%1%2:%3").arg(QChar::fromLatin1(static_cast<char>(a.kind))).arg(a.device).arg(a.seed);
  }
  return parts.join(QLatin1Char(' '));
}

std::vector<Action> parseActions(const QString& text) {
  std::vector<Action> out;
  for (const QString& part : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    // The shortest valid part is four characters, such as "g0:1". Parts that are shorter or lack
    // the colon in third place are skipped, and the rest are still read.
    if (part.size() < 4 || part.at(2) != QLatin1Char(':')) continue;
    Action a;
    a.kind = static_cast<ActionKind>(part.at(0).toLatin1());
    a.device = part.at(1) == QLatin1Char('1') ? 1 : 0;
    // toUInt gives 0 for text that is not a number, so such an action is kept with seed 0.
    a.seed = part.mid(3).toUInt();
    out.push_back(a);
  }
  return out;
}

// QMap iterates in key order, so equal fields give equal text however they were inserted: b=2 and
// a=1 become "a=1;b=2". Detection and the comparison with the back end both rest on this.
QString digestOf(const Fields& fields) {
  QStringList parts;
  for (auto it = fields.cbegin(); it != fields.cend(); ++it) parts << it.key() + QLatin1Char('=') + it.value();
  return parts.join(QLatin1Char(';'));
}

int shotsOf(const QString& key, const Fields& fields) {
  if (!key.startsWith(QLatin1String("game:"))) return 0;
  int n = 0;
  for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
    if (it.key().startsWith(QLatin1String("shot "))) ++n;
  }
  return n;
}

QStringList fieldDifferences(const Fields& expected, const Fields& actual) {
  QStringList out;
  QSet<QString> names;
  for (auto it = expected.cbegin(); it != expected.cend(); ++it) names.insert(it.key());
  for (auto it = actual.cbegin(); it != actual.cend(); ++it) names.insert(it.key());
  // A QSet has no fixed order, so the names are sorted to report the same differences in the same
  // order each time.
  QStringList sorted(names.begin(), names.end());
  sorted.sort();
  for (const QString& name : sorted) {
    const QString e = expected.value(name, QStringLiteral("(none)"));
    const QString a = actual.value(name, QStringLiteral("(none)"));
    if (e != a) out << QStringLiteral("%1: expected %2, found %3").arg(name, e, a);
  }
  return out;
}

namespace {

// Thrown where a fault strikes, to leave the nested steps of a run at once. It is caught in run,
// which keeps what the cycle's state had reached by then.
struct RunFailed {};

// The result is above the old version even when the clock stands still or is behind: 100 at clock
// 150 gives 150, while 100 at clock 100 or 90 gives 101.
std::int64_t bumped(std::int64_t updatedAt, std::int64_t now) { return updatedAt < now ? now : updatedAt + 1; }

// The first run's winning device version goes above the back end's, so that a device clock
// behind the back end's version does not turn the win into a loss (an earlier ruling on the
// first-run merge: its outcome table holds over a clock behind).
std::int64_t winning(std::int64_t updatedAt, std::int64_t serverUpdatedAt) {
  return updatedAt <= serverUpdatedAt ? serverUpdatedAt + 1 : updatedAt;
}

bool kindHasTombstones(const QString& key) {
  return key.startsWith(QLatin1String("game:")) || key.startsWith(QLatin1String("tournament:"));
}

// Unlike shotsOf, this tells a record that has no shots by its kind (none) from a game without
// shots (0), which suspicious needs.
std::optional<int> shotsEntry(const QString& key, const Fields& fields) {
  if (!key.startsWith(QLatin1String("game:"))) return std::nullopt;
  return shotsOf(key, fields);
}

}  // namespace

// What one run works on. The device is held by reference, so writes to its records take effect at
// once, whereas the state is a copy that run stores back at the end.
struct WorldModel::Cycle {
  DeviceModel& d;
  StateModel s;
  QString account;
  Fault fault;
  RunCounts counts;
  std::vector<QString> fetch;
  // The device's records as the run read them at its start (again after the first run's apply).
  QMap<QString, Fields> entities;
  RunHook* hook = nullptr;
  // The device's clock during the run.
  std::int64_t now = 0;
  // The run has come to the manifest (false) or the fetch (true).
  void reach(bool fetching) {
    if (hook == nullptr || hook->fired || hook->atFetch != fetching) return;
    // Set before the edit is called. A first run comes to the manifest twice, in firstRun and
    // again in normal, and the edit must happen at the first of them only.
    hook->fired = true;
    hook->edit();
  }
  [[nodiscard]] QMap<QString, ServerItem>& server(WorldModel& w) const { return w.backend[account]; }
  void addFetch(const QString& key) {
    // A key can be asked for twice, by a refused push and then by the manifest comparison, so
    // duplicates are dropped here.
    if (std::find(fetch.begin(), fetch.end(), key) == fetch.end()) fetch.push_back(key);
  }
};

void WorldModel::userWrite(int device, const QString& key, const Fields& fields) {
  DeviceModel& d = devices[device];
  // A new record counts for the account that owns the device's data, which may differ from the one
  // signed in. An old tombstone for the key stays, so readers of tombstones also check that the
  // record is absent locally.
  if (!d.local.contains(key)) allowed[d.owner].insert(key);
  d.local[key] = fields;
}

void WorldModel::userDelete(int device, const QString& key) {
  DeviceModel& d = devices[device];
  if (!d.local.remove(key)) return;
  if (kindHasTombstones(key)) d.tombstones.insert(key);
}

// Brings the entries in line with the device's records in two passes: records that are new,
// changed or back again, then entries whose record is gone. No entry is ever removed, so keys
// collected before the call can still be looked up after it.
void WorldModel::detect(StateModel& s, const QMap<QString, Fields>& local, std::int64_t at) const {
  for (auto it = local.cbegin(); it != local.cend(); ++it) {
    const QString etag = digestOf(it.value());
    auto found = s.entries.find(it.key());
    if (found == s.entries.end()) {
      s.entries[it.key()] = Entry{.base = etag, .server = std::nullopt, .updatedAt = at, .dirty = true,
                                  .deleted = false, .shots = shotsEntry(it.key(), it.value())};
      continue;
    }
    Entry& e = found->second;
    // A deleted entry keeps its base, so a record that came back with its old content has an equal
    // digest and must still be marked dirty.
    if (!e.deleted && e.base == etag) continue;
    e.dirty = true;
    e.deleted = false;
    e.updatedAt = bumped(e.updatedAt, at);
    e.base = etag;
    e.shots = shotsEntry(it.key(), it.value());
  }
  for (auto& [key, e] : s.entries) {
    if (e.deleted || local.contains(key)) continue;
    e.deleted = true;
    e.dirty = true;
    e.updatedAt = bumped(e.updatedAt, at);
  }
}

// Counts records that were live before detection and are now gone, or games that had shots and now
// have none. With withDeletions set, a deletion backed by a tombstone is not counted as a loss.
bool WorldModel::suspicious(const std::map<QString, std::optional<int>>& liveBefore, const StateModel& s,
                            const DeviceModel& d, bool withDeletions) const {
  if (liveBefore.empty()) return false;
  int lost = 0;
  for (const auto& [key, shotsBefore] : liveBefore) {
    const Entry& e = s.entries.at(key);
    if (e.deleted) {
      const bool explicitDeletion = withDeletions && d.tombstones.contains(key) && !d.local.contains(key);
      if (!explicitDeletion) ++lost;
    } else if (shotsBefore && *shotsBefore != 0 && e.dirty &&
               shotsOf(key, d.local.value(key)) == 0) {
      ++lost;
    }
  }
  // Both limits must be passed. Four lost out of 20 is not above 20 percent, four out of 19 is (4
  // against 3.8), and three lost are never enough.
  return lost > 3 && double(lost) > 0.2 * double(liveBefore.size());
}

void WorldModel::pushOnce(Cycle& c, std::vector<QString> keys, std::vector<QString>& retry) {
  QMap<QString, ServerItem>& server = c.server(*this);
  struct Sent {
    QString key;
    ServerItem item;
  };
  std::vector<Sent> sent;
  for (const QString& key : keys) {
    const Entry& e = c.s.entries.at(key);
    if (e.deleted) {
      sent.push_back({key, ServerItem{.data = std::nullopt, .updatedAt = e.updatedAt}});
    } else if (c.entities.contains(key)) {
      sent.push_back({key, ServerItem{.data = c.entities.value(key), .updatedAt = e.updatedAt}});
    }
  }
  if (sent.empty()) return;
  // The back end's rule: a version at least as new as the stored one is taken.
  struct Result {
    QString key;
    bool ok;
    std::optional<ServerItem> current;
  };
  std::vector<Result> results;
  for (const Sent& one : sent) {
    auto stored = server.find(one.key);
    if (stored == server.end() || one.item.updatedAt >= stored->updatedAt) {
      server[one.key] = one.item;
      results.push_back({one.key, true, std::nullopt});
    } else {
      results.push_back({one.key, false, *stored});
    }
  }
  // The back end has already taken the items when this fault strikes, but their entries stay
  // dirty. The next run sends the same versions again, and the rule that an equal version is taken
  // lets them through unless a newer one was stored meanwhile.
  if (c.fault == Fault::pushAnsweredWithError) throw RunFailed{};
  for (const Result& r : results) {
    Entry& e = c.s.entries.at(r.key);
    if (r.ok) {
      e.dirty = false;
      e.server = std::find_if(sent.begin(), sent.end(), [&](const Sent& s) { return s.key == r.key; })->item.etag();
      // A refused item whose stored content is the one this device last knew lost by its version
      // alone. With the entry at 100 and the store at 120, it becomes 121 and is sent again.
      // Different content means a change from elsewhere, which is fetched instead.
      ++c.counts.pushed;
    } else if (e.server && r.current->etag() == *e.server) {
      e.updatedAt = r.current->updatedAt + 1;
      retry.push_back(r.key);
    } else {
      c.addFetch(r.key);
    }
  }
}

void WorldModel::push(Cycle& c) {
  std::vector<QString> keys;
  for (const auto& [key, e] : c.s.entries) {
    if (e.dirty) keys.push_back(key);
  }
  // The second pass is for the retries, whose versions were just raised above the stored ones.
  for (int pass = 0; pass < 2 && !keys.empty(); ++pass) {
    std::vector<QString> retry;
    pushOnce(c, keys, retry);
    keys = retry;
  }
}

// Writes the back end's versions over the device's and returns whether any record content was
// written. Deletions alone give false.
bool WorldModel::apply(Cycle& c, const std::vector<QString>& keys) {
  QMap<QString, ServerItem>& server = c.server(*this);
  std::vector<QString> written;
  for (const QString& key : keys) {
    if (!server.contains(key)) continue;
    const ServerItem item = server.value(key);
    // Left alone when the device changed it since detection.
    auto found = c.s.entries.find(key);
    const std::optional<QString> etag =
        c.d.local.contains(key) ? std::optional<QString>(digestOf(c.d.local.value(key))) : std::nullopt;
    if (found != c.s.entries.end()) {
      // After detection, base is the digest of the record as the device held it then, and a
      // deleted entry stands for no record. Any other content now is an edit made during the run;
      // it is kept, and the next run's detect finds it.
      const std::optional<QString> expected = found->second.deleted ? std::nullopt : found->second.base;
      if (etag != expected) continue;
    } else if (etag) {
      continue;
    }
    if (!item.data) {
      c.d.local.remove(key);
      if (kindHasTombstones(key)) c.d.tombstones.insert(key);
      const std::optional<QString> base = found != c.s.entries.end() ? found->second.base : std::nullopt;
      c.s.entries[key] = Entry{.base = base, .server = QStringLiteral("deleted"), .updatedAt = item.updatedAt,
                               .dirty = false, .deleted = true, .shots = std::nullopt};
      ++c.counts.deleted;
      continue;
    }
    c.d.local[key] = *item.data;
    c.d.tombstones.remove(key);
    allowed[c.account].insert(key);
    ++c.counts.pulled;
    written.push_back(key);
  }
  for (const QString& key : written) {
    const ServerItem item = server.value(key);
    c.s.entries[key] = Entry{.base = digestOf(c.d.local.value(key)), .server = item.etag(),
                             .updatedAt = item.updatedAt, .dirty = false, .deleted = false,
                             .shots = shotsEntry(key, c.d.local.value(key))};
  }
  return !written.empty();
}

// Merges a device and an account that have no common history yet. Equal content is adopted as
// clean, a back end deletion wins, a differing game goes to the side with more shots, and for
// other differing records the device wins. Records on one side only are sent or fetched, unless a
// tombstone says the device deleted them.
void WorldModel::firstRun(Cycle& c) {
  c.reach(false);
  if (c.fault == Fault::manifestFails) throw RunFailed{};
  const QMap<QString, ServerItem> server = c.server(*this);
  std::vector<QString> fetch, compare, serverDeleted;
  for (auto it = server.cbegin(); it != server.cend(); ++it) {
    const QString& key = it.key();
    const ServerItem& item = it.value();
    if (c.entities.contains(key)) {
      // The lookup cannot fail: entities is the copy of the local records that detect has just
      // given entries to.
      Entry& e = c.s.entries.at(key);
      if (!item.data) {
        serverDeleted.push_back(key);
      } else if (item.etag() == digestOf(c.entities.value(key))) {
        e.dirty = false;
        e.deleted = false;
        e.base = item.etag();
        e.server = item.etag();
        e.updatedAt = item.updatedAt;
      } else if (key.startsWith(QLatin1String("game:"))) {
        compare.push_back(key);
      } else {
        e.dirty = true;
        e.deleted = false;
        e.updatedAt = winning(bumped(e.updatedAt, c.now), item.updatedAt);
      }
    } else if (!item.data) {
      c.s.entries[key] = Entry{.base = std::nullopt, .server = item.etag(), .updatedAt = item.updatedAt,
                               .dirty = false, .deleted = true, .shots = std::nullopt};
    } else if (c.d.tombstones.contains(key) && !c.d.local.contains(key)) {
      // The clock may be behind the stored version. As the entry's server digest is the stored
      // one, pushOnce then raises the version and retries, so the deletion still gets through.
      c.s.entries[key] = Entry{.base = std::nullopt, .server = item.etag(), .updatedAt = c.now, .dirty = true,
                               .deleted = true, .shots = std::nullopt};
    } else {
      fetch.push_back(key);
    }
  }
  for (auto it = c.entities.cbegin(); it != c.entities.cend(); ++it) {
    if (server.contains(it.key())) continue;
    Entry& e = c.s.entries.at(it.key());
    e.dirty = true;
    e.deleted = false;
    e.updatedAt = bumped(e.updatedAt, c.now);
  }
  std::vector<QString> collected = serverDeleted;
  if (!compare.empty() || !fetch.empty()) {
    c.reach(true);
    if (c.fault == Fault::getFails) throw RunFailed{};
    for (const QString& key : compare) {
      // The back end wins a tie: 12 shots against 12 takes its version, 12 against 15 keeps the
      // device's.
      if (shotsOf(key, server.value(key).data.value_or(Fields{})) >= shotsOf(key, c.entities.value(key))) {
        collected.push_back(key);
      } else {
        Entry& e = c.s.entries.at(key);
        e.dirty = true;
        e.updatedAt = winning(bumped(e.updatedAt, c.now), server.value(key).updatedAt);
      }
    }
    collected.insert(collected.end(), fetch.begin(), fetch.end());
  }
  // The deletions are applied as they are; fetched items through the same rule.
  if (apply(c, collected)) c.entities = c.d.local;
  // Set last, so a run that fails earlier goes through the whole merge again next time.
  c.s.migrated = true;
}

// Pushes before it reads the listing, so that the device's accepted changes are already in it and
// do not look like changes made elsewhere.
void WorldModel::normal(Cycle& c) {
  push(c);
  c.reach(false);
  if (c.fault == Fault::manifestFails) throw RunFailed{};
  const QMap<QString, ServerItem> server = c.server(*this);
  for (auto it = server.cbegin(); it != server.cend(); ++it) {
    const QString& key = it.key();
    const ServerItem& item = it.value();
    auto found = c.s.entries.find(key);
    if (found != c.s.entries.end()) {
      const Entry& e = found->second;
      const bool changed = e.server != item.etag() || (!item.data) != e.deleted;
      // A dirty entry with an equal or newer version is not fetched over; it stays dirty for a
      // later push.
      const bool deviceWins = e.dirty && e.updatedAt >= item.updatedAt;
      if (changed && !deviceWins) c.addFetch(key);
    } else if (!item.data) {
      c.s.entries[key] = Entry{.base = std::nullopt, .server = item.etag(), .updatedAt = item.updatedAt,
                               .dirty = false, .deleted = true, .shots = std::nullopt};
    } else {
      c.addFetch(key);
    }
  }
  bool marked = false;
  for (auto& [key, e] : c.s.entries) {
    // Finds clean, live records that the back end does not list at all, not even as deletions.
    // They are marked as changed and pushed again, provided the run has their content to send.
    if (e.deleted || e.dirty || server.contains(key) || !c.entities.contains(key)) continue;
    e.dirty = true;
    e.updatedAt = bumped(e.updatedAt, c.now);
    marked = true;
  }
  if (marked) push(c);
  if (c.fetch.empty()) return;
  c.reach(true);
  if (c.fault == Fault::getFails) throw RunFailed{};
  apply(c, c.fetch);
}

bool WorldModel::hasUnsent(int device) const {
  const DeviceModel& d = devices[device];
  if (!d.state.migrated && !d.local.isEmpty()) return true;
  for (const auto& [key, e] : d.state.entries) {
    if (e.dirty) return true;
  }
  StateModel copy = d.state;
  const StateModel before = copy;
  // Detection is tried on a copy, so asking changes nothing. With time 0, a changed record's
  // version goes up by one, which the comparison below notices.
  detect(copy, d.local, 0);
  for (auto it = d.local.cbegin(); it != d.local.cend(); ++it) {
    auto was = before.entries.find(it.key());
    const Entry& now = copy.entries.at(it.key());
    if (was == before.entries.end() || was->second.updatedAt != now.updatedAt || was->second.dirty != now.dirty ||
        was->second.base != now.base || was->second.deleted != now.deleted) {
      return true;
    }
  }
  return false;
}

RunOutcome WorldModel::run(int device, Fault fault, RunHook* hook) {
  DeviceModel& d = devices[device];
  RunOutcome out;
  if (!d.signedIn) {
    out.result = QStringLiteral("unauthorized");
    return out;
  }
  const QString account = *d.signedIn;
  StateModel s = d.state;
  if (s.account && *s.account != account) {
    // Another account's state: the question, unless it was answered or nothing is at stake.
    if (d.acceptedFor != account && !d.local.isEmpty()) {
      // The question depends on the account's listing, so a failing manifest ends the run before
      // it can be asked. The stored state is untouched on both returns here.
      if (fault == Fault::manifestFails) {
        out.result = QStringLiteral("network");
        return out;
      }
      bool live = false;
      for (const ServerItem& item : backend.value(account)) live = live || item.data.has_value();
      if (live) {
        out.result = QStringLiteral("account_decision");
        out.decision = true;
        out.hasUnsent = hasUnsent(device);
        return out;
      }
    }
    // Nothing remembered under the other account applies here. The fresh state is not migrated,
    // which sends the run through firstRun.
    s = StateModel{};
  }
  if (s.account != account) {
    // The device's data goes to this account's back end from now on.
    for (auto it = d.local.cbegin(); it != d.local.cend(); ++it) allowed[account].insert(it.key());
    d.owner = account;
  }
  s.account = account;
  std::map<QString, std::optional<int>> liveBefore;
  for (const auto& [key, e] : s.entries) {
    // Taken before detect, which overwrites both the deleted flags and the shot counts.
    if (!e.deleted) liveBefore[key] = e.shots;
  }
  detect(s, d.local, clock[device]);
  if (suspicious(liveBefore, s, d, false) && suspicious(liveBefore, s, d, true)) {
    out.result = QStringLiteral("suspicious_snapshot");
    // Returns without storing the state, so the detected losses are forgotten and the next run
    // compares with the earlier state again.
    return out;
  }
  Cycle c{.d = d, .s = s, .account = account, .fault = fault, .counts = {}, .fetch = {}, .entities = d.local,
          .hook = hook, .now = clock[device]};
  try {
    if (!c.s.migrated) firstRun(c);
    normal(c);
  } catch (const RunFailed&) {
    out.result = QStringLiteral("network");
  }
  // Stored after a failure too: records already pushed stay clean and raised versions are kept.
  d.state = c.s;
  out.counts = c.counts;
  // The answer is used up by a good run only; after a failed one it still stands.
  if (out.result.isEmpty() && d.acceptedFor) d.acceptedFor.reset();
  return out;
}

namespace {

// A deletion the state still has to send: the record live there, or its deletion unconfirmed.
bool unsentIn(const StateModel& s, const QString& key) {
  const auto found = s.entries.find(key);
  return found != s.entries.end() && (!found->second.deleted || found->second.dirty);
}

}  // namespace

RunOutcome WorldModel::acceptTransfer(int device) {
  DeviceModel& d = devices[device];
  // The earlier account's unsent deletions are its own: the new account loses nothing by them.
  if (d.state.account && d.state.account != d.signedIn) {
    d.tombstones.removeIf([&d](const QString& key) { return unsentIn(d.state, key); });
  }
  // Must be set before the run, which would otherwise stop at the account question again.
  d.acceptedFor = d.signedIn;
  return run(device);
}

RunOutcome WorldModel::declineTransfer(int device) {
  DeviceModel& d = devices[device];
  d.local.clear();
  // Left in place, the tombstones would make firstRun send deletions of the new account's own
  // records.
  d.tombstones.clear();
  d.state = StateModel{.account = d.signedIn, .migrated = false, .entries = {}};
  // The new state already names the signed-in account, so run sees no change of account and does
  // not set the owner itself.
  d.owner = d.signedIn.value_or(d.owner);
  return run(device);
}

void WorldModel::signOut(int device) {
  DeviceModel& d = devices[device];
  // Local records, state and owner stay, which is how a later run can tell that another account
  // has signed in.
  d.signedIn.reset();
  // Deletions the state has yet to send stay for the same account's next run.
  d.tombstones.removeIf([&d](const QString& key) { return !unsentIn(d.state, key); });
}

void WorldModel::signIn(int device, const QString& account) { devices[device].signedIn = account; }

}  // namespace brumora::testing::syncprop
