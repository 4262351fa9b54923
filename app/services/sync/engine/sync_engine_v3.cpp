/*
 * Runs synchronisations as coroutines that take turns: `exclusive` hands out one turn at a time,
 * and runs, detections and session switches all go through it. A call to `run` leads through
 * `_drive`, which waits for the turn, to `_reportedCycle`, which binds the session, `_gatedCycle`,
 * which asks the gate, and `_cycle`, which loads the state, reads the device, merges or pushes,
 * fetches, applies and saves. Callers wait on a `Shared` slot that outlives the engine if need be.
 * The engine can be destroyed during any wait, so code that uses its members after one first looks
 * at a watch taken from `_lifetime`.
 */
#include "services/sync/engine/sync_engine_v3.h"

#include "services/sync/engine/sync_packages.h"
#include "services/sync/engine/sync_storage_exception.h"
#include "services/sync/protocol/sync_api_exception.h"

#include <QCoreApplication>
#include <QHash>
#include <QMetaObject>

#include <stdexcept>
#include <utility>

namespace brumora {

namespace {

// Resumes a waiting coroutine from the event loop, never from inside the one that wakes it.
void resumeLater(std::coroutine_handle<> handle) {
  // The application is the context object, not the engine, so waiters still resume and finish once
  // the engine is gone.
  QMetaObject::invokeMethod(QCoreApplication::instance(), [handle] { handle.resume(); },
                            Qt::QueuedConnection);
}

// Ends a run's coroutines where they resume once their engine is gone.
struct SyncEngineGone : std::runtime_error {
  SyncEngineGone() : std::runtime_error("the synchronisation's engine is gone") {}
};

// Finds the key's entry or adds a default one, and gives a reference into the state, so that
// changes made through it are changes to the state itself.
SyncEntryState& entryOf(SyncState& state, const QString& key) {
  if (SyncEntryState* entry = state.items.find(key)) return *entry;
  state.items.set(key, SyncEntryState{});
  return *state.items.find(key);
}

}  // namespace

// ---- FirstRunPlanner

void FirstRunPlanner::markDirty(SyncState& state, const QString& key, std::int64_t now,
                                std::optional<std::int64_t> serverUpdatedAt) {
  SyncEntryState& entry = entryOf(state, key);
  entry.dirty = true;
  entry.deleted = false;
  entry.updatedAt = bumpedVersionTime(entry.updatedAt, now);
  // Equality counts as too old as well: with a server time of 500, a bumped time of 480 or 500
  // becomes 501, while 520 stays.
  if (serverUpdatedAt && entry.updatedAt <= *serverUpdatedAt) entry.updatedAt = *serverUpdatedAt + 1;
}

// Settles in the state what the manifest alone can decide, and lists the keys for which the caller
// still needs a server item. The manifest is walked first, then the device's entities it does not
// name.
FirstRunPlan FirstRunPlanner::plan(SyncState& state, const SyncEntities& entities,
                                   const std::vector<SyncItem>& manifest,
                                   const QSet<QString>& explicitDeletions, std::int64_t now) {
  FirstRunPlan plan;
  QSet<QString> onServer;
  for (const SyncItem& item : manifest) {
    onServer.insert(item.key);
    if (const LocalEntity* local = entities.find(item.key)) {
      if (item.deleted) {
        // The server's deletion wins over the device's copy. The entry is left alone here;
        // `_firstRun` changes it and passes the deletion on to the applier.
        plan.serverDeleted.append(item.key);
      } else if (item.etag == local->etag()) {
        // Both sides hold the same content, so the entry takes over the server's etag and time and
        // there is nothing to push or fetch.
        SyncEntryState& entry = entryOf(state, item.key);
        entry.dirty = false;
        entry.deleted = false;
        entry.baseEtag = item.etag;
        entry.serverEtag = item.etag;
        entry.updatedAt = item.updatedAt;
      } else if (local->kind == SyncKind::game) {
        // For a game the shots on both sides decide, and those are known only once its item is
        // fetched. For other kinds the device's version wins at once.
        plan.compare.append(item.key);
      } else {
        markDirty(state, item.key, now, item.updatedAt);
      }
      continue;
    }
    if (item.deleted) {
      // Gone on both sides: only the confirmed deletion is recorded.
      state.items.set(item.key, SyncPlanner::confirmedDeletion(item));
    } else if (explicitDeletions.contains(item.key)) {
      // The user deleted this entity here while the server still has it. The entry becomes a dirty
      // deletion, and the key stays out of `fetch` so the entity does not come back.
      state.items.set(item.key, SyncEntryState{std::nullopt, item.etag, now, true, true, std::nullopt});
    } else {
      plan.fetch.append(item.key);
    }
  }
  // `onServer` also holds the keys the server lists as deleted, so an entity deleted there is not
  // marked for pushing here.
  for (const LocalEntity& local : entities) {
    if (!onServer.contains(local.key)) markDirty(state, local.key, now);
  }
  return plan;
}

// ---- SyncEngineV3

SyncEngineV3::SyncEngineV3(SyncStateStore& stateStore, SyncLocalStore& localStore,
                           SyncTransport& api, SyncClock clock, QString appVersion,
                           SyncApplyMarker* marker)
    : _stateStore(stateStore),
      _local(localStore),
      _api(api),
      _clock(std::move(clock)),
      _appVersion(std::move(appVersion)),
      _marker(marker),
      _applier(localStore, marker),
      _pusher(api, _clock) {}

SyncEngineV3::~SyncEngineV3() {
  // Ended before the reports are abandoned, so that a report coroutine resuming because of it no
  // longer touches the engine.
  _lifetime.end();
  // A report never outlives its run's engine.
  _api.abandonReports();
}

// Awaitable for the engine's turn: a free engine is taken without suspending, a busy one puts the
// coroutine at the end of the queue.
struct SyncEngineV3::Turn {
  SyncEngineV3* engine;
  bool await_ready() {
    if (engine->_busy) return false;
    engine->_busy = true;
    return true;
  }
  void await_suspend(std::coroutine_handle<> handle) { engine->_queue.push_back(handle); }
  void await_resume() {}
};

SyncEngineV3::Turn SyncEngineV3::_turn() { return Turn{this}; }

void SyncEngineV3::_release() {
  if (_queue.empty()) {
    _busy = false;
    return;
  }
  // The turn passes straight to the next in line.
  const std::coroutine_handle<> next = _queue.front();
  _queue.pop_front();
  // `_busy` stays true until the next coroutine really resumes, so a caller arriving in between
  // queues up instead of overtaking it.
  resumeLater(next);
}

QCoro::Task<> SyncEngineV3::exclusive(std::function<QCoro::Task<>()> work) {
  const QPointer<const QObject> alive = _lifetime.watch();
  Turn turn = _turn();
  co_await turn;
  // The engine went while this waited in line: `work` is not started, and there is no turn left to
  // give back.
  if (!alive) co_return;
  try {
    // `work` is a by-value parameter, so its captures live in this frame for as long as the task
    // made from them runs.
    QCoro::Task<> task = work();
    co_await std::move(task);
  } catch (...) {
    if (alive) _release();
    throw;
  }
  if (alive) _release();
}

// Marks the slot done before waking anyone, so a later `_await` goes straight through. The waiters
// are only queued, so the caller's remaining steps run before theirs.
void SyncEngineV3::_settle(const std::shared_ptr<Shared>& slot) {
  slot->done = true;
  std::vector<std::coroutine_handle<>> waiters;
  waiters.swap(slot->waiters);
  for (const std::coroutine_handle<> h : waiters) resumeLater(h);
}

QCoro::Task<SyncReport> SyncEngineV3::_await(std::shared_ptr<Shared> slot) {
  struct Wait {
    Shared* slot;
    bool await_ready() const { return slot->done; }
    void await_suspend(std::coroutine_handle<> handle) { slot->waiters.push_back(handle); }
    void await_resume() {}
  };
  // The raw pointer is good for the whole wait because this frame holds its own share of the slot.
  // Being static, the coroutine does not need the engine.
  Wait wait{slot.get()};
  co_await wait;
  // A settled slot has either an error or a report, so the report is read only after the error is
  // ruled out. Each waiter gets its own copy.
  if (slot->error) std::rethrow_exception(slot->error);
  co_return *slot->report;
}

// Starts a run when none is current, otherwise joins the follow-up. If A calls while idle and B
// and C call during A's run, A gets the first run and B and C share the second, which uses B's
// gate; C's gate is dropped.
QCoro::Task<SyncReport> SyncEngineV3::run(SyncRunGate gate) {
  if (!_current) {
    _current = std::make_shared<Shared>();
    // `_drive` starts at once and clears `_current` when it ends, so the slot is held here to be
    // awaited whatever happened meanwhile.
    std::shared_ptr<Shared> slot = _current;
    _drive(slot, std::move(gate));
    return _await(std::move(slot));
  }
  if (!_followUp) {
    _followUp = std::make_shared<Shared>();
    _followUpGate = std::move(gate);
  }
  return _await(_followUp);
}

QCoro::Task<> SyncEngineV3::_drive(std::shared_ptr<Shared> slot, SyncRunGate gate) {
  const QPointer<const QObject> alive = _lifetime.watch();
  try {
    std::optional<SyncReport> report;
    QCoro::Task<> task = exclusive([this, &report, &gate]() -> QCoro::Task<> {
      // The inner lambda captures nothing and takes what it needs as parameters, which are kept in
      // its own coroutine frame. `report` lives in the frame of `_drive`, which waits for the task
      // to end.
      return [](SyncEngineV3* self, std::optional<SyncReport>* out, SyncRunGate g) -> QCoro::Task<> {
        QCoro::Task<SyncReport> cycle = self->_reportedCycle(std::move(g));
        *out = co_await std::move(cycle);
      }(this, &report, gate);
    });
    co_await std::move(task);
    slot->report = std::move(report);
  } catch (...) {
    slot->error = std::current_exception();
  }
  if (!alive) {
    // Those waiting for the run end too; nothing of the engine is left to touch.
    if (!slot->report) {
      // Whatever was caught above, such as SyncEngineGone, is replaced by a network result, so the
      // waiters get a report and not an exception.
      slot->error = nullptr;
      slot->report = SyncReport{.result = syncresult::network};
    }
    _settle(slot);
    co_return;
  }
  // The slot is cleared first, so the follow-up's own `run` starts a new run.
  if (_current == slot) _current.reset();
  // Taken out before the follow-up starts, so calls made during that run open a new follow-up
  // instead of joining one that has already begun.
  std::shared_ptr<Shared> followUp = std::move(_followUp);
  _followUp.reset();
  SyncRunGate followUpGate = std::move(_followUpGate);
  _followUpGate = {};
  _settle(slot);
  if (followUp) _forward(std::move(followUp), std::move(followUpGate));
}

// Does the follow-up as an ordinary run with a slot of its own, then copies the outcome into the
// slot its callers have been waiting on since before it began.
QCoro::Task<> SyncEngineV3::_forward(std::shared_ptr<Shared> slot, SyncRunGate gate) {
  try {
    QCoro::Task<SyncReport> task = run(std::move(gate));
    slot->report = co_await std::move(task);
  } catch (...) {
    slot->error = std::current_exception();
  }
  _settle(slot);
}

QCoro::Task<> SyncEngineV3::switchSession(std::function<QCoro::Task<>()> change) {
  if (_busy) {
    // Raised before the requests are cut, so a run that resumes because of the cut already finds
    // it. Runs and detections queued ahead of the switch see it too and end early. An idle engine
    // has nothing to end.
    _sessionEnding = true;
    _api.cutSession();
  }
  QCoro::Task<> task = exclusive([this, &change]() -> QCoro::Task<> {
    // Lowered once the switch has its turn, so that work queued behind it runs normally.
    _sessionEnding = false;
    return change();
  });
  co_await std::move(task);
}

QCoro::Task<> SyncEngineV3::detectOnly(std::function<bool()> skip) {
  QCoro::Task<> task = exclusive([this, &skip]() -> QCoro::Task<> {
    const QPointer<const QObject> alive = _lifetime.watch();
    try {
      // Asked as it starts: the run before it has saved its state by now.
      if (_sessionEnding || (skip && skip())) co_return;
      QCoro::Task<SyncState> loading = _stateStore.loadAsync();
      SyncState state = co_await std::move(loading);
      if (!alive) co_return;
      QCoro::Task<SyncEntities> reading = _local.snapshotAsync();
      const SyncEntities entities = co_await std::move(reading);
      if (!alive) co_return;
      // Done ahead of detection, which then judges the state as the marker left it.
      if (_marker != nullptr) _marker->recoverInterruptedApply(state, entities);
      // True means the snapshot looks suspicious: nothing is saved and the stored state stays as
      // it was.
      if (detectGuarded(state, entities, _local, _clock)) co_return;
      QCoro::Task<> saving = _stateStore.saveAsync(state);
      co_await std::move(saving);
      if (!alive) co_return;
      // Reached only when the save did not throw, so the marker is not told of a state that was
      // never stored.
      if (_marker != nullptr) _marker->stateSaved();
    } catch (...) {
    }
  });
  try {
    co_await std::move(task);
  } catch (...) {
  }
}

QCoro::Task<SyncReport> SyncEngineV3::_reportedCycle(SyncRunGate gate) {
  const QPointer<const QObject> alive = _lifetime.watch();
  QCoro::Task<> binding = _api.beginSession();
  co_await std::move(binding);
  // `_drive` catches this and turns it into a network report for those waiting.
  if (!alive) throw SyncEngineGone();
  try {
    QCoro::Task<SyncReport> gated = _gatedCycle(gate);
    SyncReport report = co_await std::move(gated);
    // By now `_sendReport` has already handed the report to the transport, so it belongs to this
    // session. The session is closed on failure as well.
    if (alive) _api.endSession();
    co_return report;
  } catch (...) {
    if (alive) _api.endSession();
    throw;
  }
}

QCoro::Task<SyncReport> SyncEngineV3::_gatedCycle(const SyncRunGate& gate) {
  // A sign-out or sign-in waits behind this run: it ends here.
  if (_sessionEnding) co_return SyncReport{.result = syncresult::unauthorized};
  const QPointer<const QObject> alive = _lifetime.watch();
  if (gate) {
    QCoro::Task<std::optional<SyncReport>> asking = gate();
    std::optional<SyncReport> blocked = co_await std::move(asking);
    if (!alive) throw SyncEngineGone();
    // A run the gate blocks reads nothing and sends no report.
    if (blocked) co_return *blocked;
  }
  // Filled by `_cycle` as it goes, so the report can carry counts even when a later step fails. It
  // stays empty when the state or the device could not be read.
  std::optional<SyncEntities> handedOut;
  QCoro::Task<SyncReport> cycle = _cycle(handedOut);
  SyncReport report = co_await std::move(cycle);
  if (!alive) co_return report;
  if (report.result != syncresult::unauthorized && report.result != syncresult::notSupported)
    _sendReport(report, handedOut);
  co_return report;
}

std::function<void()> SyncEngineV3::_checkpoint() {
  // A sign-out or sign-in waiting behind the run: the run writes nothing more and ends as its
  // requests do.
  return [this] {
    // Thrown as a 401, it reaches `_cycle` like a refused request: the result is "unauthorized"
    // and the state is still saved.
    if (_sessionEnding) throw SyncApiException(401, std::nullopt);
  };
}

// A missing status equals neither number, so a request without an answer counts as a network
// failure, as does a 500.
QString SyncEngineV3::_apiError(const std::optional<int>& status) {
  if (status == 401) return syncresult::unauthorized;
  if (status == 404) return syncresult::notSupported;
  return syncresult::network;
}

void SyncEngineV3::_sendReport(const SyncReport& report,
                               const std::optional<SyncEntities>& entities) {
  json::Object body;
  // Counts are left out when no snapshot was read or when the snapshot itself is what looked
  // suspicious.
  if (entities && report.result != syncresult::suspiciousSnapshot)
    body["counts"] = deviceCounts(*entities);
  body["result"] = (report.result ? *report.result : QStringLiteral("ok")).toStdString();
  body["app_version"] = _appVersion.toStdString();
  _report(std::move(body));
}

// Nobody waits for this coroutine, so it owns the body and swallows failures: a lost report does
// not change the run's result.
QCoro::Task<> SyncEngineV3::_report(json::Object body) {
  ++_reportsInFlight;
  const QPointer<const QObject> alive = _lifetime.watch();
  try {
    QCoro::Task<> task = _api.report(std::move(body));
    co_await std::move(task);
  } catch (...) {
  }
  if (alive) --_reportsInFlight;
}

QCoro::Task<SyncReport> SyncEngineV3::_cycle(std::optional<SyncEntities>& handedOut) {
  // Once the engine is gone the run ends where it resumes: nothing more is read, saved or sent.
  const QPointer<const QObject> alive = _lifetime.watch();
  SyncCounts counts;
  SyncState state;
  try {
    QCoro::Task<SyncState> loading = _stateStore.loadAsync();
    state = co_await std::move(loading);
  } catch (...) {
    // Returns without saving, so a state that could not be read is not overwritten by an empty
    // one.
    co_return SyncReport::of(counts, syncresult::storage);
  }
  if (!alive) co_return SyncReport::of(counts, syncresult::network);
  SyncEntities entities;
  try {
    QCoro::Task<SyncEntities> reading = _local.snapshotAsync();
    entities = co_await std::move(reading);
  } catch (...) {
    co_return SyncReport::of(counts, syncresult::storage);
  }
  if (!alive) co_return SyncReport::of(counts, syncresult::network);
  handedOut = entities;
  if (_marker != nullptr) _marker->recoverInterruptedApply(state, entities);

  std::optional<QString> result;
  try {
    // Returning here skips the save below, so a suspicious snapshot leaves no trace in the stored
    // state.
    if (detectGuarded(state, entities, _local, _clock))
      co_return SyncReport::of(counts, syncresult::suspiciousSnapshot);
    if (!state.migrated) {
      QCoro::Task<SyncEntities> first = _firstRun(state, entities, counts);
      // The first run may have written to the device, so the normal pass must push from the
      // entities it gives back.
      entities = co_await std::move(first);
    }
    handedOut = entities;
    QCoro::Task<std::optional<SyncEntities>> normal = _normal(state, entities, counts);
    std::optional<SyncEntities> fresh = co_await std::move(normal);
    if (fresh) handedOut = std::move(fresh);
  } catch (const SyncApiException& e) {
    // Failures become a result instead of an early return, because the state must still be saved
    // below.
    result = _apiError(e.status());
  } catch (const SyncStorageException&) {
    result = syncresult::storage;
  } catch (...) {
    result = syncresult::network;
  }
  if (!alive) co_return SyncReport::of(counts, syncresult::network);
  // What could not be stored is fetched again by a later run; this one did not do its work.
  if (!result && counts.notStored > 0) result = syncresult::storage;
  // What the back end confirmed or the device received stays recorded, whatever happened later.
  QCoro::Task<> saving = _stateStore.saveAsync(state);
  // Left uncaught on purpose of the contract of `run`: a failed save reaches the callers as an
  // exception, no report is sent, and the marker is not told.
  co_await std::move(saving);
  if (alive && _marker != nullptr) _marker->stateSaved();
  co_return SyncReport::of(counts, result);
}

// Pushes first, so that the manifest read afterwards already reflects what was sent. Gives the
// entities after the apply, or none when nothing had to be fetched.
QCoro::Task<std::optional<SyncEntities>> SyncEngineV3::_normal(SyncState& state,
                                                               const SyncEntities& entities,
                                                               SyncCounts& counts) {
  const QPointer<const QObject> alive = _lifetime.watch();
  SyncFetchSet fetch;
  QCoro::Task<> push = _pusher.push(state, entities, counts, fetch);
  co_await std::move(push);
  if (!alive) throw SyncEngineGone();
  QCoro::Task<std::vector<SyncItem>> manifestTask = _api.manifest();
  const std::vector<SyncItem> manifest = co_await std::move(manifestTask);
  if (!alive) throw SyncEngineGone();
  fetch.add(SyncPlanner::keysToFetch(state, manifest));
  // Entries the server turns out not to hold are marked by this call, and a second push sends them
  // within the same run.
  if (SyncPlanner::markMissingOnServer(state, entities, manifest, _clock())) {
    QCoro::Task<> again = _pusher.push(state, entities, counts, fetch);
    co_await std::move(again);
    if (!alive) throw SyncEngineGone();
  }
  if (fetch.empty()) co_return std::nullopt;
  const QStringList keys = fetch.keys();
  QCoro::Task<std::vector<SyncItem>> getTask = _api.getHeld(keys);
  std::vector<SyncItem> items = co_await std::move(getTask);
  if (!alive) throw SyncEngineGone();
  QCoro::Task<std::optional<SyncEntities>> applying =
      _applier.applyAsync(state, keys, std::move(items), counts, _checkpoint());
  co_return co_await std::move(applying);
}

// With 60 shots on the device and 45 in the server's item the device wins; with 60 on both sides
// the server does. A game no longer in the snapshot never wins.
bool SyncEngineV3::_localWins(const SyncItem& item, const SyncEntities& entities) {
  const LocalEntity* local = entities.find(item.key);
  if (local == nullptr) return false;
  return item.dataShots() < local->shots();
}

QCoro::Task<SyncEntities> SyncEngineV3::_firstRun(SyncState& state, const SyncEntities& entities,
                                                  SyncCounts& counts) {
  const QPointer<const QObject> alive = _lifetime.watch();
  QCoro::Task<std::vector<SyncItem>> manifestTask = _api.manifest();
  const std::vector<SyncItem> manifest = co_await std::move(manifestTask);
  if (!alive) throw SyncEngineGone();
  // The pointers refer to elements of `manifest`, which is const and lives as long as this frame.
  QHash<QString, const SyncItem*> byKey;
  for (const SyncItem& item : manifest) byKey.insert(item.key, &item);
  const QSet<QString> explicitDeletions = _local.legacyTombstoneKeysOf(entities);
  const FirstRunPlan plan =
      FirstRunPlanner::plan(state, entities, manifest, explicitDeletions, _clock());

  // Where the back end's version wins, the device's loses: until it is written, its entry is one
  // to fetch again and never to push, so a failed write cannot send the losing version over it.
  auto backEndWins = [&state, &entities](const QString& key) {
    state.items.set(key, SyncApplyMarker::refetchEntry(state.items.find(key), entities.find(key)));
  };
  std::vector<SyncItem> collected;
  QStringList asked;
  for (const QString& key : plan.serverDeleted) {
    backEndWins(key);
    // The manifest item already tells of the deletion, so it goes to the applier without being
    // fetched.
    collected.push_back(*byKey.value(key));
    asked.append(key);
  }
  if (!plan.compare.isEmpty() || !plan.fetch.isEmpty()) {
    const QSet<QString> toFetch(plan.fetch.cbegin(), plan.fetch.cend());
    const QSet<QString> toCompare(plan.compare.cbegin(), plan.compare.cend());
    QCoro::Task<std::vector<SyncItem>> getTask = _api.getHeld(plan.compare + plan.fetch);
    std::vector<SyncItem> fetched = co_await std::move(getTask);
    if (!alive) throw SyncEngineGone();
    for (SyncItem& item : fetched) {
      if (toCompare.contains(item.key) && _localWins(item, entities)) {
        // The device's game has more shots: it is marked for the normal pass to push, with a time
        // above the server's.
        FirstRunPlanner::markDirty(state, item.key, _clock(), item.updatedAt);
        continue;
      }
      if (toCompare.contains(item.key)) backEndWins(item.key);
      // Items that were not asked for are ignored. The key is copied before the item is moved, as
      // it cannot be relied on afterwards.
      if (toCompare.contains(item.key) || toFetch.contains(item.key)) {
        asked.append(item.key);
        collected.push_back(std::move(item));
      }
    }
  }
  QCoro::Task<std::optional<SyncEntities>> applying =
      _applier.applyAsync(state, asked, std::move(collected), counts, _checkpoint());
  std::optional<SyncEntities> fresh = co_await std::move(applying);
  if (!alive) throw SyncEngineGone();
  // Set only once the apply has gone through; an exception before this leaves it false and the
  // next run plans the merge anew.
  state.migrated = true;
  co_return fresh ? std::move(*fresh) : entities;
}

}  // namespace brumora
