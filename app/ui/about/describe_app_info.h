#pragma once

#include <string>

#include "directories/app_info.h"

namespace vesk::ui {

// "VeskVPN v1.6.3 (10603) [prod]", then "general release", then "linux [6.1]".
std::string describeAppInfo(const foundation::AppInfoEntity& info);

}  // namespace vesk::ui
