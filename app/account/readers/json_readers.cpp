/*
 * Interprets optional values already taken out of the JSON: times, addresses and booleans. An
 * unusable value comes back as absent, and only a time beyond the calendar's range is an error.
 */
#include "account/readers/json_readers.h"

#include <QTimeZone>
#include <QUrl>

namespace vesk::account {
namespace {

// Numbers up to this count seconds; larger ones milliseconds.
constexpr std::int64_t kLargestSeconds = 100'000'000'000;
// The widest time the calendar holds, 100,000,000 days either side of the epoch.
constexpr std::int64_t kLargestMilliseconds = 8'640'000'000'000'000;

}  // namespace

std::expected<std::optional<QDateTime>, EpochOutOfRange> parseEpochTime(
    std::optional<std::int64_t> number) {
  if (!number || *number <= 0) return std::nullopt;
  // 1,700,000,000 and 1,700,000,000,000 both name 14 November 2023, 22:13:20 UTC. The limit
  // itself, read as seconds, lies in the year 5138, so this branch needs no range check.
  if (*number <= kLargestSeconds) return QDateTime::fromSecsSinceEpoch(*number, QTimeZone::utc());
  if (*number > kLargestMilliseconds) return std::unexpected(EpochOutOfRange{*number});
  return QDateTime::fromSecsSinceEpoch(*number / 1000, QTimeZone::utc());
}

std::optional<std::string> parseHttpsUrl(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  const QUrl url(QString::fromStdString(*text), QUrl::StrictMode);
  if (!url.isValid()) return std::nullopt;
  if (url.scheme().toLower() != QLatin1String("https") || url.host().isEmpty()) return std::nullopt;
  // The caller gets its own text back, not the form QUrl may have normalized.
  return text;
}

std::optional<bool> parseBoolText(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  const auto lowered = QString::fromStdString(trimmedText(*text)).toLower();
  if (lowered == QLatin1String("true")) return true;
  if (lowered == QLatin1String("false")) return false;
  return std::nullopt;
}

}  // namespace vesk::account
