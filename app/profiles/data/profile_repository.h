#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "async/stream.h"
#include "database/profile_entries_table.h"
#include "profiles/config/config_slot.h"
#include "profiles/config/profile_config_cipher.h"
#include "profiles/config/profile_path_resolver.h"
#include "profiles/data/profile_data_source.h"
#include "profiles/model/profile_entity.h"
#include "profiles/model/profile_failure.h"

namespace vesk::profiles {

// The profile layer's entry point: the rows of profile_entries paired with each profile's sealed
// configuration files. It keeps no state of its own. Operations report failures as
// ProfileFailure; an error no step maps becomes ProfileFailure.unexpected.
class ProfileRepository {
 public:
  using Done = std::expected<void, ProfileFailure>;
  template <class T>
  using Result = std::expected<T, ProfileFailure>;

  ProfileRepository(std::shared_ptr<ProfileDataSource> dataSource, ProfilePathResolver paths,
                    std::shared_ptr<ProfileConfigCipher> cipher);
  virtual ~ProfileRepository() = default;

  // Creates the configs folder and reduces the install to at most one, active, profile.
  QCoro::Task<Done> initRepository();

  // All profiles at each change of the table: active first, then usable, then oldest update first.
  foundation::Stream<Result<std::vector<ProfileEntity>>> watchAllProfiles();
  foundation::Stream<Result<std::optional<ProfileEntity>>> watchActiveProfile();
  QCoro::Task<std::optional<ProfileEntity>> profileById(std::string id);
  // The stored profile whose subscription address is exactly `url`, or none.
  QCoro::Task<std::optional<ProfileEntity>> profileByUrl(std::string url);

  // The configuration text stored for the profile and slot. A file that cannot be opened is
  // deleted, except when the key could not be had: then it is kept for a later run.
  QCoro::Task<Result<std::string>> loadSealedConfig(std::string id,
                                                    ConfigSlot slot = ConfigSlot::primary);

  // Seals and writes the configuration, removes the profile's legacy files, then updates the row
  // (`update`) or inserts it. Nothing is written without a key, and the row is not touched when
  // the file cannot be written.
  QCoro::Task<Done> storeProfile(std::string id, bool update, std::string config,
                                 foundation::ProfileEntriesCompanion companion);
  QCoro::Task<Done> storeStandbyConfig(std::string id, std::string config);
  // Deletes the row, then every file of the profile.
  QCoro::Task<Done> deleteProfile(std::string id, bool makeFirstActive);

  // File clean-up; a failure is logged and the next file still tried. They never fail.
  void deleteSealedConfigs(const std::string& id);
  void removeLegacyPlainConfig(const std::string& id);

  QCoro::Task<void> reduceToSingleProfile();
  // Removes the files of the configs folder that belong to no row (what a run that ended half
  // way through a deletion or an add left), each logged.
  QCoro::Task<void> removeOrphanConfigs();

  const ProfilePathResolver& paths() const { return paths_; }

 private:
  // Throws ConfigCipherException without a key, and file errors.
  QCoro::Task<void> writeSealed(std::string stem, QString file, std::string config);

  std::shared_ptr<ProfileDataSource> dataSource_;
  ProfilePathResolver paths_;
  std::shared_ptr<ProfileConfigCipher> cipher_;
};

}  // namespace vesk::profiles
