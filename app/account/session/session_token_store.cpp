#include "account/session/session_token_store.h"

namespace vesk::account {

QCoro::Task<std::optional<std::string>> SessionTokenStore::readSessionToken() const {
  const auto token = co_await store_->read(kSessionTokenKey);
  if (!token) co_return std::nullopt;
  co_return token->toStdString();
}

QCoro::Task<void> SessionTokenStore::writeSessionToken(std::string token) const {
  co_await store_->write(kSessionTokenKey, QString::fromStdString(token));
}

QCoro::Task<void> SessionTokenStore::writeUserId(std::string userId) const {
  co_await store_->write(kUserIdKey, QString::fromStdString(userId));
}

QCoro::Task<void> SessionTokenStore::clearSessionCredentials() const {
  co_await store_->remove(kSessionTokenKey);
  co_await store_->remove(kUserIdKey);
}

foundation::Provider<std::shared_ptr<SessionTokenStore>> sessionTokenStoreProvider(
    "sessionTokenStoreProvider", [](foundation::Ref& ref) {
      return std::make_shared<SessionTokenStore>(ref.watch(foundation::secureStoreProvider));
    });

}  // namespace vesk::account
