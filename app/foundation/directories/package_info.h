#pragma once

#include <QString>

namespace vesk::foundation {

// What the running program says of itself: on Windows its version resource, elsewhere the
// values the build wrote in.
struct PackageInfo {
  QString appName;      // ProductName
  QString version;      // ProductVersion before "+"
  QString buildNumber;  // ProductVersion after "+"
  QString packageName;  // InternalName
  QString companyName;  // CompanyName
  QString productName;  // ProductName
};

// Read once per process and reused. An empty appName means the information is missing.
const PackageInfo& packageInfo();

}  // namespace vesk::foundation
