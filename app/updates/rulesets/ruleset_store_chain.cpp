/*
 * Holds the chain's tail, created already done so the first operation starts without waiting.
 */
#include "updates/rulesets/ruleset_store_chain.h"

namespace vesk::updates::detail {

std::shared_ptr<ChainStep>& rulesetChainTail() {
  static auto tail = [] {
    auto first = std::make_shared<ChainStep>();
    first->done = true;
    return first;
  }();
  return tail;
}

}  // namespace vesk::updates::detail
