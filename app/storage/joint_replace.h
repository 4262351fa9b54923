#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace brumora {

// Several files that each write replaces whole (a new file renamed over the old one), changed as
// one: before the first of them is touched, each one that exists is kept under a second name,
// "<file>.before-<change name>" (a hard link, so no copy and no space; a copy where links are not
// supported), and a record naming them is written beside the lists. Committing removes the
// record, and then the kept names. A change that fails is put back at once (putBack); a change
// that a kill interrupted is put back at the next start (settle), before any of its files is
// read. Either way the files all hold their old content or all their new one.
//
// The record is read as outside input: it can only name the files of its scope.
class JointReplace {
 public:
  // What one change may replace: list files of one folder, by name, and a preferences file.
  struct Scope {
    QString folder;
    QString name;  // of the change: its record is "<name>.journal" in `folder`
    QStringList lists;   // names in `folder`
    std::optional<QString> preferencesFile;
  };

  // Keeps every file of the scope and writes the record. Throws StorageError (nothing is kept
  // then). A record left by an earlier change must have been settled.
  explicit JointReplace(Scope scope);
  // Not committed: puts the files back (a failure is logged; the record then stays, for the next
  // start to finish).
  ~JointReplace();
  JointReplace(const JointReplace&) = delete;
  JointReplace& operator=(const JointReplace&) = delete;

  // The change is whole: the record goes (from then on the new files stand), then the kept
  // names. Throws StorageError when the record cannot be removed; the change is then put back.
  void commit();
  // The kept names of a committed change, left for dropKept.
  struct Kept {
    std::vector<std::pair<QString, std::uint64_t>> names;  // with the keeping they belong to
  };
  // As commit, the kept names left standing: removing the last name of a big file frees its
  // blocks, which takes a while, so that is done by dropKept, on any thread.
  [[nodiscard]] Kept commitLeavingKept();
  // Removes the kept names of a committed change, unless a later change has kept its own
  // files under them since. Never throws (a name left over goes at the next start).
  static void dropKept(const Kept& kept) noexcept;
  // Puts every file back as it was when the change began and removes the record. Throws
  // StorageError when a file cannot be put back (the record then stays).
  void putBack();

  // At start: puts back the files of a change whose record is found; removes names kept by a
  // change that was committed or never began. Returns whether the preferences file was put back
  // (its values must then be read again). Throws StorageError when a file cannot be put back.
  static bool settle(const Scope& scope);

  [[nodiscard]] static QString recordPath(const Scope& scope);
  [[nodiscard]] static QString keptPath(const Scope& scope, const QString& path);

 private:
  struct Entry {
    QString path;
    bool existed = false;
  };
  static std::vector<Entry> entriesOf(const Scope& scope);
  static void putBack(const Scope& scope, const std::vector<Entry>& entries);

  Scope _scope;
  std::vector<Entry> _entries;
  bool _done = false;
};

}  // namespace brumora
