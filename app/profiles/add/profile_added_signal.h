#pragma once

#include "providers/providers.h"

namespace vesk::profiles {

// Grows after every profile the add flow stored; the refresh holder follows it to cache the
// standby hub's configuration of a new profile.
class ProfileAddedSignal : public foundation::Notifier<int> {
 public:
  int build() override { return 0; }
  void increment() { setState(state() + 1); }
};
extern foundation::NotifierProvider<ProfileAddedSignal> profileAddedSignalProvider;

}  // namespace vesk::profiles
