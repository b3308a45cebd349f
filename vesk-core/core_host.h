#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core_runtime.h"
#include "scenario.h"

namespace vesk::standin_core {

// The process-wide core behind the C exports. It holds at most one running set-up; a new set-up
// is possible once the previous server has stopped. Unloading the library stops the server.
class CoreHost {
 public:
  static CoreHost& instance();
  ~CoreHost();

  // "" once listening, otherwise what went wrong.
  std::string setup(const SetupArgs& args);
  // The egress routing answer; none for a null pointer.
  std::optional<std::string> egressRouting();

 private:
  CoreHost() = default;

  std::mutex mutex_;
  std::unique_ptr<CoreRuntime> runtime_;
  std::shared_ptr<Scenario> scenario_;
};

}  // namespace vesk::standin_core
