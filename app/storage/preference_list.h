#pragma once

// Lists held as one preference value (tournaments, end scores): their text read and written, and
// an unreadable value kept aside before it is replaced. For the tables' own sources.

#include "json/json.h"
#include "storage/preference_store.h"
#include "storage/store_changes.h"

#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace brumora {

struct TableContext;

namespace preference_list {

// A JSON array held in a preference value; throws json::FormatError when it is not one.
[[nodiscard]] json::Array parse(const QString& text, const QString& key);

template <class T>
[[nodiscard]] std::vector<T> recordsOf(const json::Array& items) {
  std::vector<T> out;
  out.reserve(items.size());
  for (const json::Value& item : items) out.push_back(T::fromJson(json::asObject(item, "list element")));
  return out;
}

// Stores the list's text and announces it with the ids being touched.
void write(const TableContext& store, StoreList list, const QString& key, const std::string& text);

// Strict reads of a value that is missing because the preferences were set aside at start
// report that instead of an empty list.
void reportLost(const PreferenceStore& prefs, const QString& key);

// Keeps the value under `key` as "<key>.damaged" when it does not read (bad JSON, not a list, a
// record that does not read) before it is replaced; `readable` is the last text known to read.
void keepAside(PreferenceStore& prefs, const QString& key, const QString& current);

template <class T>
void setDamagedAside(PreferenceStore& prefs, const QString& key,
                     const std::optional<QString>& readable) {
  const std::optional<QString> current = prefs.getString(key);
  if (!current || current->isEmpty() || current == readable) return;
  try {
    (void)recordsOf<T>(parse(*current, key));
    return;
  } catch (const json::JsonError&) {
  }
  keepAside(prefs, key, *current);
}

}  // namespace preference_list

}  // namespace brumora
