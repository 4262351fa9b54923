#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace brumora {

// A point in time with microsecond precision that remembers whether it was given in UTC or in
// local time, as stored "createdAt" texts do. Local values are written without a zone suffix,
// UTC values with "Z".
class DateTime {
 public:
  DateTime() = default;
  // Microseconds since the Unix epoch.
  static DateTime fromMicroseconds(std::int64_t us, bool utc);
  static DateTime now();  // local
  static DateTime nowUtc();
  // Local date-time from calendar fields (month 1-12).
  static DateTime local(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                        int millisecond = 0, int microsecond = 0);
  static DateTime utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                      int millisecond = 0, int microsecond = 0);

  // Lenient ISO-8601: date alone, "T" or a space, fractions of a second (extra digits beyond
  // microseconds are dropped), "Z" or a zone offset (such values are UTC). Empty on failure.
  [[nodiscard]] static std::optional<DateTime> tryParse(const QString& text);

  // "2026-03-05T14:07:09.250", with three more digits when microseconds are not zero, "Z" for UTC.
  [[nodiscard]] QString toIso8601() const;

  [[nodiscard]] std::int64_t microsecondsSinceEpoch() const { return _us; }
  [[nodiscard]] std::int64_t millisecondsSinceEpoch() const;
  [[nodiscard]] bool isUtc() const { return _utc; }
  [[nodiscard]] DateTime toLocal() const { return fromMicroseconds(_us, false); }
  [[nodiscard]] DateTime toUtc() const { return fromMicroseconds(_us, true); }

  struct Fields {
    int year, month, day, hour, minute, second, millisecond, microsecond;
  };
  // Calendar fields in this value's own zone (local or UTC).
  [[nodiscard]] Fields fields() const;
  // "dd.MM.yyyy" of the calendar date in this value's zone.
  [[nodiscard]] QString dayMonthYear() const;

  friend bool operator==(const DateTime& a, const DateTime& b) {
    return a._us == b._us && a._utc == b._utc;
  }
  friend auto operator<=>(const DateTime& a, const DateTime& b) { return a._us <=> b._us; }

 private:
  DateTime(std::int64_t us, bool utc) : _us(us), _utc(utc) {}
  std::int64_t _us = 0;
  bool _utc = false;
};

}  // namespace brumora
