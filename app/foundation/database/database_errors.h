#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vesk::foundation {

// One column of a refused write and why.
struct ValidationProblem {
  std::string column;
  std::string reason;
  bool operator==(const ValidationProblem&) const = default;
};

// A write refused before it reached SQLite because its companion breaks the table's rules.
class InvalidDataError : public std::runtime_error {
 public:
  InvalidDataError(std::string table, std::vector<ValidationProblem> problems);
  const std::string& table() const { return table_; }
  const std::vector<ValidationProblem>& problems() const { return problems_; }

 private:
  std::string table_;
  std::vector<ValidationProblem> problems_;
};

// A stored value that cannot become a row field (an unknown enumeration name, an unreadable
// date-time, a missing column).
class RowMappingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A field value that has no storage form.
class ValueMappingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The database file could not be reached or read at open.
class DatabaseOpenError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A statement that cannot run any more: the database was shut down, or the transaction it was
// issued in had already ended.
class DatabaseStateError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

}  // namespace vesk::foundation

namespace vesk::foundation::validation {

// The reasons a companion check gives.
inline constexpr std::string_view kRequired = "This value was required, but isn't present";
inline constexpr std::string_view kNotNullable =
    "This column is not nullable and doesn't have a default value. Null fields thus can't be "
    "inserted.";
std::string minLength(std::size_t length);

}  // namespace vesk::foundation::validation
