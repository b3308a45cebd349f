/*
 * Maps the connection status and latency to the orb's look and reactions, then lets the account
 * verdict override the result. The two steps are separate pure functions: the second takes the
 * state built by the first and relies on its connected and ring flags, so it must run after it.
 */
#include "ui/home/orb_state.h"

#include "profiles/present/failure_presentation.h"

namespace vesk::ui {
namespace {

std::string boolText(bool value) { return value ? "true" : "false"; }

}  // namespace

std::string OrbState::toText() const {
  return "OrbState(OrbTint." + foundation::enumName(tint) + ", \"" + label +
         "\", ring: " + boolText(ring) + ", enabled: " + boolText(enabled) +
         ", dimmed: " + boolText(dimmed) + ", connected: " + boolText(connected) +
         ", blocked: " + boolText(blocked) + ")";
}

OrbState orbStateFor(const foundation::AsyncValue<ShellConnectionStatus>& connection, int latency,
                     const i18n::AppTexts& texts) {
  const auto& words = texts.connection();
  // The error is tested first, so it wins over a value held at the same time. The orb stays
  // enabled, leaving a press possible after a failure.
  if (connection.hasError())
    return {.tint = OrbTint::error,
            .label = profiles::failureMessage(texts, connection.error()),
            .enabled = true};
  // Neither an error nor a value: the status is still unknown, so the orb is dimmed and takes no
  // presses.
  if (!connection.hasValue())
    return {.tint = OrbTint::disconnected, .label = words.starting().toStdString(), .dimmed = true};
  switch (*connection.valueOrNone()) {
    case ShellConnectionStatus::disconnected:
      return {.tint = OrbTint::disconnected,
              .label = words.tapToConnect().toStdString(),
              .enabled = true};
    case ShellConnectionStatus::connecting:
      return {.tint = OrbTint::connecting, .label = words.connecting().toStdString(), .ring = true};
    case ShellConnectionStatus::connected:
      // Up, but the first latency has not arrived: still shown as connecting, yet pressable.
      if (latency < 1)
        return {.tint = OrbTint::connecting,
                .label = words.connecting().toStdString(),
                .ring = true,
                .enabled = true,
                .connected = true};
      return {.tint = OrbTint::connected,
              .label = words.connected().toStdString(),
              .enabled = true,
              .connected = true};
    case ShellConnectionStatus::disconnecting:
      return {
          .tint = OrbTint::connecting, .label = words.disconnecting().toStdString(), .ring = true};
  }
  // Reached only by a value outside the enumerators; the default state is disconnected and not
  // pressable.
  return {};
}

OrbState applyAccountVerdict(OrbState state, const account::AccountState& verdict,
                             const i18n::AppTexts& texts) {
  // The ring is set while connecting and while disconnecting, so neither transition is replaced by
  // the verdict, nor is a tunnel that is up.
  if (account::isAccountActive(verdict) || state.connected || state.ring) return state;
  const bool unavailable = std::holds_alternative<account::AccountUnavailable>(verdict);
  const auto& words = texts.connection();
  // Built afresh instead of edited, so the old flags do not leak through: a dimmed starting orb
  // comes out undimmed and enabled, and an earlier connection error gives way to the account
  // label.
  return {
      .tint = OrbTint::error,
      .label =
          (unavailable ? words.accountUnavailable() : words.subscriptionExpired()).toStdString(),
      .enabled = true,
      .blocked = true};
}

}  // namespace vesk::ui
