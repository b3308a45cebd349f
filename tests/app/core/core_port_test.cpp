// The app's own wiring end to end: the service from its provider on the core's fixed port, the
// library found the way a test run finds it, set-up, options, start, status and stop.
#include <QDir>
#include <QFile>

#include "core/config/config_option_repository.h"
#include "core/native/core_library.h"
#include "core_test_support.h"
#include "directories/app_directories.h"
#include "preferences/preferences_providers.h"

namespace vesk::core::testing {
namespace {

using vesk::testing::await;
using vesk::testing::spinUntil;

TEST(CorePortTest, TheProvidedServiceRunsTheCoreOnItsFixedPort) {
  vesk::testing::CapturedLog log;
  // The program's folder as a test run lays it out: the library in nimbrel-core/.
  QTemporaryDir program;
  ASSERT_TRUE(QDir(program.path()).mkdir("nimbrel-core"));
  ASSERT_TRUE(QFile::link(VESK_BIN_DIR "/libvesk-core.so",
                          QDir(program.path()).filePath("nimbrel-core/libvesk-core.so")));
  setCoreLibraryFolder(program.path());
  qputenv("VESK_TEST_MODE", "1");

  QTemporaryDir support;
  foundation::ProviderContainer container(std::vector<foundation::Override>{
      foundation::appDirectoriesProvider.overrideWithValue(
          foundation::AppDirectories{support.path(), support.path(), support.path()}),
      foundation::environmentProvider.overrideWithValue(foundation::Environment::prod)});
  auto core = container.read(veskCoreServiceProvider);
  EXPECT_EQ(core->clientHolder().port(), 21978);

  const auto setUp = await(core->setupCore());
  ASSERT_TRUE(setUp.has_value()) << setUp.error();
  EXPECT_TRUE(log.has("CoreClientHolder", "message: Hello test\n"));

  // The current options with a profile's override that keeps the local proxy off.
  auto repository = await(container.future(configOptionRepositoryProvider));
  const auto options = repository->overrideConfigOptions(R"({"mixed-port":0})");
  ASSERT_TRUE(options.has_value());
  ASSERT_TRUE(await(core->changeOptionsTask(*options)).has_value());

  Recorder<CoreStatus> statuses(core->watchStatus());
  const auto started = await(core->startCoreTask(kDirectConfig, "Home", true));
  ASSERT_TRUE(started.has_value()) << foundation::textOf(started.error());
  ASSERT_TRUE(statuses.waitFor([](const auto& seen) { return isStarted(seen.back()); }));
  // The core's own line comes on its log stream, which may trail the status stream.
  EXPECT_TRUE(spinUntil([&] { return log.has("CoreService", "starting [Home]"); }));

  ASSERT_TRUE(await(core->stopCore()).has_value());
  ASSERT_TRUE(
      statuses.waitFor([](const auto& seen) { return seen.back() == CoreStatus(CoreStopped{}); }));
  EXPECT_TRUE(QFile::exists(QDir(support.path()).filePath("box.log")));
  qunsetenv("VESK_TEST_MODE");
}

}  // namespace
}  // namespace vesk::core::testing
