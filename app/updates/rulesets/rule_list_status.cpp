#include "updates/rulesets/rule_list_status.h"

namespace vesk::updates {

std::string ruleListStatusText(const RulesetStore& store) {
  // Outside the store chain: MANIFEST is only ever replaced whole, by a rename.
  const auto installed = store.readInstalledRulesetManifest();
  if (!installed) return "rule lists: none installed";
  const auto builtIn = store.loadBuiltInManifest();
  const std::string source = !builtIn                                          ? "source unknown"
                             : builtIn->manifest.version == installed->version ? "bundled"
                                                                               : "downloaded";
  return "rule lists " + installed->version + " (" + source + ")";
}

}  // namespace vesk::updates
