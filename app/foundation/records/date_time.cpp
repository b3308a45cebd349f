/*
 * Splits a DateTime into a millisecond instant, held by the QDateTime, and a rest of microseconds
 * beside it, and joins the two again for counts and text. hash and operator== both go by the
 * instant, the rest and whether the value is UTC, so equal values hash alike. Invalid values equal
 * one another and hash to 0.
 */
#include "records/date_time.h"

#include <cstdio>

#include <QTimeZone>

namespace vesk::foundation {

DateTime DateTime::fromMicrosecondsSinceEpoch(std::int64_t microseconds, bool utc) {
  std::int64_t millis = microseconds / 1000;
  std::int64_t rest = microseconds % 1000;
  // Division truncates toward zero, so a time before the epoch needs a borrow: -1 gives millis 0
  // and rest -1, which become -1 and 999.
  if (rest < 0) {
    rest += 1000;
    --millis;
  }
  const QDateTime instant = QDateTime::fromMSecsSinceEpoch(millis, Qt::UTC);
  return DateTime(utc ? instant : instant.toLocalTime(), static_cast<int>(rest));
}

std::int64_t DateTime::toMicrosecondsSinceEpoch() const {
  return toMSecsSinceEpoch() * 1000 + microsecond_;
}

bool DateTime::isUtc() const {
  return value_.timeSpec() == Qt::UTC ||
         (value_.timeSpec() == Qt::TimeZone && value_.timeZone() == QTimeZone::utc());
}

std::string DateTime::toText() const {
  if (!isValid()) return "null";
  std::string text = value_.toString(Qt::ISODateWithMs).toStdString();
  if (microsecond_ == 0) return text;
  // The microseconds go right after the three millisecond digits and before a zone suffix: ".123Z"
  // with 45 becomes ".123045Z".
  const auto point = text.find('.', text.find('T'));
  if (point == std::string::npos) return text;
  char digits[4];
  std::snprintf(digits, sizeof digits, "%03d", microsecond_);
  text.insert(point + 4, digits);
  return text;
}

std::size_t DateTime::hash() const {
  if (!isValid()) return 0;
  // From the parts, not toMicrosecondsSinceEpoch(): far years (a stored date-time may name one)
  // do not fit that in 64 bits.
  const std::size_t instant = std::hash<std::int64_t>{}(toMSecsSinceEpoch()) * 1009 +
                              static_cast<std::size_t>(microsecond_);
  return instant ^ (isUtc() ? 1 : 0);
}

bool operator==(const DateTime& a, const DateTime& b) {
  if (!a.isValid() || !b.isValid()) return a.isValid() == b.isValid();
  return a.toMSecsSinceEpoch() == b.toMSecsSinceEpoch() && a.microsecond_ == b.microsecond_ &&
         a.isUtc() == b.isUtc();
}

}  // namespace vesk::foundation
