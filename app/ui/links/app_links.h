#pragma once

#include <array>
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "providers/providers.h"
#include "records/enum_names.h"

namespace vesk::ui {

// The URL schemes the app registers and accepts, in registration order.
inline constexpr std::array<std::string_view, 1> kAppLinkSchemes{"vesk"};
// The longest link taken (the app-links plug-in's own cap).
inline constexpr std::size_t kMaxAppLinkBytes = 32 * 1024;

VESK_ENUM(AppLinkFault, oversized, badEncoding, unknownScheme, unknownHost)

// Checks an incoming link before it reaches the router: "vesk://import/..." of valid UTF-8 and
// percent-encoding, without control characters, within the size cap.
std::expected<void, AppLinkFault> checkAppLink(std::string_view link);

// One incoming link; the serial tells two arrivals of the same text apart.
struct IncomingLink {
  int serial = 0;
  std::string text;
  bool operator==(const IncomingLink&) const = default;
};

// The incoming links: the launch link, then each link a later start forwards. The first listen
// registers the URL scheme for the current user. A malformed link is logged without its content
// and never delivered.
extern foundation::StreamProvider<IncomingLink> myAppLinksProvider;

}  // namespace vesk::ui
