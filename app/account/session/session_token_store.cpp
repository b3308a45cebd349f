/*
 * Keeps the session token and user id in the secure store, converting between std::string and
 * QString at the edge. Store results pass through orThrow(), so callers see a value or a
 * SessionStoreError.
 */
#include "account/session/session_token_store.h"
#include "providers/providers.h"

#include <type_traits>

namespace vesk::account {

namespace {

// The store's failure, thrown where the account flows expect it.
template <class T>
T orThrow(std::expected<T, foundation::SecureStoreError> result) {
  if (!result) throw SessionStoreError(result.error().message);
  // A void result has no value to move out, so success simply returns.
  if constexpr (!std::is_void_v<T>) return std::move(*result);
}

}  // namespace

QCoro::Task<std::optional<std::string>> SessionTokenStore::readSessionToken() const {
  const auto token = orThrow(co_await store_->read(kSessionTokenKey));
  // A missing token is an ordinary answer, not a failure.
  if (!token) co_return std::nullopt;
  co_return token->toStdString();
}

QCoro::Task<void> SessionTokenStore::writeSessionToken(std::string token) const {
  orThrow(co_await store_->write(kSessionTokenKey, QString::fromStdString(token)));
}

QCoro::Task<void> SessionTokenStore::writeUserId(std::string userId) const {
  orThrow(co_await store_->write(kUserIdKey, QString::fromStdString(userId)));
}

QCoro::Task<void> SessionTokenStore::clearSessionCredentials() const {
  // With the token removed first, a failure on the user id still leaves no token behind.
  orThrow(co_await store_->remove(kSessionTokenKey));
  orThrow(co_await store_->remove(kUserIdKey));
}

foundation::Provider<std::shared_ptr<SessionTokenStore>> sessionTokenStoreProvider(
    "sessionTokenStoreProvider", [](foundation::Ref& ref) {
      return std::make_shared<SessionTokenStore>(ref.watch(foundation::secureStoreProvider));
    });

}  // namespace vesk::account
