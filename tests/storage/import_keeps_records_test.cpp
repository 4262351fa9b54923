// Backups moved between data folders as a user moves them: nothing of a file is lost without a
// word, nothing is added twice, and a delivery recorded again keeps its own stones.

#include "json/json.h"
#include "models/export_snapshot.h"
#include "records.h"
#include "storage/import_id_remap.h"
#include "storage/import_result.h"
#include "storage_fixture.h"
#include "store_kinds.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <gtest/gtest.h>

namespace brumora {
namespace {

using test::readBytes;

// One data folder of a user: a store of each discipline over it, with its own preferences.
struct Folder {
  explicit Folder(const QString& path) : paths(path) {
    QDir().mkpath(path + "/tmp");
    classic = std::make_unique<LocalStorage>(GameDiscipline::classic, paths, prefs);
    dm = std::make_unique<LocalStorage>(GameDiscipline::doubleMixed, paths, prefs);
  }
  template <class Kind>
  LocalStorage& store() {
    return Kind::discipline == GameDiscipline::classic ? *classic : *dm;
  }
  // The file imported as the home screen imports it.
  ImportResult import(const QByteArray& text) {
    return classic->importAllDataFromJsonString(QString::fromUtf8(text), *dm);
  }
  DataPaths paths;
  MemoryPreferenceStore prefs;
  std::unique_ptr<LocalStorage> classic;
  std::unique_ptr<LocalStorage> dm;
};

template <class Kind>
class ImportKeepsRecordsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(_dir.isValid()); }
  std::unique_ptr<Folder> folder(const QString& name) { return std::make_unique<Folder>(_dir.filePath(name)); }
  [[nodiscard]] static QString discipline() { return Kind::layout().documentDiscipline; }
  QByteArray text(ExportSnapshot doc) {
    doc.discipline = discipline();
    return QByteArray::fromStdString(json::write(doc.toJson()));
  }
  QTemporaryDir _dir;
};
TYPED_TEST_SUITE(ImportKeepsRecordsTest, test::StoreKinds, test::KindNames);

// A file made by hand: one game without an id and its 2 shots, stones and end score. It comes in
// whole under an id synchronisation accepts, the same file again adds nothing, and the backup of
// that folder carries it to a second folder.
TYPED_TEST(ImportKeepsRecordsTest, AGameWithoutAnIdComesInWholeAndOnce) {
  ExportSnapshot doc;
  doc.games = {test::game("")};
  doc.shots = {test::shot("", 1, 1), test::shot("", 1, 2)};
  doc.stones = {test::stone("", 1, 1, 0.1), test::stone("", 1, 2, 0.2)};
  doc.endScores = {EndScore{"", 1, 2, 0}};
  const QByteArray file = this->text(doc);

  auto first = this->folder("first");
  EXPECT_EQ(first->import(file), (ImportResult{.games = 1, .shots = 2, .stones = 2, .endScores = 1}));
  LocalStorage& store = first->template store<TypeParam>();
  const std::vector<Game> games = store.games().load();
  ASSERT_EQ(games.size(), 1u);
  const QString id = games[0].id;
  EXPECT_EQ(id, ImportIdRemap::newGameId(*first->prefs.getString("import_id_salt"), ""));
  EXPECT_EQ(QUuid::fromString(id).version(), QUuid::Sha1);
  for (const ShotRecord& s : store.deliveries().loadShots()) EXPECT_EQ(s.gameId, id);
  for (const StonePosition& p : store.deliveries().loadStonePositions()) EXPECT_EQ(p.gameId, id);
  ASSERT_EQ(store.endScores().load().size(), 1u);
  EXPECT_EQ(store.endScores().load()[0].gameId, id);

  EXPECT_EQ(first->import(file), ImportResult{});

  // The folder's backup, taken to another folder: everything arrives, under that folder's ids.
  const QByteArray backup = readBytes(store.exportAllDataToFile());
  auto second = this->folder("second");
  EXPECT_EQ(second->import(backup), (ImportResult{.games = 1, .shots = 2, .stones = 2, .endScores = 1}));
  EXPECT_EQ(second->import(backup), ImportResult{});
  EXPECT_EQ(second->template store<TypeParam>().deliveries().loadShots().size(), 2u);
}

// A delivery undone and recorded again after the backup keeps its new stones when the backup
// comes back; the old ones are named as skipped. Deliveries the device lacks come in whole.
TYPED_TEST(ImportKeepsRecordsTest, ADeliveryRecordedAgainKeepsItsOwnStones) {
  auto device = this->folder("device");
  LocalStorage& store = device->template store<TypeParam>();
  store.gameStore().addGame(test::game("g"));
  store.deliveries().recordDelivery(test::shot("g", 1, 1), {test::stone("g", 1, 1, 0.1)});
  store.deliveries().recordDelivery(test::shot("g", 1, 2),
                                    {test::stone("g", 1, 2, 0.1), test::stone("g", 1, 2, 0.3)});
  const QByteArray backup = readBytes(store.exportAllDataToFile());

  store.deliveries().deleteShot("g", 1, 2);
  store.deliveries().recordDelivery(test::shot("g", 1, 2),
                                    {test::stone("g", 1, 2, 0.1), test::stone("g", 1, 2, 0.6)});
  // A delivery the device no longer holds at all comes back with its stones.
  store.deliveries().deleteShot("g", 1, 1);

  const ImportResult result = device->import(backup);
  EXPECT_EQ(result, (ImportResult{.shots = 1, .stones = 1, .stonesOfRecordedDeliveries = 1}));
  std::vector<double> xs;
  for (const StonePosition& p : store.deliveries().loadStonePositions()) {
    if (p.endNumber == 1 && p.shotNumber == 2) xs.push_back(p.x);
  }
  EXPECT_EQ(xs, (std::vector<double>{0.1, 0.6}));
  EXPECT_EQ(store.deliveries().loadStonePositions().size(), 3u);
}

// Within one file the first record of each key wins, for every list, and the count says so.
TYPED_TEST(ImportKeepsRecordsTest, TheFirstRecordOfEachKeyInOneFileWins) {
  ExportSnapshot doc;
  Game second = test::game("a");
  second.redTeamName = "Second";
  doc.games = {test::game("a"), second};
  doc.endScores = {EndScore{"a", 1, 2, 0}, EndScore{"a", 1, 0, 5}};
  doc.shots = {test::shot("a", 1, 1, "first"), test::shot("a", 1, 1, "second")};
  doc.stones = {test::stone("a", 1, 1, 0.1), test::stone("a", 1, 1, 0.1)};
  doc.tournaments = {test::tournament("t", "First"), test::tournament("t", "Second")};
  if constexpr (TypeParam::discipline == GameDiscipline::classic) {
    doc.teams = {TypeParam::team("Ice"), TypeParam::team("Ice")};
  } else {
    doc.dmTeams = {TypeParam::team("Ice"), TypeParam::team("Ice")};
  }
  auto device = this->folder("device");
  const ImportResult result = device->import(this->text(doc));
  EXPECT_EQ(result, (ImportResult{.teams = 1,
                                  .games = 1,
                                  .shots = 1,
                                  .stones = 1,
                                  .endScores = 1,
                                  .tournaments = 1,
                                  .repeated = {.teams = 1,
                                               .games = 1,
                                               .shots = 1,
                                               .stones = 1,
                                               .endScores = 1,
                                               .tournaments = 1}}));
  LocalStorage& store = device->template store<TypeParam>();
  ASSERT_EQ(store.games().load().size(), 1u);
  EXPECT_EQ(store.games().load()[0].redTeamName, test::game("a").redTeamName);
  ASSERT_EQ(store.endScores().load().size(), 1u);
  EXPECT_EQ(store.endScores().load()[0].redScore, 2);
  EXPECT_EQ(store.endScores().load()[0].yellowScore, 0);
  ASSERT_EQ(store.deliveries().loadShots().size(), 1u);
  EXPECT_EQ(store.deliveries().loadShots()[0].note, std::optional<QString>("first"));
  ASSERT_EQ(store.tournaments().load().size(), 1u);
  EXPECT_EQ(store.tournaments().load()[0].name, QString("First"));
  EXPECT_EQ(TypeParam::loadTeams(store).size(), 1u);
}

}  // namespace
}  // namespace brumora
