/*
 * Works out how an outbound is shown: country code, mode, label, and a flag that is false when the
 * label is one of the translated texts. describeExitLocation maps the type to a kind first.
 * Anything but a balancer is labelled by its display name; a balancer tries its selected member,
 * then the city, then the translated text. Names that stand for a strategy are swapped for
 * translated texts, and the others pass through cleanLocationName.
 */
#include "profiles/locations/exit_location.h"

#include <QList>
#include <QString>

#include "core/outbounds/outbound_country.h"
#include "profiles/present/failure_presentation.h"

namespace vesk::profiles {

namespace {

constexpr std::string_view kExitPrefix = "EXIT-";
// A flag is two of these regional indicator symbols in a row.
constexpr char32_t kRegionalA = 0x1F1E6;
constexpr char32_t kRegionalZ = 0x1F1FF;

bool isRegional(char32_t code) { return code >= kRegionalA && code <= kRegionalZ; }

void dropTrailingSpace(QList<uint>& points) {
  while (!points.isEmpty() && QChar::isSpace(points.back())) points.removeLast();
}

// Goes through QString so that letters outside ASCII are lowered as well.
std::string lowerText(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))
      .toLower()
      .toStdString();
}

}  // namespace

std::string cleanLocationName(std::string_view name) {
  if (name.starts_with(kExitPrefix)) name.remove_prefix(kExitPrefix.size());
  // Regional indicators lie above U+FFFF and take two units each in UTF-16; with whole code points
  // a flag is exactly two items.
  auto points = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())).toUcs4();
  // One or more trailing flags, each with the blanks after it, then the blanks before them.
  auto rest = points;
  bool flagFound = false;
  // "EXIT-Oslo", a blank and a flag leave 7 points after the prefix: the first pass cuts the flag
  // to 5, the second drops the blank to 4 and stops at "lo". A single regional indicator is not
  // cut.
  while (true) {
    dropTrailingSpace(rest);
    const auto size = rest.size();
    if (size < 2 || !isRegional(rest[size - 1]) || !isRegional(rest[size - 2])) break;
    rest.resize(size - 2);
    flagFound = true;
  }
  if (flagFound) points = rest;
  return QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), points.size())
      .trimmed()
      .toStdString();
}

// The whole name has to match, in any letter case: "Lowest" counts, "lowest 2" does not.
std::optional<ExitMode> exitModeFromStrategyName(std::string_view name) {
  const auto lower = lowerText(name);
  if (lower == "lowest") return ExitMode::fastest;
  if (lower == "balance") return ExitMode::rotate;
  return std::nullopt;
}

ProxyType proxyTypeOf(std::string_view type) {
  return foundation::enumFromName<ProxyType>(lowerText(type)).value_or(ProxyType::unknown);
}

// Zero and negative delays are untested, and kFailedDelay itself already counts as failed.
DelayClass delayClassOf(int delay) {
  if (delay <= 0) return DelayClass::untested;
  if (delay >= kFailedDelay) return DelayClass::failed;
  return DelayClass::measured;
}

ExitLocationLabel describeExitLocation(const ncore::OutboundInfo& outbound,
                                       const i18n::TextTree& texts) {
  const ProxyType kind = proxyTypeOf(outbound.type());
  const ExitMode mode = kind == ProxyType::urltest    ? ExitMode::fastest
                        : kind == ProxyType::balancer ? ExitMode::rotate
                                                      : ExitMode::chosen;
  const std::string countryCode = core::outboundCountryCode(outbound);
  const auto fastest = [&] {
    return ExitLocationLabel{countryCode, ExitMode::fastest,
                             uiText(texts, "pages.proxies.fastestServer"), false};
  };
  const auto rotating = [&] {
    return ExitLocationLabel{countryCode, ExitMode::rotate,
                             uiText(texts, "pages.proxies.autoRotate"), false};
  };

  if (kind != ProxyType::balancer) {
    // A group's selected member takes precedence over the outbound's own name. Both operands are
    // references into `outbound`, so nothing is copied.
    const std::string& name = outbound.groupselectedtagdisplay().empty()
                                  ? outbound.tagdisplay()
                                  : outbound.groupselectedtagdisplay();
    // A strategy name overrules the mode taken from the type: an outbound displayed as "balance"
    // is shown as rotating although it is no balancer.
    const auto strategy = exitModeFromStrategyName(name);
    if (strategy == ExitMode::fastest) return fastest();
    if (strategy == ExitMode::rotate) return rotating();
    return ExitLocationLabel{countryCode, mode, cleanLocationName(name), !name.empty()};
  }

  const std::string& selected = outbound.groupselectedtag();
  // Keeps what stands before the first "§"; without one, find gives npos and the whole tag stays.
  const std::string member =
      QString::fromStdString(selected.substr(0, selected.find("§"))).trimmed().toStdString();
  // A member that merely repeats the outbound's tag or the selected display name, or that names a
  // strategy, is passed over in favour of the city.
  if (!member.empty() && member != outbound.tag() && member != outbound.groupselectedtagdisplay() &&
      !exitModeFromStrategyName(member)) {
    const std::string cleaned = cleanLocationName(member);
    // A member made up only of flags is empty once cleaned and also falls through to the city.
    if (!cleaned.empty()) return ExitLocationLabel{countryCode, ExitMode::rotate, cleaned, true};
  }
  const auto& info = outbound.ipinfo();
  if (!info.city().empty()) {
    // City "Oslo" with code "NO" gives "Oslo, NO"; without a code the city stands alone.
    const std::string label =
        info.country_code().empty() ? info.city() : info.city() + ", " + info.country_code();
    return ExitLocationLabel{countryCode, ExitMode::rotate, label, true};
  }
  return rotating();
}

}  // namespace vesk::profiles
