/*
 * Gives refused writes their texts; an InvalidDataError carries its column problems both joined in
 * what() and as a list.
 */
#include "database/database_errors.h"

namespace vesk::foundation {
namespace {

std::string describe(const std::string& table, const std::vector<ValidationProblem>& problems) {
  std::string text = "Invalid data for " + table + ":";
  bool first = true;
  for (const auto& problem : problems) {
    // Problems a: x and b: y on table t read "Invalid data for t: a: x; b: y".
    text += (first ? " " : "; ") + problem.column + ": " + problem.reason;
    first = false;
  }
  return text;
}

}  // namespace

// The base is built first, so describe reads both arguments before they are moved from.
InvalidDataError::InvalidDataError(std::string table, std::vector<ValidationProblem> problems)
    : std::runtime_error(describe(table, problems)),
      table_(std::move(table)),
      problems_(std::move(problems)) {}

}  // namespace vesk::foundation

namespace vesk::foundation::validation {

std::string minLength(std::size_t length) {
  return "Must at least be " + std::to_string(length) + " characters long.";
}

}  // namespace vesk::foundation::validation
