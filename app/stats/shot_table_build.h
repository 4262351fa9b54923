#pragma once

#include <cstdint>
#include <memory>
#include <span>

namespace brumora {

class ShotIndex;
class ShotTable;
struct ShotRecord;

// A shots list's compact table built on a thread of the process's pool, started as the object is
// made, so that a window that will need it (a statistics menu) does not build it on its own
// thread: table() gives it, waiting only for what is left of the build. `owner` keeps the records
// `shots` points into alive until the build is done, whether or not the object still is.
class ShotTableBuild {
 public:
  ShotTableBuild(std::shared_ptr<const void> owner, std::span<const ShotRecord> shots);
  // The same, put together from the index's game tables when `shots` were read from the index's
  // store at `mark` (ShotIndex::mark, taken with the read).
  ShotTableBuild(std::shared_ptr<const void> owner, std::span<const ShotRecord> shots,
                 std::shared_ptr<const ShotIndex> index, std::uint64_t mark);

  [[nodiscard]] std::shared_ptr<const ShotTable> table() const;

 private:
  struct State;
  std::shared_ptr<State> _state;
};

}  // namespace brumora
