/*
 * Signs out in a fixed order: stored credentials, connection, profile, tray. logout() guards
 * against a second run and owns the state, while runLogout() does the steps and reports failure by
 * throwing, which logout() turns into the failure state. A failed disconnect is only logged, but a
 * failed clear or delete ends the logout with an error.
 */
#include "account/session/logout_notifier.h"

#include <qcoro/qcorotimer.h>

#include "account/session/session_token_store.h"
#include "account/watch/account_shell.h"
#include "async/error_text.h"
#include "logging/logger.h"
#include "profiles/data/profile_providers.h"
#include "profiles/model/profile_failure.h"
#include "records/record.h"

namespace vesk::account {

QCoro::Task<foundation::Unit> LogoutNotifier::build() { co_return foundation::Unit{}; }

QCoro::Task<void> LogoutNotifier::logout() {
  // A second call returns here because the loading state is set below before the first co_await.
  if (!mounted() || state().isLoading()) co_return;
  // The element owns this holder: kept so that a dispose during the logout frees neither.
  const auto keep = ref().element().shared_from_this();
  setState(foundation::AsyncValue<foundation::Unit>::loading());
  auto next = foundation::AsyncValue<foundation::Unit>::data({});
  try {
    co_await runLogout();
  } catch (...) {
    next = foundation::AsyncValue<foundation::Unit>::failure(std::current_exception());
  }
  // The notifier can be disposed while runLogout() is suspended, so mounted() is asked again
  // before the state is touched.
  if (mounted()) setState(std::move(next));
}

QCoro::Task<void> LogoutNotifier::runLogout() {
  const auto logger = foundation::loggerFor(*this);
  auto& container = ref().container();
  // First, so that even a logout that fails later leaves no session on the device.
  co_await container.read(sessionTokenStoreProvider)->clearSessionCredentials();

  const auto profile = co_await container.future(profiles::activeProfileProvider);
  // No profile still counts as a successful logout: the credentials are gone by now, and the
  // disconnect and tray steps are skipped.
  if (!profile) {
    logger.warning("logout called with no active profile");
    co_return;
  }

  const auto shell = container.read(accountShellProvider);
  try {
    // The hook may be empty; the settle pause then still runs, and is skipped only when the abort
    // throws.
    if (shell->abortConnection) co_await shell->abortConnection();
    co_await QCoro::sleepFor(kSettle);
  } catch (...) {
    logger.warning("disconnect during logout failed; proceeding with delete",
                   foundation::errorText(std::current_exception()), "");
  }

  const auto& id = profiles::profileId(*profile);
  const bool wasActive = std::visit([](const auto& p) { return p.active; }, *profile);
  std::optional<profiles::ProfileFailure> failure;
  // An error value and a thrown exception both end up in `failure`, so the code below logs and
  // throws in one place.
  try {
    const auto repository = co_await container.future(profiles::profileRepositoryProvider);
    if (auto deleted = co_await repository->deleteProfile(id, wasActive); !deleted)
      failure = deleted.error();
  } catch (...) {
    failure = profiles::ProfileUnexpected{foundation::errorText(std::current_exception()), ""};
  }
  if (failure) {
    // Whatever the step reported, the logout meets it as unexpected.
    if (!std::holds_alternative<profiles::ProfileUnexpected>(*failure))
      failure = profiles::ProfileUnexpected{foundation::textOf(*failure), ""};
    logger.error("failed to delete profile during logout", foundation::textOf(*failure), "");
    throw profiles::ProfileFailureException(*failure);
  }

  if (shell->rebuildTray) shell->rebuildTray();
  logger.info("logout complete");
}

foundation::AsyncNotifierProvider<LogoutNotifier> logoutNotifierProvider("logoutNotifierProvider");

}  // namespace vesk::account
