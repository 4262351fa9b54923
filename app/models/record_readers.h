#pragma once

// Readers of required fields shared by the records of this folder.

#include "json/date_time.h"
#include "json/json.h"

#include <QList>

namespace brumora::records {

// A creation time without fallback: TypeError when missing or not text, FormatError when the text
// is no ISO-8601 date-time.
[[nodiscard]] DateTime requireDateTime(const json::Object& map, std::string_view key);

// The list under `key` read element by element with T::fromJson; empty when missing or null.
// Every element must be an object.
template <typename T>
[[nodiscard]] QList<T> readList(const json::Object& map, std::string_view key) {
  QList<T> list;
  if (const json::Array* array = json::optArray(map, key)) {
    list.reserve(static_cast<qsizetype>(array->size()));
    for (const json::Value& v : *array) list.append(T::fromJson(json::asObject(v, key)));
  }
  return list;
}

template <typename T>
[[nodiscard]] json::Array writeList(const QList<T>& list) {
  json::Array array;
  array.reserve(static_cast<std::size_t>(list.size()));
  for (const T& item : list) array.emplace_back(item.toJson());
  return array;
}

}  // namespace brumora::records
