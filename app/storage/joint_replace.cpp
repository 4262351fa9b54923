#include "storage/joint_replace.h"

#include "json/json.h"
#include "storage/atomic_file.h"
#include "storage/damaged_file.h"
#include "storage/regular_file.h"
#include "storage/storage_error.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <filesystem>
#include <system_error>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace brumora {

namespace {

// A record names a few files; anything longer is not one.
constexpr qint64 kMaxRecordBytes = 64 * 1024;
constexpr std::string_view kListsKey = "lists";
constexpr std::string_view kPreferencesKey = "preferences";

std::filesystem::path native(const QString& path) { return {path.toStdU16String()}; }

[[noreturn]] void fail(const QString& what, const QString& path, const QString& reason) {
  throw StorageError(QStringLiteral("%1 %2: %3").arg(what, path, reason).toStdString());
}

QString reasonOf(const std::error_code& ec) { return QString::fromStdString(ec.message()); }

bool exists(const QString& path) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(native(path), ec));
}

void removeIfThere(const QString& path) {
  std::error_code ec;
  std::filesystem::remove(native(path), ec);
  if (ec) fail(QStringLiteral("Cannot remove"), path, reasonOf(ec));
}

// Each kept name's latest keeping, so that a committed change's names left for dropKept are
// removed only while they still are its own (a later change of the same scope keeps its files
// under the same names).
std::mutex gKeepingLock;
std::map<QString, std::uint64_t> gKeepings;
std::uint64_t gLastKeeping = 0;

std::uint64_t keepingOf(const QString& kept) {
  const std::lock_guard hold(gKeepingLock);
  const auto it = gKeepings.find(kept);
  return it == gKeepings.end() ? 0 : it->second;
}

// Keeps the file under a second name: a hard link, or a copy flushed to storage where the file
// system has no links (read as every file of the folder is read: a pipe is refused, not waited on).
void keep(const QString& path, const QString& kept) {
  const std::lock_guard hold(gKeepingLock);
  gKeepings[kept] = ++gLastKeeping;
  removeIfThere(kept);
  std::error_code ec;
  std::filesystem::create_hard_link(native(path), native(kept), ec);
  if (!ec) return;
  QFile source;
  QString why;
  if (!openRegularFile(source, path, &why)) fail(QStringLiteral("Cannot keep a copy of"), path, why);
  QFile copy(kept);
  bool copied = copy.open(QIODevice::WriteOnly | QIODevice::NewOnly, source.permissions());
  while (copied && !source.atEnd()) {
    const QByteArray chunk = source.read(1 << 20);
    copied = !chunk.isEmpty() && copy.write(chunk) == chunk.size();
  }
  if (!copied || !copy.flush()) {
    const QString reason = source.error() != QFileDevice::NoError ? source.errorString() : copy.errorString();
    copy.close();
    QFile::remove(kept);
    fail(QStringLiteral("Cannot keep a copy of"), path, reason);
  }
#ifndef Q_OS_WIN
  if (::fsync(copy.handle()) != 0) {
    const QString reason = QString::fromLocal8Bit(std::strerror(errno));
    copy.close();
    QFile::remove(kept);
    fail(QStringLiteral("Cannot flush"), kept, reason);
  }
#endif
}

void syncFolders(const QString& folder, const std::optional<QString>& preferencesFile) {
  AtomicFile::syncFolder(folder);
  if (preferencesFile) AtomicFile::syncFolder(QFileInfo(*preferencesFile).absolutePath());
}

}  // namespace

QString JointReplace::recordPath(const Scope& scope) {
  return scope.folder + QLatin1Char('/') + scope.name + QStringLiteral(".journal");
}

QString JointReplace::keptPath(const Scope& scope, const QString& path) {
  return path + QStringLiteral(".before-") + scope.name;
}

std::vector<JointReplace::Entry> JointReplace::entriesOf(const Scope& scope) {
  std::vector<Entry> out;
  for (const QString& name : scope.lists) {
    const QString path = scope.folder + QLatin1Char('/') + name;
    out.push_back({path, exists(path)});
  }
  if (scope.preferencesFile) out.push_back({*scope.preferencesFile, exists(*scope.preferencesFile)});
  return out;
}

JointReplace::JointReplace(Scope scope) : _scope(std::move(scope)), _entries(entriesOf(_scope)) {
  try {
    json::Object lists;
    for (size_t i = 0; i < _entries.size(); ++i) {
      const Entry& entry = _entries[i];
      if (entry.existed) keep(entry.path, keptPath(_scope, entry.path));
      if (i < static_cast<size_t>(_scope.lists.size())) {
        lists[json::fromQString(_scope.lists[static_cast<qsizetype>(i)])] = entry.existed;
      }
    }
    json::Object record;
    record[kListsKey] = std::move(lists);
    if (_scope.preferencesFile) record[kPreferencesKey] = _entries.back().existed;
    // The kept names are in storage before the record that makes them count.
    syncFolders(_scope.folder, _scope.preferencesFile);
    AtomicFile::writeString(recordPath(_scope), json::write(json::Value(std::move(record))));
  } catch (...) {
    for (const Entry& entry : _entries) QFile::remove(keptPath(_scope, entry.path));
    _done = true;
    throw;
  }
}

JointReplace::~JointReplace() {
  if (_done) return;
  try {
    putBack();
  } catch (const std::exception& e) {
    qWarning("A change left half done is put back at the next start: %s", e.what());
  }
}

void JointReplace::commit() {
  const QString record = recordPath(_scope);
  if (!QFile::remove(record) && exists(record)) {
    fail(QStringLiteral("Cannot remove"), record, QStringLiteral("the change is not made"));
  }
  _done = true;
  AtomicFile::syncFolder(_scope.folder);
  for (const Entry& entry : _entries) QFile::remove(keptPath(_scope, entry.path));
}

JointReplace::Kept JointReplace::commitLeavingKept() {
  const QString record = recordPath(_scope);
  if (!QFile::remove(record) && exists(record)) {
    fail(QStringLiteral("Cannot remove"), record, QStringLiteral("the change is not made"));
  }
  _done = true;
  AtomicFile::syncFolder(_scope.folder);
  Kept out;
  for (const Entry& entry : _entries) {
    if (!entry.existed) continue;
    const QString kept = keptPath(_scope, entry.path);
    out.names.emplace_back(kept, keepingOf(kept));
  }
  return out;
}

void JointReplace::dropKept(const Kept& kept) noexcept {
  for (const auto& [name, keeping] : kept.names) {
    const std::lock_guard hold(gKeepingLock);
    const auto it = gKeepings.find(name);
    if (it == gKeepings.end() || it->second != keeping) continue;
    QFile::remove(name);
    gKeepings.erase(it);
  }
}

void JointReplace::putBack() {
  putBack(_scope, _entries);
  _done = true;
}

void JointReplace::putBack(const Scope& scope, const std::vector<Entry>& entries) {
  for (const Entry& entry : entries) {
    const QString kept = keptPath(scope, entry.path);
    if (!entry.existed) {
      removeIfThere(entry.path);
    } else if (exists(kept)) {
      std::error_code ec;
      // Not replaced yet: both names are one file, which a rename would leave as it is.
      if (std::filesystem::equivalent(native(kept), native(entry.path), ec)) {
        removeIfThere(kept);
        continue;
      }
      std::filesystem::rename(native(kept), native(entry.path), ec);
      if (ec) fail(QStringLiteral("Cannot put back"), entry.path, reasonOf(ec));
    }
    // A kept name already gone was put back by an earlier attempt.
  }
  syncFolders(scope.folder, scope.preferencesFile);
  removeIfThere(recordPath(scope));
  AtomicFile::syncFolder(scope.folder);
}

bool JointReplace::settle(const Scope& scope) {
  const QString record = recordPath(scope);
  std::vector<Entry> all = entriesOf(scope);
  if (!exists(record)) {
    // Committed, or the record was never written: the kept names are only left over.
    for (const Entry& entry : all) QFile::remove(keptPath(scope, entry.path));
    return false;
  }
  std::optional<json::Object> read;
  QFile file(record);
  if (openRegularFile(file, record) && file.size() <= kMaxRecordBytes) {
    const QByteArray bytes = file.readAll();
    file.close();
    try {
      json::Value value = json::parse(
          std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), "change record");
      if (value.is_object()) read = std::move(value.get_object());
    } catch (const json::JsonError&) {
    }
  }
  if (!read) {
    // Not written by us: nothing is known of the change, so nothing is put back or removed.
    const QString aside = setDamagedFileAside(record);
    qWarning("Unreadable change record kept as %s", qUtf8Printable(aside));
    return false;
  }
  // Only the files of the scope, and only as the record tells.
  std::vector<Entry> entries;
  const json::Value* lists = read->if_contains(kListsKey);
  for (qsizetype i = 0; i < scope.lists.size(); ++i) {
    const json::Value* existed =
        lists != nullptr && lists->is_object() ? lists->get_object().if_contains(json::fromQString(scope.lists[i]))
                                               : nullptr;
    if (existed != nullptr && existed->is_bool()) entries.push_back({all[static_cast<size_t>(i)].path, existed->get_bool()});
  }
  bool preferences = false;
  if (const json::Value* existed = read->if_contains(kPreferencesKey);
      scope.preferencesFile && existed != nullptr && existed->is_bool()) {
    entries.push_back({*scope.preferencesFile, existed->get_bool()});
    preferences = true;
  }
  putBack(scope, entries);
  qWarning("A change that did not finish (%s) was undone", qUtf8Printable(scope.name));
  return preferences;
}

}  // namespace brumora
