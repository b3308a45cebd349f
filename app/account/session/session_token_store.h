#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include <qcoro/qcorotask.h>

#include "providers/providers_fwd.h"
#include "secure_store/secure_store.h"

namespace vesk::account {

// Keys of the session credentials in the secure store.
inline constexpr char kSessionTokenKey[] = "vesk_session_token";
inline constexpr char kUserIdKey[] = "vesk_user_id";

// The secure store failed; the account flows meet it as an unexpected failure.
class SessionStoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The account service's session token and the account's user id, kept in the secure store with
// the options every secret of the app shares. The only code that touches these two keys. A
// failing store throws SessionStoreError.
class SessionTokenStore {
 public:
  explicit SessionTokenStore(std::shared_ptr<foundation::SecureStore> store)
      : store_(std::move(store)) {}

  QCoro::Task<std::optional<std::string>> readSessionToken() const;
  QCoro::Task<void> writeSessionToken(std::string token) const;
  QCoro::Task<void> writeUserId(std::string userId) const;
  // Deletes the token, then the user id.
  QCoro::Task<void> clearSessionCredentials() const;

 private:
  std::shared_ptr<foundation::SecureStore> store_;
};

extern foundation::Provider<std::shared_ptr<SessionTokenStore>> sessionTokenStoreProvider;

}  // namespace vesk::account
