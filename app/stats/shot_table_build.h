#pragma once

#include <cstdint>
#include <functional>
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
  // What is made from the table on the same thread once it is built (the rows every module of a
  // menu starts from); a step that throws makes nothing.
  using Then = std::function<std::shared_ptr<const void>(const std::shared_ptr<const ShotTable>&)>;
  ShotTableBuild(std::shared_ptr<const void> owner, std::span<const ShotRecord> shots,
                 std::shared_ptr<const ShotIndex> index, std::uint64_t mark, Then then = {});

  [[nodiscard]] std::shared_ptr<const ShotTable> table() const;
  // What `then` made; waits for it. None without a step, or when it failed.
  [[nodiscard]] std::shared_ptr<const void> made() const;

 private:
  struct State;
  std::shared_ptr<State> _state;
};

}  // namespace brumora
