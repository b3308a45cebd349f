#pragma once

// The real secure store for tests: the engine with the secure storage plug-in registered, inside
// the private keyring that scripts/with-session-bus starts. Tests that write the app's keys must
// never run against a user's own keyring.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>

#include <QString>

#include "event_loop.h"
#include "secure_store/config_key_store.h"
#include "secure_store/secure_store.h"
#include "vesk/engine/view_host.h"
#include "vesk/plugins/plugin_lookup.h"
#include "vesk/plugins/plugin_names.h"
#include "vesk_secure_storage_plugin.h"

namespace vesk::testing {

// Whether the test runs inside the throw-away keyring of scripts/with-session-bus.
inline bool insidePrivateKeyring() {
  const char* keyring = std::getenv("VESK_PRIVATE_KEYRING");
  return keyring && *keyring;
}

#define VESK_REQUIRE_PRIVATE_KEYRING()                                                    \
  do {                                                                                    \
    if (!::vesk::testing::insidePrivateKeyring())                                         \
      GTEST_FAIL() << "run through scripts/with-session-bus (VESK_PRIVATE_BUS=1): these " \
                      "tests write the app's keys and need a private keyring";            \
  } while (false)

// One engine for the program, with the real secure storage plug-in, as the host registers it.
inline VeskEngineRef secureStoreEngine() {
  static VeskEngineRef engine = [] {
    VeskEngineProperties properties{};
    auto* created = VeskEngineCreate(&properties);
    VeskViewControllerCreate(320, 240, created);
    VeskSecureStoragePluginRegisterWithRegistrar(
        VeskEngineGetRegistrarForPlugin(created, plugins::kSecureStorage));
    spinUntil([created] { return engine::currentEngine() == created; });
    return created;
  }();
  return engine;
}

// A store over the registered plug-in, for the tests' own look at what is stored.
inline std::shared_ptr<foundation::SecureStore> realSecureStore() {
  secureStoreEngine();
  return std::make_shared<foundation::SecureStore>(
      plugins::findPlugin<plugins::SecureStorage>(plugins::kSecureStorage));
}

inline std::optional<QString> storedConfigKey() {
  return await(realSecureStore()->read(QString::fromLatin1(foundation::kConfigKeyName))).value();
}
inline void storeConfigKey(const QString& value) {
  await(realSecureStore()->write(QString::fromLatin1(foundation::kConfigKeyName), value)).value();
}
inline void forgetConfigKey() {
  await(realSecureStore()->remove(QString::fromLatin1(foundation::kConfigKeyName))).value();
}
// Drops a stored value that is no usable key (an earlier test may have left one), so that the
// next request makes a fresh key.
inline void keepOnlyAUsableConfigKey() {
  const auto stored = storedConfigKey();
  if (!stored) return;
  const auto decoded = QByteArray::fromBase64Encoding(
      stored->toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded || decoded.decoded.size() != 32) forgetConfigKey();
}

}  // namespace vesk::testing
