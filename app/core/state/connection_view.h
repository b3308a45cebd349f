#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

#include "providers/providers_fwd.h"
#include "records/enum_names.h"

namespace vesk::core {

// The three haptic cues of the connection: a user connect, a user disconnect, and connected.
VESK_ENUM(ConnectionCue, connect, disconnect, connected)

// What the connection state needs of the interface, filled in by the root view when it is
// attached. A function left empty is a part of the interface that is not there: no dialog is
// shown (and none waited for), no cue is played.
struct ConnectionView {
  // The failure dialog: a title when there is one and the body text; completes when it closes.
  std::function<QCoro::Task<void>(std::optional<std::string> title, std::string body)>
      showFailureDialog;
  // Whether haptic feedback is switched on.
  std::function<bool()> hapticsEnabled;
  // Plays one cue.
  std::function<void(ConnectionCue)> playCue;
};

extern foundation::Provider<std::shared_ptr<ConnectionView>> connectionViewProvider;

}  // namespace vesk::core
