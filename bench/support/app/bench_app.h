#pragma once

#include <memory>
#include <vector>

#include <QString>
#include <QTemporaryDir>

#include "providers/providers.h"
#include "support/app/memory_secure_storage.h"

namespace vesk::bench {

// The app's providers for a bench: a fresh data folder with its own database, the secure store in
// memory, and the stand-in core from the build's bin folder on a loopback port of its own.
// `overrides` come on top, for providers the bench plays or sets up itself.
class BenchApp {
 public:
  explicit BenchApp(std::vector<foundation::Override> overrides = {});
  ~BenchApp();
  BenchApp(const BenchApp&) = delete;
  BenchApp& operator=(const BenchApp&) = delete;

  foundation::ProviderContainer& container() { return *container_; }
  QString dataFolder() const { return dir_.path(); }

 private:
  QTemporaryDir dir_;
  MemorySecureStorage storage_;
  std::unique_ptr<foundation::ProviderContainer> container_;
};

// The app's log on the console, warnings and worse: what goes wrong shows beside the figures.
void logWarningsToConsole();

}  // namespace vesk::bench
