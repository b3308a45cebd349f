#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vesk::runner {

// What the engine is started from: the engine's assets, the Unicode data and the app module, all
// inside one project folder, and the app module's entry-point arguments.
class EngineProject {
 public:
  // A relative `folder` is taken from the program's own folder, never from the current one: the
  // program runs elevated and must not load code from wherever it was started.
  explicit EngineProject(const std::filesystem::path& folder);

  const std::filesystem::path& assetsPath() const { return assetsPath_; }
  const std::filesystem::path& icuDataPath() const { return icuDataPath_; }
  const std::filesystem::path& appLibraryPath() const { return appLibraryPath_; }
  // Empty: the app module's default entry point.
  const std::string& entrypoint() const { return entrypoint_; }

  const std::vector<std::string>& entrypointArguments() const { return entrypointArguments_; }
  void setEntrypointArguments(std::vector<std::string> arguments) {
    entrypointArguments_ = std::move(arguments);
  }

 private:
  std::filesystem::path assetsPath_;
  std::filesystem::path icuDataPath_;
  std::filesystem::path appLibraryPath_;
  std::string entrypoint_;
  std::vector<std::string> entrypointArguments_;
};

// The folder of the running program's file.
std::filesystem::path programFolder();

}  // namespace vesk::runner
