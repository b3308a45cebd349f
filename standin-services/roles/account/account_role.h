#pragma once

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "roles/account/pow_gate.h"
#include "server/service_role.h"

namespace vesk::standin {

// The account service: the proof-of-work gate in front of its public POST endpoints, sign-in
// with bearer session tokens, re-authorisation, the account's subscription link (an import link
// of a path the subscription server serves), sign-up, the verification mail and account deletion,
// each with the error codes and statuses of the real service. Per endpoint, scripted answers are
// served first, in turn (after the gate on gated endpoints). Scenario section "account"; the
// forms are in standin-services/README.md.
class AccountRole : public ServiceRole {
 public:
  void configure(const nlohmann::ordered_json* section, const RoleContext& context) override;
  void addRoutes(RouteTable& routes) override;

 private:
  struct User {
    std::string email;
    std::string password;
    std::string userId;
    std::string status = "active";
    // The subscription address (a path of this server, or a whole address) and its link.
    std::optional<std::string> subscription;
    int linkVersion = 2;
    bool linkInLogin = true;
    std::optional<Answer> loginError;
    bool reauthRequired = false;
    int linkUnavailable = 0;
    std::optional<std::string> retryAfter;
    bool activating = false;
    std::optional<Answer> deleteError;
    // A new account until its verification link is opened.
    bool verified = true;
  };
  // What a new account is: how its sign-in answers before the verification, and the
  // subscription it has once verified.
  struct SignUp {
    bool refuseUnverified = false;
    std::optional<std::string> subscription;
  };
  struct Session {
    std::string email;
    bool reauthenticated = false;
  };

  Answer challenge(const StandinRequest& request);
  // The gate, then the script, then `handle`.
  RouteHandler gated(std::string path, Answer (AccountRole::*handle)(const StandinRequest&));
  RouteHandler scripted(std::string path, Answer (AccountRole::*handle)(const StandinRequest&));
  Answer login(const StandinRequest& request);
  Answer reauth(const StandinRequest& request);
  Answer subscription(const StandinRequest& request);
  Answer registration(const StandinRequest& request);
  Answer resendVerification(const StandinRequest& request);
  Answer deletion(const StandinRequest& request);
  // The link of the verification mail: the account of the address is verified.
  Answer verification(const StandinRequest& request);

  User* userOf(const std::string& email);
  // The session of the request's bearer token.
  Session* sessionOf(const StandinRequest& request);
  std::string linkOf(const User& user) const;

  RoleContext context_;
  bool configured_ = false;
  PowGate gate_;
  SignUp signUp_;
  std::vector<User> users_;
  std::map<std::string, Session> sessions_;
  std::map<std::string, std::deque<Answer>> scripts_;
};

}  // namespace vesk::standin
