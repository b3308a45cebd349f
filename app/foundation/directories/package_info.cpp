/*
 * Turns the build's product constants into a PackageInfo, made on the first call and handed out by
 * reference afterwards.
 */
#include "directories/package_info.h"

#include "build_settings.h"

namespace vesk::foundation {

const PackageInfo& packageInfo() {
  static const PackageInfo info = [] {
    const QString productVersion = QString::fromUtf8(kProductVersion);
    // "1.2.3+45" gives version "1.2.3" and build number "45"; without a plus the whole text is the
    // version and the build number stays empty.
    const auto plus = productVersion.indexOf('+');
    return PackageInfo{
        .appName = QString::fromUtf8(kProductName),
        .version = plus < 0 ? productVersion : productVersion.left(plus),
        .buildNumber = plus < 0 ? QString() : productVersion.mid(plus + 1),
        .packageName = QString::fromUtf8(kInternalName),
        .companyName = QString::fromUtf8(kCompanyName),
        .productName = QString::fromUtf8(kProductName),
    };
  }();
  return info;
}

}  // namespace vesk::foundation
