/*
 * Turns the JSON text of a MANIFEST into a RulesetManifest and back, and decides which file names
 * it may hold. Reading checks shapes and names but not meaning: whether the version can be read, a
 * digest is well formed or a name is repeated is left to the callers. The name rule runs on each
 * parsed entry, so code that joins a parsed name to a folder gets a single path segment.
 */
#include "updates/rulesets/ruleset_manifest.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "json/bounded_json.h"

namespace vesk::updates {

namespace {

using Json = nlohmann::json;

// A JSON number truncated towards zero, held within 64 bits.
std::int64_t truncatedInteger(const Json& number) {
  if (number.is_number_integer()) {
    // Values above the signed range are capped, since converting them would wrap to a negative
    // number: 9223372036854775808 becomes 9223372036854775807.
    if (number.is_number_unsigned() &&
        number.get<std::uint64_t>() >
            static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      return std::numeric_limits<std::int64_t>::max();
    return number.get<std::int64_t>();
  }
  // 2.9 gives 2 and -2.9 gives -2. The bounds below sit a little inside the 64-bit limits, because
  // casting a double that lies outside them is undefined.
  const double value = std::trunc(number.get<double>());
  if (value >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
  if (value <= -9.2e18) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(value);
}

std::expected<RulesetManifestFile, std::string> parseFile(const Json& entry, std::size_t index) {
  const std::string where = "files[" + std::to_string(index) + "]";
  if (!entry.is_object()) return std::unexpected(where + " is not an object");
  const auto name = entry.find("name");
  const auto sha256 = entry.find("sha256");
  if (name == entry.end() || !name->is_string())
    return std::unexpected(where + ".name is not a string");
  if (sha256 == entry.end() || !sha256->is_string())
    return std::unexpected(where + ".sha256 is not a string");
  RulesetManifestFile file{.name = name->get<std::string>(), .sha256 = sha256->get<std::string>()};
  if (!isPlainRulesetFileName(file.name))
    return std::unexpected(where + ".name is not a plain file name");
  // A missing or null size leaves the field empty. Zero and negative numbers are kept, so a caller
  // that needs a real byte count must check for it, as planMirrorUpdate does.
  if (const auto size = entry.find("size"); size != entry.end() && !size->is_null()) {
    if (!size->is_number()) return std::unexpected(where + ".size is not a number");
    file.size = truncatedInteger(*size);
  }
  return file;
}

}  // namespace

std::expected<RulesetManifest, std::string> parseRulesetManifest(std::string_view text) {
  const auto parsed = foundation::parseJson(text);
  if (!parsed) return std::unexpected("not JSON");
  const Json& json = *parsed;
  if (!json.is_object()) return std::unexpected("not a JSON object");
  RulesetManifest manifest;
  // Absent or null keeps the default schema of 1.
  if (const auto schema = json.find("schema"); schema != json.end() && !schema->is_null()) {
    if (!schema->is_number()) return std::unexpected("schema is not a number");
    manifest.schema = truncatedInteger(*schema);
  }
  const auto version = json.find("version");
  if (version == json.end() || !version->is_string())
    return std::unexpected("version is not a string");
  manifest.version = version->get<std::string>();
  if (const auto fetchedAt = json.find("fetched_at");
      fetchedAt != json.end() && !fetchedAt->is_null()) {
    if (!fetchedAt->is_string()) return std::unexpected("fetched_at is not a string");
    manifest.fetchedAt = fetchedAt->get<std::string>();
  }
  const auto files = json.find("files");
  if (files == json.end() || !files->is_array()) return std::unexpected("files is not an array");
  for (std::size_t i = 0; i < files->size(); ++i) {
    auto file = parseFile((*files)[i], i);
    // One bad entry fails the whole manifest, with a text such as "files[2].size is not a number".
    if (!file) return std::unexpected(file.error());
    manifest.files.push_back(std::move(*file));
  }
  return manifest;
}

std::string encodeRulesetManifest(const RulesetManifest& manifest) {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["schema"] = manifest.schema;
  json["version"] = manifest.version;
  // An absent value is written as null, which parseRulesetManifest reads back as absent; the same
  // goes for `size` below.
  json["fetched_at"] =
      manifest.fetchedAt ? nlohmann::ordered_json(*manifest.fetchedAt) : nlohmann::ordered_json();
  json["files"] = nlohmann::ordered_json::array();
  for (const auto& file : manifest.files) {
    nlohmann::ordered_json entry = nlohmann::ordered_json::object();
    entry["name"] = file.name;
    entry["sha256"] = file.sha256;
    entry["size"] = file.size ? nlohmann::ordered_json(*file.size) : nlohmann::ordered_json();
    json["files"].push_back(std::move(entry));
  }
  // Compact, on one line. The replace handler swaps invalid UTF-8 for the replacement character,
  // where the default one would throw.
  return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::set<std::string> rulesetFileNames(const RulesetManifest& manifest) {
  std::set<std::string> names;
  for (const auto& file : manifest.files) names.insert(file.name);
  return names;
}

bool sameRulesetFileList(const RulesetManifest& a, const RulesetManifest& b) {
  return rulesetFileNames(a) == rulesetFileNames(b);
}

bool isPlainRulesetFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  // Bytes from 0x80 up pass, so names with other UTF-8 letters are allowed.
  if (std::ranges::any_of(name, [](unsigned char c) {
        return c < 0x20 || c == 0x7f || c == '/' || c == '\\' || c == ':';
      }))
    return false;
  // Compared in lower case, because on a file system that ignores case "Manifest" would overwrite
  // the set's own MANIFEST and "a.TMP" could collide with a working copy.
  std::string lower(name);
  std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower != "manifest" && !lower.ends_with(".tmp");
}

}  // namespace vesk::updates
