#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

#include "providers/providers_fwd.h"
#include "records/enum_names.h"
#include "updates/app_update/app_update_manifest.h"

namespace vesk::updates {

// The update dialog's answer: install later, or skip this build.
VESK_ENUM(AppUpdateChoice, later, skip)

// What the app update needs of the interface, filled in by the root view when it is attached.
// A function left empty is a part of the interface that is not there: no update dialog means no
// prompt, no frame to wait for means none is waited for.
struct AppUpdateView {
  // Whether the root navigator is there to show a dialog on.
  std::function<bool()> hasNavigator;
  // Pushes the update dialog for `offer` on the root navigator; its answer, none when it was
  // closed otherwise (a tap outside).
  std::function<QCoro::Task<std::optional<AppUpdateChoice>>(AppUpdateManifest offer)>
      showUpdateDialog;
  // The message dialog (a title, a message and "OK"); completes when it closes.
  std::function<QCoro::Task<void>(std::string title, std::string message)> showMessageDialog;
  // Completes once the window has drawn its next frame.
  std::function<QCoro::Task<void>()> nextFrame;
  // The app's quit sequence.
  std::function<QCoro::Task<void>()> quitApp;
};

extern foundation::Provider<std::shared_ptr<AppUpdateView>> appUpdateViewProvider;

}  // namespace vesk::updates
