#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include <QDateTime>

namespace vesk::foundation {

// A date-time as records and the database keep it: a QDateTime (to the millisecond, UTC or local
// time) and the microseconds within its millisecond. Two are equal when they name the same
// instant to the microsecond and are both UTC or both not.
class DateTime {
 public:
  DateTime() = default;
  // Implicit both ways, so that a QDateTime is one (with no microseconds past its millisecond)
  // and one serves where Qt takes a QDateTime.
  DateTime(QDateTime value, int microsecond = 0)  // NOLINT(google-explicit-constructor)
      : value_(std::move(value)), microsecond_(value_.isValid() ? microsecond : 0) {}
  operator QDateTime() const { return value_; }  // NOLINT(google-explicit-constructor)

  static DateTime fromMicrosecondsSinceEpoch(std::int64_t microseconds, bool utc);
  static DateTime currentDateTime() { return QDateTime::currentDateTime(); }
  static DateTime currentDateTimeUtc() { return QDateTime::currentDateTimeUtc(); }

  const QDateTime& toQDateTime() const { return value_; }
  // The microseconds past the whole millisecond, 0 to 999.
  int microsecond() const { return microsecond_; }
  std::int64_t toMicrosecondsSinceEpoch() const;
  bool isUtc() const;

  bool isValid() const { return value_.isValid(); }
  Qt::TimeSpec timeSpec() const { return value_.timeSpec(); }
  QDate date() const { return value_.date(); }
  QTime time() const { return value_.time(); }
  qint64 toMSecsSinceEpoch() const { return value_.toMSecsSinceEpoch(); }
  qint64 toSecsSinceEpoch() const { return value_.toSecsSinceEpoch(); }
  DateTime toUTC() const { return DateTime(value_.toUTC(), microsecond_); }
  DateTime toLocalTime() const { return DateTime(value_.toLocalTime(), microsecond_); }
  DateTime addSecs(qint64 seconds) const { return DateTime(value_.addSecs(seconds), microsecond_); }
  DateTime addDays(qint64 days) const { return DateTime(value_.addDays(days), microsecond_); }
  qint64 secsTo(const QDateTime& other) const { return value_.secsTo(other); }
  qint64 msecsTo(const QDateTime& other) const { return value_.msecsTo(other); }

  // ISO 8601 with milliseconds, and three more digits when there are microseconds.
  std::string toText() const;
  std::size_t hash() const;

  friend bool operator==(const DateTime& a, const DateTime& b);
  friend bool operator==(const DateTime& a, const QDateTime& b) { return a == DateTime(b); }

 private:
  QDateTime value_;
  int microsecond_ = 0;
};

}  // namespace vesk::foundation

template <>
struct std::hash<vesk::foundation::DateTime> {
  std::size_t operator()(const vesk::foundation::DateTime& value) const { return value.hash(); }
};
