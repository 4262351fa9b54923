#pragma once

#include "services/admin/admin_models.h"

#include <QList>
#include <QString>

#include <array>

class QIODevice;

namespace brumora {

// The users list's provider filters, in the order their chips are shown.
enum class UserFilter { all, withGames, apple, vk, telegram };
inline constexpr std::array kUserFilters{UserFilter::all, UserFilter::withGames, UserFilter::apple,
                                         UserFilter::vk, UserFilter::telegram};

[[nodiscard]] bool passesFilter(const AdminUser& user, UserFilter filter);
// The chip's label with its count, e.g. "🍎 Apple (3)".
[[nodiscard]] QString filterChipLabel(UserFilter filter, int count);

// The loaded users with what the search reads of each prepared once, so that filtering after a
// keystroke only scans texts already in lower case.
class AdminUserIndex {
 public:
  AdminUserIndex() = default;
  explicit AdminUserIndex(QList<AdminUser> users);

  [[nodiscard]] const QList<AdminUser>& users() const { return _users; }
  [[nodiscard]] const AdminUser& user(int index) const { return _users[index]; }
  [[nodiscard]] const QString& displayName(int index) const { return _displayNames[index]; }
  [[nodiscard]] int size() const { return static_cast<int>(_users.size()); }
  // Users passing each filter, whatever the search.
  [[nodiscard]] int count(UserFilter filter) const { return _counts[static_cast<int>(filter)]; }
  // The sum of every user's games, a count below 0 taken as 0. It stops at the largest qint64
  // when the true sum lies beyond it, and then `totalGamesOutOfRange` is true.
  [[nodiscard]] qint64 totalGames() const { return _totalGames; }
  [[nodiscard]] bool totalGamesOutOfRange() const { return _totalGamesOutOfRange; }
  // The figure shown for the sum: its digits, or "> " and the largest qint64 when out of range.
  [[nodiscard]] QString totalGamesText() const;

  // The indices, in list order, of the users passing both the search and the filter. The query
  // is trimmed and compared in lower case with the user name, full name, id, shown name, every
  // team and tournament name and the recent match.
  [[nodiscard]] QList<int> filtered(const QString& query, UserFilter filter) const;

 private:
  QList<AdminUser> _users;
  QStringList _displayNames;
  // Per user its searched fields in lower case, each followed by a separator no query holds.
  QStringList _haystacks;
  std::array<int, kUserFilters.size()> _counts{};
  qint64 _totalGames = 0;
  bool _totalGamesOutOfRange = false;
};

// The lines of a dataset that hold something besides blanks, read from `device` to its end.
[[nodiscard]] qint64 countNonBlankLines(QIODevice& device);

}  // namespace brumora
