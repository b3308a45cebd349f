/*
 * Reads, writes and removes secrets by key as coroutines over QtKeychain jobs. Each call sets up
 * its own job, starts it and suspends until the job has finished, then turns the job's error code
 * into the result. Failures come back as the job's error text, not as exceptions.
 */
#include <qt6keychain/keychain.h>

#include <qcoro/qcorosignal.h>

#include "vesk/plugins/secure_storage.h"
#include "vesk_secure_storage_plugin.h"

namespace vesk::plugins {
namespace {

// The system's credential store through QtKeychain: the Secret Service here, the Windows
// credential store there. Every secret of the app lives under one service name.
class KeychainSecureStorage : public SecureStorage {
 public:
  // The key is taken by value, so the coroutine owns it across the suspension.
  QCoro::Task<std::expected<std::optional<QString>, QString>> read(QString key) override {
    QKeychain::ReadPasswordJob job(kService);
    // The job lives in the coroutine's frame; deleting itself after finishing would destroy it
    // twice.
    job.setAutoDelete(false);
    job.setKey(key);
    job.start();
    co_await qCoro(&job, &QKeychain::Job::finished);
    // A missing key is a success with an empty optional, which keeps it apart from a failed read.
    if (job.error() == QKeychain::EntryNotFound) co_return std::optional<QString>{};
    if (job.error() != QKeychain::NoError) co_return std::unexpected(job.errorString());
    co_return std::optional<QString>(job.textData());
  }

  QCoro::Task<std::expected<void, QString>> write(QString key, QString value) override {
    QKeychain::WritePasswordJob job(kService);
    job.setAutoDelete(false);
    job.setKey(key);
    job.setTextData(value);
    job.start();
    co_await qCoro(&job, &QKeychain::Job::finished);
    if (job.error() != QKeychain::NoError) co_return std::unexpected(job.errorString());
    co_return std::expected<void, QString>{};
  }

  QCoro::Task<std::expected<void, QString>> remove(QString key) override {
    QKeychain::DeletePasswordJob job(kService);
    job.setAutoDelete(false);
    job.setKey(key);
    job.start();
    co_await qCoro(&job, &QKeychain::Job::finished);
    // Removing a key that is not there counts as done, so a repeated removal succeeds.
    if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound)
      co_return std::unexpected(job.errorString());
    co_return std::expected<void, QString>{};
  }

 private:
  // Part of every entry's address in the store: with another name, secrets saved earlier are no
  // longer found.
  static inline const QString kService = QStringLiteral("VeskVPN");
};

}  // namespace
}  // namespace vesk::plugins

extern "C" void VeskSecureStoragePluginRegisterWithRegistrar(VeskPluginRegistrarRef registrar) {
  VeskPluginRegistrarPublish(registrar, new vesk::plugins::KeychainSecureStorage, [](void* s) {
    delete static_cast<vesk::plugins::KeychainSecureStorage*>(s);
  });
}
