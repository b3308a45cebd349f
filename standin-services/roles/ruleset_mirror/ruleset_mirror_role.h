#pragma once

#include <map>
#include <string>

#include <QByteArray>

#include "server/service_role.h"

namespace vesk::standin {

// The content host's rule-set mirror: "/v1/MANIFEST" and each file under "/v1/files/<sha256>.srs".
// Scenario section "ruleset_mirror": the set's version, schema and rule lists, each file with an
// optional fault (see README.md).
class RulesetMirrorRole : public ServiceRole {
 public:
  void configure(const nlohmann::ordered_json* section, const RoleContext& context) override;
  void addRoutes(RouteTable& routes) override;

 private:
  bool configured_ = false;
  int manifestStatus_ = 200;
  QByteArray manifest_;
  // "<sha256>.srs" to the bytes served there.
  std::map<std::string, QByteArray> files_;
};

}  // namespace vesk::standin
