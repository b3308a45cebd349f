#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include "profiles/config/profile_config_cipher.h"
#include "profiles/config/profile_path_resolver.h"

namespace vesk::profiles {

// Seals the plaintext configurations an older layout left in the configs folder and removes its
// other plaintext leftovers. Runs at every launch; logs on `config_migration`.
class ConfigAtRestMigration {
 public:
  // Told after each change on disk (the step's name and the profile id), so a test can see
  // every state a crash could leave behind.
  using Checkpoint = std::function<void(std::string_view step, const std::string& id)>;

  // The stale plaintext files of the folder "data" under dataDir.
  static const std::vector<QString>& staleFileNames();

  ConfigAtRestMigration(ProfilePathResolver paths, std::shared_ptr<ProfileConfigCipher> cipher,
                        QString dataDir, Checkpoint checkpoint = {})
      : paths_(std::move(paths)),
        cipher_(std::move(cipher)),
        dataDir_(std::move(dataDir)),
        checkpoint_(std::move(checkpoint)) {}

  // Seals each "<id>.json" into "<id>.enc". The sealed file is written through a temporary name
  // and opened again before the plaintext is deleted, so a crash at any point loses nothing.
  // A file that fails is logged and kept for the next launch. Throws only when the folder
  // cannot be listed.
  QCoro::Task<void> sealLegacyConfigs();
  // Removes the stale plaintext files and the leftover "*.tmp.json" files. Throws only when the
  // configs folder cannot be listed.
  QCoro::Task<void> removeStalePlaintext();

 private:
  QCoro::Task<void> sealOne(QString plainFile, std::string id);
  // Whether the file was sealed now (false: a sealed copy was there), or the name of the type
  // of the failure that kept it in plaintext.
  QCoro::Task<std::expected<bool, std::string>> trySealOne(QString plainFile, std::string id);
  // The sealed bytes (wrapped for the reason BodyChunk gives), or the name of the type of the
  // failure.
  struct Sealed {
    QByteArray bytes;
  };
  QCoro::Task<std::expected<Sealed, std::string_view>> seal(std::string text, std::string id);
  void reached(std::string_view step, const std::string& id) const {
    if (checkpoint_) checkpoint_(step, id);
  }

  ProfilePathResolver paths_;
  std::shared_ptr<ProfileConfigCipher> cipher_;
  QString dataDir_;
  Checkpoint checkpoint_;
};

}  // namespace vesk::profiles
