#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

#include "core/config/config_option_repository.h"
#include "core/service/core_service.h"
#include "profiles/model/profile_failure.h"
#include "providers/providers_fwd.h"

namespace vesk::profiles {

// Checks a fetched configuration with the local core under the options the profile will run
// with. The core's own form of the configuration is what gets sealed and stored.
class ConfigValidator {
 public:
  ConfigValidator(std::shared_ptr<core::CoreService> core,
                  std::shared_ptr<core::ConfigOptionRepository> options)
      : core_(std::move(core)), options_(std::move(options)) {}

  // Builds the options with `profileOverride`, applies them to the core, then asks the core to
  // parse the text. Fails with ProfileFailure.invalidConfig when the options cannot be built or
  // the core refuses them or the text.
  QCoro::Task<std::expected<std::string, ProfileFailure>> validateConfig(
      std::string config, std::optional<std::string> profileOverride);
  // The core's form of the text, or the failure text. One restart of an unreachable core and one
  // more try; an error other than the core's absence is thrown.
  QCoro::Task<std::expected<std::string, std::string>> validateWithCore(std::string config);

 private:
  std::shared_ptr<core::CoreService> core_;
  std::shared_ptr<core::ConfigOptionRepository> options_;
};

// Needs the preference store to be open (the options read it).
extern foundation::FutureProvider<std::shared_ptr<ConfigValidator>> configValidatorProvider;

}  // namespace vesk::profiles
