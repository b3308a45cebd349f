#pragma once

#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>

#include "records/record.h"

namespace vesk::core {

struct ProxyUnexpected {
  std::optional<std::string> error;
  std::optional<std::string> stackTrace;

  bool operator==(const ProxyUnexpected&) const = default;
  static constexpr std::string_view kRecordName = "ProxyFailure";
  static constexpr std::string_view kVariantName = "unexpected";
  static constexpr auto kFields =
      std::tuple{foundation::field("error", &ProxyUnexpected::error),
                 foundation::field("stackTrace", &ProxyUnexpected::stackTrace)};
};

struct ProxyServiceNotRunning {
  bool operator==(const ProxyServiceNotRunning&) const = default;
  static constexpr std::string_view kRecordName = "ProxyFailure";
  static constexpr std::string_view kVariantName = "serviceNotRunning";
  static constexpr auto kFields = std::tuple{};
};

// Why an outbound call or stream of the core did not give its value.
using ProxyFailure = std::variant<ProxyUnexpected, ProxyServiceNotRunning>;

// A ProxyFailure where an error must be carried (a provider's error state).
class ProxyFailureException : public std::runtime_error {
 public:
  explicit ProxyFailureException(ProxyFailure failure);
  const ProxyFailure& failure() const { return failure_; }

 private:
  ProxyFailure failure_;
};

}  // namespace vesk::core
