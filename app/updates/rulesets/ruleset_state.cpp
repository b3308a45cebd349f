/*
 * Converts the remembered rule-set state to and from JSON text and maintains its list of rejected
 * versions. Reading is lenient below the top level: a member that is missing or of the wrong type
 * leaves its field at the default.
 */
#include "updates/rulesets/ruleset_state.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "json/bounded_json.h"

namespace vesk::updates {

std::string rulesetTimeText(const QDateTime& time) {
  // QDateTime holds milliseconds, so the microsecond digits never appear.
  return time.toUTC().toString("yyyy-MM-ddTHH:mm:ss.zzz").toStdString() + "Z";
}

std::string encodeRulesetState(const RulesetState& state) {
  // The ordered variant keeps insertion order; plain nlohmann::json would sort the keys.
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  if (state.pending) json["pending"] = *state.pending;
  json["rejected"] = state.rejected;
  if (state.lastCheck) json["last_check"] = rulesetTimeText(*state.lastCheck);
  // Writes compact text. The replace handler substitutes invalid UTF-8 in a version, where the
  // default handler would throw.
  return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::expected<RulesetState, std::string> parseRulesetState(std::string_view text) {
  const auto parsed = foundation::parseJson(text);
  if (!parsed) return std::unexpected("not JSON");
  const auto& json = *parsed;
  if (!json.is_object()) return std::unexpected("not a JSON object");
  RulesetState state;
  if (const auto pending = json.find("pending"); pending != json.end() && pending->is_string())
    state.pending = pending->get<std::string>();
  if (const auto rejected = json.find("rejected"); rejected != json.end() && rejected->is_array())
    for (const auto& entry : *rejected)
      if (entry.is_string()) state.rejected.push_back(entry.get<std::string>());
  if (const auto lastCheck = json.find("last_check");
      lastCheck != json.end() && lastCheck->is_string()) {
    const auto time = QDateTime::fromString(QString::fromStdString(lastCheck->get<std::string>()),
                                            Qt::ISODateWithMs);
    // An unreadable time is dropped without failing the parse.
    if (time.isValid()) state.lastCheck = time.toUTC();
  }
  return state;
}

// Erasing first prevents duplicates and makes a repeated version the newest. With a limit of five,
// adding f to a, b, c, d, e drops a and leaves b, c, d, e, f.
RulesetState addRejectedVersion(RulesetState state, const std::string& version) {
  std::erase(state.rejected, version);
  state.rejected.push_back(version);
  if (state.rejected.size() > kMaxRejectedVersions)
    state.rejected.erase(state.rejected.begin(),
                         state.rejected.end() - static_cast<std::ptrdiff_t>(kMaxRejectedVersions));
  return state;
}

}  // namespace vesk::updates
