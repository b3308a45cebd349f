#pragma once

#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>

#include "records/record.h"

namespace vesk::core {

struct ConfigOptionUnexpected {
  std::optional<std::string> error;
  std::optional<std::string> stackTrace;

  bool operator==(const ConfigOptionUnexpected&) const = default;
  static constexpr std::string_view kRecordName = "ConfigOptionFailure";
  static constexpr std::string_view kVariantName = "unexpected";
  static constexpr auto kFields =
      std::tuple{foundation::field("error", &ConfigOptionUnexpected::error),
                 foundation::field("stackTrace", &ConfigOptionUnexpected::stackTrace)};
};

// Why the VPN options could not be built or overridden.
using ConfigOptionFailure = std::variant<ConfigOptionUnexpected>;

// `unexpected` carrying the text of a caught error.
ConfigOptionFailure configOptionFailureOf(const std::exception& error);

}  // namespace vesk::core
