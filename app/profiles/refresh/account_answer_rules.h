#pragma once

#include <chrono>
#include <optional>

#include "account/verdict/account_state.h"
#include "profiles/model/profile_failure.h"

namespace vesk::profiles {

using namespace std::chrono_literals;

// The account is asked directly at most this often.
inline constexpr std::chrono::seconds kAccountProbeGap = 60s;
// The floors of the hold-back after a temporary answer: the first one re-checks soon, later ones
// wait for a regular refresh.
inline constexpr std::chrono::seconds kFirstTemporaryHoldBack = 30s;
inline constexpr std::chrono::minutes kLaterTemporaryHoldBack = 15min;

// An answer the service means to change soon: unavailable with a retry delay, or with the code
// "SUBSCRIPTION_UNAVAILABLE" and none.
bool isTemporaryAccountFailure(const ProfileFailure& failure);
// A final verdict: expired, or unavailable and not temporary.
bool isAccountVerdict(const ProfileFailure& failure);
// How long regular refreshes wait after a temporary answer: the service's delay, but at least the
// floor of the first or of a later answer.
std::chrono::microseconds temporaryHoldBack(std::optional<foundation::Duration> retryAfter,
                                            bool first);
// The account state a final verdict leads to, keeping the time the same verdict was first seen;
// none when the failure is no verdict to store or the state would not change.
std::optional<account::AccountState> nextAccountState(const ProfileFailure& failure,
                                                      const account::AccountState& current,
                                                      account::UtcTime now);

}  // namespace vesk::profiles
