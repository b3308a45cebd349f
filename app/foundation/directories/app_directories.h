#pragma once

#include <string_view>
#include <tuple>

#include <QString>

#include "providers/providers_fwd.h"
#include "records/record.h"

namespace vesk::foundation {

// Where the app keeps its files. `dataDir` is the support directory again: the base of the log
// files, the profile configurations and the rule-set folders.
struct AppDirectories {
  QString supportDir;
  QString tempDir;
  QString dataDir;

  bool operator==(const AppDirectories&) const = default;
  static constexpr std::string_view kRecordName = "AppDirectories";
  static constexpr auto kFields = std::tuple{field("supportDir", &AppDirectories::supportDir),
                                             field("tempDir", &AppDirectories::tempDir),
                                             field("dataDir", &AppDirectories::dataDir)};
};

// Asks the platform for the support and temporary directories and creates the support directory
// when it is missing. Throws when the platform has no answer or the folder cannot be made.
AppDirectories resolveAppDirectories();

// The platform's application support directory ("" when it has none). On Windows: the roaming
// application data folder, then the company and product folders; elsewhere the same two folders
// under the XDG data location.
QString platformSupportDirectory();

extern FutureProvider<AppDirectories> appDirectoriesProvider;

}  // namespace vesk::foundation
