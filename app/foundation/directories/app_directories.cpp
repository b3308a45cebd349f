/*
 * Works out the per-user folders the app keeps its files in and offers them through a provider.
 * The support path is computed first, then created and restricted to its user, and only then
 * handed out; any failure on the way throws instead of yielding a partial result.
 */
#include "directories/app_directories.h"

#include <stdexcept>

#include <QDir>
#include <QStandardPaths>

#include "directories/package_info.h"
#include "files/private_files.h"
#include "providers/providers.h"

namespace vesk::foundation {

QString platformSupportDirectory() {
  const auto& package = packageInfo();
#ifdef _WIN32
  const QString base = qEnvironmentVariable("APPDATA");
#else
  const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
#endif
  // An empty part would give a path outside the app's own folder, so the empty string reports
  // failure and resolveAppDirectories turns it into an exception.
  if (base.isEmpty() || package.companyName.isEmpty() || package.productName.isEmpty()) return {};
  return QDir(base).filePath(package.companyName + "/" + package.productName);
}

AppDirectories resolveAppDirectories() {
  const QString support = platformSupportDirectory();
  if (support.isEmpty()) throw std::runtime_error("Unable to get application support directory");
  const QString temp = QDir::tempPath();
  if (temp.isEmpty()) throw std::runtime_error("Unable to get temporary directory");
  // Creates missing parents too and succeeds when the folder already exists. It has to run before
  // the permissions are tightened.
  if (!QDir().mkpath(support))
    throw std::runtime_error("cannot create the support directory [" + support.toStdString() + "]");
  // The database holds subscription addresses and tokens, the logs what the app did: the folder
  // is the user's alone, also when an earlier version made it open to others.
  if (auto tightened = tightenPrivateFolder(support); !tightened)
    throw std::runtime_error(tightened.error().toStdString());
  return AppDirectories{support, temp, support};
}

FutureProvider<AppDirectories> appDirectoriesProvider("appDirectoriesProvider",
                                                      [](Ref&) -> QCoro::Task<AppDirectories> {
                                                        co_return resolveAppDirectories();
                                                      });

}  // namespace vesk::foundation
