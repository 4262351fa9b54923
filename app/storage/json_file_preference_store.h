#pragma once

#include "storage/mapped_preference_store.h"

namespace brumora {

// Preferences kept in one JSON object file, readable and writable by its owner only, replaced
// atomically on every change. A file that is not a JSON object is moved aside at once as
// "<file>.damaged-<time>" (see damagedCopy) and the store starts empty.
class JsonFilePreferenceStore : public MappedPreferenceStore {
 public:
  // Reads the file; throws PreferenceError when it exists but cannot be read, or is damaged and
  // cannot be moved aside. Writes nothing else.
  explicit JsonFilePreferenceStore(QString path);

  [[nodiscard]] std::optional<QString> damagedCopy() const override { return _damagedCopy; }
  [[nodiscard]] std::optional<QString> backingFile() const override { return _path; }

  [[nodiscard]] const QString& path() const { return _path; }
  // Writes that reached the file (skipped unchanged writes are not counted).
  [[nodiscard]] int writeCount() const { return _writeCount; }

 protected:
  void persist(const json::Object& next, const QString& key) override;

 private:
  QString _path;
  // The text of the last write, its room used again by the next (a long text written into new
  // memory each time costs more than its making).
  std::string _text;
  std::optional<QString> _damagedCopy;
  int _writeCount = 0;
};

// What a preferences file holds, read without changing anything.
struct StoredPreferences {
  enum class State {
    missing,     // no file
    values,      // read: `values` (none for an empty file)
    unreadable,  // a regular file or a folder that cannot be read, `why` says why
    damaged,     // not a JSON object, or no regular file (a pipe, a socket, a device)
  };
  State state = State::missing;
  json::Object values;
  QString why;
};
[[nodiscard]] StoredPreferences readStoredPreferences(const QString& path);

// The values of the preferences file at `path` as the store takes them: a damaged file is moved
// aside (its new name in `damagedCopy`) and gives none. Throws PreferenceError when the file is
// there but cannot be read, or is damaged and cannot be moved aside.
[[nodiscard]] json::Object takeStoredPreferences(const QString& path,
                                                 std::optional<QString>& damagedCopy);

// The application's preferences: a JsonFilePreferenceStore at DataPaths::standard(), created on
// first use.
PreferenceStore& appPreferences();

}  // namespace brumora
