// The record an import leaves while it replaces several lists at once ("import.journal"), as the
// next start finds it after a kill, read as outside input.
// Promises: settling it changes nothing outside the data folder and no file it does not name; each
// file it names afterwards holds its new or its kept content, and is missing only where the record
// says it did not exist before the change; a second settle (the start after) leaves no record and
// no kept name behind and changes no list.

#include "fuzz/fuzz_folder.h"
#include "fuzz/fuzz_target.h"
#include "storage/joint_replace.h"
#include "storage/storage_error.h"

#include <QDir>
#include <QTemporaryDir>

#include <exception>
#include <map>

using namespace brumora;

namespace {

const QStringList kLists{"teams.json", "games.json", "shots.json", "stones.json", "tournaments.json"};

// A data folder inside a parent that holds a file of its own; every list and the preferences file
// new, each with a kept older content beside it, except tournaments.json, which the change made.
struct Folder {
  Folder() : data(root.path() + "/data") {
    FUZZ_CHECK(root.isValid() && QDir().mkpath(data));
    FUZZ_CHECK(fuzz::writeFile(root.path() + "/outside.json", "[]"));
    FUZZ_CHECK(fuzz::writeFile(data + "/other.json", "{}"));
    scope = JointReplace::Scope{.folder = data, .name = "import", .lists = kLists,
                                .preferencesFile = data + "/preferences.json"};
    QStringList files = kLists;
    files << "preferences.json";
    for (const QString& name : files) {
      const QString path = data + "/" + name;
      FUZZ_CHECK(fuzz::writeFile(path, "new " + name.toUtf8()));
      if (name != "tournaments.json") {
        FUZZ_CHECK(fuzz::writeFile(JointReplace::keptPath(scope, path), "old " + name.toUtf8()));
      }
    }
  }
  QTemporaryDir root;
  QString data;
  JointReplace::Scope scope;
};

void settle(const JointReplace::Scope& scope) {
  try {
    (void)JointReplace::settle(scope);
  } catch (const StorageError&) {
    // A file that cannot be put back keeps the record for the next start.
  }
}

bool isKeptName(const QString& name) { return name.endsWith(".before-import"); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::silenceDiagnostics();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Folder folder;
  const QByteArray record = fuzz::bytesOf(data, size);
  FUZZ_CHECK(fuzz::writeFile(JointReplace::recordPath(folder.scope), record));
  const auto outside = fuzz::folderContent(folder.root.path());
  const auto before = fuzz::folderContent(folder.data);

  settle(folder.scope);
  FUZZ_CHECK(fuzz::folderContent(folder.root.path()) == outside);
  const auto after = fuzz::folderContent(folder.data);
  for (const auto& [name, content] : after) {
    if (const auto it = before.find(name); it != before.end() && it->second == content) continue;
    // Changed or new: a named file put back to its kept content, or the record set aside.
    const bool putBack = content == "old " + name.toUtf8();
    const bool recordAside = name.startsWith("import.journal") && content == record;
    FUZZ_CHECK(putBack || recordAside);
  }
  for (const auto& [name, content] : before) {
    if (after.contains(name) || isKeptName(name) || name == "import.journal") continue;
    // Only a file the change made may go.
    FUZZ_CHECK(name == "tournaments.json" || kLists.contains(name) || name == "preferences.json");
  }
  FUZZ_CHECK(after.at("other.json") == "{}");

  settle(folder.scope);
  const auto again = fuzz::folderContent(folder.data);
  for (const auto& [name, content] : again) {
    FUZZ_CHECK(!isKeptName(name) && name != "import.journal");
    if (!name.startsWith("import.journal")) FUZZ_CHECK(after.contains(name) && after.at(name) == content);
  }
  FUZZ_CHECK(fuzz::folderContent(folder.root.path()) == outside);
  return 0;
}
