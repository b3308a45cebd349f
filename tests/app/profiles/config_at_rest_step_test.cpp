/*
 * Runs the start-up migration of plaintext profile configurations against a provider container and
 * checks the files it leaves and the log lines it writes. The fixture settles the keyring and the
 * configuration key before the container is used. The test then plants three plaintext files, runs
 * the step once and opens the sealed result through the same container's cipher.
 */
#include <gtest/gtest.h>

#include "module/config_at_rest_step.h"
#include "profiles/config/profile_config_cipher.h"
#include "profiles_test_support.h"

namespace vesk::profiles {
namespace {

using foundation::LogLevel;
using testing::await;

// The start-up step reads its parts from the root container, as start-up gives them.
class ConfigAtRestStepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VESK_REQUIRE_PRIVATE_KEYRING();
    testing::secureStoreEngine();
    testing::keepOnlyAUsableConfigKey();
    testing::rememberSecret("step-legacy-secret-55");
  }
  void TearDown() override { test::rememberStoredKey(); }

  // Declared before the world, so it is destroyed after it and is still in place while the world
  // is torn down.
  testing::AuditedLog log_;
  test::ProfileWorld world_;
};

TEST_F(ConfigAtRestStepTest, SealsLegacyConfigsThenRemovesThePlaintextLeftovers) {
  world_.write("B.json", "step-legacy-secret-55");
  world_.write("B.tmp.json", "step-legacy-secret-55");
  const QString data = QDir(world_.dataDir()).filePath("data");
  QDir().mkpath(data);
  QFile stale(QDir(data).filePath("debug-built-config.json"));
  ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
  stale.write("step-legacy-secret-55");
  // Closing flushes the buffered bytes, so the step finds the complete file on disk.
  stale.close();

  await(app::runConfigAtRestMigration(world_.container()));
  // Comparing the whole listing shows both that B.enc was made and that B.json and B.tmp.json are
  // gone.
  EXPECT_EQ(world_.files(), QStringList{"B.enc"});
  EXPECT_FALSE(QFile::exists(stale.fileName()));
  const auto opened = await(world_.container()
                                .read(profileConfigCipherProvider)
                                ->openSealedConfig(world_.read("B.enc"), "B"));
  EXPECT_EQ(opened, "step-legacy-secret-55");
  // Other info lines are filtered out, but the order of the rest counts: sealing is reported
  // before either removal.
  std::vector<std::string> lines;
  for (const auto& line : log_.lines(LogLevel::info))
    if (line.starts_with("config_migration: ")) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "config_migration: sealed legacy config for [B]",
                       "config_migration: removed stale plaintext debug-built-config.json",
                       "config_migration: removed stale plaintext B.tmp.json"}));
}

}  // namespace
}  // namespace vesk::profiles
