#include "stats/shot_table_build.h"

#include "models/shot_record.h"
#include "stats/shot_table.h"

#include <QThreadPool>

#include <condition_variable>
#include <exception>
#include <mutex>

namespace brumora {

struct ShotTableBuild::State {
  std::mutex lock;
  std::condition_variable done;
  bool finished = false;
  std::shared_ptr<const ShotTable> table;
  std::exception_ptr failure;  // e.g. no memory for it
};

ShotTableBuild::ShotTableBuild(std::shared_ptr<const void> owner, std::span<const ShotRecord> shots)
    : _state(std::make_shared<State>()) {
  QThreadPool::globalInstance()->start([state = _state, owner = std::move(owner), shots] {
    std::shared_ptr<const ShotTable> table;
    std::exception_ptr failure;
    try {
      table = std::make_shared<const ShotTable>(shots);
    } catch (...) {
      failure = std::current_exception();
    }
    const std::lock_guard guard(state->lock);
    state->table = std::move(table);
    state->failure = failure;
    state->finished = true;
    state->done.notify_all();
  });
}

std::shared_ptr<const ShotTable> ShotTableBuild::table() const {
  std::unique_lock guard(_state->lock);
  _state->done.wait(guard, [this] { return _state->finished; });
  if (_state->failure) std::rethrow_exception(_state->failure);
  return _state->table;
}

}  // namespace brumora
