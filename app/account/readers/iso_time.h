#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include <QDateTime>

namespace vesk::account {

// A moment in UTC to the microsecond, as the account verdict keeps its times.
using UtcTime = std::chrono::sys_time<std::chrono::microseconds>;

UtcTime utcNow();
UtcTime utcTimeOf(const QDateTime& time);

// "2024-05-01T10:00:00.000Z": milliseconds always, microseconds when they are not zero; a year
// outside 0 to 9999 with its sign and six digits ("+012345-...").
std::string isoText(UtcTime time);
std::string isoText(const QDateTime& time);
// The local time without a zone designator, as stored times of the refresh and hub logic are
// kept: "2025-01-31T14:05:09.123", with the microseconds ("...09.123456") when they are not zero.
std::string localIsoText(UtcTime time);

// An ISO 8601 date or date-time: "YYYY-MM-DD" or an extended year ("+YYYYYY", "-YYYYYY"), then
// optionally "T" (or a space) and hh:mm, :ss and a fraction of up to six digits (more are cut),
// and "Z" or an offset (±hh, ±hhmm, ±hh:mm). A time without a zone is the local time. None when
// the text is anything else or names no real date.
std::optional<UtcTime> parseIsoTime(std::string_view text);

}  // namespace vesk::account
