/*
 * Builds a rule-set manifest and the files it lists once, from the scenario, then answers requests
 * from those stored bytes. Each file's rules are encoded and hashed, and its fault then changes
 * either what the manifest says or what is served, so the two disagree in one chosen way. Files
 * are stored by their listed digest, which is the link between a manifest entry and its download.
 * Without a section, no routes are added.
 */
#include "roles/ruleset_mirror/ruleset_mirror_role.h"

#include <algorithm>
#include <set>

#include "roles/ruleset_mirror/ruleset_file_writer.h"
#include "server/scenario_error.h"

namespace vesk::standin {
namespace {

using Json = nlohmann::ordered_json;

// What is wrong with a file on purpose.
const std::set<std::string>& faults() {
  // Names accepted here must also be handled in configure, where a name without a branch would
  // behave like "none".
  static const std::set<std::string> names{"none",  "digest", "malformed_digest", "oversize",
                                           "short", "format", "missing"};
  return names;
}

void allowOnly(const Json& object, const std::set<std::string>& keys, const std::string& where) {
  for (const auto& [key, _] : object.items())
    if (!keys.contains(key)) throw ScenarioError(where + ": unknown key [" + key + "]");
}

std::vector<RulesetRule> rulesOf(const Json& list, const std::string& where) {
  // An absent "rules" key reaches this check as JSON null and is refused like an empty list.
  if (!list.is_array() || list.empty())
    throw ScenarioError(where + ": a list of one rule or more is expected");
  std::vector<RulesetRule> rules;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const auto& rule = list[i];
    const auto place = where + "[" + std::to_string(i) + "]";
    if (!rule.is_array() || rule.size() != 2 || !rule[0].is_string() || !rule[1].is_string())
      throw ScenarioError(place + ": [\"domain\" or \"ip\", text] is expected");
    const auto kind = rule[0].get<std::string>();
    if (kind != "domain" && kind != "ip")
      throw ScenarioError(place + ": unknown rule kind [" + kind + "]");
    rules.emplace_back(kind, rule[1].get<std::string>());
  }
  return rules;
}

// The lambda takes unsigned char because toupper is undefined for negative values other than EOF,
// which a plain char can hold.
std::string upper(std::string text) {
  std::ranges::transform(text, text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

}  // namespace

void RulesetMirrorRole::configure(const Json* section, const RoleContext&) {
  if (!section) return;
  const std::string where = "ruleset_mirror";
  if (!section->is_object()) throw ScenarioError(where + ": an object is expected");
  allowOnly(*section, {"version", "schema", "files", "manifest_status"}, where);
  if (!section->contains("version") || !section->at("version").is_string())
    throw ScenarioError(where + ".version: a text is expected");
  if (section->contains("schema") && !section->at("schema").is_number_integer())
    throw ScenarioError(where + ".schema: a whole number is expected");
  if (section->contains("manifest_status") && !section->at("manifest_status").is_number_integer())
    throw ScenarioError(where + ".manifest_status: a status is expected");
  // The list must be present but may be empty, which gives a manifest with no files.
  if (!section->contains("files") || !section->at("files").is_array())
    throw ScenarioError(where + ".files: a list of files is expected");

  Json manifest = Json::object();
  manifest["schema"] = section->value("schema", 1);
  manifest["version"] = section->at("version");
  manifest["fetched_at"] = nullptr;
  manifest["files"] = Json::array();
  const auto& files = section->at("files");
  for (std::size_t i = 0; i < files.size(); ++i) {
    const auto& file = files[i];
    const auto place = where + ".files[" + std::to_string(i) + "]";
    if (!file.is_object()) throw ScenarioError(place + ": an object is expected");
    allowOnly(file, {"name", "rules", "fault"}, place);
    if (!file.contains("name") || !file.at("name").is_string())
      throw ScenarioError(place + ".name: a text is expected");
    const auto fault = file.value("fault", std::string("none"));
    if (!faults().contains(fault))
      throw ScenarioError(place + ".fault: unknown fault [" + fault + "]");
    const auto rules =
        rulesOf(file.contains("rules") ? file.at("rules") : Json(), place + ".rules");

    // What the manifest lists, and what is served under the listed digest.
    QByteArray bytes = rulesetFileBytes(rules, fault == "format" ? 9 : 1);
    std::string listed = sha256Hex(bytes);
    // The size is taken before the faults, so for a file of 100 bytes the manifest says 100 while
    // "oversize" serves 101 and "short" 99.
    const auto size = bytes.size();
    QByteArray served = bytes;
    // The digest of other bytes is listed and also becomes the storage key below, so the download
    // is found and fails only when its content is hashed.
    if (fault == "digest") listed = sha256Hex(bytes + "other");
    if (fault == "oversize") served += 'x';
    if (fault == "short") served.chop(1);
    // Storing comes before the upper-casing below, so the key stays in lower case and a request
    // using the malformed digest's capital letters finds nothing. Files with equal rules and
    // format share one key unless their digest is faulted, and the later one replaces the earlier.
    if (fault != "missing") files_[listed + ".srs"] = served;
    if (fault == "malformed_digest") listed = upper(listed);
    Json entry = Json::object();
    entry["name"] = file.at("name");
    entry["sha256"] = listed;
    entry["size"] = size;
    manifest["files"].push_back(std::move(entry));
  }
  // The status is kept apart from the manifest, which is built and checked even when the scenario
  // asks for a failure answer.
  manifestStatus_ = section->value("manifest_status", 200);
  manifest_ = QByteArray::fromStdString(manifest.dump());
  configured_ = true;
}

void RulesetMirrorRole::addRoutes(RouteTable& routes) {
  if (!configured_) return;
  // The handlers read the role's members at request time, so the role must outlive the route
  // table.
  routes.exact("GET", "/v1/MANIFEST", [this](const StandinRequest&) {
    if (manifestStatus_ != 200) return Answer::empty(manifestStatus_);
    return Answer::text(200, manifest_, "application/json");
  });
  routes.prefix("GET", "/v1/files/", [this](const StandinRequest& request) {
    // What follows the prefix is the map key as it stands: "/v1/files/ab.srs" looks up "ab.srs",
    // with case significant.
    const auto found = files_.find(request.path.substr(std::string("/v1/files/").size()));
    if (found == files_.end()) return Answer::json(404, {{"error", "no such file"}});
    return Answer::text(200, found->second, "application/octet-stream");
  });
}

}  // namespace vesk::standin
