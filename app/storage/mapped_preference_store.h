#pragma once

#include "json/json.h"
#include "storage/preference_store.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brumora {

// The typed part of a preference store over one JSON object: strings are JSON strings, string
// lists arrays of strings, integers JSON integers, booleans JSON booleans. Reading a key that
// holds another type throws PreferenceError. A write that would not change the value is skipped;
// otherwise `persist` gets the whole new object and the values change only when it returns.
class MappedPreferenceStore : public PreferenceStore {
 public:
  [[nodiscard]] std::optional<QString> getString(const QString& key) const override;
  [[nodiscard]] std::optional<QStringList> getStringList(const QString& key) const override;
  [[nodiscard]] std::optional<qint64> getInt(const QString& key) const override;
  [[nodiscard]] std::optional<bool> getBool(const QString& key) const override;

  void setString(const QString& key, const QString& value) override;
  void setStringUtf8(const QString& key, std::string_view utf8) override;
  void setStringList(const QString& key, const QStringList& value) override;
  void setInt(const QString& key, qint64 value) override;
  void setBool(const QString& key, bool value) override;

  void remove(const QString& key) override;
  // One persist for the whole batch, none when nothing changes.
  void writeStrings(const std::vector<PreferenceStringWrite>& writes) override;
  // Runs `work` with the writes it makes here kept in memory (read back at once) and persisted
  // once at its end, also when it throws (its exception then reaches the caller); none when
  // nothing changed. When that persist fails, the values are those before `work` and the
  // failure reaches the caller. Inside a call of its own, `work` just runs.
  void writeTogether(const std::function<void()>& work);
  [[nodiscard]] bool containsKey(const QString& key) const override;
  // A string held as ASCII text.
  [[nodiscard]] std::optional<std::string_view> stringUtf8(const QString& key) const override;
  // The JSON text of a long string, kept for the writes of the values while one holds it.
  void prepareString(const QString& value) const override;
  [[nodiscard]] QStringList keys() const override;
  [[nodiscard]] std::optional<std::uint64_t> generation() const override { return _generation; }

  [[nodiscard]] std::optional<std::string> snapshot() const override;
  void restore(std::string_view snapshot) override;

 protected:
  // Stores `next` durably (or fails with PreferenceError); `key` is the key being changed.
  virtual void persist(const json::Object& next, const QString& key) = 0;
  // The same for the changes of a writeTogether, `keys` the keys changed in turn.
  virtual void persistTogether(const json::Object& next, const QStringList& keys) {
    persist(next, keys.first());
  }
  [[nodiscard]] const json::Object& values() const { return _values; }
  // json::write(values) into `out` (replacing what it held; its room is used again), with the
  // text of a long string value taken from those made before (prepareString, or an earlier
  // write while a value still holds it).
  void textOf(const json::Object& values, std::string& out) const;
  void resetValues(json::Object values) {
    _values = std::move(values);
    changed();
  }

 private:
  void put(const QString& key, json::Value value);
  // After every change of the values.
  void changed() { _generation = nextGeneration(); }
  // Drawn from one count, so that no two stores give the same.
  static std::uint64_t nextGeneration();
  [[nodiscard]] const json::Value* find(const QString& key) const;
  // Inside writeTogether, just before the key's value is replaced or removed: keeps (takes) the
  // value it had before its first change, and the key.
  void keepValuesBeforeChange(const QString& key);

  // The JSON text of a long string value (e.g. a whole list held as one text).
  struct StringText {
    std::string value;
    std::string text;
  };
  [[nodiscard]] std::shared_ptr<const StringText> textOfString(std::string_view value) const;
  void keepText(std::shared_ptr<const StringText> text) const;
  static constexpr std::size_t kTextKeptFrom = 16 * 1024;
  static constexpr std::size_t kTextsKept = 4;
  mutable std::mutex _textsLock;
  mutable std::vector<std::shared_ptr<const StringText>> _texts;  // the latest last

  json::Object _values;
  std::uint64_t _generation = nextGeneration();
  // Inside writeTogether: the changes are made in place and persisted at its end.
  bool _together = false;
  // Inside writeTogether, from its first change: the keys as they were, in their order, and
  // the value each key changed had before (none: it was not there).
  struct ValuesBefore {
    std::vector<std::string> order;
    std::vector<std::pair<boost::json::string, std::optional<json::Value>>> values;
  };
  // Puts the values back as they were before the first change, in their order.
  void putBack(ValuesBefore before);
  std::optional<ValuesBefore> _beforeTogether;
  QStringList _keysTogether;                     // the keys changed, in turn
};

}  // namespace brumora
