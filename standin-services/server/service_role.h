#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "server/cryptolink_writer.h"
#include "server/route_table.h"
#include "server/update_offer_signer.h"

namespace vesk::standin {

// What a role may use of the server while it reads its part of a scenario.
struct RoleContext {
  // "https://127.0.0.1:<port>": the server's own address, for addresses a role hands out.
  std::string origin;
  const CryptolinkWriter* links = nullptr;
  // Signs update offers; without a key (--update-key) no role can.
  const UpdateOfferSigner* updateSigner = nullptr;
  // The port of a listener of the scenario's "listeners" section, by name.
  std::function<std::optional<int>(const std::string& name)> listenerPort;
};

// One of the operator's services the program plays. Each role reads its own section of the
// scenario (the section named after it; absent when the scenario has none) and adds its routes.
// A new scenario makes new roles, so a role keeps no state across scenarios.
class ServiceRole {
 public:
  virtual ~ServiceRole() = default;
  // Reads the section; throws ScenarioError for anything it cannot use.
  virtual void configure(const nlohmann::ordered_json* section, const RoleContext& context) = 0;
  virtual void addRoutes(RouteTable& routes) = 0;
};

// A role's name (its scenario section) and how to make one.
struct RoleKind {
  std::string section;
  std::function<std::unique_ptr<ServiceRole>()> make;
};

}  // namespace vesk::standin
