/*
 * Turns raw figures into display text: a latency becomes a short text, a spoken label and a
 * palette role, and a byte count becomes a scaled amount with its unit. The functions keep no
 * state between calls, and the rate form is the amount form with a suffix.
 */
#include "ui/home/location_texts.h"

#include <array>

#include <QLocale>

#include "ui/home/orb_state.h"

namespace vesk::ui {

LatencyPresentation presentLatency(int latency, const i18n::AppTexts& texts) {
  const auto& delay = texts.pages().proxies().delay();
  // Zero and negative values mean no result yet, so they never reach the number branch.
  if (latency <= 0) return {delay.measuring(), delay.testing(), QStringLiteral("textMuted")};
  if (latency >= kLatencyCap)
    return {delay.noResponse(), delay.timeout(), QStringLiteral("danger")};
  const QString role = latency < 300   ? QStringLiteral("textSecondary")
                       : latency < 600 ? QStringLiteral("warning")
                                       : QStringLiteral("danger");
  return {QString::number(latency) + QStringLiteral(" ms"), delay.result({.delay = latency}), role};
}

QString formatDataAmount(std::uint64_t bytes) {
  static constexpr std::array<const char*, 9> kUnits{"B",   "KiB", "MiB", "GiB", "TiB",
                                                     "PiB", "EiB", "ZiB", "YiB"};
  double value = static_cast<double>(bytes);
  std::size_t unit = 0;
  while (value >= 1024 && unit + 1 < kUnits.size()) {
    value /= 1024;
    ++unit;
  }
  static const QLocale english(QLocale::English, QLocale::UnitedStates);
  // Two decimals at most, trailing zeros dropped; no grouping, as in "1023 B".
  QString number = english.toString(value, 'f', 2);
  // Rounding comes after the scaling, so 1048575 bytes stay in KiB, round to "1,024.00" and end as
  // "1024 KiB".
  number.remove(english.groupSeparator());
  if (number.contains('.')) {
    while (number.endsWith('0')) number.chop(1);
    // "1.50" loses one zero; "2.00" loses both and then the bare point.
    if (number.endsWith('.')) number.chop(1);
  }
  return number + ' ' + QString::fromLatin1(kUnits[unit]);
}

QString formatDataRate(std::uint64_t bytesPerSecond) {
  return formatDataAmount(bytesPerSecond) + QStringLiteral("/s");
}

}  // namespace vesk::ui
