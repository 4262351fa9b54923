/*
 * Keeps preferences in a sorted map of tagged values that a test can also fill or inspect
 * directly. The typed getters share one template and the typed setters share put(), and that is
 * where the failure flags and the write hook take effect. A value has to be read with the type it
 * was stored with, otherwise the read throws.
 */
#pragma once

#include "storage/preference_store.h"

#include <functional>
#include <map>
#include <variant>
#include <vector>

namespace brumora::test {

// A small in-memory preference store for service tests, with failure injection and a hook that
// runs at the moment of each write (to see what the service shows while the write is pending).
class MemoryPreferences : public PreferenceStore {
 public:
  using Value = std::variant<QString, QStringList, qint64, bool>;

  bool failReads = false;
  bool failWrites = false;
  std::function<void(const QString& key)> onWrite;
  std::vector<std::pair<QString, QString>> stringWrites;  // every setString call, unchanged ones too

  std::map<QString, Value> values;

  std::optional<QString> getString(const QString& key) const override { return get<QString>(key); }
  std::optional<QStringList> getStringList(const QString& key) const override {
    return get<QStringList>(key);
  }
  std::optional<qint64> getInt(const QString& key) const override { return get<qint64>(key); }
  std::optional<bool> getBool(const QString& key) const override { return get<bool>(key); }

  void setString(const QString& key, const QString& value) override {
    // Logged before put(), so a write that then fails is still in the list.
    stringWrites.emplace_back(key, value);
    put(key, value);
  }
  void setStringList(const QString& key, const QStringList& value) override { put(key, value); }
  void setInt(const QString& key, qint64 value) override { put(key, value); }
  void setBool(const QString& key, bool value) override { put(key, value); }

  void remove(const QString& key) override {
    // Shares the write flag with the setters but does not call onWrite.
    if (failWrites) throw PreferenceError("injected remove failure");
    values.erase(key);
  }
  bool containsKey(const QString& key) const override { return values.count(key) != 0; }
  QStringList keys() const override {
    QStringList out;
    for (const auto& [k, v] : values) out << k;
    return out;
  }

 private:
  template <class T>
  std::optional<T> get(const QString& key) const {
    // Checked before the lookup, so a missing key throws too. containsKey() and keys() ignore this
    // flag.
    if (failReads) throw PreferenceError("injected read failure");
    auto it = values.find(key);
    if (it == values.end()) return std::nullopt;
    if (const T* v = std::get_if<T>(&it->second)) return *v;
    // A value of another type is an error and not an absent key: getInt() on a key stored with
    // setBool() throws instead of returning nullopt.
    throw PreferenceError("wrong type");
  }
  void put(const QString& key, Value value) {
    // The hook runs before the failure check and the assignment, so it still finds the old value
    // in the map, and it also runs for writes that then throw.
    if (onWrite) onWrite(key);
    if (failWrites) throw PreferenceError("injected write failure");
    values[key] = std::move(value);
  }
};

}  // namespace brumora::test
