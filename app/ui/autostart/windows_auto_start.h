#pragma once

#include "ui/autostart/auto_start_service.h"

namespace vesk::ui {

// Start at login on Windows: the per-user Run value under the app's name with its
// StartupApproved flag. A store install would need the store's start-up task, which this build
// does not reach: every call then fails with a clear text.
class WindowsAutoStart : public AutoStartService {
 public:
  void setup(const AutoStartSetup& setup) override { setup_ = setup; }
  std::expected<bool, QString> isEnabled() override;
  std::expected<void, QString> enable() override;
  std::expected<void, QString> disable() override;

 private:
  std::expected<void, QString> checkOrdinaryInstall() const;
  AutoStartSetup setup_;
};

}  // namespace vesk::ui
