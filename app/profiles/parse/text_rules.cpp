/*
 * Shared rules for reading numbers and times from headers and JSON. Input that does not read as a
 * number gives none, so callers choose between failing and ignoring it. Text numbers go through
 * parseWholeNumber first, which trims them with trimmedCopy.
 */
#include "profiles/parse/text_rules.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <QString>
#include <QTimeZone>

namespace vesk::profiles {
namespace {

// Year 1 to the last second of 9999: what the stored date-times can be written as.
constexpr std::int64_t kEarliestSeconds = -62135596800;
constexpr std::int64_t kLatestSeconds = 253402300799;

}  // namespace

std::string trimmedCopy(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))
      .trimmed()
      .toStdString();
}

std::optional<std::int64_t> parseWholeNumber(std::string_view text) {
  const auto trimmed = trimmedCopy(text);
  std::string_view digits = trimmed;
  const bool plus = digits.starts_with('+');
  if (plus) digits.remove_prefix(1);
  // std::from_chars takes a leading "-" but no "+", so the plus is removed by hand. Without this
  // test "+-5" would read as -5.
  if (digits.empty() || (plus && (digits.front() == '-' || digits.front() == '+')))
    return std::nullopt;
  std::int64_t value = 0;
  const auto* end = digits.data() + digits.size();
  const auto [next, error] = std::from_chars(digits.data(), end, value);
  // Parsing stops at the first character that does not fit, so the end must be reached: "12.5"
  // stops at the point and gives none.
  if (error != std::errc() || next != end) return std::nullopt;
  return value;
}

// Whole numbers are tried first because a double cannot hold every integer above 2^53 exactly.
// "-2.7" becomes -2 and "1.5e3" becomes 1500.
std::optional<std::int64_t> parseNumberCut(std::string_view text) {
  if (const auto whole = parseWholeNumber(text)) return whole;
  const auto trimmed = trimmedCopy(text);
  if (trimmed.empty()) return std::nullopt;
  bool ok = false;
  const double number = QString::fromStdString(trimmed).toDouble(&ok);
  if (!ok || !std::isfinite(number)) return std::nullopt;
  const double cut = std::trunc(number);
  // Beyond 64 bits the conversion has no meaning.
  if (cut < -9.2e18 || cut > 9.2e18) return std::nullopt;
  return static_cast<std::int64_t>(cut);
}

std::optional<std::int64_t> wholeNumberOf(const nlohmann::json& value) {
  if (value.is_number_integer()) {
    // is_number_integer also holds for unsigned values, and one above INT64_MAX would not fit the
    // signed result.
    if (value.is_number_unsigned() && value.get<std::uint64_t>() > INT64_MAX) return std::nullopt;
    return value.get<std::int64_t>();
  }
  if (value.is_number_float()) {
    const double cut = std::trunc(value.get<double>());
    if (!std::isfinite(cut) || cut < -9.2e18 || cut > 9.2e18) return std::nullopt;
    return static_cast<std::int64_t>(cut);
  }
  if (value.is_string()) return parseWholeNumber(value.get<std::string>());
  return std::nullopt;
}

QDateTime localTimeFromEpochSeconds(std::int64_t seconds) {
  const auto held = std::clamp(seconds, kEarliestSeconds, kLatestSeconds);
  const auto utc = QDateTime::fromSecsSinceEpoch(held, QTimeZone::utc());
  const auto zone = QTimeZone::systemTimeZone();
  if (!zone.isValid()) return utc.toLocalTime();
  return utc.toTimeZone(zone);
}

}  // namespace vesk::profiles
