/*
 * Plays scripted subscription answers by path, moving one answer forward with each request and
 * staying on the last. All answers are rendered during configuration; a request only picks one, by
 * its tier header and by how many requests the same script and tier have had. Those counters are
 * the state that changes while serving.
 */
#include "roles/subscription/subscription_role.h"

#include <QString>

#include "roles/subscription/subscription_answer_spec.h"
#include "server/scenario_error.h"

namespace vesk::standin {
namespace {

std::vector<Answer> answersOf(const nlohmann::ordered_json& list, const RoleContext& context,
                              const std::string& where) {
  // Refusing an empty list here is what lets answerFor subtract 1 from the size without underflow.
  if (!list.is_array() || list.empty())
    throw ScenarioError(where + ": a list of one answer or more is expected");
  std::vector<Answer> answers;
  answers.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i)
    answers.push_back(
        subscriptionAnswerOf(list[i], context, where + "[" + std::to_string(i) + "]"));
  return answers;
}

std::string tierOf(const StandinRequest& request) {
  const auto value = request.header("x-vesk-hub-tier");
  if (!value) return {};
  // Spaces are trimmed and letters lowered, so " Pro " matches a tier written "PRO" in the
  // scenario. A missing header gives an empty tier.
  return lowerAscii(QString::fromStdString(*value).trimmed().toStdString());
}

}  // namespace

void SubscriptionRole::configure(const nlohmann::ordered_json* section,
                                 const RoleContext& context) {
  if (!section) return;
  if (!section->is_object()) throw ScenarioError("subscription: an object of paths is expected");
  for (const auto& [path, value] : section->items()) {
    const auto where = "subscription." + path;
    if (!path.starts_with("/")) throw ScenarioError(where + ": a path begins with \"/\"");
    Script script;
    // The presence of "answers" tells a script from a single answer written directly under its
    // path.
    if (value.is_object() && value.contains("answers")) {
      for (const auto& [key, _] : value.items())
        if (key != "answers" && key != "tiers")
          throw ScenarioError(where + ": unknown key [" + key + "]");
      script.answers = answersOf(value.at("answers"), context, where + ".answers");
      if (value.contains("tiers")) {
        if (!value.at("tiers").is_object())
          throw ScenarioError(where + ".tiers: an object of tiers is expected");
        for (const auto& [tier, answers] : value.at("tiers").items())
          script.tiers[lowerAscii(tier)] = answersOf(answers, context, where + ".tiers." + tier);
      }
    } else {
      script.answers.push_back(subscriptionAnswerOf(value, context, where));
    }
    scripts_.emplace(path, std::move(script));
  }
}

void SubscriptionRole::addRoutes(RouteTable& routes) {
  // The handler keeps a reference to the stored script, so scripts_ must keep its entries in place
  // while the routes are in use.
  for (auto& [path, script] : scripts_)
    routes.exact("GET", path, [this, &script](const StandinRequest& request) {
      return answerFor(script, request);
    });
}

Answer SubscriptionRole::answerFor(Script& script, const StandinRequest& request) {
  const auto tier = tierOf(request);
  const auto found = script.tiers.find(tier);
  const auto& answers = found != script.tiers.end() ? found->second : script.answers;
  // Tiers without their own list share the counter under the empty name, so they advance the
  // common answers together.
  const auto turn = script.served[found != script.tiers.end() ? tier : std::string()]++;
  // With two answers, turns 0, 1 and 2 give the first, the second and the second again.
  return answers[std::min(turn, answers.size() - 1)];
}

}  // namespace vesk::standin
