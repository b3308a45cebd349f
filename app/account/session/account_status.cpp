/*
 * Turns the status text of a sign-in answer into an AccountStatus by searching a small fixed
 * table.
 */
#include "account/session/account_status.h"

#include <array>
#include <utility>

namespace vesk::account {

AccountStatus parseAccountStatus(std::optional<std::string_view> text) {
  // The array size is written out, so a new status needs both a row and a higher count. "Active"
  // matches no row, as case counts, and ends as unknown.
  static constexpr std::array<std::pair<std::string_view, AccountStatus>, 7> kServerTexts{{
      {"active", AccountStatus::active},
      {"pending_payment", AccountStatus::pendingPayment},
      {"pending_activation", AccountStatus::pendingActivation},
      {"pending_verification", AccountStatus::pendingVerification},
      {"expired", AccountStatus::expired},
      {"suspended", AccountStatus::suspended},
      {"deactivated", AccountStatus::deactivated},
  }};
  if (!text) return AccountStatus::unknown;
  for (const auto& [serverText, status] : kServerTexts)
    if (serverText == *text) return status;
  return AccountStatus::unknown;
}

}  // namespace vesk::account
