/*
 * Builds the paths of the configuration files from the data folder and a profile id or stem. This
 * is text work only: no function here creates a file or checks that one exists, so a returned path
 * may lead to nothing.
 */
#include "profiles/config/profile_path_resolver.h"

#include <QDir>

#include "directories/app_directories.h"
#include "providers/providers.h"

namespace vesk::profiles {
namespace {

QString inConfigs(const ProfilePathResolver& paths, const std::string& name) {
  return QDir(paths.configsDirectory()).filePath(QString::fromStdString(name));
}

}  // namespace

QString ProfilePathResolver::configsDirectory() const { return QDir(dataDir).filePath("configs"); }

QString ProfilePathResolver::sealedConfigFile(const std::string& stem) const {
  return inConfigs(*this, stem + ".enc");
}

// Id "p1" gives "p1" for primary and "p1.standby" for standby, so the files are "p1.enc" and
// "p1.standby.enc" and the slots never share one.
std::string ProfilePathResolver::slotStem(const std::string& id, ConfigSlot slot) {
  return slot == ConfigSlot::standby ? id + ".standby" : id;
}

QString ProfilePathResolver::configFileForSlot(const std::string& id, ConfigSlot slot) const {
  return sealedConfigFile(slotStem(id, slot));
}

QString ProfilePathResolver::legacyPlainConfigFile(const std::string& id) const {
  return inConfigs(*this, id + ".json");
}

QString ProfilePathResolver::legacyTempConfigFile(const std::string& id) const {
  return inConfigs(*this, id + ".tmp.json");
}

foundation::Provider<ProfilePathResolver> profilePathResolverProvider(
    "profilePathResolverProvider", [](foundation::Ref& ref) {
      // requireValue wants a value that is already there, so the app directories must be resolved
      // before this provider is first read.
      return ProfilePathResolver{
          ref.watch(foundation::appDirectoriesProvider).requireValue().dataDir};
    });

}  // namespace vesk::profiles
