#pragma once

#include "async/unit.h"

#include <QString>

#include "providers/providers.h"

namespace vesk::ui {

// The tray icon with its tooltip and menu; building it installs them.
class SystemTrayNotifier : public foundation::AsyncNotifier<foundation::Unit> {
 public:
  QCoro::Task<foundation::Unit> build() override;
};
extern foundation::AsyncNotifierProvider<SystemTrayNotifier> systemTrayNotifierProvider;

// Where the tray icon image is (set by the app module from its assets folder).
void setTrayIconPath(QString path);

}  // namespace vesk::ui
