#pragma once

#include <string>

#include "updates/rulesets/ruleset_store.h"

namespace vesk::updates {

// The installed rule lists in one line, for the about screen's description of the install:
// "rule lists: none installed", or "rule lists <version> (bundled|downloaded|source unknown)".
std::string ruleListStatusText(const RulesetStore& store);

}  // namespace vesk::updates
