/*
 * Converts between UTC moments, Qt date-times and ISO 8601 text. The writers split a moment into
 * date, clock and fraction and print the parts. The parser moves one position through the text
 * with two small helpers that advance it only on success, and it must end exactly at the end of
 * the text. The zone is settled last, because a text without one needs its full date and time to
 * find the local offset.
 */
#include "account/readers/iso_time.h"

#include <cstdio>

#include <QDate>
#include <QTime>

namespace vesk::account {
namespace {

using namespace std::chrono;

// Reads exactly `count` digits at `at`.
std::optional<int> digits(std::string_view text, std::size_t& at, int count) {
  // This check comes before the loop, so the indexing below stays inside the text.
  if (at + count > text.size()) return std::nullopt;
  int value = 0;
  for (int i = 0; i < count; ++i) {
    const char c = text[at + i];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  at += count;
  return value;
}

// Steps past `c` only when it is next and otherwise leaves `at` alone, so alternatives can be
// tried one after another with ||.
bool take(std::string_view text, std::size_t& at, char c) {
  if (at < text.size() && text[at] == c) {
    ++at;
    return true;
  }
  return false;
}

// The local zone's offset at a local date and time.
seconds localOffset(const year_month_day& date, const hh_mm_ss<seconds>& time) {
  const QDateTime local(
      QDate(static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
            static_cast<unsigned>(date.day())),
      QTime(static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
            static_cast<int>(time.seconds().count())),
      Qt::LocalTime);
  // A local date-time that Qt does not accept gets offset 0, so its text is read as if it were
  // UTC.
  return seconds(local.isValid() ? local.offsetFromUtc() : 0);
}

}  // namespace

UtcTime utcNow() { return time_point_cast<microseconds>(system_clock::now()); }

// QDateTime holds whole milliseconds, so a time from here is written with three fraction digits.
UtcTime utcTimeOf(const QDateTime& time) { return UtcTime(milliseconds(time.toMSecsSinceEpoch())); }

std::string isoText(UtcTime time) {
  // floor, not a cast toward zero, keeps the clock part positive before 1970: one microsecond
  // before the epoch is 1969-12-31 at 23:59:59.999999.
  const auto day = floor<days>(time);
  const year_month_day date(day);
  const hh_mm_ss clock(time - day);
  const int year = static_cast<int>(date.year());
  const auto micros = static_cast<long long>(clock.subseconds().count());
  char yearText[16];
  // Year 476 gives "0476", 12345 gives "+012345" and -5 gives "-000005", the signed form
  // parseIsoTime reads back.
  if (year >= 0 && year <= 9999)
    std::snprintf(yearText, sizeof yearText, "%04d", year);
  else
    std::snprintf(yearText, sizeof yearText, "%c%06d", year < 0 ? '-' : '+', std::abs(year));
  char fraction[16];
  // 123000 microseconds are written as "123", 123456 as "123456".
  if (micros % 1000 == 0)
    std::snprintf(fraction, sizeof fraction, "%03lld", micros / 1000);
  else
    std::snprintf(fraction, sizeof fraction, "%06lld", micros);
  char text[64];
  std::snprintf(text, sizeof text, "%s-%02u-%02uT%02d:%02d:%02d.%sZ", yearText,
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                static_cast<int>(clock.seconds().count()), fraction);
  return text;
}

std::string isoText(const QDateTime& time) { return isoText(utcTimeOf(time)); }

std::string localIsoText(UtcTime time) {
  // Qt converts whole milliseconds only, so the remaining 0 to 999 microseconds are kept aside and
  // appended to the text. Rounding down keeps them from going negative before 1970.
  const auto millis = floor<milliseconds>(time);
  const auto micros = static_cast<long long>((time - millis).count());
  const QDateTime local =
      QDateTime::fromMSecsSinceEpoch(millis.time_since_epoch().count(), Qt::LocalTime);
  const QDate date = local.date();
  const QTime clock = local.time();
  char fraction[16];
  if (micros == 0)
    std::snprintf(fraction, sizeof fraction, "%03d", clock.msec());
  else
    std::snprintf(fraction, sizeof fraction, "%03d%03lld", clock.msec(), micros);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%s", date.year(), date.month(),
                date.day(), clock.hour(), clock.minute(), clock.second(), fraction);
  return text;
}

std::optional<UtcTime> parseIsoTime(std::string_view text) {
  std::size_t at = 0;
  int sign = 1;
  std::optional<int> year;
  if (text.starts_with('+') || text.starts_with('-')) {
    sign = text[0] == '-' ? -1 : 1;
    at = 1;
    year = digits(text, at, 6);
  } else {
    year = digits(text, at, 4);
  }
  if (!year || !take(text, at, '-')) return std::nullopt;
  const auto month = digits(text, at, 2);
  if (!month || !take(text, at, '-')) return std::nullopt;
  const auto day = digits(text, at, 2);
  if (!day) return std::nullopt;
  const year_month_day date{std::chrono::year(sign * *year),
                            std::chrono::month(static_cast<unsigned>(*month)),
                            std::chrono::day(static_cast<unsigned>(*day))};
  // Two digits also allow month 13 or 30 February; both end here.
  if (!date.ok()) return std::nullopt;

  int hour = 0;
  int minute = 0;
  int second = 0;
  microseconds fraction{0};
  // A numeric offset is read only after a time, so "2024-05-01+02:00" fails at the final length
  // check, while "2024-05-01Z" is midnight UTC.
  bool hasTime = false;
  if (take(text, at, 'T') || take(text, at, ' ')) {
    hasTime = true;
    const auto h = digits(text, at, 2);
    if (!h || !take(text, at, ':')) return std::nullopt;
    const auto m = digits(text, at, 2);
    if (!m) return std::nullopt;
    hour = *h;
    minute = *m;
    if (take(text, at, ':')) {
      const auto s = digits(text, at, 2);
      if (!s) return std::nullopt;
      second = *s;
      if (take(text, at, '.') || take(text, at, ',')) {
        int count = 0;
        long long micros = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
          // Digits past the sixth are skipped but still counted, which also keeps `micros` small:
          // "1234567" gives 123456.
          if (count < 6) micros = micros * 10 + (text[at] - '0');
          ++count;
          ++at;
        }
        if (count == 0) return std::nullopt;
        // Short fractions are filled up to microseconds: ".5" becomes 500000.
        for (int i = count; i < 6; ++i) micros *= 10;
        fraction = microseconds(micros);
      }
    }
    // Neither a leap second (:60) nor 24:00 is accepted.
    if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
  }

  // Unset means the text names no zone, which differs from an offset of zero.
  std::optional<seconds> offset;
  if (take(text, at, 'Z') || take(text, at, 'z')) {
    offset = seconds(0);
  } else if (hasTime && at < text.size() && (text[at] == '+' || text[at] == '-')) {
    const int offsetSign = text[at] == '-' ? -1 : 1;
    ++at;
    const auto h = digits(text, at, 2);
    if (!h) return std::nullopt;
    // The colon is optional, so the result is not checked: "+0530" and "+05:30" both give 19800
    // seconds.
    take(text, at, ':');
    int m = 0;
    if (at < text.size()) {
      const auto minutes = digits(text, at, 2);
      if (!minutes) return std::nullopt;
      m = *minutes;
    }
    if (*h > 23 || m > 59) return std::nullopt;
    offset = seconds(offsetSign * (*h * 3600 + m * 60));
  }
  if (at != text.size()) return std::nullopt;

  const auto clock = hh_mm_ss<seconds>(hours(hour) + minutes(minute) + seconds(second));
  // The local offset is looked up for the parsed date, not for today, since it can change with
  // daylight saving.
  const auto zone = offset ? *offset : localOffset(date, clock);
  // The offset is subtracted because it tells how far the local clock is ahead: 10:00+02:00 is
  // 08:00 UTC.
  return UtcTime(sys_days(date)) + hours(hour) + minutes(minute) + seconds(second) + fraction -
         zone;
}

}  // namespace vesk::account
