/*
 * Tests a trimmed, lower-cased value against one pattern, compiled on the first call and reused.
 */
#include "profiles/parse/url_check.h"

#include <QRegularExpression>
#include <QString>

namespace vesk::profiles {

bool isUrl(std::string_view value) {
  // \x{00a1}-\x{ffff}: the letters of other scripts in a host name.
  static const QRegularExpression pattern(
      QStringLiteral(R"(^(?:(?:https?|ftp):\/\/)(?:\S+(?::\S*)?@)?(?:(?:[0-9]{1,3}\.){3}[0-9]{1,3})"
                     R"(|(?:(?:[a-z\x{00a1}-\x{ffff}0-9]+-?)*[a-z\x{00a1}-\x{ffff}0-9]+))"
                     R"((?:\.(?:[a-z\x{00a1}-\x{ffff}0-9]+-?)*[a-z\x{00a1}-\x{ffff}0-9]+)*)"
                     R"((?:\.(?:[a-z\x{00a1}-\x{ffff}]{2,})))(?::\d{2,5})?(?:\/[^\s]*)?#?.*$)"));
  const auto text =
      QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())).trimmed().toLower();
  return pattern.match(text).hasMatch();
}

}  // namespace vesk::profiles
