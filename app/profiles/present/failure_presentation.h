#pragma once

#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "core/config/config_option_failure.h"
#include "core/connection/connection_failure.h"
#include "core/connection/proxy_failure.h"
#include "http/http_failure.h"
#include "i18n/text_tree.h"
#include "profiles/model/profile_failure.h"

namespace vesk::profiles {

// The words a screen shows for a failure: a translated title, and a detail when there is one.
struct FailurePresentation {
  std::string title;
  std::optional<std::string> message;
  // The text key of the title.
  std::string titleKey;
  bool operator==(const FailurePresentation&) const = default;
};

// The text of a key of the UI texts (the key itself when the tree has no plain text there).
std::string uiText(const i18n::TextTree& texts, std::string_view key);

// Any error that can reach the UI: a gRPC error, a failure of the app's unions carried as an
// exception, an HTTP client error, or anything else ("errors.unexpected" with its text). Never
// fails.
FailurePresentation presentFailure(const i18n::TextTree& texts, const std::exception_ptr& error);
FailurePresentation presentFailure(const i18n::TextTree& texts, const ProfileFailure& failure);
FailurePresentation presentFailure(const i18n::TextTree& texts,
                                   const core::ConfigOptionFailure& failure);
FailurePresentation presentFailure(const i18n::TextTree& texts,
                                   const foundation::HttpFailure& failure);
FailurePresentation presentFailure(const i18n::TextTree& texts, const core::ProxyFailure& failure);
// How a connection failure is shown.
FailurePresentation describeConnectionFailure(const i18n::TextTree& texts,
                                              const core::ConnectionFailure& failure);

// The title alone, where one line is shown.
std::string failureMessage(const i18n::TextTree& texts, const std::exception_ptr& error);

}  // namespace vesk::profiles
