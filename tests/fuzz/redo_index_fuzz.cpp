// The stores' own side files in a data folder: the redo record of an interrupted append
// ("<list>.journal", of one list or joint over several) and the index of games beside a list
// ("<list>.index").
// The first byte chooses the file and its form: the whole file as it stands, or its body behind
// a header the target makes fit (lengths and checksums), so that the body itself is read.
// Promises: settling a redo record changes only files of the data folder, each exactly as the
// record says when it fits the file and not at all otherwise, removes the record, and a second
// settle changes nothing; the lists then read. An index never makes a game's read give a record
// the list does not hold for that game.

#include "fuzz/fuzz_folder.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/fuzz_json.h"
#include "storage/data_paths.h"
#include "storage/game_runs_index.h"
#include "storage/local_storage.h"
#include "storage/memory_preference_store.h"
#include "storage/redo_journal.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <exception>

using namespace brumora;

namespace {

std::uint64_t fnv(std::string_view bytes) {  // the checksum of both files
  std::uint64_t h = 1469598103934665603ULL;
  for (const char c : bytes) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ULL;
  }
  return h;
}

std::string_view view(const QByteArray& bytes) {
  return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

QByteArray number(std::uint64_t n) { return QByteArray::number(static_cast<qulonglong>(n)); }

// A data folder inside a parent that holds a file of its own, with three games' lists.
struct Folder {
  Folder() : data(root.path() + "/data") {
    FUZZ_CHECK(root.isValid() && QDir().mkpath(data));
    FUZZ_CHECK(fuzz::writeFile(root.path() + "/outside.json", "[]"));
    fuzz::storeThreeGames(data);
  }
  QTemporaryDir root;
  QString data;
};

// What settling the journal of shots.json should leave in the folder.
std::map<QString, QByteArray> expectedAfterSettle(const QString& dir, std::map<QString, QByteArray> files) {
  const QString journal = RedoRecord::journalPath(dir + "/shots.json");
  auto apply = [&](const QString& name, std::int64_t keep, const std::string& tail) {
    const auto it = files.find(name);
    if (it == files.end() || it->second.size() < keep) return;
    it->second = it->second.left(keep) + QByteArray::fromStdString(tail);
  };
  if (const auto joint = JointRedoRecord::read(journal)) {
    for (const RedoEntry& entry : joint->entries) apply(entry.fileName, entry.keepLength, entry.tail);
  } else if (const auto record = RedoRecord::read(journal)) {
    apply(QStringLiteral("shots.json"), record->keepLength, record->tail);
  }
  files.erase(QStringLiteral("shots.json.journal"));
  return files;
}

void checkRedo(const QByteArray& journalBytes) {
  Folder folder;
  const QString journal = RedoRecord::journalPath(folder.data + "/shots.json");
  FUZZ_CHECK(fuzz::writeFile(journal, journalBytes));
  const auto outside = fuzz::folderContent(folder.root.path());
  const auto expected = expectedAfterSettle(folder.data, fuzz::folderContent(folder.data));
  try {
    (void)settleRedoRecord(folder.data + "/shots.json");
  } catch (const std::exception&) {
    // Not applicable now: the record stays for the next start, the folder as it was.
    FUZZ_CHECK(QFileInfo::exists(journal));
    return;
  }
  FUZZ_CHECK(fuzz::folderContent(folder.root.path()) == outside);
  FUZZ_CHECK(QDir(folder.root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden) ==
             (QStringList{"data", "outside.json"}));
  FUZZ_CHECK(fuzz::folderContent(folder.data) == expected);
  FUZZ_CHECK(!settleRedoRecord(folder.data + "/shots.json"));
  MemoryPreferenceStore prefs;
  LocalStorage store(GameDiscipline::classic, DataPaths(folder.data), prefs);
  try {
    (void)store.deliveries().loadShots();
    (void)store.deliveries().loadStonePositions();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "a list does not read after the redo record: %s\n", e.what());
    FUZZ_CHECK(false);
  }
}

// The list's stones as texts, by game.
std::map<QString, std::vector<std::string>> stonesByGame(LocalStorage& store) {
  std::map<QString, std::vector<std::string>> out;
  for (const StonePosition& s : store.deliveries().loadStonePositions(true)) out[s.gameId].push_back(fuzz::textOf(s));
  return out;
}

bool holds(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

void checkIndex(const QByteArray& index, bool framed) {
  Folder folder;
  const QString list = folder.data + "/stones.json";
  QByteArray bytes = index;
  if (framed) {
    const QByteArray listBytes = fuzz::readFile(list);
    const QByteArray tail = listBytes.right(4096);
    bytes = "BRUMORA-INDEX 1 " + QByteArray::number(listBytes.size()) + ' ' + number(fnv(view(tail))) + ' ' +
            number(fnv(view(index))) + '\n' + index;
  }
  FUZZ_CHECK(fuzz::writeFile(GameRunsIndex::pathFor(list), bytes));
  MemoryPreferenceStore prefs;
  std::map<QString, std::vector<std::string>> stored;
  {
    LocalStorage reading(GameDiscipline::classic, DataPaths(folder.data), prefs);
    stored = stonesByGame(reading);
  }
  LocalStorage store(GameDiscipline::classic, DataPaths(folder.data), prefs);
  for (const QString id : {"g1", "g2", "g3", "g4"}) {
    for (const StonePosition& s : store.deliveries().loadStonePositionsOfGame(id)) {
      FUZZ_CHECK(s.gameId == id && holds(stored[id], fuzz::textOf(s)));
    }
  }
  if (const auto first = store.deliveries().firstStonePositionsOfGames()) {
    for (const StonePosition& s : *first) FUZZ_CHECK(holds(stored[s.gameId], fuzz::textOf(s)));
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::silenceDiagnostics();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const QByteArray rest = fuzz::bytesOf(data + 2, size - 2);
  switch (data[0] % 5) {
    case 0: checkRedo(rest); break;
    case 1: {  // one list's record: its first line "<keep> <old size>", then the tail
      const qsizetype lineEnd = std::max<qsizetype>(rest.indexOf('\n'), 0);
      const QByteArray tail = rest.mid(lineEnd + 1);
      checkRedo("BRUMORA-REDO 1\n" + rest.left(lineEnd) + ' ' + QByteArray::number(tail.size()) + ' ' +
                number(fnv(view(tail))) + '\n' + tail);
      break;
    }
    case 2:  // a joint record of up to four entries
      checkRedo("BRUMORA-REDO 2\n" + QByteArray::number(data[1] % 5) + ' ' + QByteArray::number(rest.size()) +
                ' ' + number(fnv(view(rest))) + '\n' + rest);
      break;
    case 3: checkIndex(rest, true); break;
    default: checkIndex(rest, false); break;
  }
  return 0;
}
