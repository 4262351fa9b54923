/*
 * Loads a JSON object of settings from one file and writes the whole object back on every
 * persisted change. Reading has two layers: readStoredPreferences only classifies what is at the
 * path, and takeStoredPreferences turns that state into values, an exception or a file moved
 * aside. The store's constructor passes the resulting values to its base class. Saving goes
 * through persist, where storage errors become PreferenceError with words chosen from the changed
 * key.
 */
#include "storage/json_file_preference_store.h"

#include "storage/atomic_file.h"
#include "storage/data_paths.h"
#include "storage/damaged_file.h"
#include "storage/preference_keys.h"
#include "storage/regular_file.h"
#include "storage/storage_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace brumora {

namespace {

constexpr auto kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// What the value under `key` holds, in words for the person who made the change.
QString whatIsStored(const QString& key) {
  const struct {
    const char* prefix;
    const char* words;
  } kinds[] = {
      {prefkey::kPendingDeletedGameIds, "the games deleted on this device"},
      {prefkey::kTombstoneDeletedGameIds, "the games deleted on this device"},
      {prefkey::kPendingDeletedTournamentIds, "the tournaments deleted on this device"},
      {prefkey::kTombstoneDeletedTournamentIds, "the tournaments deleted on this device"},
      {prefkey::kPendingDeletedTeamNames, "the teams deleted on this device"},
      {prefkey::kTombstoneDeletedTeamNames, "the teams deleted on this device"},
      {prefkey::kTombstoneDeletedTeamIdsV3, "the teams deleted on this device"},
      {prefkey::kPendingDeletedTacticIds, "the tactics boards deleted on this device"},
      {prefkey::kTombstoneDeletedTacticIds, "the tactics boards deleted on this device"},
      {prefkey::kTournaments, "the tournaments"},
      {prefkey::kDmTournaments, "the tournaments"},
      {prefkey::kEndScores, "the end scores"},
      {prefkey::kDmEndScores, "the end scores"},
      {prefkey::kGameActiveLineupsPrefix, "the game's lineup"},
      {prefkey::kDmGameActiveLineupPrefix, "the game's lineup"},
      {prefkey::kTacticsAutosave, "the tactics board"},
  };
  for (const auto& kind : kinds) {
    // An entry matches a whole key, or the start of one only if the entry ends in '_': "abc_"
    // covers "abc_7", but "abc" does not cover "abcd". The first match in table order wins.
    if (key == QLatin1String(kind.prefix) ||
        (key.startsWith(QLatin1String(kind.prefix)) && QLatin1String(kind.prefix).endsWith('_'))) {
      return QString::fromLatin1(kind.words);
    }
  }
  return QStringLiteral("the settings");
}

}  // namespace

StoredPreferences readStoredPreferences(const QString& path) {
  StoredPreferences stored;
  QFile file;
  // The state is still `missing` here. A symbolic link whose target is gone also counts as
  // missing, because QFile::exists follows links.
  if (!QFile::exists(path)) return stored;
  QString why;
  // A pipe, a socket or a device holds no preferences: it reads as a damaged file. A file or
  // folder that cannot be read is left to the user.
  if (!openRegularFile(file, path, &why)) {
    if (const QFileInfo info(path); info.isFile() || info.isDir()) {
      stored.state = StoredPreferences::State::unreadable;
      stored.why = why;
    } else {
      stored.state = StoredPreferences::State::damaged;
    }
    return stored;
  }
  const QByteArray bytes = file.readAll();
  file.close();
  stored.state = StoredPreferences::State::values;
  // A file of zero bytes or only whitespace gives no values but is not damage; without this check
  // it would go to the parser, which needs a JSON value.
  if (bytes.trimmed().isEmpty()) return stored;
  try {
    json::Value value = json::parse(
        std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), path.toStdString());
    // Valid JSON of another type, such as `[1, 2]`, falls through to `damaged` just as a syntax
    // error does.
    if (value.is_object()) {
      stored.values = std::move(value.get_object());
      return stored;
    }
  } catch (const json::JsonError&) {
  }
  stored.state = StoredPreferences::State::damaged;
  return stored;
}

json::Object takeStoredPreferences(const QString& path, std::optional<QString>& damagedCopy) {
  StoredPreferences stored = readStoredPreferences(path);
  switch (stored.state) {
    case StoredPreferences::State::missing:
      return {};
    case StoredPreferences::State::values:
      return std::move(stored.values);
    case StoredPreferences::State::unreadable:
      // Throwing, rather than returning no values, keeps a store from starting empty over a file
      // whose content may still be intact.
      throw PreferenceError(QStringLiteral("Cannot read %1: %2").arg(path, stored.why).toStdString());
    case StoredPreferences::State::damaged:
      break;
  }
  try {
    // The file must be moved before empty values are returned, or the next save would replace its
    // content. If the move fails, the caller gets an exception and no values.
    damagedCopy = setDamagedFileAside(path);
  } catch (const StorageError& e) {
    throw PreferenceError(e.what());
  }
  qWarning("Preferences file %s is damaged; starting without stored preferences",
           qUtf8Printable(path));
  return {};
}

JsonFilePreferenceStore::JsonFilePreferenceStore(QString path) : _path(std::move(path)) {
  json::Object values = takeStoredPreferences(_path, _damagedCopy);
  if (!values.empty()) resetValues(std::move(values));
}

// `next` is the complete set of values to store; `key` serves only to word the error.
void JsonFilePreferenceStore::persist(const json::Object& next, const QString& key) {
  try {
    const QString dir = QFileInfo(_path).absolutePath();
    if (!QFileInfo(dir).isDir()) DataPaths(dir).ensureDataDir();
    textOf(next, _text);
    AtomicFile::writeString(_path, _text, kOwnerOnly);
  } catch (const StorageError& e) {
    // A folder that takes no files at all is said as such: the file's own error would name a
    // temporary file the user never sees.
    const QString folder = QFileInfo(_path).absolutePath();
    const std::optional<QString> unwritable = DataPaths(folder, _path).writeProblem();
    const QString why = unwritable ? QStringLiteral("the folder cannot be written (%1)").arg(*unwritable)
                                   : QString::fromUtf8(e.what());
    throw PreferenceError(
        QStringLiteral("Cannot save %1: %2").arg(whatIsStored(key), why).toStdString());
  }
  // Reached only when the write did not throw, so failed saves are not counted.
  ++_writeCount;
}

PreferenceStore& appPreferences() {
  // Built on the first call, once even if threads race. If the constructor throws, nothing is kept
  // and the next call tries again.
  static JsonFilePreferenceStore store(DataPaths::standard().preferencesFile());
  return store;
}

}  // namespace brumora
