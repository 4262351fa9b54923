#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace brumora {

// A list's records that readers may hold on to while the list goes on changing: a reader gets
// the records as they are (share), and the next change while it holds them changes a copy
// (copy on write). Read access is through const members; every change goes through edit() or
// an assignment. Not synchronised: the owner changes and shares the records under its lock
// (a reader elsewhere only ever lets its share go, which at worst costs a needless copy).
template <class T>
class SharedRecords {
 public:
  using Records = std::vector<T>;

  SharedRecords() : _records(std::make_shared<Records>()) {}

  [[nodiscard]] const Records& operator*() const { return *_records; }
  [[nodiscard]] std::size_t size() const { return _records->size(); }
  [[nodiscard]] bool empty() const { return _records->empty(); }
  [[nodiscard]] const T& operator[](std::size_t i) const { return (*_records)[i]; }
  [[nodiscard]] auto begin() const { return _records->cbegin(); }
  [[nodiscard]] auto end() const { return _records->cend(); }

  // The records to change; a copy of them first while a reader holds them.
  [[nodiscard]] Records& edit() {
    if (_records.use_count() > 1) _records = std::make_shared<Records>(*_records);
    return *_records;
  }

  SharedRecords& operator=(Records records) {
    if (_records.use_count() > 1) {
      _records = std::make_shared<Records>(std::move(records));
    } else {
      *_records = std::move(records);
    }
    return *this;
  }

  void clear() {
    if (_records.use_count() > 1) {
      _records = std::make_shared<Records>();
    } else {
      _records->clear();
    }
  }

  // The records as they are now, unchanged for as long as they are held.
  [[nodiscard]] std::shared_ptr<const Records> share() const { return _records; }

  // Gives up the records (e.g. to leave them to the process's end); none are left.
  [[nodiscard]] std::shared_ptr<Records> release() {
    return std::exchange(_records, std::make_shared<Records>());
  }

 private:
  std::shared_ptr<Records> _records;
};

}  // namespace brumora
