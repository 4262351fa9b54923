#pragma once

#include "json/json.h"
#include "storage/preference_store.h"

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
  void setStringList(const QString& key, const QStringList& value) override;
  void setInt(const QString& key, qint64 value) override;
  void setBool(const QString& key, bool value) override;

  void remove(const QString& key) override;
  // One persist for the whole batch, none when nothing changes.
  void writeStrings(const std::vector<PreferenceStringWrite>& writes) override;
  [[nodiscard]] bool containsKey(const QString& key) const override;
  [[nodiscard]] QStringList keys() const override;

  [[nodiscard]] std::optional<std::string> snapshot() const override;
  void restore(std::string_view snapshot) override;

 protected:
  // Stores `next` durably (or fails with PreferenceError); `key` is the key being changed.
  virtual void persist(const json::Object& next, const QString& key) = 0;
  [[nodiscard]] const json::Object& values() const { return _values; }
  void resetValues(json::Object values) { _values = std::move(values); }

 private:
  void put(const QString& key, json::Value value);
  [[nodiscard]] const json::Value* find(const QString& key) const;

  json::Object _values;
};

}  // namespace brumora
