/*
 * Sorts accounts into filters, searches them and totals their games, and also counts the lines of
 * a text device. The index prepares display names, lower-case search texts, counts and the total
 * once, in its constructor. Its lists run in parallel, so position i means the same user in each,
 * and filtered() returns such positions in the original order.
 */
#include "screens/admin/core/admin_user_filter.h"

#include <QIODevice>

#include <limits>

namespace brumora {

namespace {

// Ends every field of a haystack; a trimmed query holding it is searched field by field.
constexpr QChar kFieldEnd = QChar(0x1F);

// Both ways of searching take their fields from here, so they cover the same ones.
QStringList searchedFields(const AdminUser& user, const QString& displayName) {
  QStringList fields{user.username, user.fullName, user.tgUserId, displayName};
  fields += user.teamNames;
  fields += user.tournamentNames;
  if (user.recentMatch) fields << *user.recentMatch;
  return fields;
}

}  // namespace

bool passesFilter(const AdminUser& user, UserFilter filter) {
  switch (filter) {
    case UserFilter::all: return true;
    case UserFilter::withGames: return user.gamesCount >= 1;
    case UserFilter::apple: return user.isApple();
    case UserFilter::vk: return user.isVk();
    case UserFilter::telegram: return user.isTelegram();
  }
  // Reached only by a value outside the enum, which lets the user through.
  return true;
}

QString filterChipLabel(UserFilter filter, int count) {
  QString name;
  switch (filter) {
    case UserFilter::all: name = QStringLiteral("Все"); break;
    case UserFilter::withGames: name = QStringLiteral("🎮 С играми"); break;
    case UserFilter::apple: name = QStringLiteral("🍎 Apple"); break;
    case UserFilter::vk: name = QStringLiteral("VK"); break;
    case UserFilter::telegram: name = QStringLiteral("✈️ Telegram"); break;
  }
  return name + QStringLiteral(" (") + QString::number(count) + u')';
}

AdminUserIndex::AdminUserIndex(QList<AdminUser> users) : _users(std::move(users)) {
  _displayNames.reserve(_users.size());
  _haystacks.reserve(_users.size());
  for (const AdminUser& user : _users) {
    const QString shown = user.displayName();
    _displayNames << shown;
    QString haystack;
    for (const QString& field : searchedFields(user, shown)) {
      haystack += field.toLower();
      // Keeps a match from running across two fields: "ann" and "lee" are stored apart, so "nle"
      // finds nothing.
      haystack += kFieldEnd;
    }
    _haystacks << haystack;
    // A user counts under each filter passed, so the counts together can exceed the number of
    // users.
    for (UserFilter filter : kUserFilters)
      if (passesFilter(user, filter)) ++_counts[static_cast<int>(filter)];
    if (user.gamesCount > 0 && !_totalGamesOutOfRange) {
      qint64 sum = 0;
      // On overflow the total stays at the largest qint64 and later users are not added;
      // totalGamesText() then puts "> " before it.
      if (__builtin_add_overflow(_totalGames, user.gamesCount, &sum)) {
        _totalGames = std::numeric_limits<qint64>::max();
        _totalGamesOutOfRange = true;
      } else {
        _totalGames = sum;
      }
    }
  }
}

QString AdminUserIndex::totalGamesText() const {
  return _totalGamesOutOfRange ? QStringLiteral("> ") + QString::number(_totalGames) : QString::number(_totalGames);
}

QList<int> AdminUserIndex::filtered(const QString& query, UserFilter filter) const {
  // Lowered like the stored texts; a query of spaces becomes empty and leaves only the filter.
  const QString q = query.trimmed().toLower();
  const bool fieldByField = q.contains(kFieldEnd);
  QList<int> result;
  for (int i = 0; i < size(); ++i) {
    if (!passesFilter(_users[i], filter)) continue;
    if (!q.isEmpty()) {
      bool found = false;
      if (!fieldByField) {
        found = _haystacks[i].contains(q);
      } else {
        // With the separator in the query, the joined text could match across a field boundary, so
        // each field is tested alone.
        for (const QString& field : searchedFields(_users[i], _displayNames[i]))
          if (field.toLower().contains(q)) found = true;
      }
      if (!found) continue;
    }
    result << i;
  }
  return result;
}

qint64 countNonBlankLines(QIODevice& device) {
  qint64 count = 0;
  QByteArray pending;
  const auto finishLine = [&count](QByteArrayView line) {
    // Trimming makes a line of spaces or a lone carriage return blank.
    if (!QString::fromUtf8(line).trimmed().isEmpty()) ++count;
  };
  while (!device.atEnd()) {
    const QByteArray piece = device.read(64 * 1024);
    // A read that yields nothing before the end would otherwise repeat forever.
    if (piece.isEmpty()) break;
    pending += piece;
    qsizetype start = 0;
    for (qsizetype at = pending.indexOf('\n'); at >= 0; at = pending.indexOf('\n', start)) {
      finishLine(QByteArrayView(pending).sliced(start, at - start));
      start = at + 1;
    }
    // The unfinished tail waits for the next piece. Pieces "a\nb" and "c\n" give the lines "a" and
    // "bc", so 2, and a character split between pieces is decoded whole.
    pending.remove(0, start);
  }
  // Counts a last line without a newline; after a closing newline nothing is left to count.
  finishLine(pending);
  return count;
}

}  // namespace brumora
