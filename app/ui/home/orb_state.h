#pragma once

#include <string>

#include "account/verdict/account_state.h"
#include "i18n/app_texts.h"
#include "providers/async_value.h"
#include "records/enum_names.h"
#include "ui/shell/shell_connection.h"

namespace vesk::ui {

VESK_ENUM(OrbTint, disconnected, connecting, connected, error)

// What the connect orb shows and how it reacts.
struct OrbState {
  OrbTint tint = OrbTint::disconnected;
  // The status line under the orb and its accessible label.
  std::string label;
  bool ring = false;       // a busy ring spins around it
  bool enabled = false;    // it reacts to presses
  bool dimmed = false;     // its face is drawn at 40 % opacity
  bool connected = false;  // pressing disconnects; announced as on
  bool blocked = false;    // the account verdict blocks connecting: pressing opens renewal

  bool operator==(const OrbState&) const = default;
  // OrbState(OrbTint.connected, "Connected", ring: false, enabled: true, ...)
  std::string toText() const;
};

// Latencies from this value on count as a timed-out test.
inline constexpr int kLatencyCap = 65'000;

// The orb for a connection state and the active location's latency (0 while not measured).
OrbState orbStateFor(const foundation::AsyncValue<ShellConnectionStatus>& connection, int latency,
                     const i18n::AppTexts& texts);

// A blocking verdict while nothing is up or starting turns the orb into the way to renewal; a
// tunnel that is up is never shown as blocked.
OrbState applyAccountVerdict(OrbState state, const account::AccountState& verdict,
                             const i18n::AppTexts& texts);

}  // namespace vesk::ui
