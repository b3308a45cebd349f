/*
 * Turns version text into UTC instants and compares those, so plain dates and date-times can be
 * ordered against each other.
 */
#include "updates/rulesets/ruleset_version.h"

#include <regex>
#include <string>

namespace vesk::updates {

namespace {

// Callers pass only digit groups matched by the patterns, six digits at most, so the conversion
// neither fails nor overflows.
int number(const std::string& digits) { return std::stoi(digits); }

}  // namespace

std::optional<RulesetInstant> parseRulesetVersion(std::string_view text) {
  using namespace std::chrono;
  static const std::regex kDate(R"(^([0-9]{4})-([0-9]{2})-([0-9]{2})$)");
  static const std::regex kDateTime(
      R"(^([0-9]{4})-([0-9]{2})-([0-9]{2})T([0-9]{2}):([0-9]{2}):([0-9]{2})(\.([0-9]+))?Z$)");
  const std::string value(text);
  std::smatch match;
  if (std::regex_match(value, match, kDate)) {
    const year_month_day date{year(number(match[1])), month(number(match[2])),
                              day(number(match[3]))};
    // Only a date that exists: 2023-02-29 and 2024-04-00 do not.
    if (!date.ok()) return std::nullopt;
    return RulesetInstant(sys_days(date));
  }
  if (std::regex_match(value, match, kDateTime)) {
    // Out-of-range fields carry over into the next unit, as ISO readers commonly do.
    const year_month first = year(number(match[1])) / January + months(number(match[2]) - 1);
    std::string fraction = match[8].str();
    // Pads or cuts to exactly six digits, so the number is in microseconds: ".5" gives 500000, a
    // missing fraction gives 0, and digits past the sixth are dropped.
    fraction = (fraction + "000000").substr(0, 6);
    // Counting from the first of the month makes overflow plain addition: "2024-02-30T25:00:00Z"
    // becomes 2 March, 01:00.
    return RulesetInstant(sys_days(first / 1) + days(number(match[3]) - 1) +
                          hours(number(match[4])) + minutes(number(match[5])) +
                          seconds(number(match[6])) + microseconds(number(fraction)));
  }
  return std::nullopt;
}

bool isNewerRulesetVersion(std::string_view version, std::string_view than) {
  const auto mine = parseRulesetVersion(version);
  if (!mine) return false;
  const auto other = parseRulesetVersion(than);
  // Equal instants are not newer: "2024-02-29" and "2024-02-29T00:00:00Z" give false either way
  // round.
  return !other || *mine > *other;
}

}  // namespace vesk::updates
