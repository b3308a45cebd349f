#pragma once

#include <chrono>
#include <vector>

#include <QString>

#include <qcoro/qcorotask.h>

namespace vesk::updates {

// The routing rule sets on disk under the app's data folder.
class RulesetStore {
 public:
  RulesetStore(QString dataDir, std::vector<std::chrono::milliseconds> retryDelays);
  // Settles the rule sets on disk at start; fails when they cannot be put in order.
  QCoro::Task<void> settleRulesetsAtStart();

 private:
  QString dataDir_;
  std::vector<std::chrono::milliseconds> retryDelays_;
};

}  // namespace vesk::updates
