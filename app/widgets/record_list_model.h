#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QString>

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace brumora {

// The drawn texts of a list's rows, as its painter reads them.
template <class Row>
class RowSource {
 public:
  virtual ~RowSource() = default;
  [[nodiscard]] virtual std::size_t rowTotal() const = 0;
  [[nodiscard]] virtual const Row& rowAt(std::size_t row) const = 0;
};

// A painter's view of the rows of a model it draws; none bound: no rows.
template <class Row>
class RowsOf {
 public:
  void bind(const RowSource<Row>* source) { _source = source; }
  [[nodiscard]] std::size_t size() const { return _source ? _source->rowTotal() : 0; }
  [[nodiscard]] bool empty() const { return size() == 0; }
  const Row& operator[](std::size_t row) const { return _source->rowAt(row); }

 private:
  const RowSource<Row>* _source = nullptr;
};

// The records of one list screen, each with the texts its row draws, keyed by the record's id.
// Replacing the records says what changed in the Qt list-model way: rows that left are removed,
// rows that came are inserted where they stand, rows whose texts changed are announced as changed
// (dataChanged), and only a change of order resets the model. Views read records and rows here;
// data() answers nothing.
template <class Record, class Row>
class RecordListModel : public QAbstractListModel, public RowSource<Row> {
 public:
  using KeyOf = std::function<QString(const Record&)>;
  using RowOf = std::function<Row(const Record&)>;

  explicit RecordListModel(KeyOf keyOf, QObject* parent = nullptr)
      : QAbstractListModel(parent), _keyOf(std::move(keyOf)) {}

  [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(_items.size());
  }
  [[nodiscard]] QVariant data(const QModelIndex&, int) const override { return {}; }

  [[nodiscard]] std::size_t rowTotal() const override { return _items.size(); }
  [[nodiscard]] const Row& rowAt(std::size_t row) const override { return _items[row].row; }
  [[nodiscard]] std::size_t size() const { return _items.size(); }
  [[nodiscard]] bool empty() const { return _items.empty(); }
  [[nodiscard]] const Record& record(std::size_t row) const { return _items[row].record; }
  [[nodiscard]] bool contains(int row) const { return row >= 0 && row < rowCount(); }
  [[nodiscard]] std::vector<Record> records() const {
    std::vector<Record> out;
    out.reserve(_items.size());
    for (const Item& item : _items) out.push_back(item.record);
    return out;
  }

  void setRecords(std::vector<Record> records, const RowOf& rowOf) {
    std::vector<Item> next;
    next.reserve(records.size());
    for (Record& r : records) {
      Row row = rowOf(r);
      next.push_back({std::move(r), std::move(row)});
    }
    apply(std::move(next));
  }

  // The texts of every row made again (the language changed); changed rows are announced.
  void refreshRows(const RowOf& rowOf) {
    std::vector<Item> next = _items;
    for (Item& item : next) item.row = rowOf(item.record);
    apply(std::move(next));
  }

  // Takes out the row of that key, when there is one.
  void removeKey(const QString& key) {
    for (std::size_t i = 0; i < _items.size(); ++i) {
      if (_keyOf(_items[i].record) != key) continue;
      const int row = static_cast<int>(i);
      beginRemoveRows({}, row, row);
      _items.erase(_items.begin() + static_cast<std::ptrdiff_t>(i));
      endRemoveRows();
      return;
    }
  }

 private:
  struct Item {
    Record record;
    Row row;
  };

  // Counts of each key; false when a key repeats (such a list is only ever reset).
  [[nodiscard]] bool keysOf(const std::vector<Item>& items, QHash<QString, int>& out) const {
    out.reserve(static_cast<qsizetype>(items.size()));
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (out.contains(_keyOf(items[i].record))) return false;
      out.insert(_keyOf(items[i].record), static_cast<int>(i));
    }
    return true;
  }

  void apply(std::vector<Item> next) {
    QHash<QString, int> oldKeys;
    QHash<QString, int> newKeys;
    if (!keysOf(_items, oldKeys) || !keysOf(next, newKeys) || !sameOrder(newKeys)) {
      beginResetModel();
      _items = std::move(next);
      endResetModel();
      return;
    }
    // Rows that left, last first, a run at a time.
    for (int i = static_cast<int>(_items.size()) - 1; i >= 0;) {
      if (newKeys.contains(_keyOf(_items[static_cast<std::size_t>(i)].record))) {
        --i;
        continue;
      }
      int first = i;
      while (first > 0 && !newKeys.contains(_keyOf(_items[static_cast<std::size_t>(first - 1)].record))) --first;
      beginRemoveRows({}, first, i);
      _items.erase(_items.begin() + first, _items.begin() + i + 1);
      endRemoveRows();
      i = first - 1;
    }
    // The rows that stay are in the new order: what is not in its place yet came in.
    for (std::size_t j = 0; j < next.size();) {
      if (j < _items.size() && _keyOf(_items[j].record) == _keyOf(next[j].record)) {
        const bool redraw = !(_items[j].row == next[j].row);
        _items[j] = std::move(next[j]);
        if (redraw) {
          const QModelIndex at = index(static_cast<int>(j));
          Q_EMIT dataChanged(at, at);
        }
        ++j;
        continue;
      }
      std::size_t end = j;
      while (end < next.size() && !oldKeys.contains(_keyOf(next[end].record))) ++end;
      if (end == j) {  // cannot happen with the order checked above; a reset keeps it right
        beginResetModel();
        _items = std::move(next);
        endResetModel();
        return;
      }
      beginInsertRows({}, static_cast<int>(j), static_cast<int>(end) - 1);
      _items.insert(_items.begin() + static_cast<std::ptrdiff_t>(j), std::make_move_iterator(next.begin() + static_cast<std::ptrdiff_t>(j)),
                    std::make_move_iterator(next.begin() + static_cast<std::ptrdiff_t>(end)));
      endInsertRows();
      j = end;
    }
  }

  // Whether the keys both lists hold come in the same order in both.
  [[nodiscard]] bool sameOrder(const QHash<QString, int>& newKeys) const {
    int last = -1;
    for (const Item& item : _items) {
      const auto it = newKeys.constFind(_keyOf(item.record));
      if (it == newKeys.constEnd()) continue;
      if (*it < last) return false;
      last = *it;
    }
    return true;
  }

  KeyOf _keyOf;
  std::vector<Item> _items;
};

}  // namespace brumora
