#pragma once

#include "providers/providers.h"

namespace vesk::ui {

// Whether the app starts at login.
class AutoStartNotifier : public foundation::AsyncNotifier<bool> {
 public:
  QCoro::Task<bool> build() override;
};
extern foundation::AsyncNotifierProvider<AutoStartNotifier> autoStartNotifierProvider;

}  // namespace vesk::ui
