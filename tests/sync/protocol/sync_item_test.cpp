/*
 * Checks how a sync item is read from JSON, held and written back. One table runs wire texts
 * through fromJson and toJson and compares the result, or the failure turned into text, with one
 * expected string. A second table reads the same wire object twice, once with parsed data and once
 * with data held as text, and requires the two items and the entities made from the held one to
 * agree. The remaining tests cover deletions, member order, and the etag and canonical form of
 * data.
 */
#include "json/json.h"
#include "services/sync/protocol/sync_item.h"

#include <gtest/gtest.h>

namespace brumora {
namespace {

json::Object object(const char* text) { return json::asObject(json::parse(text)); }

// --- reading items ------------------------------------------------------------------------------

struct ReadCase {
  const char* name;
  const char* json;
  // Expected toJson of the item read, or the failure: "type:<key>" / "format:<message>".
  const char* expected;
};

class SyncItemReading : public ::testing::TestWithParam<ReadCase> {};

// Success and failure both end in one string, so a single comparison covers them: {"key":5} gives
// type:key, a readable item gives its JSON. An exception of another type is not caught and fails
// the test.
TEST_P(SyncItemReading, ReadsOrFails) {
  const ReadCase& c = GetParam();
  std::string outcome;
  try {
    outcome = json::write(SyncItem::fromJson(object(c.json)).toJson());
  } catch (const json::TypeError& e) {
    outcome = "type:" + e.key();
  } catch (const json::FormatError& e) {
    outcome = "format:" + e.message();
  }
  EXPECT_EQ(outcome, c.expected);
}

// The kind cases fix an order of choice. A known kind field wins over the key, as for widget:1
// with game; an unknown one falls back to the key, so tactic:1 with drawing becomes tactic; if
// neither is known, reading fails. Null in an optional field counts as absent, while a wrong type
// fails, except for deleted, where the text "true" reads as false.
INSTANTIATE_TEST_SUITE_P(
    Cases, SyncItemReading,
    ::testing::Values(
        ReadCase{"Whole",
                 R"({"key":"team:dm:1","kind":"team","discipline":"double_mixed","updated_at":5,"etag":"e","deleted":false,"data":{"b":2.0}})",
                 R"({"key":"team:dm:1","kind":"team","discipline":"double_mixed","updated_at":5,"etag":"e","deleted":false,"data":{"b":2.0}})"},
        ReadCase{"Defaults", R"({"key":"game:1"})",
                 R"({"key":"game:1","kind":"game","discipline":"","updated_at":0,"etag":"","deleted":false})"},
        ReadCase{"NullsAreDefaults",
                 R"({"key":"game:1","kind":null,"discipline":null,"updated_at":null,"etag":null,"deleted":null,"data":null})",
                 R"({"key":"game:1","kind":"game","discipline":"","updated_at":0,"etag":"","deleted":false})"},
        ReadCase{"RealTimeTruncated", R"({"key":"game:1","updated_at":12.9})",
                 R"({"key":"game:1","kind":"game","discipline":"","updated_at":12,"etag":"","deleted":false})"},
        ReadCase{"NegativeRealTruncatedTowardZero", R"({"key":"game:1","updated_at":-5.7})",
                 R"({"key":"game:1","kind":"game","discipline":"","updated_at":-5,"etag":"","deleted":false})"},
        ReadCase{"DeletedOnlyWhenLiteralTrue", R"({"key":"game:1","deleted":"true"})",
                 R"({"key":"game:1","kind":"game","discipline":"","updated_at":0,"etag":"","deleted":false})"},
        ReadCase{"UnknownKindFromKey", R"({"key":"tactic:1","kind":"drawing"})",
                 R"({"key":"tactic:1","kind":"tactic","discipline":"","updated_at":0,"etag":"","deleted":false})"},
        ReadCase{"KindFieldWins", R"({"key":"widget:1","kind":"game"})",
                 R"({"key":"widget:1","kind":"game","discipline":"","updated_at":0,"etag":"","deleted":false})"},
        ReadCase{"UnknownKindAndKey", R"({"key":"widget:1","kind":"drawing"})", "format:Unknown sync key"},
        ReadCase{"NoKey", R"({"kind":"game"})", "type:key"},
        ReadCase{"KeyNotText", R"({"key":5})", "type:key"},
        ReadCase{"DataNotObject", R"({"key":"game:1","data":[1]})", "type:data"},
        ReadCase{"TimeAsText", R"({"key":"game:1","updated_at":"12"})", "type:updated_at"},
        ReadCase{"TimeBeyondRange", R"({"key":"game:1","updated_at":18446744073709551615})", "type:updated_at"},
        ReadCase{"RealTimeBeyondRange", R"({"key":"game:1","updated_at":1e300})", "type:updated_at"},
        ReadCase{"KindNotText", R"({"key":"game:1","kind":1})", "type:kind"},
        ReadCase{"DisciplineNotText", R"({"key":"game:1","discipline":true})", "type:discipline"},
        ReadCase{"EtagNotText", R"({"key":"game:1","etag":7})", "type:etag"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- data held as text until it is applied ----------------------------------------------------

struct HeldCase {
  const char* name;
  const char* data;
  // Expected length of the shots array; a missing shots member, or one that is not an array,
  // counts as 0.
  std::int64_t shots;
};

class HeldDataReading : public ::testing::TestWithParam<HeldCase> {};

// Held data reads back to the value an item read as it stands carries: numbers keep their type
// and every bit, texts every character, objects their keys' order.
TEST_P(HeldDataReading, ReadsBackTheSameData) {
  const HeldCase& c = GetParam();
  // The wire etag "e" is not the one computed from the data, so the etag check below shows that an
  // entity takes its etag from its data.
  json::Object wire = object(R"({"key":"game:g1","kind":"game","discipline":"classic","etag":"e"})");
  wire["data"] = object(c.data);
  const SyncItem parsed = SyncItem::fromJson(wire);
  // Passing true keeps data as text: the data member stays empty although hasData() is true, so
  // testing the member alone would mistake this item for one without data.
  SyncItem held = SyncItem::fromJson(wire, true);
  ASSERT_FALSE(held.data);
  ASSERT_TRUE(held.hasData());
  EXPECT_EQ(held.dataShots(), c.shots);
  EXPECT_EQ(parsed.dataShots(), c.shots);
  EXPECT_EQ(json::write(held.toJson()), json::write(parsed.toJson()));
  // entity() has to run before takeEntity(), which leaves the item without data.
  const LocalEntity shared = held.entity();
  const LocalEntity taken = held.takeEntity();
  EXPECT_FALSE(held.hasData());
  for (const LocalEntity* e : {&shared, &taken}) {
    EXPECT_TRUE(e->dataReadableAnywhere());
    EXPECT_EQ(e->shots(), c.shots);
    // The written text reveals a change in member order; comparing the values as well does not
    // rely on the writer.
    EXPECT_EQ(json::write(e->data()), json::write(*parsed.data));
    EXPECT_EQ(e->data(), *parsed.data);
    EXPECT_EQ(e->etag(), QString::fromStdString(json::etagOf(*parsed.data)));
    EXPECT_EQ(e->key, parsed.key);
    EXPECT_EQ(e->discipline, parsed.discipline);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HeldDataReading,
    ::testing::Values(
        HeldCase{"Empty", "{}", 0},
        HeldCase{"Shots", R"({"shots":[{"x":0.1},{"x":-0.0},{"x":2.0}],"stones":[]})", 3},
        HeldCase{"ShotsNotAnArray", R"({"shots":{"0":1}})", 0},
        HeldCase{"RealsAtTheirEdges",
                 R"({"a":1e-7,"b":1e21,"c":123456789012345.67,"d":5e-324,"e":1.7976931348623157e308,"f":0.30000000000000004})",
                 0},
        HeldCase{"IntegersAtTheirEdges",
                 R"({"a":9223372036854775807,"b":-9223372036854775808,"c":18446744073709551615,"d":-0})",
                 0},
        HeldCase{"Texts", R"({"a":"\u00e9\u4e2d\ud83e\udd4c","b":"\"\\/\b\f\n\r\t\u0001","c":""})", 0},
        HeldCase{"NestedAndOrdered",
                 R"({"z":[[],[{}],[null,true,false]],"a":{"y":{"x":{"w":[1,2.5,"3"]}}},"m":null})", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// --- writing items ------------------------------------------------------------------------------

TEST(SyncItem, DeletionHasNoDataAndDataComesLast) {
  // No kind is set, yet game is written, because that is the member's default.
  const SyncItem deletion{.key = "game:1", .updatedAt = 9, .etag = "deleted", .deleted = true};
  EXPECT_EQ(json::write(deletion.toJson()),
            R"({"key":"game:1","kind":"game","discipline":"","updated_at":9,"etag":"deleted","deleted":true})");
  const SyncItem withData{.key = "tactic:t", .kind = SyncKind::tactic, .data = object(R"({"z":1,"a":[]})")};
  const json::Object written = withData.toJson();
  EXPECT_EQ(std::string(std::prev(written.end())->key()), "data");
  EXPECT_EQ(SyncItem::fromJson(written), withData);
}

TEST(SyncItem, EtagOfDataIs32LowercaseHexDigits) {
  const std::string etag = json::etagOf(object(R"({"b":1,"a":[{"d":2.0,"c":null}]})"));
  ASSERT_EQ(etag.size(), 32u);
  EXPECT_EQ(etag.find_first_not_of("0123456789abcdef"), std::string::npos);
  // Keys are sorted in the nested object too: b,a becomes a,b and d,c becomes c,d, while 2.0 keeps
  // its fraction and null stays.
  EXPECT_EQ(json::canonicalJson(object(R"({"b":1,"a":[{"d":2.0,"c":null}]})")),
            R"({"a":[{"c":null,"d":2.0}],"b":1})");
}

}  // namespace
}  // namespace brumora
