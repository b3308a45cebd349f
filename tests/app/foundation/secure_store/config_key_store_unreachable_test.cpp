/*
 * Requests a config key while the secure store cannot answer, first through the real plug-in cut
 * off from its session bus, then with no plug-in at all. In both cases the caller gets no key and
 * an error is logged. The bus address has to be changed in the suite set-up, before a test creates
 * the engine that may connect to it.
 */
#include <gtest/gtest.h>

#include "keyring_support.h"
#include "log_audit.h"
#include "providers/providers.h"
#include "secure_store/config_key_store.h"

namespace vesk::foundation {
namespace {

using testing::await;

// This program points the session bus address where nothing listens before anything connects:
// the real plug-in cannot reach the Secret Service.
class UnreachableSecureStoreTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vesk-no-session-bus");
  }

  testing::AuditedLog log_;
};

TEST_F(UnreachableSecureStoreTest, TheRealStoreFailsAndTheKeyIsNoneUntilTheNextRequest) {
  testing::secureStoreEngine();
  ProviderContainer container;
  auto keys = container.read(configKeyStoreProvider);
  EXPECT_FALSE(await(keys->key()));
  // The second request fails and logs again, so the first failure was not kept as the answer;
  // hence the two equal lines below.
  EXPECT_FALSE(await(keys->key()));
  const std::vector<std::string> expected(
      2, "ConfigKeyStore: config key unavailable (SecureStoreError)");
  EXPECT_EQ(log_.lines(LogLevel::error), expected);
  EXPECT_TRUE(log_.lines(LogLevel::info).empty());
}

TEST_F(UnreachableSecureStoreTest, WithoutASecureStorePlugInTheKeyIsNone) {
  auto shared = std::make_shared<ConfigKeyStore>(std::make_shared<SecureStore>(nullptr));
  EXPECT_FALSE(await(shared->key()));
  EXPECT_EQ(log_.lines(LogLevel::error),
            std::vector<std::string>{"ConfigKeyStore: config key unavailable (SecureStoreError)"});
}

}  // namespace
}  // namespace vesk::foundation
