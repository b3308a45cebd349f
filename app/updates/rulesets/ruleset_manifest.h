#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "records/record.h"

namespace vesk::updates {

// One file of a rule-set set: its name inside the set's folder, its SHA-256 in hexadecimal and
// its byte count when known.
struct RulesetManifestFile {
  std::string name;
  std::string sha256;
  std::optional<std::int64_t> size;

  bool operator==(const RulesetManifestFile&) const = default;
  static constexpr std::string_view kRecordName = "RulesetManifestFile";
  static constexpr auto kFields =
      std::tuple{foundation::field("name", &RulesetManifestFile::name),
                 foundation::field("sha256", &RulesetManifestFile::sha256),
                 foundation::field("size", &RulesetManifestFile::size)};
};

// What one rule-set set holds.
struct RulesetManifest {
  std::int64_t schema = 1;
  std::string version;
  std::optional<std::string> fetchedAt;
  std::vector<RulesetManifestFile> files;

  // The files in the listed order, without a copy.
  std::span<const RulesetManifestFile> manifestFiles() const { return files; }

  bool operator==(const RulesetManifest&) const = default;
  static constexpr std::string_view kRecordName = "RulesetManifest";
  static constexpr auto kFields =
      std::tuple{foundation::field("schema", &RulesetManifest::schema),
                 foundation::field("version", &RulesetManifest::version),
                 foundation::field("fetchedAt", &RulesetManifest::fetchedAt),
                 foundation::field("files", &RulesetManifest::files)};
};

// Reads a manifest's JSON text. Fails with the reason on any other shape, and on a file name that
// is not a plain name inside the set's folder.
std::expected<RulesetManifest, std::string> parseRulesetManifest(std::string_view text);
// The JSON text: "schema", "version", "fetched_at", "files" in that order.
std::string encodeRulesetManifest(const RulesetManifest& manifest);

std::set<std::string> rulesetFileNames(const RulesetManifest& manifest);
// Same set of file names, whatever the order or repeats.
bool sameRulesetFileList(const RulesetManifest& a, const RulesetManifest& b);

// Whether a listed name stays inside the set's folder and clear of the store's own files: one
// path segment, no separators, drive marks or control characters, not "." or "..", not MANIFEST
// and not a ".tmp" name.
bool isPlainRulesetFileName(std::string_view name);

}  // namespace vesk::updates
