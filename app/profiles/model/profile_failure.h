/*
 * Lists the ways a profile operation can fail, one record for each case, joined in the
 * ProfileFailure variant. The records share one kRecordName and are told apart by kVariantName,
 * with kFields naming their members. Failures travel as plain values, for example as the error
 * side of std::expected. Where an error has to be thrown, ProfileFailureException carries the
 * failure and profileFailureOf takes it out again.
 */
#pragma once

#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>

#include "core/config/config_option_failure.h"
#include "database/sql_value.h"
#include "profiles/model/account_expiry.h"
#include "records/record.h"

namespace vesk::profiles {

using foundation::field;

// What every profile operation reports on its failure side.
struct ProfileUnexpected {
  // The error's text.
  std::string error;
  // Left empty by profileFailureOf, which fills in the error text alone.
  std::string stackTrace;

  // Compares texts only, so two different exceptions with the same text and trace give equal
  // failures.
  bool operator==(const ProfileUnexpected&) const = default;
  static constexpr std::string_view kRecordName = "ProfileFailure";
  static constexpr std::string_view kVariantName = "unexpected";
  static constexpr auto kFields = std::tuple{field("error", &ProfileUnexpected::error),
                                             field("stackTrace", &ProfileUnexpected::stackTrace)};
};

struct ProfileInvalidUrl {
  // An unset message and an empty one compare unequal, so test for presence before showing it.
  std::optional<std::string> message;

  bool operator==(const ProfileInvalidUrl&) const = default;
  static constexpr std::string_view kRecordName = "ProfileFailure";
  static constexpr std::string_view kVariantName = "invalidUrl";
  static constexpr auto kFields = std::tuple{field("message", &ProfileInvalidUrl::message)};
};

// Carries no data: any two compare equal, and the variant's index alone tells the case.
struct ProfileAlreadyAuthenticated {
  bool operator==(const ProfileAlreadyAuthenticated&) const = default;
  static constexpr std::string_view kRecordName = "ProfileFailure";
  static constexpr std::string_view kVariantName = "alreadyAuthenticated";
  // An empty tuple rather than a missing member, so generic code can walk the fields of this case
  // like those of the others.
  static constexpr auto kFields = std::tuple{};
};

// The core refuses a fetched configuration, or the options it would run with cannot be built.
struct ProfileInvalidConfig {
  // ConfigValidator sets one of the two fields: this one when the depth check, the applying of
  // options or the core's parse fails, configOptionFailure when the options cannot be built. The
  // other stays unset, so a reader has to look at both.
  std::optional<std::string> message;
  std::optional<core::ConfigOptionFailure> configOptionFailure;

  bool operator==(const ProfileInvalidConfig&) const = default;
  static constexpr std::string_view kRecordName = "ProfileFailure";
  static constexpr std::string_view kVariantName = "invalidConfig";
  static constexpr auto kFields =
      std::tuple{field("message", &ProfileInvalidConfig::message),
                 field("configOptionFailure", &ProfileInvalidConfig::configOptionFailure)};
};

struct ProfileCancelByUser {
  // The default text makes a plain ProfileCancelByUser{} complete. It takes part in equality, so a
  // changed message makes a different failure.
  std::string message = "HTTP request for getting profile content canceled by user.";

  bool operator==(const ProfileCancelByUser&) const = default;
  static constexpr std::string_view kRecordName = "ProfileFailure";
  static constexpr std::string_view kVariantName = "cancelByUser";
  static constexpr auto kFields = std::tuple{field("message", &ProfileCancelByUser::message)};
};

struct ProfileSubscriptionExpired {
  // The defaulted equality compares this member in turn, so AccountExpiry has to stay comparable
  // with ==.
  AccountExpiry details;

  bool operator==(const ProfileSubscriptionExpired&) const = default;
  static constexpr std::string_view kRecordName = "ProfileFailure";
  static constexpr std::string_view kVariantName = "subscriptionExpired";
  static constexpr auto kFields =
      std::tuple{field("details", &ProfileSubscriptionExpired::details)};
};

struct ProfileAccountUnavailable {
  std::string code;
  // Unset and zero are distinct here: unset gives no waiting time at all.
  std::optional<foundation::Duration> retryAfter;

  bool operator==(const ProfileAccountUnavailable&) const = default;
  static constexpr std::string_view kRecordName = "ProfileFailure";
  static constexpr std::string_view kVariantName = "accountUnavailable";
  static constexpr auto kFields =
      std::tuple{field("code", &ProfileAccountUnavailable::code),
                 field("retryAfter", &ProfileAccountUnavailable::retryAfter)};
};

// Holds nothing about the version that was met; code that wants to show it must keep it elsewhere.
struct ProfileUnsupportedLinkVersion {
  bool operator==(const ProfileUnsupportedLinkVersion&) const = default;
  static constexpr std::string_view kRecordName = "ProfileFailure";
  static constexpr std::string_view kVariantName = "unsupportedLinkVersion";
  static constexpr auto kFields = std::tuple{};
};

// The stored sealed configuration cannot be opened, or sealing failed.
struct ProfileConfigUnreadable {
  // Opening and sealing failures share this case, and the record does not tell them apart.
  bool operator==(const ProfileConfigUnreadable&) const = default;
  static constexpr std::string_view kRecordName = "ProfileFailure";
  static constexpr std::string_view kVariantName = "configUnreadable";
  static constexpr auto kFields = std::tuple{};
};

using ProfileFailure =
    std::variant<ProfileUnexpected, ProfileInvalidUrl, ProfileAlreadyAuthenticated,
                 ProfileInvalidConfig, ProfileCancelByUser, ProfileSubscriptionExpired,
                 ProfileAccountUnavailable, ProfileUnsupportedLinkVersion, ProfileConfigUnreadable>;

// The failure a caught error stands for: its own ProfileFailure when it carries one, else
// `unexpected` with the error's text.
ProfileFailure profileFailureOf(std::exception_ptr error);

// A ProfileFailure where an error must be thrown (a provider that fails with it).
class ProfileFailureException : public std::runtime_error {
 public:
  // Fixes what() from the failure's text form at construction; failure() gives read-only access,
  // so the two stay in step.
  explicit ProfileFailureException(ProfileFailure failure);
  const ProfileFailure& failure() const { return failure_; }

 private:
  // profileFailureOf copies this out, so its result does not depend on the exception's life.
  ProfileFailure failure_;
};

}  // namespace vesk::profiles
