/*
 * Checks how UserProfile is read from and written to JSON, and how the account id alone decides
 * the provider and, with a configured list, the administrator right.
 */
#include "json/json.h"
#include "services/auth/user_profile.h"

#include <gtest/gtest.h>

namespace brumora {
namespace {

json::Object object(std::string_view text) { return json::asObject(json::parse(text)); }

TEST(UserProfile, ReadsTheFourKeysAndWritesThemInOrder) {
  // The keys come in another order and with an unknown one between them: reading ignores both,
  // while writing keeps one fixed order.
  const UserProfile profile = UserProfile::fromJson(
      object(R"({"username":"anna","vk_linked":true,"extra":1,"device_id":"d","tg_user_id":"42"})"));
  EXPECT_EQ(profile, (UserProfile{.tgUserId = "42", .username = "anna", .deviceId = "d", .vkLinked = true}));
  EXPECT_EQ(json::write(profile.toJson()),
            R"({"tg_user_id":"42","username":"anna","device_id":"d","vk_linked":true})");
  EXPECT_EQ(UserProfile::fromJson(profile.toJson()), profile);
}

TEST(UserProfile, MissingAndNullKeysTakeTheDefaults) {
  EXPECT_EQ(UserProfile::fromJson(object("{}")), UserProfile{});
  EXPECT_EQ(UserProfile::fromJson(object(R"({"tg_user_id":null,"vk_linked":null})")), UserProfile{});
}

TEST(UserProfile, AValueOfAnotherTypeIsAnError) {
  // Nothing is converted: the number 42 is not taken for the id "42".
  EXPECT_THROW((void)UserProfile::fromJson(object(R"({"tg_user_id":42})")), json::TypeError);
  EXPECT_THROW((void)UserProfile::fromJson(object(R"({"vk_linked":"yes"})")), json::TypeError);
}

struct AccountCase {
  const char* name;
  const char* id;
  AccountProvider provider;
  bool admin;  // with "7", "apple_9", "vk_5" listed as administrators
};

class UserProfileAccount : public ::testing::TestWithParam<AccountCase> {};

TEST_P(UserProfileAccount, ProviderAndAdministrator) {
  const UserProfile profile{.tgUserId = QString::fromUtf8(GetParam().id)};
  EXPECT_EQ(profile.provider(), GetParam().provider);
  // The list also holds an empty text, so a profile without an id would match it by plain
  // comparison. The Empty case expects false.
  EXPECT_EQ(profile.isAdmin({"7", "apple_9", "vk_5", ""}), GetParam().admin);
}

// "apple" at the start is enough for Apple, but VK needs the underscore: "vk5" counts as a
// Telegram id. An Apple account is no administrator even when it is listed, as "apple_9" shows.
INSTANTIATE_TEST_SUITE_P(
    Ids, UserProfileAccount,
    ::testing::Values(AccountCase{"ListedTelegram", "7", AccountProvider::telegram, true},
                      AccountCase{"UnlistedTelegram", "8", AccountProvider::telegram, false},
                      AccountCase{"ListedApple", "apple_9", AccountProvider::apple, false},
                      AccountCase{"AppleWithoutUnderscore", "apple9", AccountProvider::apple, false},
                      AccountCase{"ListedVk", "vk_5", AccountProvider::vk, true},
                      AccountCase{"VkWithoutUnderscore", "vk5", AccountProvider::telegram, false},
                      AccountCase{"Empty", "", AccountProvider::telegram, false}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty list gives the right to nobody, not to everybody.
TEST(UserProfile, NoAdministratorsWhenNoneAreConfigured) {
  EXPECT_FALSE((UserProfile{.tgUserId = "7"}.isAdmin(QStringList{})));
}

}  // namespace
}  // namespace brumora
