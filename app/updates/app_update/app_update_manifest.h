#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <tuple>

#include <QDateTime>
#include <nlohmann/json.hpp>

#include "records/record.h"

namespace vesk::updates {

// The largest installer a manifest may name: 150 MiB.
inline constexpr std::int64_t kMaxInstallerSize = 157286400;

// The installer an update manifest names: its path below the content host, its size and the
// lower-case hex SHA-256 of its bytes.
struct InstallerInfo {
  std::string path;
  std::int64_t size = 0;
  std::string sha256;

  bool operator==(const InstallerInfo&) const = default;
  static constexpr std::string_view kRecordName = "InstallerInfo";
  static constexpr auto kFields = std::tuple{foundation::field("path", &InstallerInfo::path),
                                             foundation::field("size", &InstallerInfo::size),
                                             foundation::field("sha256", &InstallerInfo::sha256)};
};

// What a signed update offer carries: a build of the app and its installer.
struct AppUpdateManifest {
  std::int64_t schema = 1;
  std::string platform;
  std::string channel;
  // What the user is shown: 1 to 32 UTF-16 code units.
  std::string version;
  std::int64_t build = 0;
  // UTC, whole seconds.
  QDateTime publishedAt;
  bool important = false;
  InstallerInfo installer;

  bool operator==(const AppUpdateManifest&) const = default;
  static constexpr std::string_view kRecordName = "AppUpdateManifest";
  static constexpr auto kFields =
      std::tuple{foundation::field("schema", &AppUpdateManifest::schema),
                 foundation::field("platform", &AppUpdateManifest::platform),
                 foundation::field("channel", &AppUpdateManifest::channel),
                 foundation::field("version", &AppUpdateManifest::version),
                 foundation::field("build", &AppUpdateManifest::build),
                 foundation::field("publishedAt", &AppUpdateManifest::publishedAt),
                 foundation::field("important", &AppUpdateManifest::important),
                 foundation::field("installer", &AppUpdateManifest::installer)};

  // The JSON form: the keys in the order above, `published_at` as "yyyy-MM-ddTHH:mm:ssZ".
  nlohmann::ordered_json toJson() const;
  // The name the installer is saved under: the text after the path's last "/".
  std::string installerFileName() const;
};

// Why an update offer or its manifest was refused; returned, never thrown. Its text is
// "update manifest rejected: <message>".
struct UpdateManifestException {
  std::string message;

  bool operator==(const UpdateManifestException&) const = default;
  std::string toText() const { return "update manifest rejected: " + message; }
};

template <class T>
using ManifestOutcome = std::expected<T, UpdateManifestException>;

// Reads a manifest from the payload's JSON object, every field by its key and JSON type (an
// integer must be written as one: 1.0 is not), with the range and form checks of each field;
// the first one that fails is the refusal.
ManifestOutcome<AppUpdateManifest> parseUpdateManifest(const nlohmann::json& object);

// "yyyy-MM-ddTHH:mm:ssZ" of a UTC time.
std::string publishedAtText(const QDateTime& time);

}  // namespace vesk::updates
