/*
 * Gathers what the app knows about itself into one record: name and version from the package
 * information, the release market from the build settings, the operating system from Qt.
 * appInfoProvider builds the record from the environment it watches, so environmentProvider has to
 * be overridden before the app information is read.
 */
#include "directories/app_info.h"

#include <stdexcept>

#include <QSysInfo>

#include "build_settings.h"
#include "directories/package_info.h"
#include "providers/providers.h"

namespace vesk::foundation {

std::string releaseKey(Release release) {
  switch (release) {
    case Release::general:
      return "general";
    case Release::googlePlay:
      return "google-play";
  }
  // Reached only by a value outside the enumerators, since both cases return.
  return {};
}

Release currentRelease() {
  for (auto release : enumValues<Release>())
    if (releaseKey(release) == kReleaseKey) return release;
  return Release::general;
}

std::string operatingSystemName() {
#ifdef _WIN32
  return "windows";
#else
  // On Linux productType() is the distribution, such as "ubuntu", so the kernel type, "linux", is
  // reported instead.
  return QSysInfo::productType() == "windows" ? "windows" : QSysInfo::kernelType().toStdString();
#endif
}

AppInfoEntity loadAppInfo(Environment environment) {
  const auto& package = packageInfo();
  if (package.appName.isEmpty() || package.version.isEmpty())
    throw std::runtime_error("package information is missing");
  return AppInfoEntity{
      .name = package.appName.toStdString(),
      .version = package.version.toStdString(),
      .buildNumber = package.buildNumber.toStdString(),
      .release = currentRelease(),
      .operatingSystem = operatingSystemName(),
      .operatingSystemVersion = QSysInfo::productVersion().toStdString(),
      .environment = environment,
  };
}

Provider<Environment> environmentProvider("environmentProvider", [](Ref&) -> Environment {
  throw std::logic_error("override environmentProvider");
});

Provider<std::vector<std::string>> launchArgsProvider("launchArgsProvider", [](Ref&) {
  return std::vector<std::string>{};
});

FutureProvider<AppInfoEntity> appInfoProvider("appInfoProvider",
                                              [](Ref& ref) -> QCoro::Task<AppInfoEntity> {
                                                // An exception from loadAppInfo or from the
                                                // environment read is kept in the task and surfaces
                                                // where the task is awaited.
                                                co_return loadAppInfo(
                                                    ref.watch(environmentProvider));
                                              });

}  // namespace vesk::foundation
