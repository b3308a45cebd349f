/*
 * Turns the JSON payload of an update offer into a typed manifest, or into the first refusal met,
 * and writes a manifest back as ordered JSON. The small readers give none both for an absent key
 * and for a value of the wrong JSON type, so the parser reports the two alike and then applies the
 * range and form checks of that field. Platform and channel are read as plain text; whether they
 * suit the running app is not judged here.
 */
#include "updates/app_update/app_update_manifest.h"

#include <limits>
#include <optional>
#include <regex>

#include <QString>

namespace vesk::updates {
namespace {

using Json = nlohmann::json;

UpdateManifestException refusal(std::string message) {
  return UpdateManifestException{std::move(message)};
}

UpdateManifestException missing(std::string_view key) {
  return refusal(std::string(key) + " is missing or has the wrong type");
}

// A JSON integer within 64 bits; a real (1.0), a text or an integer beyond 64 bits is none.
std::optional<std::int64_t> integerAt(const Json& object, std::string_view key) {
  const auto found = object.find(key);
  if (found == object.end()) return std::nullopt;
  // Unsigned comes first because the library's is_number_integer() is true for unsigned values
  // too. 9223372036854775808, one above the signed maximum, would otherwise turn negative in the
  // cast; here it gives none.
  if (found->is_number_unsigned()) {
    const auto value = found->get<std::uint64_t>();
    if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      return std::nullopt;
    return static_cast<std::int64_t>(value);
  }
  // Parsed text arrives here with its negative numbers, so -5 is returned as it is and the
  // caller's range check has to turn it down.
  if (found->is_number_integer()) return found->get<std::int64_t>();
  return std::nullopt;
}

std::optional<std::string> textAt(const Json& object, std::string_view key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

std::optional<bool> boolAt(const Json& object, std::string_view key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_boolean()) return std::nullopt;
  return found->get<bool>();
}

// Four-digit year, month, day, "T", hours, minutes, seconds, "Z"; a date or time out of range
// (a 13th month, a 61st second) is not a time.
std::optional<QDateTime> utcTimestamp(const std::string& text) {
  static const std::regex pattern(R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})Z$)",
                                  std::regex::ECMAScript);
  std::smatch parts;
  if (!std::regex_match(text, parts, pattern)) return std::nullopt;
  // The pattern admits at most four digits per group, so std::stoi always gets a number that fits
  // and does not throw.
  const auto number = [&parts](int i) { return std::stoi(parts[i].str()); };
  const QDate date(number(1), number(2), number(3));
  const QTime time(number(4), number(5), number(6));
  // The pattern checks only the shape: "2023-02-29T10:00:00Z" matches it, but 2023 has no 29
  // February, so the result is none.
  if (!date.isValid() || !time.isValid()) return std::nullopt;
  return QDateTime(date, time, Qt::UTC);
}

// The character class holds no slash, backslash or colon, so exactly one file name can follow
// app/windows/. The search for ".." is needed besides, because dots are allowed:
// "app/windows/a..b.exe" matches the pattern and is still refused.
bool isInstallerPath(const std::string& path) {
  static const std::regex pattern(R"(^app/windows/[A-Za-z0-9._-]+\.exe$)", std::regex::ECMAScript);
  return std::regex_match(path, pattern) && path.find("..") == std::string::npos;
}

// Upper-case digits are refused, so a digest has one spelling and can be compared as text.
bool isLowerHexDigest(const std::string& digest) {
  static const std::regex pattern("^[0-9a-f]{64}$", std::regex::ECMAScript);
  return std::regex_match(digest, pattern);
}

ManifestOutcome<InstallerInfo> parseInstaller(const Json& object) {
  const auto path = textAt(object, "path");
  if (!path) return std::unexpected(missing("path"));
  if (!isInstallerPath(*path))
    return std::unexpected(refusal("installer path is not a single .exe under app/windows/"));
  const auto size = integerAt(object, "size");
  if (!size) return std::unexpected(missing("size"));
  // Both ends are allowed: 1 and 157286400 pass, 0 and 157286401 are refused.
  if (*size < 1 || *size > kMaxInstallerSize)
    return std::unexpected(refusal("installer size is out of range"));
  const auto sha256 = textAt(object, "sha256");
  if (!sha256) return std::unexpected(missing("sha256"));
  if (!isLowerHexDigest(*sha256)) return std::unexpected(refusal("installer sha256 is malformed"));
  return InstallerInfo{.path = *path, .size = *size, .sha256 = *sha256};
}

}  // namespace

// The "Z" is added as plain text, so the time must be converted to UTC first: 12:00:00 at two
// hours ahead of UTC becomes "10:00:00Z". Milliseconds are dropped.
std::string publishedAtText(const QDateTime& time) {
  return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toStdString() + "Z";
}

// Keys keep the order in which they are set here, since an ordered_json does not sort them; moving
// a line changes the text produced. The schema is written as the constant 1, not from the field,
// which matches the one value the parser accepts.
nlohmann::ordered_json AppUpdateManifest::toJson() const {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["schema"] = 1;
  json["platform"] = platform;
  json["channel"] = channel;
  json["version"] = version;
  json["build"] = build;
  json["published_at"] = publishedAtText(publishedAt);
  json["important"] = important;
  nlohmann::ordered_json file = nlohmann::ordered_json::object();
  file["path"] = installer.path;
  file["size"] = installer.size;
  file["sha256"] = installer.sha256;
  json["installer"] = std::move(file);
  return json;
}

// "app/windows/setup.exe" gives "setup.exe". A parsed path always has a slash; the whole path is
// returned only for a manifest filled in by other means.
std::string AppUpdateManifest::installerFileName() const {
  const auto slash = installer.path.rfind('/');
  return slash == std::string::npos ? installer.path : installer.path.substr(slash + 1);
}

ManifestOutcome<AppUpdateManifest> parseUpdateManifest(const Json& object) {
  if (!object.is_object()) return std::unexpected(refusal("payload is not an object"));
  AppUpdateManifest manifest;

  const auto schema = integerAt(object, "schema");
  if (!schema) return std::unexpected(missing("schema"));
  // Checked before the other fields, so a payload of another schema is refused by its number and
  // not for some key it lacks.
  if (*schema != 1)
    return std::unexpected(refusal("schema " + std::to_string(*schema) + " is not supported"));
  manifest.schema = *schema;

  const auto platform = textAt(object, "platform");
  if (!platform) return std::unexpected(missing("platform"));
  manifest.platform = *platform;
  const auto channel = textAt(object, "channel");
  if (!channel) return std::unexpected(missing("channel"));
  manifest.channel = *channel;

  const auto version = textAt(object, "version");
  if (!version) return std::unexpected(missing("version"));
  // Counted in UTF-16 units, not bytes: 32 accented letters take 64 bytes in UTF-8 and pass, while
  // 17 emoji of two units each make 34 and are refused.
  const auto units = QString::fromStdString(*version).size();
  if (units < 1 || units > 32) return std::unexpected(refusal("version is malformed"));
  manifest.version = *version;

  const auto build = integerAt(object, "build");
  if (!build) return std::unexpected(missing("build"));
  if (*build < 1) return std::unexpected(refusal("build must be positive"));
  manifest.build = *build;

  const auto published = textAt(object, "published_at");
  if (!published) return std::unexpected(missing("published_at"));
  const auto publishedAt = utcTimestamp(*published);
  if (!publishedAt) return std::unexpected(refusal("published_at is not a UTC timestamp"));
  manifest.publishedAt = *publishedAt;

  const auto important = boolAt(object, "important");
  if (!important) return std::unexpected(missing("important"));
  manifest.important = *important;

  const auto installer = object.find("installer");
  if (installer == object.end() || !installer->is_object())
    return std::unexpected(missing("installer"));
  auto info = parseInstaller(*installer);
  // The nested refusal is passed on unchanged, so a missing size reads "size is missing or has the
  // wrong type" without naming the installer.
  if (!info) return std::unexpected(info.error());
  manifest.installer = std::move(*info);
  return manifest;
}

}  // namespace vesk::updates
