#include "secure_store/config_key_store.h"

#include <string>

#include "logging/logger.h"
#include "providers/providers.h"
#include "secure_store/secure_random.h"

namespace vesk::foundation {

QCoro::Task<std::optional<SecretBytes>> ConfigKeyStore::key() {
  // Kept alive while the key is loading, when it is shared at all.
  auto self = weak_from_this().lock();
  if (loaded_) {
    // A copy: QCoro moves from what a co_return names, and the member must stay.
    std::optional<SecretBytes> copy = loaded_;
    co_return copy;
  }
  if (auto load = pending_) {
    while (!load->done) co_await load->waiters.wait();
    co_return std::optional<SecretBytes>(load->key);
  }
  auto load = std::make_shared<Load>();
  pending_ = load;
  std::optional<SecretBytes> result = co_await this->load();
  load->key = result;
  load->done = true;
  pending_.reset();
  load->waiters.wakeAll();
  co_return result;
}

QCoro::Task<std::optional<SecretBytes>> ConfigKeyStore::load() {
  const auto logger = loggerFor(*this);
  auto stored = co_await readOrCreate();
  if (!stored) {
    const auto typeName = std::visit([](const auto& f) { return f.kTypeName; }, stored.error());
    logger.error("config key unavailable (" + std::string(typeName) + ")");
    co_return std::nullopt;
  }
  if (!*stored) co_return std::nullopt;
  if ((*stored)->size() != kConfigKeySize) {
    // The stored value stays and nothing is remembered: the next request tries again.
    logger.error("config key is " + std::to_string((*stored)->size()) + " bytes, expected 32");
    co_return std::nullopt;
  }
  loaded_ = **stored;
  co_return std::move(*stored);
}

QCoro::Task<std::expected<std::optional<SecretBytes>, ConfigKeyStore::KeyFailure>>
ConfigKeyStore::readOrCreate() {
  using Out = std::expected<std::optional<SecretBytes>, KeyFailure>;
  auto text = co_await store_->read(QString::fromLatin1(kConfigKeyName));
  if (!text) co_return Out(std::unexpected(std::move(text.error())));
  if (!*text || (*text)->isEmpty()) {
    auto made = co_await makeNewKey();
    if (!made) co_return Out(std::unexpected(std::move(made.error())));
    co_return Out(std::move(*made));
  }
  QByteArray encoded = (*text)->toLatin1();
  wipeSecret(**text);
  auto decoded = QByteArray::fromBase64Encoding(
      encoded, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
  wipeSecret(encoded);
  if (!decoded) {
    // Replacing it would make every configuration sealed under it unreadable; it may come back
    // readable (a restored backup), so it is kept and no key is given.
    wipeSecret(decoded.decoded);
    loggerFor(*this).error("stored config key is not valid base64; keeping it");
    co_return Out(std::nullopt);
  }
  co_return Out(SecretBytes::takeFrom(decoded.decoded));
}

QCoro::Task<std::expected<SecretBytes, ConfigKeyStore::KeyFailure>> ConfigKeyStore::makeNewKey() {
  using Out = std::expected<SecretBytes, KeyFailure>;
  auto made = secureRandomSecret(kConfigKeySize);
  if (!made) co_return Out(std::unexpected(std::move(made.error())));
  QByteArray raw(reinterpret_cast<const char*>(made->data()), static_cast<qsizetype>(made->size()));
  QByteArray encoded = raw.toBase64(QByteArray::Base64Encoding);
  wipeSecret(raw);
  QString text = QString::fromLatin1(encoded);
  wipeSecret(encoded);
  auto written = co_await store_->write(QString::fromLatin1(kConfigKeyName), text);
  wipeSecret(text);
  if (!written) co_return Out(std::unexpected(std::move(written.error())));
  loggerFor(*this).info("generated a new per-install config key");
  co_return Out(std::move(*made));
}

Provider<std::shared_ptr<ConfigKeyStore>> configKeyStoreProvider(
    "configKeyStoreProvider",
    [](Ref& ref) { return std::make_shared<ConfigKeyStore>(ref.watch(secureStoreProvider)); });

}  // namespace vesk::foundation
