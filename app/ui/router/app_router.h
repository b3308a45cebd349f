#pragma once

#include <string>

#include "providers/providers.h"

namespace vesk::ui {

// The app's router: the name of the route shown now.
class AppRouter : public foundation::Notifier<std::string> {
 public:
  std::string build() override { return "home"; }
  void go(std::string routeName) { setState(std::move(routeName)); }
};
extern foundation::NotifierProvider<AppRouter> goRouterNotiferProvider;

}  // namespace vesk::ui
