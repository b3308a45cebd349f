#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <QDateTime>

#include "records/date_time.h"
#include "records/enum_names.h"

namespace vesk::foundation {

// A value as SQLite holds it: NULL, a 64-bit integer, a real or a text (blobs are read as text).
using SqlValue = std::variant<std::nullptr_t, std::int64_t, double, std::string>;

// The durations the tables store (whole seconds on disk).
using Duration = std::chrono::microseconds;

std::string sqlValueText(const SqlValue& value);

// ---- storage forms --------------------------------------------------------------------------

// A date-time as stored: UTC as "YYYY-MM-DDTHH:MM:SS.mmmZ", any other time as its wall time and
// " +HH:MM"; three more digits after the milliseconds when there are microseconds. Throws
// ValueMappingError for an offset that is not a whole number of minutes.
std::string dateTimeToSql(const DateTime& value);
// A stored date-time, to the microsecond: with an offset it comes back as local time for that
// instant, without one as UTC. Empty when the text is no date-time.
std::optional<DateTime> dateTimeFromSql(std::string_view text);

// Whole seconds, truncated toward zero.
std::int64_t durationToSql(Duration value);

SqlValue toSqlValue(const std::string& value);
SqlValue toSqlValue(std::string_view value);
SqlValue toSqlValue(const char* value);
SqlValue toSqlValue(std::int64_t value);
SqlValue toSqlValue(int value);
SqlValue toSqlValue(double value);
SqlValue toSqlValue(bool value);
SqlValue toSqlValue(const DateTime& value);
SqlValue toSqlValue(Duration value);
SqlValue toSqlValue(std::nullptr_t);
template <NamedEnum E>
SqlValue toSqlValue(E value) {
  return SqlValue(enumName(value));
}
template <class T>
SqlValue toSqlValue(const std::optional<T>& value) {
  return value ? toSqlValue(*value) : SqlValue(nullptr);
}

// ---- result rows ----------------------------------------------------------------------------

// One result row; columns are looked up by name.
class SqlRow {
 public:
  SqlRow(std::shared_ptr<const std::vector<std::string>> names, std::vector<SqlValue> values)
      : names_(std::move(names)), values_(std::move(values)) {}

  // The value of column `name`, or of "<prefix>.<name>" first when a prefix is given.
  const SqlValue* find(std::string_view name, std::string_view prefix = {}) const;
  const std::vector<std::string>& names() const { return *names_; }
  const std::vector<SqlValue>& values() const { return values_; }

  // Typed reads for custom selects; throw RowMappingError.
  std::int64_t readInt(std::string_view name) const;
  std::optional<std::int64_t> readOptionalInt(std::string_view name) const;
  std::string readText(std::string_view name) const;
  std::optional<std::string> readOptionalText(std::string_view name) const;

 private:
  std::shared_ptr<const std::vector<std::string>> names_;
  std::vector<SqlValue> values_;
};

// Reads the fields of one table's row, naming the table and column in every error.
class RowReader {
 public:
  RowReader(const SqlRow& row, std::string_view table, std::string_view prefix)
      : row_(row), table_(table), prefix_(prefix) {}

  std::string text(std::string_view column) const;
  std::optional<std::string> optionalText(std::string_view column) const;
  std::int64_t integer(std::string_view column) const;
  std::optional<std::int64_t> optionalInteger(std::string_view column) const;
  bool boolean(std::string_view column) const;
  DateTime dateTime(std::string_view column) const;
  std::optional<DateTime> optionalDateTime(std::string_view column) const;
  std::optional<Duration> optionalDuration(std::string_view column) const;

  template <NamedEnum E>
  E enumeration(std::string_view column) const {
    const std::string name = text(column);
    if (auto value = enumFromName<E>(name)) return *value;
    fail(column, "unknown " + std::string(enumTypeName(E{})) + " name [" + name + "]");
  }

 private:
  const SqlValue& value(std::string_view column) const;
  [[noreturn]] void fail(std::string_view column, const std::string& reason) const;

  const SqlRow& row_;
  std::string_view table_;
  std::string_view prefix_;
};

}  // namespace vesk::foundation
