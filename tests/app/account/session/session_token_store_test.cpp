/*
 * Checks that session credentials reach the secure store, can be replaced and can be removed. The
 * tests write through SessionTokenStore and then read the same keys directly from the secure
 * store, so a mistake in key or encoding can't cancel itself out. The keyring outlives a single
 * test, which is why credentials are cleared both before and after.
 */
#include <gtest/gtest.h>

#include "account/session/session_token_store.h"
#include "keyring_support.h"
#include "log_audit.h"
#include "providers/providers.h"

namespace vesk::account {
namespace {

using testing::await;

// The real secure store of the private keyring; each test starts without credentials.
class SessionTokenStoreTest : public ::testing::Test {
 protected:
  // The keyring check has to come first, because the next statement deletes credentials.
  void SetUp() override {
    VESK_REQUIRE_PRIVATE_KEYRING();
    await(store.clearSessionCredentials());
  }
  // GoogleTest runs TearDown even when SetUp skips or fails, so the keyring is checked again
  // before anything is deleted.
  void TearDown() override {
    if (testing::insidePrivateKeyring()) await(store.clearSessionCredentials());
  }
  std::optional<QString> stored(const char* key) {
    return await(testing::realSecureStore()->read(key)).value();
  }

  // Declared before `store`, so it is constructed first and destroyed last.
  testing::AuditedLog log;
  SessionTokenStore store{testing::realSecureStore()};
};

TEST_F(SessionTokenStoreTest, KeepsTheTokenAndTheUserIdUnderTheirKeys) {
  const std::string token = "st-7f3a9c1e2b4d6f80a1b2c3d4";
  testing::rememberSecret(token);
  EXPECT_EQ(await(store.readSessionToken()), std::nullopt);
  await(store.writeSessionToken(token));
  await(store.writeUserId("user-1234"));
  EXPECT_EQ(await(store.readSessionToken()), token);
  EXPECT_EQ(stored(kSessionTokenKey), QString::fromStdString(token));
  EXPECT_EQ(stored(kUserIdKey), QString("user-1234"));

  // A second write replaces the token under the same key.
  await(store.writeSessionToken("st-second-token-value"));
  EXPECT_EQ(await(store.readSessionToken()), "st-second-token-value");
}

TEST_F(SessionTokenStoreTest, ClearingRemovesBothKeys) {
  await(store.writeSessionToken("st-to-be-cleared-0001"));
  await(store.writeUserId("user-5"));
  await(store.clearSessionCredentials());
  EXPECT_EQ(await(store.readSessionToken()), std::nullopt);
  // The direct reads show that the entries are gone, not left behind as empty strings.
  EXPECT_EQ(stored(kSessionTokenKey), std::nullopt);
  EXPECT_EQ(stored(kUserIdKey), std::nullopt);
  // Clearing what is not there is no failure.
  await(store.clearSessionCredentials());
}

TEST_F(SessionTokenStoreTest, TheProviderServesTheEnginesStore) {
  testing::secureStoreEngine();
  foundation::ProviderContainer container;
  auto provided = container.read(sessionTokenStoreProvider);
  await(provided->writeSessionToken("st-through-provider-01"));
  EXPECT_EQ(await(store.readSessionToken()), "st-through-provider-01");
}

}  // namespace
}  // namespace vesk::account
