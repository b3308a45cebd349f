#pragma once

#include <string>
#include <string_view>
#include <tuple>

#include "i18n/text_tree.h"
#include "ncore.pb.h"
#include "records/enum_names.h"
#include "records/record.h"

namespace vesk::profiles {

// The kinds of outbound; any other type text is `unknown`.
VESK_ENUM(ProxyType, direct, block, dns, socks, http, shadowsocks, vmess, trojan, naive, wireguard,
          awg, hysteria, tor, ssh, shadowtls, shadowsocksr, vless, tuic, hysteria2, mieru, selector,
          urltest, balancer, warp, invalid, unknown)
// How the location in use was picked.
VESK_ENUM(ExitMode, fastest, rotate, chosen)
// The latency class of one outbound, in sort order.
VESK_ENUM(DelayClass, measured, untested, failed)
// The order of the locations list.
VESK_ENUM(ProxiesSort, unsorted, name, delay, usage)

// A delay of this many milliseconds or more is a failed test.
inline constexpr int kFailedDelay = 65000;

// One outbound described for display.
struct ExitLocationLabel {
  std::string countryCode;
  ExitMode mode = ExitMode::chosen;
  std::string label;
  // False when the label is one of the generic texts (fastest server, auto rotate).
  bool named = false;

  bool operator==(const ExitLocationLabel&) const = default;
  static constexpr std::string_view kRecordName = "ExitLocationLabel";
  static constexpr auto kFields =
      std::tuple{foundation::field("countryCode", &ExitLocationLabel::countryCode),
                 foundation::field("mode", &ExitLocationLabel::mode),
                 foundation::field("label", &ExitLocationLabel::label),
                 foundation::field("named", &ExitLocationLabel::named)};
};

// The name without a leading "EXIT-" (letter case as written) and without trailing flags and the
// blanks around them, trimmed.
std::string cleanLocationName(std::string_view name);
// "lowest" (any case) is fastest, "balance" rotate; anything else none.
std::optional<ExitMode> exitModeFromStrategyName(std::string_view name);
ProxyType proxyTypeOf(std::string_view type);
DelayClass delayClassOf(int delay);
// How an outbound is named on the screens: the location in use, or one tapped while disconnected.
ExitLocationLabel describeExitLocation(const ncore::OutboundInfo& outbound,
                                       const i18n::TextTree& texts);

}  // namespace vesk::profiles
