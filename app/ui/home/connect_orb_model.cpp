/*
 * Builds the orb's state from the connection, the latency, the account verdict and the texts, and
 * carries out a press on it. The listeners store their value and call rebuild, which works out the
 * whole state anew and emits changed only when it differs. A press hands a copy of the current
 * state to a detached coroutine.
 */
#include "ui/home/connect_orb_model.h"

#include <algorithm>

#include "account/verdict/account_state_notifier.h"
#include "async/unhandled_errors.h"
#include "profiles/data/profile_providers.h"
#include "ui/router/app_router.h"

namespace vesk::ui {

QCoro::Task<void> connectOrbPressed(foundation::ProviderContainer& container, OrbState state) {
  if (!state.enabled) co_return;
  if (state.blocked) {
    container.read(routerProvider)->pushNamed(QStringLiteral("renew"));
    co_return;
  }
  // Only connecting needs an active profile; a connected orb can be switched off without one. A
  // provider that has no value yet counts as no profile.
  if (!state.connected) {
    const auto profile = container.read(profiles::activeProfileProvider);
    if (!profile.valueOr(std::nullopt)) co_return;
  }
  auto connection = container.read(shellConnectionProvider);
  co_await connection->toggleConnection();
}

void ConnectOrbModel::attached(foundation::ProviderContainer& container) {
  using Status = foundation::AsyncValue<ShellConnectionStatus>;
  using Latency = foundation::AsyncValue<int>;
  keep(container.listen(
      shellConnectionStatusProvider,
      [this](const Status*, const Status& next) {
        connection_ = next;
        rebuild();
      },
      true));
  keep(container.listen(
      activeLatencyProvider,
      [this](const Latency*, const Latency& next) {
        // A missing latency becomes 0, and one above the cap is cut to it.
        latency_ = std::min(next.valueOr(0), kLatencyCap);
        rebuild();
      },
      true));
  keep(container.listen(
      account::accountStateNotifierProvider,
      [this](const account::AccountState*, const account::AccountState& next) {
        verdict_ = next;
        rebuild();
      },
      true));
  followTexts([this](std::shared_ptr<const i18n::AppTexts> texts) {
    texts_ = std::move(texts);
    rebuild();
  });
}

void ConnectOrbModel::rebuild() {
  // Values that arrive before the texts are only stored; the rebuild that the texts trigger then
  // uses them all, so the listeners may fire in any order.
  if (!texts_) return;
  auto next = applyAccountVerdict(orbStateFor(connection_, latency_, *texts_), verdict_, *texts_);
  if (next == state_) return;
  state_ = std::move(next);
  emit changed();
}

void ConnectOrbModel::press() {
  if (auto* scope = container()) foundation::runDetached(connectOrbPressed(*scope, state_));
}

}  // namespace vesk::ui
