/*
 * Checks that merging an edited shot with its stored version takes the stone geometry from the
 * stored shot and the rest from the edit. One table of geometry fields drives a parameterised test
 * that tries each field alone, with the value present on both sides or on one. A second test
 * merges two fuller shots and uses the same table to decide which side each key must come from.
 * Comparisons are made on the written JSON, so fields of different types can share one code path.
 */
#include "json/json.h"
#include "models/merge_edited_shot.h"
#include "models/shot_record.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace brumora {
namespace {

// The stone geometry an edit keeps from the stored shot, with a stored and an edited value each.
struct GeometryField {
  // Used as the JSON key and as the test's name, so it must be unique and hold just characters
  // GoogleTest accepts in names.
  const char* key;
  const char* storedValue;  // JSON text
  const char* editedValue;
};

// The two values in a row must differ, or the test couldn't tell which shot the merged one came
// from. The two Json fields hold a JSON string whose content is itself JSON text, hence the quotes
// inside the raw literals.
const GeometryField kGeometry[] = {
    {"broomX", "0.41", "0.5"},
    {"broomY", "0.12", "0.5"},
    {"firstContactX", "0.47", "0.5"},
    {"firstContactY", "0.2", "0.5"},
    {"contactShiftsJson", R"("[{\"team\":\"red\"}]")", R"("[]")"},
    {"stoneEndX", "0.55", "0.5"},
    {"stoneEndY", "0.31", "0.5"},
    {"stoneOutsJson", R"("[{\"team\":\"yellow\"}]")", R"("[]")"},
    {"throwingStoneNumber", "4", "1"},
    {"targetXm", "-0.3", "1.5"},
    {"targetYm", "0.8", "1.5"},
    {"broomXm", "0.25", "1.5"},
    {"broomYm", "-1.75", "1.5"},
    {"firstContactXm", "0.1", "1.5"},
    {"firstContactYm", "0.45", "1.5"},
    {"stoneEndXm", "-0.6", "1.5"},
    {"stoneEndYm", "2.2", "1.5"},
};

// Goes through fromJson so that a table row can set a field by its key. The other fields stay as
// fromJson leaves them for absent keys.
ShotRecord shotWith(const char* key, const char* valueJson) {
  json::Object o;
  o[key] = json::parse(valueJson);
  return ShotRecord::fromJson(o);
}

// Returns the field as JSON text. A key that toJson leaves out gives "missing", which stays
// distinct from a written null.
std::string written(const ShotRecord& shot, const char* key) {
  const json::Object o = shot.toJson();
  return o.contains(key) ? json::write(o.at(key)) : std::string("missing");
}

class MergeEditedShotField : public ::testing::TestWithParam<GeometryField> {};

TEST_P(MergeEditedShotField, StoredValueWinsAndAbsentStoredValueKeepsTheEdits) {
  const GeometryField& f = GetParam();
  const ShotRecord stored = shotWith(f.key, f.storedValue);
  const ShotRecord edited = shotWith(f.key, f.editedValue);
  // With both present the stored value wins: for broomX, 0.41 is kept over 0.5.
  EXPECT_EQ(written(mergeEditedShot(edited, stored), f.key), written(stored, f.key));
  EXPECT_EQ(written(mergeEditedShot(ShotRecord{}, stored), f.key), written(stored, f.key))
      << "a value the edit lacks is filled in";
  EXPECT_EQ(written(mergeEditedShot(edited, ShotRecord{}), f.key), written(edited, f.key))
      << "an absent stored value leaves the edit's";
}

INSTANTIATE_TEST_SUITE_P(Geometry, MergeEditedShotField, ::testing::ValuesIn(kGeometry),
                         [](const auto& info) { return std::string(info.param.key); });

// Both shots hold every field with different values: the 17 geometry keys come from the
// stored shot, the other 14 from the edit.
TEST(MergeEditedShot, EveryOtherFieldComesFromTheEdit) {
  // targetX and targetY are given here too but belong to the edit's fields. Just their
  // counterparts targetXm and targetYm are geometry.
  const ShotRecord stored = ShotRecord::fromJson(json::parse(
      R"({"gameId":"g-stored","endNumber":3,"shotNumber":9,"team":"yellow","shotCategory":"draw_guard",)"
      R"("difficulty":0,"scorePercent":33,"turn":"out","playerName":"Old","note":"old note",)"
      R"("tacticNote":"old tactic","teamNote":"old team","targetX":0.1,"targetY":0.2,)"
      R"("broomX":0.41,"broomY":0.12,"firstContactX":0.47,"firstContactY":0.2,)"
      R"("contactShiftsJson":"[1]","stoneEndX":0.55,"stoneEndY":0.31,"stoneOutsJson":"[2]",)"
      R"("throwingStoneNumber":5,"targetXm":-0.3,"targetYm":0.8,"broomXm":0.25,"broomYm":-1.75,)"
      R"("firstContactXm":0.1,"firstContactYm":0.45,"stoneEndXm":-0.6,"stoneEndYm":2.2})")
                                                       .get_object());
  // Geometry, scorePercent, tacticNote and teamNote are left unset. The unset geometry must be
  // filled from the stored shot, the other three must not.
  ShotRecord edited;
  edited.gameId = QStringLiteral("g-edit");
  edited.endNumber = 4;
  edited.shotNumber = 10;
  edited.team = QStringLiteral("red");
  edited.shotCategory = QStringLiteral("hit");
  edited.difficulty = 3;
  edited.turn = QStringLiteral("in");
  edited.playerName = QStringLiteral("New");
  edited.note = QStringLiteral("new note");
  edited.targetX = 0.7;
  edited.targetY = 0.8;

  const json::Object merged = mergeEditedShot(edited, stored).toJson();
  const json::Object fromEdit = edited.toJson();
  const json::Object fromStored = stored.toJson();
  std::set<std::string> geometry;
  for (const GeometryField& f : kGeometry) geometry.insert(f.key);
  // A set drops duplicates, so 17 also proves that no key is repeated in the table. The 31 below
  // is 17 geometry keys plus 14 others, so a field added to the written form fails here until its
  // side has been decided.
  ASSERT_EQ(geometry.size(), 17u);
  ASSERT_EQ(merged.size(), 31u);
  for (const auto& [key, value] : merged) {
    const std::string k(key);
    const json::Object& source = geometry.count(k) ? fromStored : fromEdit;
    // The source may leave out an unset key while the merged shot writes it as null, so absence is
    // compared as null.
    const json::Value expected = source.contains(key) ? source.at(key) : json::Value(nullptr);
    EXPECT_EQ(json::write(value), json::write(expected)) << k;
  }
  // The edit cleared the percent and the tactic and team notes: they stay cleared.
  EXPECT_TRUE(merged.at("scorePercent").is_null());
  EXPECT_TRUE(merged.at("tacticNote").is_null());
}

}  // namespace
}  // namespace brumora
