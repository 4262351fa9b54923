/*
 * Runs one job on the global thread pool that builds a ShotTable and then, if asked, derives
 * something from it, while callers wait for either result. The job and the object share a State,
 * guarded by its lock. Results are published in two stages, first the table or its exception, then
 * what the follow-up step made, so a caller of table() is not held up by that step.
 */
#include "stats/shot_table_build.h"

#include "models/shot_record.h"
#include "stats/shot_index.h"
#include "stats/shot_table.h"
#include "storage/thread_handover.h"

#include <QThreadPool>
#include <QtGlobal>

#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>

namespace brumora {

// Both waits share one condition variable, so a wake-up may be meant for the other one; each wait
// therefore tests its own flag.
struct ShotTableBuild::State {
  std::mutex lock;
  std::condition_variable done;
  bool finished = false;
  std::shared_ptr<const ShotTable> table;
  std::exception_ptr failure;  // e.g. no memory for it
  bool madeDone = false;
  std::shared_ptr<const void> made;
};

ShotTableBuild::ShotTableBuild(std::shared_ptr<const void> owner, std::span<const ShotRecord> shots)
    : ShotTableBuild(std::move(owner), shots, nullptr, 0) {}

ShotTableBuild::ShotTableBuild(std::shared_ptr<const void> owner, std::span<const ShotRecord> shots,
                               std::shared_ptr<const ShotIndex> index, std::uint64_t mark, Then then)
    : _state(std::make_shared<State>()) {
  // The job captures the shared state and not this object, which may thus be destroyed while the
  // job still runs.
  handover::start(*QThreadPool::globalInstance(), [state = _state, owner = std::move(owner), shots,
                                                    index = std::move(index), mark,
                                                    then = std::move(then)] {
    std::shared_ptr<const ShotTable> table;
    std::exception_ptr failure;
    try {
      // The index answers from its own thread, never from this pool: waiting here cannot hold it up.
      const std::optional<ShotIndex::Tables> tables =
          index ? index->tablesAt(mark) : std::optional<ShotIndex::Tables>();
      if (tables) {
        table = std::make_shared<const ShotTable>(
            shots, [&tables](const QString& gameId) { return tables->of(gameId); });
      } else {
        table = std::make_shared<const ShotTable>(shots);
      }
    } catch (...) {
      // Kept for table() to rethrow on the caller's thread. The table stays null, so the follow-up
      // step is skipped.
      failure = std::current_exception();
    }
    {
      const std::lock_guard guard(state->lock);
      state->table = table;
      state->failure = failure;
      state->finished = true;
      state->done.notify_all();
    }
    std::shared_ptr<const void> made;
    if (table && then) {
      try {
        made = then(table);
      } catch (const std::exception& e) {
        qWarning("[ShotTableBuild] Figures not made ahead: %s", e.what());
      }
    }
    const std::lock_guard guard(state->lock);
    state->made = std::move(made);
    // Set even when the step was skipped or failed, otherwise made() would wait forever.
    state->madeDone = true;
    state->done.notify_all();
  });
}

std::shared_ptr<const void> ShotTableBuild::made() const {
  std::unique_lock guard(_state->lock);
  _state->done.wait(guard, [this] { return _state->madeDone; });
  return _state->made;
}

std::shared_ptr<const ShotTable> ShotTableBuild::table() const {
  std::unique_lock guard(_state->lock);
  _state->done.wait(guard, [this] { return _state->finished; });
  if (_state->failure) std::rethrow_exception(_state->failure);
  return _state->table;
}

}  // namespace brumora
