// The users list's search, filters, chip labels and the dataset's line count.
#include "screens/admin/core/admin_user_filter.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <limits>

namespace brumora {
namespace {

AdminUser user(QString id, QString username, QString fullName, QStringList teams = {},
               QStringList tournaments = {}, std::optional<QString> match = {},
               std::optional<QString> provider = {}, qint64 games = 0) {
  return {.tgUserId = std::move(id),
          .username = std::move(username),
          .fullName = std::move(fullName),
          .teamNames = std::move(teams),
          .tournamentNames = std::move(tournaments),
          .recentMatch = std::move(match),
          .provider = std::move(provider),
          .gamesCount = games};
}

QStringList idsOf(const AdminUserIndex& index, const QList<int>& rows) {
  QStringList ids;
  for (int row : rows) ids << index.user(row).tgUserId;
  return ids;
}

class UserIndex : public ::testing::Test {
 protected:
  AdminUserIndex index{{
      user("101", "alice_k", "Алиса Кёрлинг", {"Сборная Москвы"}, {"Кубок Волги"}, "Москва — Казань", {}, 3),
      user("vk_202", "vk_202", "", {"Team Rock"}, {}, {}, {}, 0),
      user("apple_303", "Apple User 303", "", {}, {"Winter Open"}, {}, QStringLiteral("vk"), 5),
      user("404", "", "", {}, {}, "Звезда — Ледокол", {}, 1),
  }};
};

TEST_F(UserIndex, SearchIsATrimmedCaseInsensitiveSubstringOfEveryField) {
  const struct {
    const char* query;
    QStringList ids;
  } cases[] = {
      {"", {"101", "vk_202", "apple_303", "404"}},
      {"   ", {"101", "vk_202", "apple_303", "404"}},
      {"ALICE_K", {"101"}},                 // user name
      {"  АЛИСА  ", {"101"}},               // full name, Cyrillic in upper case, blanks around
      {"vk_2", {"vk_202"}},                 // id
      {"команда «team", {"vk_202"}},        // the shown name only (made from the team)
      {"сборная", {"101"}},                 // team
      {"WINTER", {"apple_303"}},            // tournament
      {"ледокол", {"404"}},                 // recent match
      {"кубок волги", {"101"}},
      {"apple id (", {"apple_303"}},        // the shown name made from the id
      {"o", {"vk_202", "apple_303"}},       // "Team Rock", "Winter Open"
      {"nobody", {}},
      {"кёрлинг ", {"101"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(idsOf(index, index.filtered(QString::fromUtf8(c.query), UserFilter::all)), c.ids) << c.query;
  }
}

TEST_F(UserIndex, FieldsAreNotSearchedAcrossTheirBoundaries) {
  // "alice_k" then "Алиса": the end of one field and the start of the next do not make a match.
  EXPECT_TRUE(index.filtered(QStringLiteral("k алиса"), UserFilter::all).isEmpty());
  EXPECT_TRUE(index.filtered(QStringLiteral("_k\x1F"), UserFilter::all).isEmpty());
}

TEST_F(UserIndex, FiltersAndTheirCountsOverAllUsers) {
  const struct {
    UserFilter filter;
    QStringList ids;
    const char* label;
  } cases[] = {
      {UserFilter::all, {"101", "vk_202", "apple_303", "404"}, "Все (4)"},
      {UserFilter::withGames, {"101", "apple_303", "404"}, "🎮 С играми (3)"},
      // An id beginning with "apple" and the provider "vk": Apple and VK both, never Telegram.
      {UserFilter::apple, {"apple_303"}, "🍎 Apple (1)"},
      {UserFilter::vk, {"vk_202", "apple_303"}, "VK (2)"},
      {UserFilter::telegram, {"101", "404"}, "✈️ Telegram (2)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(idsOf(index, index.filtered({}, c.filter)), c.ids);
    EXPECT_EQ(filterChipLabel(c.filter, index.count(c.filter)), QString::fromUtf8(c.label));
  }
  EXPECT_EQ(index.totalGames(), 9);
  // The search and the filter together.
  EXPECT_EQ(idsOf(index, index.filtered(QStringLiteral("o"), UserFilter::withGames)), QStringList{"apple_303"});
}

TEST(UserIndexTotal, TheGameTotalStopsAtTheLargestCountAndSaysSo) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  const struct {
    QList<std::int64_t> counts;
    std::int64_t total;
    bool outOfRange;
    const char* text;
  } cases[] = {
      {{kMax, 3}, kMax, true, "> 9223372036854775807"},
      {{3, kMax, kMax}, kMax, true, "> 9223372036854775807"},
      {{kMax - 3, 3}, kMax, false, "9223372036854775807"},
      // A count below 0 is no count: it takes nothing away.
      {{5, -7, std::numeric_limits<std::int64_t>::min()}, 5, false, "5"},
      {{}, 0, false, "0"},
  };
  for (const auto& c : cases) {
    QList<AdminUser> users;
    for (std::int64_t count : c.counts) {
      AdminUser user;
      user.gamesCount = count;
      users << user;
    }
    const AdminUserIndex index(users);
    EXPECT_EQ(index.totalGames(), c.total) << c.text;
    EXPECT_EQ(index.totalGamesOutOfRange(), c.outOfRange) << c.text;
    EXPECT_EQ(index.totalGamesText(), QString::fromLatin1(c.text));
  }
}

TEST(DatasetLines, CountsTheLinesThatAreNotBlank) {
  const struct {
    QByteArray text;
    qint64 count;
  } cases[] = {
      {"", 0},
      {"{\"a\":1}", 1},
      {"{\"a\":1}\n\n{\"b\":2}", 2},
      {"{\"a\":1}\n \t \n{\"b\":2}\n", 2},
      {"\r\n{\"a\":1}\r\n{\"b\":2}\r\n", 2},
      {"{\"c\":\"ё\"}\n" + QByteArray(100000, 'x') + "\n\n", 2},  // a line longer than one read
  };
  for (const auto& c : cases) {
    QBuffer buffer;
    buffer.setData(c.text);
    buffer.open(QIODevice::ReadOnly);
    EXPECT_EQ(countNonBlankLines(buffer), c.count) << c.text.left(40).toStdString();
  }
}

}  // namespace
}  // namespace brumora
