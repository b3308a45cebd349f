/*
 * Joins the app information into three lines of text, with no line break after the last one.
 */
#include "ui/about/describe_app_info.h"

namespace vesk::ui {

std::string describeAppInfo(const foundation::AppInfoEntity& info) {
  return info.name + " v" + info.version + " (" + info.buildNumber + ") [" +
         foundation::enumName(info.environment) + "]\n" + foundation::enumName(info.release) +
         " release\n" + info.operatingSystem + " [" + info.operatingSystemVersion + "]";
}

}  // namespace vesk::ui
