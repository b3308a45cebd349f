#pragma once

#include <string>

#include "server/answer.h"
#include "server/service_role.h"

namespace vesk::standin {

// The content host's app update side: the signed offer at "/app/windows/stable/MANIFEST" and the
// installer its manifest names, each with faults on purpose. Scenario section "app_update" (see
// README.md).
class AppUpdateRole : public ServiceRole {
 public:
  static constexpr char kOfferPath[] = "/app/windows/stable/MANIFEST";

  void configure(const nlohmann::ordered_json* section, const RoleContext& context) override;
  void addRoutes(RouteTable& routes) override;

 private:
  bool configured_ = false;
  Answer offer_;
  std::string installerPath_;
  Answer installer_;
};

}  // namespace vesk::standin
