/*
 * Sorts account failures into passing ones, which lead to a wait, and verdicts, which change the
 * stored account state. isTemporaryAccountFailure draws the line, and both isAccountVerdict and
 * nextAccountState rely on it, so a change there moves the two together.
 */
#include "profiles/refresh/account_answer_rules.h"

#include <algorithm>

namespace vesk::profiles {

// Either sign is enough: a retryAfter with whatever code, or the code "SUBSCRIPTION_UNAVAILABLE"
// without one.
bool isTemporaryAccountFailure(const ProfileFailure& failure) {
  const auto* unavailable = std::get_if<ProfileAccountUnavailable>(&failure);
  return unavailable &&
         (unavailable->retryAfter || unavailable->code == "SUBSCRIPTION_UNAVAILABLE");
}

bool isAccountVerdict(const ProfileFailure& failure) {
  return std::holds_alternative<ProfileSubscriptionExpired>(failure) ||
         (std::holds_alternative<ProfileAccountUnavailable>(failure) &&
          !isTemporaryAccountFailure(failure));
}

std::chrono::microseconds temporaryHoldBack(std::optional<foundation::Duration> retryAfter,
                                            bool first) {
  const std::chrono::microseconds floor = first
                                              ? std::chrono::microseconds(kFirstTemporaryHoldBack)
                                              : std::chrono::microseconds(kLaterTemporaryHoldBack);
  // The service can lengthen the wait but not shorten it: a missing retryAfter counts as 0, and
  // the floor wins over anything smaller.
  return std::max(retryAfter.value_or(std::chrono::microseconds(0)), floor);
}

std::optional<account::AccountState> nextAccountState(const ProfileFailure& failure,
                                                      const account::AccountState& current,
                                                      account::UtcTime now) {
  account::AccountState next;
  if (const auto* expired = std::get_if<ProfileSubscriptionExpired>(&failure)) {
    // A repeated expiry keeps its first time while the details are renewed.
    const auto* before = std::get_if<account::AccountExpired>(&current);
    next =
        account::AccountExpired{.details = expired->details, .since = before ? before->since : now};
  } else if (const auto* unavailable = std::get_if<ProfileAccountUnavailable>(&failure)) {
    if (isTemporaryAccountFailure(failure)) return std::nullopt;
    const auto* before = std::get_if<account::AccountUnavailable>(&current);
    // The start time carries over while the code stays the same; a different code begins a new
    // period at now.
    next = account::AccountUnavailable{
        .code = unavailable->code,
        .since = before && before->code == unavailable->code ? before->since : now};
  } else {
    return std::nullopt;
  }
  // None means there is nothing to store. Carrying the start time over matters here, since a fresh
  // now would make a repeated answer look like a change.
  if (next == current) return std::nullopt;
  return next;
}

}  // namespace vesk::profiles
