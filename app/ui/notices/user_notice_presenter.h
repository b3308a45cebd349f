#pragma once

#include "async/subscription.h"
#include "providers/providers.h"

namespace vesk::ui {

// Shows the notices the profile layer asks for: success toasts and error notices through the
// in-app notification controller, failure dialogs through the dialog host.
class UserNoticePresenter {
 public:
  explicit UserNoticePresenter(foundation::ProviderContainer& container);

 private:
  foundation::Subscription subscription_;
};

}  // namespace vesk::ui
