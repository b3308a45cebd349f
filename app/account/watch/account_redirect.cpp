/*
 * Opens the renewal route through the account shell when the verdict blocks the account. Building
 * subscribes to verdict changes and also makes one call for the verdict already present. Both
 * paths meet in redirectToRenewal, which waits out the router's boot with a timer and then judges
 * the path that is current at that moment.
 */
#include "account/watch/account_redirect.h"

#include <array>

#include <QTimer>

#include "account/verdict/account_state_notifier.h"
#include "account/watch/account_shell.h"
#include "logging/logger.h"

namespace vesk::account {
namespace {

constexpr std::array<std::string_view, 4> kExemptPrefixes{"/renew", "/auth", "/disclosure",
                                                          "/account/delete"};

}  // namespace

bool needsRenewalScreen(std::string_view path, const AccountState& next,
                        const std::optional<AccountState>& previous) {
  if (isAccountActive(next)) return false;
  // A move between expired and unavailable doesn't push a second screen.
  if (previous && !isAccountActive(*previous)) return false;
  // No separator is needed after a prefix: "/renew/plan" and "/renewal" are both exempt through
  // "/renew".
  for (const auto prefix : kExemptPrefixes)
    if (path.starts_with(prefix)) return false;
  return true;
}

foundation::Unit AccountRedirect::build() {
  ref().listen(accountStateNotifierProvider,
               [this](const AccountState* previous, const AccountState& next) {
                 redirectToRenewal(previous ? std::optional(*previous) : std::nullopt, next);
               });
  redirectToRenewal(std::nullopt, ref().read(accountStateNotifierProvider));
  return {};
}

void AccountRedirect::redirectToRenewal(const std::optional<AccountState>& previous,
                                        const AccountState& next, int attempt) {
  if (isAccountActive(next) || !mounted()) return;
  const auto shell = ref().read(accountShellProvider);
  if (!shell->currentPath || !shell->pushNamed) return;
  if (shell->routerBooting && shell->routerBooting()) {
    // Forty retries 250 ms apart cover about 10 seconds; after that this change is dropped.
    if (attempt >= kBootRetryLimit) return;
    // Only while this holder lives: a later one makes its own first call.
    std::weak_ptr<foundation::ElementBase> element = ref().element().shared_from_this();
    // Both verdicts are captured as copies, since the references may be gone when the timer fires.
    QTimer::singleShot(kBootRetryInterval, [this, element, previous, next, attempt] {
      const auto alive = element.lock();
      if (alive && !alive->isDisposed()) redirectToRenewal(previous, next, attempt + 1);
    });
    return;
  }
  if (!needsRenewalScreen(shell->currentPath(), next, previous)) return;
  foundation::loggerFor(*this).info("account verdict on file; opening the renewal screen");
  shell->pushNamed("renew");
}

foundation::NotifierProvider<AccountRedirect> accountRedirectProvider("accountRedirectProvider");

}  // namespace vesk::account
