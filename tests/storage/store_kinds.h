/*
 * Supplies the typed fixture BothStores and the two descriptions it is instantiated with.
 * ClassicKind and DmKind offer the same static functions, so a test body can build teams, save
 * lineups and look up file names without knowing which discipline it runs for. The fixture opens
 * the store under test and a classic store for reading deletion records, and both feed one change
 * log.
 */
#pragma once

// The two stores as one test parameter: typed suites run every case over the classic and the
// mixed-doubles store, each over a fresh folder, with a classic store beside it over the same
// preferences for the deletion records both share.

#include "models/dm_active_lineup.h"
#include "storage/data_paths.h"
#include "storage/local_storage.h"
#include "storage/memory_preference_store.h"
#include "support/store_change_log.h"
#include "storage/store_layout.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace brumora::test {

// DmKind must offer the same member names and call shapes as this type: the suites use them
// through a template parameter, so a helper missing from one kind stops the suite from compiling.
struct ClassicKind {
  using Store = LocalStorage;
  using TeamT = Team;
  static constexpr GameDiscipline discipline = GameDiscipline::classic;
  static std::vector<Team> loadTeams(Store& s, bool strict = false) { return s.teams().loadClassic(strict); }
  static const StoreLayout& layout() { return StoreLayout::classic(); }
  static Team team(const QString& name, std::optional<QString> id = std::nullopt) {
    return Team{std::move(id), name, {Player{"A", name, 1}}};
  }
  // Hides a difference in field names: the classic team keeps its id in id, the mixed-doubles team
  // in storedId.
  static std::optional<QString> storedId(const Team& t) { return t.id; }
  static void saveLineup(Store& s, const QString& gameId) {
    // The yellow side is present but has no players; hasLineup() only asks whether a lineup was
    // stored at all.
    s.lineups().saveClassic(gameId, {{"red", {Player{"R", "L", 1}}}, {"yellow", {}}});
  }
  static bool hasLineup(Store& s, const QString& gameId) {
    return s.lineups().loadClassic(gameId).has_value();
  }
};

struct DmKind {
  using Store = LocalStorage;
  using TeamT = DmTeam;
  static constexpr GameDiscipline discipline = GameDiscipline::doubleMixed;
  static std::vector<DmTeam> loadTeams(Store& s, bool strict = false) { return s.teams().loadDm(strict); }
  static const StoreLayout& layout() { return StoreLayout::doubleMixed(); }
  static DmTeam team(const QString& name, std::optional<QString> id = std::nullopt) {
    return DmTeam{std::move(id), name, DmPlayer{"L", name}, DmPlayer{"S", name}};
  }
  static std::optional<QString> storedId(const DmTeam& t) { return t.storedId; }
  static void saveLineup(Store& s, const QString& gameId) {
    s.lineups().saveDm(gameId, DmActiveLineup{team("R"), team("Y"), std::nullopt, std::nullopt});
  }
  static bool hasLineup(Store& s, const QString& gameId) {
    return s.lineups().loadDm(gameId).has_value();
  }
};

struct KindNames {
  // GoogleTest calls this for each type in the list, with the index as argument. A type other than
  // ClassicKind is named DoubleMixed, so a third kind would need a branch of its own.
  template <class T>
  static std::string GetName(int) {
    return std::is_same_v<T, ClassicKind> ? "Classic" : "DoubleMixed";
  }
};

template <class Kind>
class BothStores : public ::testing::Test {
 protected:
  using Store = typename Kind::Store;

  void SetUp() override {
    ASSERT_TRUE(_dir.isValid());
    // The folder has to exist before the stores are opened, as paths() points their temporary root
    // at it.
    ASSERT_TRUE(QDir(_dir.path()).mkdir("tmp"));
    _store = std::make_unique<Store>(Kind::discipline, paths(), _prefs);
    // For ClassicKind this is a second classic store over the same folder, so deletion records are
    // read through another instance than the one that wrote them.
    _records = std::make_unique<LocalStorage>(GameDiscipline::classic, paths(), _prefs);
    _changes.watch(_store->changes());
    _changes.watch(_records->changes());
  }

  [[nodiscard]] const StoreLayout& layout() const { return Kind::layout(); }
  [[nodiscard]] QString path(const QString& name) const { return _dir.path() + "/" + name; }
  // The data folder, with exports under its "tmp" folder.
  [[nodiscard]] DataPaths paths() const {
    return DataPaths(_dir.path()).withTempRoot(_dir.path() + "/tmp");
  }
  // The new store starts with nothing loaded, so reading through it shows what reached the disk
  // and the preferences, not what _store holds in memory.
  [[nodiscard]] std::unique_ptr<Store> reopen() {
    auto store = std::make_unique<Store>(Kind::discipline, paths(), _prefs);
    _changes.watch(store->changes());
    return store;
  }
  [[nodiscard]] std::int64_t uploads() const { return _changes.uploads(); }

  QTemporaryDir _dir;
  // Declared before the stores, which keep reading and writing through it, so that it is destroyed
  // after them. The same holds for the folder.
  MemoryPreferenceStore _prefs;
  test::StoreChangeLog _changes;
  std::unique_ptr<Store> _store;
  // Where deletions are read: the classic store keeps the lists both disciplines share.
  std::unique_ptr<LocalStorage> _records;
};

using StoreKinds = ::testing::Types<ClassicKind, DmKind>;

}  // namespace brumora::test
