/*
 * Converts between microseconds since the Unix epoch, calendar fields and ISO text. Calendar
 * fields are first turned into "wall" microseconds, counted as if they were UTC, with integer date
 * arithmetic that is independent of Qt. For local values two helpers then translate between wall
 * time and real time through QDateTime, which knows the zone's offset. Parsing and the factories
 * go from fields to microseconds; fields() goes back, and both text forms are built on it.
 */
#include "json/date_time.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

namespace brumora {

namespace {

constexpr std::int64_t kUsPerSecond = 1'000'000;
constexpr std::int64_t kUsPerDay = 86'400 * kUsPerSecond;

// Days since 1970-01-01 of a proleptic Gregorian date; any month and day values (overflow
// carries into the next larger field, as lenient ISO readers do).
std::int64_t daysFromCivil(std::int64_t y, std::int64_t m, std::int64_t d) {
  // Normalise the month into 1..12 first.
  y += (m - 1) >= 0 ? (m - 1) / 12 : -((12 - m) / 12);
  // Month 14 of 2025 becomes February 2026, and month 0 becomes December of the year before.
  m = ((m - 1) % 12 + 12) % 12 + 1;
  // Years are counted from March here, so a leap day is the last day of its year and January and
  // February belong to the year before.
  y -= m <= 2;
  // Rounds down for negative years too, which keeps `yoe` within 0 to 399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  // Days from 1 March to the first of the month: 0 for March, 31 for April, 61 for May.
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 146097 is the number of days in 400 years, 719468 the days from 1 March of year 0 to
  // 1970-01-01. The day is simply added, so day 32 of January lands on 1 February. For 1970-01-01:
  // 4 * 146097 + 135080 - 719468 = 0.
  return era * 146097 + doe - 719468 + (d - 1);
}

// The inverse of daysFromCivil, with the same eras and March-based years. Day 0 gives era 4, year
// 369 of the era and day 306 of that year, which is 1 January 1970.
void civilFromDays(std::int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  // Takes the leap days out before dividing by 365, so the last day of a leap year does not spill
  // into the next year.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t y = yoe + era * 400;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February go back to the calendar year that follows their March-based one.
  year = static_cast<int>(y + (month <= 2));
}

// C++ division rounds towards zero; times before 1970 need rounding down, so that -1 microsecond
// falls in millisecond -1 and day -1 and leaves a remainder that is not negative.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Wall-clock microseconds (as if UTC) of a local time -> real microseconds since the epoch.
std::int64_t localWallToEpoch(std::int64_t wallUs) {
  const std::int64_t days = floorDiv(wallUs, kUsPerDay);
  const std::int64_t inDay = wallUs - days * kUsPerDay;
  int y = 0, m = 0, d = 0;
  civilFromDays(days, y, m, d);
  const std::int64_t ms = inDay / 1000;
  // QDate has no year 0 (1 BC is -1), where the civil arithmetic here counts 1 BC as year 0.
  const QDate date(y > 0 ? y : y - 1, m, d);
  const QDateTime local(date, QTime(0, 0).addMSecs(static_cast<int>(ms)));
  // QDateTime holds whole milliseconds, so the microseconds below them are kept aside and added
  // back.
  const std::int64_t subMs = inDay % 1000;
  return local.toMSecsSinceEpoch() * 1000 + subMs;
}

// Uses the offset in force at that very instant, so summer and winter times each get their own.
std::int64_t epochToLocalWall(std::int64_t us) {
  const std::int64_t ms = floorDiv(us, 1000);
  const std::int64_t subMs = us - ms * 1000;
  const QDateTime dt = QDateTime::fromMSecsSinceEpoch(ms);
  const std::int64_t offsetSeconds = dt.offsetFromUtc();
  return ms * 1000 + subMs + offsetSeconds * kUsPerSecond;
}

QString pad(std::int64_t v, int width) {
  return QString::number(v).rightJustified(width, QLatin1Char('0'));
}

}  // namespace

DateTime DateTime::fromMicroseconds(std::int64_t us, bool utc) { return DateTime(us, utc); }

DateTime DateTime::now() {
  return DateTime(QDateTime::currentMSecsSinceEpoch() * 1000, false);
}

DateTime DateTime::nowUtc() { return DateTime(QDateTime::currentMSecsSinceEpoch() * 1000, true); }

// Fields beyond their range carry over: hour 25 is one o'clock on the next day.
DateTime DateTime::local(int year, int month, int day, int hour, int minute, int second,
                         int millisecond, int microsecond) {
  const std::int64_t wall = daysFromCivil(year, month, day) * kUsPerDay +
                            (std::int64_t(hour) * 3600 + minute * 60 + second) * kUsPerSecond +
                            std::int64_t(millisecond) * 1000 + microsecond;
  return DateTime(localWallToEpoch(wall), false);
}

DateTime DateTime::utc(int year, int month, int day, int hour, int minute, int second,
                       int millisecond, int microsecond) {
  const std::int64_t us = daysFromCivil(year, month, day) * kUsPerDay +
                          (std::int64_t(hour) * 3600 + minute * 60 + second) * kUsPerSecond +
                          std::int64_t(millisecond) * 1000 + microsecond;
  return DateTime(us, true);
}

std::optional<DateTime> DateTime::tryParse(const QString& text) {
  static const QRegularExpression re(QStringLiteral(
      R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d)(?:[ T](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?)"
      R"(( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?$)"));
  const auto match = re.match(text);
  if (!match.hasMatch()) return std::nullopt;
  // A group that is not in the text counts as 0, so a date alone means midnight.
  auto num = [&](int group) -> std::int64_t {
    const QString g = match.captured(group);
    return g.isEmpty() ? 0 : g.toLongLong();
  };
  const std::int64_t year = num(1);
  const std::int64_t month = num(2);
  const std::int64_t day = num(3);
  const std::int64_t hour = num(4);
  const std::int64_t minute = num(5);
  const std::int64_t second = num(6);
  std::int64_t fraction = 0;
  {
    const QString f = match.captured(7);
    // Reads exactly six digits, filling up with zeros: ".25" gives 250000 and ".1234567" gives
    // 123456.
    for (int i = 0; i < 6; ++i) {
      fraction = fraction * 10 + (i < f.size() ? f.at(i).digitValue() : 0);
    }
  }
  std::int64_t wall = daysFromCivil(year, month, day) * kUsPerDay +
                      (hour * 3600 + minute * 60 + second) * kUsPerSecond + fraction;
  const bool hasZone = !match.captured(8).isEmpty();
  if (!hasZone) return DateTime(localWallToEpoch(wall), false);
  const QString sign = match.captured(9);
  if (!sign.isEmpty()) {
    const std::int64_t offsetMinutes = num(10) * 60 + num(11);
    // A zone ahead of UTC is subtracted: 14:00+02:00 is 12:00 UTC. For "Z" the sign is empty and
    // nothing is shifted.
    wall += (sign == QLatin1String("-") ? 1 : -1) * offsetMinutes * 60 * kUsPerSecond;
  }
  // The offset itself is not remembered; the value is written back with "Z".
  return DateTime(wall, true);
}

std::int64_t DateTime::millisecondsSinceEpoch() const { return floorDiv(_us, 1000); }

DateTime::Fields DateTime::fields() const {
  const std::int64_t wall = _utc ? _us : epochToLocalWall(_us);
  const std::int64_t days = floorDiv(wall, kUsPerDay);
  // Not negative, thanks to floorDiv, so the divisions below give proper clock fields before 1970
  // as well.
  std::int64_t inDay = wall - days * kUsPerDay;
  Fields f{};
  civilFromDays(days, f.year, f.month, f.day);
  f.hour = static_cast<int>(inDay / (3600 * kUsPerSecond));
  inDay %= 3600 * kUsPerSecond;
  f.minute = static_cast<int>(inDay / (60 * kUsPerSecond));
  inDay %= 60 * kUsPerSecond;
  f.second = static_cast<int>(inDay / kUsPerSecond);
  inDay %= kUsPerSecond;
  f.millisecond = static_cast<int>(inDay / 1000);
  f.microsecond = static_cast<int>(inDay % 1000);
  return f;
}

QString DateTime::toIso8601() const {
  const Fields f = fields();
  QString year;
  // Other years get a sign and six digits, such as "+012026", which tryParse reads back.
  if (f.year >= 0 && f.year <= 9999) {
    year = pad(f.year, 4);
  } else {
    year = (f.year < 0 ? QStringLiteral("-") : QStringLiteral("+")) + pad(std::abs(f.year), 6);
  }
  QString out = year + QLatin1Char('-') + pad(f.month, 2) + QLatin1Char('-') + pad(f.day, 2) +
                QLatin1Char('T') + pad(f.hour, 2) + QLatin1Char(':') + pad(f.minute, 2) +
                QLatin1Char(':') + pad(f.second, 2) + QLatin1Char('.') + pad(f.millisecond, 3);
  if (f.microsecond != 0) out += pad(f.microsecond, 3);
  if (_utc) out += QLatin1Char('Z');
  return out;
}

QString DateTime::dayMonthYear() const {
  const Fields f = fields();
  return pad(f.day, 2) + QLatin1Char('.') + pad(f.month, 2) + QLatin1Char('.') + pad(f.year, 4);
}

}  // namespace brumora
