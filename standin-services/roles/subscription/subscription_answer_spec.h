#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "server/answer.h"
#include "server/service_role.h"

namespace vesk::standin {

// Renders one answer of a subscription script (the forms are in standin-services/README.md):
// its status, headers (repeated, encrypted links, base64 titles), one body form and its
// behaviour. Throws ScenarioError naming `where` for an unknown key or a value it cannot use.
Answer subscriptionAnswerOf(const nlohmann::ordered_json& spec, const RoleContext& context,
                            const std::string& where);

}  // namespace vesk::standin
