#pragma once

#include <memory>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "providers/providers.h"
#include "ui/notices/user_notice_presenter.h"
#include "ui/root/qml_prewarm.h"
#include "vesk/engine/vesk_engine.h"

namespace vesk::app {

// What start-up leaves behind: the root container, the child container the root view lives in,
// and the root view itself. All live until the process ends.
struct AppSession {
  std::unique_ptr<foundation::ProviderContainer> root;
  std::unique_ptr<foundation::ProviderContainer> child;
  std::unique_ptr<QObject> rootView;
  std::vector<foundation::ProviderSubscription> keptAlive;
  // Shows the profile layer's notices while the root view lives.
  std::unique_ptr<ui::UserNoticePresenter> notices;
  // The first frame's QML, compiling while the steps run; gone once the root view stands.
  std::unique_ptr<ui::QmlPrewarm> qmlPrewarm;
};

// The process's session (empty until start-up has made it).
AppSession& appSession();
// Ends the session: the root view leaves the window first, then the containers go, newest first.
void shutdownAppSession(VeskEngineRef engine);

// Runs the start-up steps in order and attaches the root view; a mandatory step's failure is
// rethrown (the root view is then never attached and the first frame stays held back).
QCoro::Task<void> runStartup(VeskEngineRef engine, std::vector<std::string> launchArgs);

// The module's entry: binds the view and runs start-up; a failure goes to the platform hook.
QCoro::Task<void> appMain(VeskEngineRef engine, std::vector<std::string> launchArgs);

}  // namespace vesk::app
