/*
 * Keeps preferences as one JSON object in memory and hands each real change to persist before
 * adopting it. Reads look a value up and throw when its type differs from the one asked for.
 * Inside writeTogether, setters change the values at once and note what they replaced; a single
 * persistTogether follows, and its failure restores the noted values. Strings from a set length on
 * have their JSON text kept in a small list under a lock, which textOf uses when it writes out the
 * whole object.
 */
#include "storage/mapped_preference_store.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <algorithm>
#include <exception>
#include <utility>

namespace brumora {

namespace {

boost::json::string keyOf(const QString& key) { return json::fromQString(key); }

// Shared by all stores in the process, so two of them do not draw the same number; the first one
// drawn is 1.
std::atomic<std::uint64_t> gGenerations{0};

// Both arguments are filled in by one arg call, so a key that itself contains "%2" is left as it
// is.
[[noreturn]] void wrongType(const QString& key, const char* expected) {
  throw PreferenceError(
      QStringLiteral("Preference %1 does not hold %2").arg(key, QLatin1String(expected)).toStdString());
}

}  // namespace

std::uint64_t MappedPreferenceStore::nextGeneration() { return ++gGenerations; }

// The pointer leads into _values and is valid until the next change there; null means the key is
// absent.
const json::Value* MappedPreferenceStore::find(const QString& key) const {
  return _values.if_contains(keyOf(key));
}

std::optional<QString> MappedPreferenceStore::getString(const QString& key) const {
  const json::Value* v = find(key);
  if (v == nullptr) return std::nullopt;
  if (!v->is_string()) wrongType(key, "a string");
  return json::toQString(v->get_string());
}

// An absent key gives nullopt, a stored empty array an empty list. One item that is not a string
// fails the whole read.
std::optional<QStringList> MappedPreferenceStore::getStringList(const QString& key) const {
  const json::Value* v = find(key);
  if (v == nullptr) return std::nullopt;
  if (!v->is_array()) wrongType(key, "a string list");
  QStringList out;
  out.reserve(static_cast<qsizetype>(v->get_array().size()));
  for (const json::Value& item : v->get_array()) {
    if (!item.is_string()) wrongType(key, "a string list");
    out.append(json::toQString(item.get_string()));
  }
  return out;
}

std::optional<qint64> MappedPreferenceStore::getInt(const QString& key) const {
  const json::Value* v = find(key);
  if (v == nullptr) return std::nullopt;
  if (v->is_int64()) return v->get_int64();
  // A number may be held as unsigned. 9223372036854775807 still fits and is returned;
  // 9223372036854775808 falls through to wrongType.
  if (v->is_uint64() && v->get_uint64() <= static_cast<std::uint64_t>(INT64_MAX)) {
    return static_cast<qint64>(v->get_uint64());
  }
  wrongType(key, "an integer");
}

std::optional<bool> MappedPreferenceStore::getBool(const QString& key) const {
  const json::Value* v = find(key);
  if (v == nullptr) return std::nullopt;
  if (!v->is_bool()) wrongType(key, "a boolean");
  return v->get_bool();
}

void MappedPreferenceStore::setString(const QString& key, const QString& value) {
  put(key, json::str(value));
}

// Stores the bytes without a detour through QString, which might not give each of them back
// unchanged.
void MappedPreferenceStore::setStringUtf8(const QString& key, std::string_view utf8) {
  put(key, json::Value(boost::json::string(utf8)));
}

void MappedPreferenceStore::setStringList(const QString& key, const QStringList& value) {
  json::Array items;
  items.reserve(static_cast<size_t>(value.size()));
  for (const QString& s : value) items.emplace_back(json::fromQString(s));
  put(key, std::move(items));
}

void MappedPreferenceStore::setInt(const QString& key, qint64 value) {
  put(key, json::Value(static_cast<std::int64_t>(value)));
}

void MappedPreferenceStore::setBool(const QString& key, bool value) { put(key, json::Value(value)); }

// Must run before the caller's change, since it moves the old value out of _values. A key changed
// twice keeps its first old value, while _keysTogether lists it twice.
void MappedPreferenceStore::keepValuesBeforeChange(const QString& key) {
  _keysTogether.append(key);
  if (!_beforeTogether) {
    // The keys in their order, and from here on the first value of each key changed: the rest
    // of the values (long texts among them) is not copied.
    _beforeTogether.emplace();
    _beforeTogether->order.reserve(_values.size());
    for (const auto& entry : _values) _beforeTogether->order.emplace_back(entry.key());
  }
  const boost::json::string name = keyOf(key);
  for (const auto& [changed, value] : _beforeTogether->values) {
    if (changed == name) return;
  }
  // Taken, not copied (a long text would be copied into new memory): the caller replaces or
  // removes it next.
  json::Value* value = _values.if_contains(name);
  // An empty optional marks a key that did not exist before, so that putBack can tell it from one
  // that was replaced.
  _beforeTogether->values.emplace_back(
      name, value != nullptr ? std::optional<json::Value>(std::move(*value)) : std::nullopt);
}

// Rebuilds the object in its old order, which matters because erasing from a boost::json object
// can move its last member. Example: from {a:1, b:2}, c is set and a removed. The order is a, b; a
// comes from the kept values, b is moved over from _values, and c is dropped because the order
// does not name it.
void MappedPreferenceStore::putBack(ValuesBefore before) {
  json::Object values;
  values.reserve(before.order.size());
  for (const std::string& key : before.order) {
    const auto changed = std::find_if(before.values.begin(), before.values.end(),
                                      [&key](const auto& kept) { return kept.first == key; });
    if (changed == before.values.end()) {
      // A key in the old order without a kept value was not touched, so it is still in _values and
      // at finds it.
      values.emplace(key, std::move(_values.at(key)));
    } else if (changed->second) {
      values.emplace(key, std::move(*changed->second));
    }
  }
  _values = std::move(values);
  changed();
}

// A nested call just runs its work and leaves persisting to the outermost one. When work throws,
// the changes it made until then are still persisted before its exception goes on to the caller.
void MappedPreferenceStore::writeTogether(const std::function<void()>& work) {
  if (_together) {
    work();
    return;
  }
  _together = true;
  std::exception_ptr failed;
  try {
    work();
  } catch (...) {
    failed = std::current_exception();
  }
  _together = false;
  // The group's state is cleared before persisting, so the next group starts afresh even if this
  // one throws.
  std::optional<ValuesBefore> before = std::exchange(_beforeTogether, std::nullopt);
  const QStringList keys = std::exchange(_keysTogether, {});
  if (before) {
    try {
      persistTogether(_values, keys);
    } catch (...) {
      putBack(std::move(*before));
      // With both failing, the exception from work wins; the one from persisting is passed on when
      // work itself succeeded.
      if (!failed) throw;
    }
  }
  if (failed) std::rethrow_exception(failed);
}

// Setting an equal value neither persists nor calls changed.
void MappedPreferenceStore::put(const QString& key, json::Value value) {
  const json::Value* old = find(key);
  if (old != nullptr && *old == value) return;
  if (_together) {
    keepValuesBeforeChange(key);
    _values[keyOf(key)] = std::move(value);
    changed();
    return;
  }
  // The change is made on a copy, so that a throwing persist leaves _values as it was.
  json::Object next = _values;
  next[keyOf(key)] = std::move(value);
  persist(next, key);
  _values = std::move(next);
  changed();
}

void MappedPreferenceStore::remove(const QString& key) {
  if (find(key) == nullptr) return;
  if (_together) {
    keepValuesBeforeChange(key);
    _values.erase(keyOf(key));
    changed();
    return;
  }
  json::Object next = _values;
  next.erase(keyOf(key));
  persist(next, key);
  _values = std::move(next);
  changed();
}

// Applies the writes in order as one change, where an entry without a value removes its key. If
// persist throws, none of them takes effect.
void MappedPreferenceStore::writeStrings(const std::vector<PreferenceStringWrite>& writes) {
  if (_together) {
    // Persisted whole at the end, or put back whole.
    for (const PreferenceStringWrite& w : writes) {
      if (w.value) {
        put(w.key, json::str(*w.value));
      } else {
        remove(w.key);
      }
    }
    return;
  }
  // The copy is made at the first write that changes something; without one, nothing is persisted.
  std::optional<json::Object> next;
  QString first;
  for (const PreferenceStringWrite& w : writes) {
    // Later writes are compared with the result of earlier ones, so for a key listed twice the
    // last entry decides.
    const json::Object& now = next ? *next : _values;
    const json::Value* old = now.if_contains(keyOf(w.key));
    if (w.value) {
      json::Value value = json::str(*w.value);
      if (old != nullptr && *old == value) continue;
      if (!next) next = _values;
      (*next)[keyOf(w.key)] = std::move(value);
    } else {
      if (old == nullptr) continue;
      if (!next) next = _values;
      next->erase(keyOf(w.key));
    }
    if (first.isEmpty()) first = w.key;
  }
  if (!next) return;
  persist(*next, first);
  _values = std::move(*next);
  changed();
}

bool MappedPreferenceStore::containsKey(const QString& key) const { return find(key) != nullptr; }

// Gives a view of the stored text without copying, valid until _values changes. It returns nullopt
// for an absent key, another type or text that is not pure ASCII.
std::optional<std::string_view> MappedPreferenceStore::stringUtf8(const QString& key) const {
  const json::Value* v = find(key);
  if (v == nullptr || !v->is_string()) return std::nullopt;
  const std::string_view text(v->get_string().data(), v->get_string().size());
  // Other text goes through the text form, which does not give every stored byte back as it is
  // (a lone surrogate is kept in its three-byte form here).
  std::uint64_t any = 0;
  std::size_t i = 0;
  // Eight bytes are gathered at a time and the rest singly: 19 bytes take two words and three
  // single steps. The memcpy avoids an unaligned read.
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + i, 8);
    any |= word;
  }
  for (; i < text.size(); ++i) any |= static_cast<unsigned char>(text[i]);
  // The mask picks the top bit of each byte, which is set in every byte of a non-ASCII UTF-8
  // character; "é" is C3 A9.
  if ((any & 0x8080808080808080ULL) != 0) return std::nullopt;
  return text;
}

QStringList MappedPreferenceStore::keys() const {
  QStringList out;
  out.reserve(static_cast<qsizetype>(_values.size()));
  for (const auto& entry : _values) {
    out.append(json::toQString(std::string_view(entry.key())));
  }
  return out;
}

// Searches from the newest entry back. The text is made outside the lock, so two threads may both
// make it; keepText then keeps one. The shared pointer keeps the result alive after its entry is
// dropped.
std::shared_ptr<const MappedPreferenceStore::StringText> MappedPreferenceStore::textOfString(
    std::string_view value) const {
  {
    const std::lock_guard hold(_textsLock);
    for (auto it = _texts.rbegin(); it != _texts.rend(); ++it) {
      if ((*it)->value == value) return *it;
    }
  }
  auto made = std::make_shared<StringText>();
  made->value = std::string(value);
  json::writeTo(made->text, json::Value(boost::json::string(value)));
  keepText(made);
  return made;
}

void MappedPreferenceStore::keepText(std::shared_ptr<const StringText> text) const {
  const std::lock_guard hold(_textsLock);
  // An equal entry is replaced, which moves the value to the newest place. This has to come before
  // text is moved from.
  std::erase_if(_texts, [&](const auto& kept) { return kept->value == text->value; });
  _texts.push_back(std::move(text));
  if (_texts.size() > kTextsKept) _texts.erase(_texts.begin());
}

// Makes the JSON text of a long string ahead of its saving, so that textOf finds it ready. It
// leaves _values alone. Shorter strings are skipped because textOf writes those directly.
void MappedPreferenceStore::prepareString(const QString& value) const {
  const json::Value stored = json::str(value);
  const boost::json::string& utf8 = stored.get_string();
  if (utf8.size() < kTextKeptFrom) return;
  auto made = std::make_shared<StringText>();
  made->value = std::string(utf8.data(), utf8.size());
  json::writeTo(made->text, stored);
  keepText(std::move(made));
}

// Replaces what out held with the object's JSON in member order, such as {"a":1,"b":2}; an empty
// object gives {}.
void MappedPreferenceStore::textOf(const json::Object& values, std::string& out) const {
  out.clear();
  out.push_back('{');
  bool first = true;
  for (const auto& member : values) {
    if (!first) out.push_back(',');
    first = false;
    json::writeTo(out, json::Value(boost::json::string(member.key())));
    out.push_back(':');
    const json::Value& value = member.value();
    if (value.is_string() && value.get_string().size() >= kTextKeptFrom) {
      const boost::json::string& text = value.get_string();
      out += textOfString(std::string_view(text.data(), text.size()))->text;
    } else {
      json::writeTo(out, value);
    }
  }
  out.push_back('}');
}

std::optional<std::string> MappedPreferenceStore::snapshot() const {
  return json::write(json::Value(_values));
}

// Replaces all values in memory without persisting them. Text that does not parse, or is not an
// object, leaves the present values in place.
void MappedPreferenceStore::restore(std::string_view snapshot) {
  try {
    json::Value value = json::parse(snapshot, "preferences");
    if (value.is_object()) {
      _values = std::move(value.get_object());
      changed();
    }
  } catch (const json::JsonError& e) {
    qWarning("Preferences not restored: %s", e.what());
  }
}

}  // namespace brumora
