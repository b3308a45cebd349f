/*
 * Derives a two-letter country code from the flag at the end of an outbound's tag, and falls back
 * to the reported exit location when no tag ends in a flag.
 */
#include "core/outbounds/outbound_country.h"

#include <QList>
#include <QString>

namespace vesk::core {

namespace {

constexpr char32_t kRegionalA = 0x1F1E6;
constexpr char32_t kRegionalZ = 0x1F1FF;
// The distance from a regional symbol to its ASCII capital: 0x1F1E6 - 0x1F1A5 = 0x41, 'A'. A flag
// of 0x1F1E9 and 0x1F1EA gives "DE".
constexpr char32_t kFlagToLetter = 0x1F1A5;

bool isRegional(char32_t code) { return code >= kRegionalA && code <= kRegionalZ; }

}  // namespace

std::optional<std::string> countryCodeFromFlag(std::string_view text) {
  // UCS-4 makes each symbol one element; in UTF-16 it would take two units.
  const auto points = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUcs4();
  if (points.size() < 2) return std::nullopt;
  const char32_t first = points[points.size() - 2];
  const char32_t second = points[points.size() - 1];
  if (!isRegional(first) || !isRegional(second)) return std::nullopt;
  return std::string{static_cast<char>(first - kFlagToLetter),
                     static_cast<char>(second - kFlagToLetter)};
}

std::string outboundCountryCode(const ncore::OutboundInfo& outbound) {
  std::optional<std::string> code;
  if (isGroupOutbound(outbound)) {
    const std::string& selected = outbound.groupselectedtag();
    // Without a "§", find gives npos and substr keeps the whole tag. Nothing is trimmed, so a
    // space between flag and "§" hides the flag.
    const auto cut = selected.find("§");
    code = countryCodeFromFlag(std::string_view(selected).substr(0, cut));
    if (!code) code = countryCodeFromFlag(outbound.groupselectedtagdisplay());
  } else {
    code = countryCodeFromFlag(outbound.tag());
    if (!code) code = countryCodeFromFlag(outbound.tagdisplay());
  }
  return code ? *code : outbound.ipinfo().country_code();
}

}  // namespace vesk::core
