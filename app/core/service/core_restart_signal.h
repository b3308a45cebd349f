#pragma once

#include "providers/providers.h"

namespace vesk::core {

// Grows after every start attempt and every successful set-up at start-up; providers that hold
// core streams watch it and reopen them.
class CoreRestartSignal : public foundation::Notifier<int> {
 public:
  int build() override { return 0; }
  // The previous value.
  int increment() {
    const int previous = state();
    setState(previous + 1);
    return previous;
  }
};
extern foundation::NotifierProvider<CoreRestartSignal> coreRestartSignalProvider;

}  // namespace vesk::core
