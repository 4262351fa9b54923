/*
 * Runs the home screen's import, full export and CSV export from the menu action down to the
 * files, the stores and the message shown. trigger() fires an action, choose() also waits for its
 * end, and runImport() first sets the file to be picked and returns the resulting message. Many
 * import tests fill a separate set of stores, export it to bytes and import those into the
 * window's empty stores. Failures are provoked with damaged bytes, a pipe, an oversized file or
 * stores told to fail, and most of these tests then check that nothing was kept. The last test
 * holds the store's reads at a gate to show that exports read away from the window's thread.
 */
#include "screens/home/home_screen.h"

#include "home_test_support.h"
#include "storage/local_storage.h"
#include "storage/store_layout.h"

#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace brumora {
namespace {

using home_test::completed;
using home_test::game;
using home_test::HomeWindow;
using home_test::settle;
using home_test::shot;
using home_test::Stores;

// Finds the action by its data value and not by its label, so it works in either language. A value
// that no action carries triggers nothing.
void trigger(HomeScreen* home, const char* value) {
  for (QAction* a : home->dataMenu()->actions()) {
    if (a->data().toString() == QLatin1String(value)) a->trigger();
  }
}

// Runs the action to its end: the exports finish on a worker thread.
void choose(HomeScreen* home, const char* value) {
  trigger(home, value);
  // isExporting() is false before an export starts as well as after it ends, so the action is
  // given the chance to start before the wait. The settle() at the end lets what follows the
  // export finish.
  settle();
  ASSERT_TRUE(test::waitUntil([home] { return !home->isExporting(); }));
  settle();
}

// pick() prepares the file that the open dialog will answer with, so it must come before the
// action.
QString runImport(HomeWindow& w, const QByteArray& bytes) {
  w.pick(bytes);
  choose(w.home, "import");
  settle();
  return w.snackMessage();
}

class HomeImport : public ::testing::Test {
 protected:
  void SetUp() override { w.open(); }
  HomeWindow w;
  // A second set of stores, used only to produce export documents. The window's own stores stay
  // empty until the import.
  Stores source;
};

TEST_F(HomeImport, AByteOrderMarkAndLineBreaksAreAnEmptyFile) {
  // The input is six bytes long, so emptiness is judged by content and not by size.
  EXPECT_EQ(runImport(w, QByteArray("\xEF\xBB\xBF\r\n\n")), QStringLiteral("File is empty — wrong file selected?"));
}

TEST_F(HomeImport, CancellingTheDialogSaysNothing) {
  w.dialogs.openAnswer.reset();
  choose(w.home, "import");
  EXPECT_TRUE(w.snackMessage().isEmpty());
  // The dialog did open once, so the silence comes from cancelling and not from an action that
  // never ran.
  ASSERT_EQ(w.dialogs.asked.size(), 1);
  EXPECT_TRUE(w.dialogs.asked[0].nameFilters.join(' ').contains("*.json"));
  EXPECT_TRUE(w.dialogs.asked[0].nameFilters.join(' ').contains("*.txt"));
}

TEST_F(HomeImport, InvalidUtf8IsReadWithReplacements) {
  source.classic->teams().save({home_test::team("Icebreakers")});
  QByteArray doc = home_test::exportText(*source.classic);
  // Makes sure that the replacement below has something to replace; otherwise the test would
  // import an undamaged name.
  ASSERT_TRUE(doc.contains("Icebreakers"));
  // The literal is split because a hex escape takes every hex digit that follows, and the "b" of
  // "breakers" is one. The byte 0xFF cannot occur in UTF-8 and must come back as a single U+FFFD.
  doc.replace("Icebreakers", "Ice\xff" "breakers");
  EXPECT_EQ(runImport(w, doc), QStringLiteral("Imported: 1 team, 0 games, 0 shots, 0 tournaments"));
  ASSERT_EQ(w.home->teams().size(), 1u);
  EXPECT_EQ(w.home->teams()[0].name, QStringLiteral("Ice\uFFFDbreakers"));
}

TEST_F(HomeImport, AFileAbove256MegabytesIsRefusedUnread) {
  const QString path = w.pick({}, QStringLiteral("huge.json"));
  QFile f(path);
  // One byte over the limit. resize() sets the length without the test having to write that much
  // data.
  ASSERT_TRUE(f.resize(HomeScreen::kMaxImportBytes + 1));
  choose(w.home, "import");
  EXPECT_EQ(w.snackMessage(),
            QStringLiteral("Import error: The file is larger than 256 MB and was not read. Nothing was imported"));
}

// A pipe chosen as the file is refused at once, unread: nothing waits for a writer to come.
TEST_F(HomeImport, APipeIsRefusedWithoutWaitingForIt) {
  const QString path = w.pick({}, QStringLiteral("pipe.json"));
  // pick() left an ordinary file at this path, and mkfifo fails when the name is already taken.
  ASSERT_TRUE(QFile::remove(path));
  const QByteArray native = QFile::encodeName(path);
  ASSERT_EQ(::mkfifo(native.constData(), 0600), 0);
  // Should the import wait on the pipe, a writer comes after a while and ends the wait.
  std::atomic<bool> done{false};
  // Set only if the watchdog found a reader waiting on the pipe, which means that the import was
  // stuck.
  std::atomic<bool> released{false};
  std::thread watchdog([&] {
    // Waits up to 100 * 50 ms = 5 s, and leaves early once the import is over.
    for (int i = 0; i < 100 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (done) return;
    // A non-blocking open for writing succeeds only while some reader has the pipe open. With no
    // reader it fails at once, so the watchdog cannot get stuck itself.
    const int fd = ::open(native.constData(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) {
      released = true;
      ::close(fd);
    }
  });
  choose(w.home, "import");
  settle();
  const QString message = w.snackMessage();
  // Set before the join, so the watchdog stops at its next look instead of sitting out its five
  // seconds.
  done = true;
  watchdog.join();
  EXPECT_FALSE(released) << "the import waited for a writer";
  EXPECT_EQ(message, QStringLiteral("Import error: The chosen item is not an ordinary file and was not read. "
                                    "Nothing was imported"));
}

TEST_F(HomeImport, ClassicDataIsListedAndASecondImportFindsNothingNew) {
  source.classic->teams().save({home_test::team("Ice"), home_test::team("Fire")});
  source.classic->gameStore().addGame(completed(game("g1", "Fire", "Ice"), 3, 5, QStringLiteral("Ice")));
  source.classic->deliveries().addShot(shot("g1", 1, 1));
  source.classic->deliveries().addShot(shot("g1", 1, 2));
  const QByteArray doc = home_test::exportText(*source.classic);
  EXPECT_EQ(runImport(w, doc), QStringLiteral("Imported: 2 teams, 1 game, 2 shots, 0 tournaments"));
  EXPECT_EQ(w.home->games().size(), 1u) << "games read again";
  EXPECT_EQ(w.home->teams().size(), 2u) << "teams read again";
  (void)w.snackMessages();  // clears them
  // The very same bytes again: each record is recognised as present, so the message changes from
  // counts to "nothing new".
  EXPECT_EQ(runImport(w, doc), QStringLiteral("No new data found (all records already exist)"));
}

TEST_F(HomeImport, OnlyStonePositionsStillGiveTheCounts) {
  source.classic->gameStore().addGame(game("g1", "Fire", "Ice"));
  runImport(w, home_test::exportText(*source.classic));
  (void)w.snackMessages();  // clears them
  // The game is already in the window's stores, so stone positions are the only news in the second
  // document. They have no count of their own, which is why the message shows zeros instead of
  // saying that nothing new was found.
  source.classic->deliveries().addStonePositions({StonePosition{.gameId = "g1", .x = 0.5, .y = 0.25}});
  EXPECT_EQ(runImport(w, home_test::exportText(*source.classic)),
            QStringLiteral("Imported: 0 teams, 0 games, 0 shots, 0 tournaments"));
}

// What an import does not add of a file is named with its reason, in the user's language; the
// message never says that all records already exist while something was skipped.
TEST(HomeImportSkips, TheMessageCountsWhatWasAddedAndNamesWhatWasSkipped) {
  // Records without ids. The game must receive an id on import, and a second import of the same
  // file must still recognise the game and its shots instead of adding them again.
  const QByteArray noId =
      R"({"games":[{"id":"","redTeamName":"Fire","yellowTeamName":"Ice"}],)"
      R"("shots":[{"gameId":"","endNumber":1,"shotNumber":1},{"gameId":"","endNumber":1,"shotNumber":2}]})";
  // Game "a" appears twice, its end 1 has two different scores, and the lineup belongs to a game
  // that is nowhere. That gives the one game, one end score and one lineup named as skipped.
  const QByteArray repeats =
      R"({"games":[{"id":"a"},{"id":"a"}],"endScores":[{"gameId":"a","endNumber":1,"redScore":2,"yellowScore":0},)"
      R"({"gameId":"a","endNumber":1,"redScore":0,"yellowScore":5}],"lineups":{"elsewhere":{"red":[]}}})";
  const struct {
    const char* language;
    QByteArray file;
    const char* first;
    // Expected from a second import of the same file into the same window. What was skipped the
    // first time is named again, because the file still holds it.
    const char* again;
  } cases[] = {
      {"en", noId, "Imported: 0 teams, 1 game, 2 shots, 0 tournaments",
       "No new data found (all records already exist)"},
      {"en", repeats,
       "Imported: 0 teams, 1 game, 0 shots, 0 tournaments. Skipped: 1 game, 1 end score repeated in the "
       "file; 1 lineup of games neither in the file nor on this device",
       "No new records added. Skipped: 1 game, 1 end score repeated in the file; 1 lineup of games "
       "neither in the file nor on this device"},
      {"ru", repeats,
       "Импортировано: команд 0, игр 1, бросков 0, турниров 0. Пропущено: повторы в файле: 1 игра, "
       "1 счёт энда; 1 состав игр, которых нет ни в файле, ни на этом устройстве",
       "Новых записей не добавлено. Пропущено: повторы в файле: 1 игра, 1 счёт энда; 1 состав игр, "
       "которых нет ни в файле, ни на этом устройстве"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language + std::string(" ") + c.first);
    // A new window for each case, as the first import must meet empty stores and the language is
    // fixed at construction.
    HomeWindow w(QString::fromLatin1(c.language));
    w.open();
    EXPECT_EQ(runImport(w, c.file), QString::fromUtf8(c.first));
    (void)w.snackMessages();  // clears them
    EXPECT_EQ(runImport(w, c.file), QString::fromUtf8(c.again));
    ASSERT_EQ(w.home->games().size(), 1u);
    EXPECT_FALSE(w.home->games()[0].id.isEmpty());
  }
}

TEST_F(HomeImport, AMixedDoublesDocumentOnClassicLandsInItsOwnStore) {
  source.dm->gameStore().addGame(game("d1", "P", "Q"));
  const QString message = runImport(w, home_test::exportText(*source.dm));
  EXPECT_TRUE(message.startsWith(QStringLiteral("Imported: 0 teams, 1 game"))) << message.toStdString();
  EXPECT_TRUE(w.home->games().empty()) << "the classic list is unchanged";
  // The document decides which store receives the game, not the discipline the window is showing.
  EXPECT_EQ(w.stores.dm->games().load().size(), 1u);
}

// A damaged file is an error naming where the damage lies, never "nothing new"; nothing is stored.
TEST_F(HomeImport, ADamagedFileIsAnImportErrorAtItsPosition) {
  source.classic->teams().save({home_test::team("Ice"), home_test::team("Fire")});
  source.classic->gameStore().addGame(completed(game("g1", "Fire", "Ice"), 3, 5, QStringLiteral("Ice")));
  const QByteArray doc = home_test::exportText(*source.classic);
  // Ten bytes short, the JSON is unfinished, so the damage lies just past its end. The expected
  // column is the number of decoded characters plus one, since columns count from 1.
  const QByteArray cut = doc.left(doc.size() - 10);
  const struct {
    QByteArray bytes;
    QString message;
  } cases[] = {
      {cut, QStringLiteral("Import error: The file is damaged at line 1, column %1. Nothing was imported")
                .arg(QString::fromUtf8(cut).size() + 1)},
      {"\xEF\xBB\xBF{\n  \"teams\": [}\n",
       QStringLiteral("Import error: The file is damaged at line 2, column 13. Nothing was imported")},
      {"[]", QStringLiteral("Import error: The file is not a readable data export. Nothing was imported")},
      {"{\"games\":" + QByteArray(100000, '[') + QByteArray(100000, ']') + "}",
       QStringLiteral("Import error: The file nests its data more deeply than any data export does. "
                      "Nothing was imported")},
  };
  for (const auto& c : cases) {
    (void)w.snackMessages();  // clears them
    EXPECT_EQ(runImport(w, c.bytes), c.message);
  }
  // Checked after the whole loop: all cases share one window, so a record kept from any of them
  // would show here.
  EXPECT_TRUE(w.home->games().empty());
  EXPECT_TRUE(w.stores.classic->teams().loadClassic().empty());
  EXPECT_TRUE(w.stores.classic->games().load().empty());
}

TEST_F(HomeImport, ABadRecordIsAnImportError) {
  source.classic->gameStore().addGame(game("g1", "Fire", "Ice"));
  QByteArray doc = home_test::exportText(*source.classic);
  ASSERT_TRUE(doc.contains("\"ends\":8"));
  // Still valid JSON, only with a text where a number belongs. The failure therefore comes from
  // reading the record and not from the parser, and no position is expected in the message.
  doc.replace("\"ends\":8", "\"ends\":\"eight\"");
  const QString message = runImport(w, doc);
  EXPECT_TRUE(message.startsWith(QStringLiteral("Import error: "))) << message.toStdString();
  EXPECT_TRUE(w.home->games().empty());
}

// A write that fails halfway through the import (the stone positions, after the games and shots):
// the message gives the cause and says that nothing was imported, in the user's language, and
// nothing of the file is listed or stored.
TEST(HomeImportFailure, AFailedWriteSaysNothingWasImported) {
  const struct {
    const char* language;
    const char* error;
    const char* nothing;
  } cases[] = {{"en", "Import error: ", "Nothing was imported"},
               {"ru", "Ошибка импорта: ", "Ничего не импортировано"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    Stores source;
    source.classic->teams().save({home_test::team("Ice"), home_test::team("Fire")});
    source.classic->gameStore().addGame(game("g1", "Fire", "Ice"));
    source.classic->deliveries().addShot(shot("g1", 1, 1));
    // Without a stone position in the document there would be no need to write stones.json, and
    // the failure set up below might never happen.
    source.classic->deliveries().addStonePositions({home_test::stone("g1", 1, 1)});
    const QByteArray doc = home_test::exportText(*source.classic);
    HomeWindow w(QString::fromLatin1(c.language));
    w.open();
    // Comes after open(), so the window starts normally and only the import meets the failing
    // write.
    w.stores.breakGamesWrites(QStringLiteral("stones.json"));
    const QString message = runImport(w, doc);
    EXPECT_TRUE(message.startsWith(QString::fromUtf8(c.error))) << message.toStdString();
    EXPECT_TRUE(message.contains("stones.json")) << message.toStdString();
    EXPECT_TRUE(message.endsWith(QString::fromUtf8(c.nothing))) << message.toStdString();
    EXPECT_TRUE(w.home->games().empty());
    // The stores are asked directly, as an empty list in the window could also mean that it was
    // simply not read again.
    EXPECT_TRUE(w.stores.classic->games().load().empty());
    EXPECT_TRUE(w.stores.classic->deliveries().loadShots().empty());
    EXPECT_TRUE(w.stores.classic->teams().loadClassic().empty());
  }
}

TEST(HomeExports, WholeDataExportOffersTheFileAsJson) {
  HomeWindow w;
  w.stores.classic->gameStore().addGame(game("g1", "Fire", "Ice"));
  HomeScreen* home = w.open();
  choose(home, "export");
  const QString message = w.snackMessage();
  ASSERT_TRUE(message.startsWith(QStringLiteral("Export saved: "))) << message.toStdString();
  QPushButton* share = w.root().snackBars().actionButton();
  ASSERT_EQ(share->text(), QStringLiteral("Share"));
  share->click();
  settle();
  ASSERT_EQ(w.share.files.size(), 1);
  EXPECT_EQ(w.share.files[0].mimeType, QStringLiteral("application/json"));
  EXPECT_EQ(w.share.files[0].subject, QStringLiteral("Brumora — full export"));
  // The message gives the bare file name after its prefix, so the prefix is cut off and the rest
  // compared with the name of the shared file.
  EXPECT_EQ(QFileInfo(w.share.files[0].path).fileName(), message.mid(QStringLiteral("Export saved: ").size()));
  EXPECT_TRUE(QFileInfo::exists(w.share.files[0].path));
}

TEST(HomeExports, ShotsCsvIsSharedAsCsvAndNoShotsWritesNoFile) {
  HomeWindow w;
  HomeScreen* home = w.open();
  choose(home, "csv");
  EXPECT_EQ(w.snackMessage(), QStringLiteral("No shots to export"));
  // Asks for the directory through the call that creates it if needed, so the empty listing means
  // no file and not a missing folder.
  const QString exportDir = w.stores.classic->paths().ensureExportDir();
  EXPECT_TRUE(QDir(exportDir).entryList(QDir::Files).isEmpty());
  (void)w.snackMessages();  // clears them

  // Stored after the page was opened; the export must find both records without the page being
  // reloaded.
  w.stores.classic->gameStore().addGame(game("g1", "Fire", "Ice"));
  w.stores.classic->deliveries().addShot(shot("g1", 1, 1));
  choose(home, "csv");
  const QString message = w.snackMessage();
  ASSERT_TRUE(message.startsWith(QStringLiteral("CSV saved: brumora_shots_"))) << message.toStdString();
  w.root().snackBars().actionButton()->click();
  settle();
  ASSERT_EQ(w.share.files.size(), 1);
  EXPECT_EQ(w.share.files[0].mimeType, QStringLiteral("text/csv"));
  EXPECT_EQ(w.share.files[0].subject, QStringLiteral("Brumora — shots export"));
}

TEST(HomeExports, FailuresOfExportAndCsvAreShown) {
  HomeWindow w;
  w.stores.classic->gameStore().addGame(game("g1", "Fire", "Ice"));
  w.stores.classic->deliveries().addShot(shot("g1", 1, 1));
  HomeScreen* home = w.open();
  // Broken only after the window is open, so that the exports are what fails. Two messages are
  // expected, one for each action, in the order of the calls.
  w.stores.breakExports();
  choose(home, "export");
  choose(home, "csv");
  const QStringList messages = w.snackMessages();
  ASSERT_EQ(messages.size(), 2);
  EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Export error: "))) << messages[0].toStdString();
  EXPECT_TRUE(messages[1].startsWith(QStringLiteral("Export error: "))) << messages[1].toStdString();
  EXPECT_TRUE(w.share.files.isEmpty());
}

// Where a store's whole-list reads ran; its reads of the shots away from the window wait until
// `open` is ready (a read on the window's thread goes on, and the test sees where it ran).
struct ReadGate {
  // Taken where the gate is constructed, so a gate must be made on the window's thread.
  std::thread::id window = std::this_thread::get_id();
  // Left unset, it holds nothing back: the hook checks valid() before waiting.
  std::shared_future<void> open;
  // Atomic because the worker sets it while the test polls it. Seeing true also makes the thread
  // id written before it safely readable.
  std::atomic<bool> reading{false};
  std::thread::id shotsReadOn;   // written before `reading`
  std::thread::id stonesReadOn;  // looked at once the export has ended
};

// Gates the store's reads of its shots and stone positions files: a read of the shots on
// another thread than the window's waits for the gate to open.
void gateReads(LocalStorage& store, ReadGate& gate) {
  const QString shots = store.layout().shotsFile;
  const QString stones = store.layout().stonesFile;
  // The hook refers to the gate and copies the file names, so the gate must outlive the store's
  // use of the hook.
  store.listFiles().setReadHook([&gate, shots, stones](const QString& name) {
    if (name == shots) {
      gate.shotsReadOn = std::this_thread::get_id();
      gate.reading = true;
      // A read on the window's thread must not wait: the gate is opened from that same thread,
      // which would then wait for itself.
      if (gate.open.valid() && std::this_thread::get_id() != gate.window) gate.open.wait();
    } else if (name == stones) {
      gate.stonesReadOn = std::this_thread::get_id();
    }
  });
}

struct HeldExportCase {
  const char* action;
  GameDiscipline discipline;
  // Only the full export is expected to read the stone positions; for the CSV the second thread id
  // is not checked.
  bool readsStones;
  const char* saved;
};

TEST(HomeExports, BigListsAreReadAwayFromTheWindowWhichKeepsAnswering) {
  const HeldExportCase cases[] = {
      {"export", GameDiscipline::classic, true, "Export saved: "},
      {"csv", GameDiscipline::classic, false, "CSV saved: brumora_shots_"},
      {"export", GameDiscipline::doubleMixed, true, "Export saved: "},
      {"csv", GameDiscipline::doubleMixed, false, "CSV saved: brumora_shots_"},
  };
  for (const HeldExportCase& c : cases) {
    const bool mixed = c.discipline == GameDiscipline::doubleMixed;
    SCOPED_TRACE(std::string(c.action) + (mixed ? " mixed doubles" : " classic"));
    std::promise<void> release;
    // Both gates and the promise are declared before the window, so they outlive it and any read
    // still passing through the hooks.
    ReadGate classicGate;
    ReadGate dmGate;
    // One shared future serves both gates, so a single release frees whichever store is being
    // read.
    classicGate.open = dmGate.open = release.get_future().share();
    ReadGate& gate = mixed ? dmGate : classicGate;
    bool released = false;
    // A promise may be fulfilled only once and throws on a second try; the flag makes it harmless
    // to call this again.
    const auto open = [&] {
      if (!released) release.set_value();
      released = true;
    };

    HomeWindow w(QStringLiteral("en"), {420, 800}, c.discipline);
    // The service was built on the old stores, so it goes before they are replaced and is made
    // anew on the new ones.
    w.exports.reset();
    w.stores.classic = std::make_unique<LocalStorage>(GameDiscipline::classic, w.stores.paths(), w.stores.preferences);
    w.stores.dm = std::make_unique<LocalStorage>(GameDiscipline::doubleMixed, w.stores.paths(), w.stores.preferences);
    w.exports = std::make_unique<ExportService>(*w.stores.classic, *w.stores.dm, w.clock());
    LocalStorage& device = mixed ? *w.stores.dm : *w.stores.classic;
    device.gameStore().addGame(game("g1", "Fire", "Ice"));
    device.gameStore().addShot(shot("g1", 1, 1));
    device.gameStore().addStonePositions({home_test::stone("g1", 1, 1)});
    // The lists are read from their files again, through the gate.
    device.deliveries().forget();
    // Hooked after the records are written, so reads made while preparing the data do not touch
    // the gate.
    gateReads(*w.stores.classic, classicGate);
    gateReads(*w.stores.dm, dmGate);
    HomeScreen* home = w.open();
    ASSERT_EQ(home->discipline(), c.discipline);

    // choose() would not do here, as it waits for the end of an export that this test is holding
    // open.
    trigger(home, c.action);
    if (!test::waitUntil([&] { return gate.reading.load(); })) {
      // The gate is opened before giving up, so that a read arriving late is not left waiting
      // while the window is taken down.
      open();
      FAIL() << "the shots were never read";
    }
    // The read is held: the window answers, shows that the export is being prepared and starts
    // no second one.
    EXPECT_TRUE(home->isExporting());
    EXPECT_EQ(w.snackMessage(), QStringLiteral("Preparing export..."));
    bool answered = false;
    // A zero timer fires only from a running event loop, so its arrival shows that the held read
    // is not blocking the window.
    QTimer::singleShot(0, home, [&answered] { answered = true; });
    EXPECT_TRUE(test::waitUntil([&] { return answered; }));
    trigger(home, c.action);
    settle();
    EXPECT_TRUE(home->isExporting());

    open();
    ASSERT_TRUE(test::waitUntil([home] { return !home->isExporting(); }));
    settle();
    EXPECT_NE(gate.shotsReadOn, std::this_thread::get_id());
    if (c.readsStones) {
      // A default id belongs to no thread, so this shows that the stones were read at all; the
      // next check shows that it happened elsewhere.
      EXPECT_NE(gate.stonesReadOn, std::thread::id());
      EXPECT_NE(gate.stonesReadOn, std::this_thread::get_id());
    }
    const QStringList messages = w.snackMessages();
    // An export started by the second trigger would have left a message and a file of its own; one
    // of each shows that it was turned away.
    ASSERT_EQ(messages.size(), 1) << messages.join(" | ").toStdString();
    EXPECT_TRUE(messages[0].startsWith(QLatin1String(c.saved))) << messages[0].toStdString();
    const QString exportDir = w.stores.classic->paths().ensureExportDir();
    EXPECT_EQ(QDir(exportDir).entryList(QDir::Files).size(), 1);
  }
}

}  // namespace
}  // namespace brumora
