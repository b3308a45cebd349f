/*
 * Decides from the offer, the given time and the bookkeeping alone, and changes none of them.
 */
#include "updates/app_update/update_prompt_rule.h"

#include <chrono>

namespace vesk::updates {

bool shouldPromptForOffer(const AppUpdateManifest& offer, const QDateTime& now,
                          const PromptBookkeeping& bookkeeping) {
  using namespace std::chrono_literals;
  // Comes before the skip test, so a skipped build still prompts when important.
  if (offer.important) return bookkeeping.promptedBuildThisRun != offer.build;
  if (bookkeeping.skippedBuild == offer.build) return false;
  // A prompt for another build starts no wait.
  if (bookkeeping.promptedBuild == offer.build && bookkeeping.promptedAt) {
    const auto since = bookkeeping.promptedAt->msecsTo(now);
    // A clock that went back does not hold the prompt back.
    if (since >= 0 && std::chrono::milliseconds(since) < 24h) return false;
  }
  return true;
}

}  // namespace vesk::updates
