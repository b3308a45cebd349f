#pragma once

#include <map>
#include <string>
#include <vector>

#include "server/service_role.h"

namespace vesk::standin {

// The subscription server: per path, a script of answers served in turn (the last one again
// and again), with scripts of their own per hub tier (the request header x-vesk-hub-tier).
// Scenario section "subscription": {"<path>": <answer> | {"answers": [...], "tiers": {...}}}.
class SubscriptionRole : public ServiceRole {
 public:
  void configure(const nlohmann::ordered_json* section, const RoleContext& context) override;
  void addRoutes(RouteTable& routes) override;

 private:
  struct Script {
    std::vector<Answer> answers;
    std::map<std::string, std::vector<Answer>> tiers;
    std::map<std::string, std::size_t> served;
  };
  Answer answerFor(Script& script, const StandinRequest& request);

  std::map<std::string, Script> scripts_;
};

}  // namespace vesk::standin
