#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace brumora {

// A list's records that readers may hold on to while the list goes on changing: a reader gets
// the records as they are (share), and the next change while it holds them changes a copy
// (copy on write). Read access is through const members; every change goes through edit() or
// an assignment. The owner changes and shares the records under its lock; a share may be let go
// on any thread.
//
// Whether a reader still holds the records is counted apart from the owner's own reference: a
// share is let go with a release of that count, and the owner's check that none is held any more
// acquires it, so that every read a reader made of the records happens before the owner changes
// them in place. (The count shared_ptr keeps is read relaxed and orders nothing.)
template <class T>
class SharedRecords {
 public:
  using Records = std::vector<T>;

  SharedRecords() : _block(std::make_shared<Block>()) {}
  // One owner: a second one would change records the first still holds.
  SharedRecords(const SharedRecords&) = delete;
  SharedRecords& operator=(const SharedRecords&) = delete;

  [[nodiscard]] const Records& operator*() const { return _block->records; }
  [[nodiscard]] std::size_t size() const { return _block->records.size(); }
  [[nodiscard]] bool empty() const { return _block->records.empty(); }
  [[nodiscard]] const T& operator[](std::size_t i) const { return _block->records[i]; }
  [[nodiscard]] auto begin() const { return _block->records.cbegin(); }
  [[nodiscard]] auto end() const { return _block->records.cend(); }

  // The records to change; a copy of them first while a reader holds them.
  [[nodiscard]] Records& edit() {
    if (heldByReaders()) _block = std::make_shared<Block>(_block->records);
    return _block->records;
  }

  SharedRecords& operator=(Records records) {
    if (heldByReaders()) {
      _block = std::make_shared<Block>(std::move(records));
    } else {
      _block->records = std::move(records);
    }
    return *this;
  }

  void clear() {
    if (heldByReaders()) {
      _block = std::make_shared<Block>();
    } else {
      _block->records.clear();
    }
  }

  // The records as they are now, unchanged for as long as they are held (on any thread).
  [[nodiscard]] std::shared_ptr<const Records> share() const {
    _block->readers.fetch_add(1, std::memory_order_relaxed);
    return std::shared_ptr<const Records>(&_block->records, LetGo{_block});
  }

  // Gives up the records (e.g. to leave them to the process's end); none are left.
  [[nodiscard]] std::shared_ptr<Records> release() {
    std::shared_ptr<Block> block = std::exchange(_block, std::make_shared<Block>());
    Records* records = &block->records;
    return {std::move(block), records};
  }

 private:
  struct Block {
    Block() = default;
    explicit Block(Records r) : records(std::move(r)) {}
    Records records;
    std::atomic<std::size_t> readers{0};  // shares handed out and not yet let go
  };

  // Ends a share: the reader's reads of the records are released to the owner's next check.
  struct LetGo {
    std::shared_ptr<Block> block;
    void operator()(const Records* /*records*/) const noexcept {
      block->readers.fetch_sub(1, std::memory_order_release);
    }
  };

  [[nodiscard]] bool heldByReaders() const {
    return _block->readers.load(std::memory_order_acquire) != 0;
  }

  std::shared_ptr<Block> _block;
};

}  // namespace brumora
