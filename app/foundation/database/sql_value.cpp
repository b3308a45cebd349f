/*
 * Converts values between their C++ types and the forms SQLite holds, and checks them on the way
 * back. Writes go through the toSqlValue overloads, which reduce dates, durations and booleans to
 * text or integers. Reads start at SqlRow::find; RowReader adds the table's prefix to that lookup
 * and its name to errors. In both readers the non-nullable form calls the optional one and rejects
 * null, so a missing column, a null and a wrong type stay separate failures.
 */
#include "database/sql_value.h"

#include <cstdio>
#include <cstdlib>

#include <QRegularExpression>
#include <QTimeZone>

#include "database/database_errors.h"

namespace vesk::foundation {
namespace {

// Gives the two year forms that the pattern in dateTimeFromSql accepts: four digits, or a sign and
// six. 2024 becomes "2024", 12024 becomes "+012024" and -5 becomes "-000005".
std::string yearText(int year) {
  char buffer[16];
  if (year >= 0 && year <= 9999)
    std::snprintf(buffer, sizeof buffer, "%04d", year);
  else
    std::snprintf(buffer, sizeof buffer, "%c%06d", year < 0 ? '-' : '+', std::abs(year));
  return buffer;
}

// Wall date and time with milliseconds, and the microseconds after them when there are any.
std::string wallText(const QDate& date, const QTime& time, int microsecond) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "-%02d-%02dT%02d:%02d:%02d.%03d", date.month(), date.day(),
                time.hour(), time.minute(), time.second(), time.msec());
  std::string text = yearText(date.year()) + buffer;
  // The three digits extend the fraction already written, so the zero padding matters: 123 ms and
  // 7 µs give ".123007", while an unpadded 7 would read back as 123.7 ms.
  if (microsecond != 0) {
    std::snprintf(buffer, sizeof buffer, "%03d", microsecond);
    text += buffer;
  }
  return text;
}

std::string offsetText(int seconds) {
  const int magnitude = std::abs(seconds);
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "%c%02d:%02d:%02d", seconds < 0 ? '-' : '+',
                magnitude / 3600, magnitude / 60 % 60, magnitude % 60);
  return buffer;
}

}  // namespace

std::string sqlValueText(const SqlValue& value) {
  struct Visitor {
    std::string operator()(std::nullptr_t) const { return "NULL"; }
    std::string operator()(std::int64_t v) const { return std::to_string(v); }
    std::string operator()(double v) const { return std::to_string(v); }
    std::string operator()(const std::string& v) const { return v; }
  };
  return std::visit(Visitor{}, value);
}

std::string dateTimeToSql(const DateTime& value) {
  const std::string wall = wallText(value.date(), value.time(), value.microsecond());
  // UTC leaves here, so a zero offset on a non-UTC time is still written as " +00:00".
  if (value.isUtc()) return wall + "Z";
  const int offset = value.toQDateTime().offsetFromUtc();
  // The stored form has no place for seconds of offset; dropping them would move the instant, so
  // the value is refused.
  if (offset % 60 != 0)
    throw ValueMappingError("Cannot be mapped to SQL: Invalid UTC offset " + offsetText(offset));
  // The sign is written separately, so hours and minutes come from the magnitude: -19800 seconds
  // is 330 minutes and gives " -05:30".
  const int minutes = std::abs(offset) / 60;
  char zone[16];
  std::snprintf(zone, sizeof zone, " %c%02d:%02d", offset < 0 ? '-' : '+', minutes / 60,
                minutes % 60);
  return wall + zone;
}

std::optional<DateTime> dateTimeFromSql(std::string_view text) {
  // Never destroyed: the database's worker thread may still read rows while the process's
  // statics are torn down at exit.
  static const auto* const pattern = new QRegularExpression(
      R"(^([+-]\d{6}|\d{4})-(\d\d)-(\d\d)(?:[T ](\d\d):(\d\d)(?::(\d\d)(?:[.,](\d+))?)?)"
      R"((?:\s*([Zz])|\s*([+-])(\d\d)(?::?(\d\d))?)?)?$)");
  // The time is optional, and a zone can only follow a time. Seconds, fraction and the minutes of
  // an offset may each be left out.
  const auto match = pattern->match(QString::fromUtf8(text.data(), qsizetype(text.size())));
  if (!match.hasMatch()) return std::nullopt;
  // A group that took no part in the match is an empty string, which toInt turns into 0.
  // "2024-05-01" therefore reads as midnight.
  const auto number = [&](int group) { return match.captured(group).toInt(); };
  const QDate date(number(1), number(2), number(3));
  // The fraction to the microsecond; digits past it are dropped.
  int millis = 0;
  int micros = 0;
  if (match.hasCaptured(7)) {
    // Padding on the right keeps the digits' decimal weight: ".5" becomes "500000", so 500 ms and
    // 0 µs; ".1234567" is cut to "123456", so 123 ms and 456 µs.
    const QString digits = match.captured(7).left(6).leftJustified(6, '0');
    millis = digits.left(3).toInt();
    micros = digits.mid(3).toInt();
  }
  const QTime time(number(4), number(5), number(6), millis);
  // The pattern checks only digits, so month 13 or hour 25 gets this far and is turned away here.
  if (!date.isValid() || !time.isValid()) return std::nullopt;
  QDateTime wall(date, time, Qt::UTC);
  // Group 9 is the offset's sign. Text ending in Z and text with no zone both lack it and stay
  // UTC.
  if (!match.hasCaptured(9)) return DateTime(wall, micros);
  const int offset = (number(10) * 60 + number(11)) * 60;
  // The wall time was built as if it were UTC, so the offset is taken away to reach the instant:
  // 12:00 +02:00 becomes 10:00 UTC.
  const QDateTime instant = wall.addSecs(match.captured(9) == "-" ? offset : -offset);
  return DateTime(instant.toLocalTime(), micros);
}

std::int64_t durationToSql(Duration value) { return value.count() / 1'000'000; }

SqlValue toSqlValue(const std::string& value) { return value; }
SqlValue toSqlValue(std::string_view value) { return std::string(value); }
// Without this overload a string literal would choose the bool one, since pointer to bool is a
// built-in conversion and ranks above building a string.
SqlValue toSqlValue(const char* value) { return std::string(value); }
SqlValue toSqlValue(std::int64_t value) { return value; }
// Keeps a plain int from being ambiguous between the 64-bit, double and bool overloads.
SqlValue toSqlValue(int value) { return std::int64_t{value}; }
SqlValue toSqlValue(double value) { return value; }
SqlValue toSqlValue(bool value) { return std::int64_t{value ? 1 : 0}; }
SqlValue toSqlValue(const DateTime& value) {
  // An invalid date-time is stored as NULL, so it never reaches the text formatter.
  return value.isValid() ? SqlValue(dateTimeToSql(value)) : SqlValue(nullptr);
}
SqlValue toSqlValue(Duration value) { return durationToSql(value); }
SqlValue toSqlValue(std::nullptr_t) { return nullptr; }

// ---- SqlRow ---------------------------------------------------------------------------------

const SqlValue* SqlRow::find(std::string_view name, std::string_view prefix) const {
  const auto& names = *names_;
  if (!prefix.empty()) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      const std::string_view candidate = names[i];
      // The size test comes first and keeps the index in range. Prefix "p" and name "id" match
      // only a four-character "p.id".
      if (candidate.size() == prefix.size() + 1 + name.size() && candidate.starts_with(prefix) &&
          candidate[prefix.size()] == '.' && candidate.ends_with(name))
        return &values_[i];
    }
  }
  // Falls back to the bare name, also after a prefix found nothing. With duplicate names the first
  // column wins. The pointer refers into this row's values and is valid only while they are.
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return &values_[i];
  return nullptr;
}

std::int64_t SqlRow::readInt(std::string_view name) const {
  if (auto value = readOptionalInt(name)) return *value;
  throw RowMappingError("column [" + std::string(name) + "] is null");
}

std::optional<std::int64_t> SqlRow::readOptionalInt(std::string_view name) const {
  const SqlValue* value = find(name);
  if (!value) throw RowMappingError("no column [" + std::string(name) + "] in the result");
  if (std::holds_alternative<std::nullptr_t>(*value)) return std::nullopt;
  if (auto integer = std::get_if<std::int64_t>(value)) return *integer;
  // A real loses its fraction toward zero: 2.9 reads as 2.
  if (auto real = std::get_if<double>(value)) return static_cast<std::int64_t>(*real);
  throw RowMappingError("column [" + std::string(name) + "] holds no integer");
}

std::string SqlRow::readText(std::string_view name) const {
  if (auto value = readOptionalText(name)) return *value;
  throw RowMappingError("column [" + std::string(name) + "] is null");
}

std::optional<std::string> SqlRow::readOptionalText(std::string_view name) const {
  const SqlValue* value = find(name);
  if (!value) throw RowMappingError("no column [" + std::string(name) + "] in the result");
  if (std::holds_alternative<std::nullptr_t>(*value)) return std::nullopt;
  // Numbers are turned into text here, whereas RowReader::optionalText rejects them.
  return sqlValueText(*value);
}

// ---- RowReader ------------------------------------------------------------------------------

const SqlValue& RowReader::value(std::string_view column) const {
  const SqlValue* found = row_.find(column, prefix_);
  if (!found) fail(column, "the column is missing from the result");
  return *found;
}

void RowReader::fail(std::string_view column, const std::string& reason) const {
  // Always throws, which is why callers may end on a fail call without returning a value.
  throw RowMappingError("cannot read " + std::string(table_) + "." + std::string(column) + ": " +
                        reason);
}

std::optional<std::string> RowReader::optionalText(std::string_view column) const {
  const SqlValue& stored = value(column);
  if (std::holds_alternative<std::nullptr_t>(stored)) return std::nullopt;
  if (auto text = std::get_if<std::string>(&stored)) return *text;
  fail(column, "expected a text, found [" + sqlValueText(stored) + "]");
}

std::string RowReader::text(std::string_view column) const {
  if (auto stored = optionalText(column)) return *stored;
  fail(column, "null in a column that is not nullable");
}

std::optional<std::int64_t> RowReader::optionalInteger(std::string_view column) const {
  const SqlValue& stored = value(column);
  if (std::holds_alternative<std::nullptr_t>(stored)) return std::nullopt;
  if (auto integer = std::get_if<std::int64_t>(&stored)) return *integer;
  if (auto real = std::get_if<double>(&stored)) return static_cast<std::int64_t>(*real);
  fail(column, "expected an integer, found [" + sqlValueText(stored) + "]");
}

std::int64_t RowReader::integer(std::string_view column) const {
  if (auto stored = optionalInteger(column)) return *stored;
  fail(column, "null in a column that is not nullable");
}

bool RowReader::boolean(std::string_view column) const { return integer(column) != 0; }

std::optional<DateTime> RowReader::optionalDateTime(std::string_view column) const {
  const auto stored = optionalText(column);
  if (!stored) return std::nullopt;
  // Unparsable text is an error, not an empty result, so damaged data can't pass for null.
  if (auto parsed = dateTimeFromSql(*stored)) return parsed;
  fail(column, "not a date-time [" + *stored + "]");
}

DateTime RowReader::dateTime(std::string_view column) const {
  if (auto stored = optionalDateTime(column)) return *stored;
  fail(column, "null in a column that is not nullable");
}

std::optional<Duration> RowReader::optionalDuration(std::string_view column) const {
  const auto seconds = optionalInteger(column);
  if (!seconds) return std::nullopt;
  // Widens to microseconds without loss: a stored 90 becomes 90,000,000.
  return std::chrono::seconds(*seconds);
}

}  // namespace vesk::foundation
