/*
 * Plays the account endpoints from state held in memory. `configure` turns the scenario section
 * into users, sign-up rules and queues of scripted answers, and `addRoutes` then binds each
 * endpoint to a handler, wrapped by `scripted` or `gated`. A request passes the proof check where
 * there is one, then takes a queued answer if any is left, and only otherwise reaches the handler.
 * Login creates the session that reauth, subscription and deletion look up by bearer token, and
 * registration adds users that verification later activates. Sessions refer to users by email, so
 * the user is looked up afresh on each request.
 */
#include "roles/account/account_role.h"

#include <array>

#include <QByteArray>
#include <QRandomGenerator>
#include <QUrl>
#include <QUrlQuery>

#include "roles/subscription/subscription_answer_spec.h"
#include "server/scenario_error.h"

namespace vesk::standin {
namespace {

using Json = nlohmann::ordered_json;

constexpr char kPrefix[] = "/api/public/";
// The keys `configure` reads for a user. A new one has to be added here as well, or the scenario
// that uses it is refused as having an unknown key.
constexpr std::array kUserKeys{"email",          "password",        "userId",      "status",
                               "subscription",   "linkVersion",     "linkInLogin", "loginError",
                               "reauthRequired", "linkUnavailable", "retryAfter",  "activating",
                               "deleteError",    "verified"};
// Checked before `answerOf` renames anything, so a scenario can't write "error" at the top level
// of an answer; it has to use "json" or "filler".
constexpr std::array kAnswerKeys{"status",    "json",    "text",  "headers",
                                 "behaviour", "delayMs", "filler"};
// Endpoints that may have a script, without `kPrefix`. They match the `/api/public/` routes of
// `addRoutes`; the verification page is absent because it is served without a script.
constexpr std::array kPaths{"pow/challenge",        "login",    "reauth",
                            "account/subscription", "register", "resend-verification",
                            "account/delete"};

// `where` is the path of the value in the scenario, such as "account.users[0].linkVersion", so
// that the message leads to the entry at fault.
void check(bool condition, const std::string& where, const std::string& what) {
  if (!condition) throw ScenarioError(where + ": " + what);
}

// An answer of a script, or of a user's error: {"status", "json" | "text" | "filler", "headers",
// "behaviour", "delayMs"}. The subscription server's answer reader renders it: a JSON body is what
// it calls an error body.
Answer answerOf(const Json& given, const RoleContext& context, const std::string& where) {
  check(given.is_object(), where, "an answer is an object");
  Json rendered = Json::object();
  for (const auto& [key, value] : given.items()) {
    check(std::ranges::find(kAnswerKeys, key) != kAnswerKeys.end(), where,
          "unknown key [" + key + "]");
    // "json" and "filler" both end up in "error". When an answer has both, the later one wins, as
    // the items are visited in the order they were written.
    if (key == "json") {
      rendered["error"] = value;
    } else if (key == "filler") {
      // A JSON object of about that many bytes, for answers larger than a client reads.
      check(value.is_number_integer() && value.get<std::int64_t>() >= 0 &&
                value.get<std::int64_t>() <= 64 * 1024 * 1024,
            where + ".filler", "a number of bytes up to 64 MiB is expected");
      // The count is that of the padding alone: 10 gives {"padding":"aaaaaaaaaa"}, which is 24
      // bytes when written without spaces.
      rendered["error"] = Json{{"padding", std::string(value.get<std::size_t>(), 'a')}};
    } else {
      rendered[key] = value;
    }
  }
  return subscriptionAnswerOf(rendered, context, where);
}

// Without a `code` the body has just "error", so a client can tell the two kinds of refusal apart
// by the presence of the key.
Answer failure(int status, std::optional<std::string> code, std::string error) {
  Json body = Json::object();
  if (code) body["code"] = *code;
  body["error"] = std::move(error);
  return Answer::json(status, body);
}

// Parses with exceptions off: malformed input gives a discarded value, which is not an object. The
// gate then refuses it and `textOf` reads each field as empty.
Json bodyOf(const StandinRequest& request) {
  return Json::parse(request.body.begin(), request.body.end(), nullptr, false);
}

// Gives an empty string for a missing key, a value that is not a string, or a body that is not an
// object. In the last case `found` is set to the end iterator, so the lookup is skipped and the
// test below fails as for a missing key.
std::string textOf(const Json& body, const char* key) {
  const auto found = body.is_object() ? body.find(key) : body.end();
  return found != body.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Eight 32-bit numbers from the system generator are 32 bytes, so a token is "st-" and 64 hex
// digits.
std::string randomToken() {
  std::array<quint32, 8> random{};
  QRandomGenerator::system()->fillRange(random.data(), random.size());
  return "st-" + QByteArray(reinterpret_cast<const char*>(random.data()), sizeof random)
                     .toHex()
                     .toStdString();
}

}  // namespace

// Without a section the role stays unconfigured and `addRoutes` adds nothing, so this has to run
// first. Unknown keys are errors at each level, which keeps a misspelt setting from being ignored
// silently.
void AccountRole::configure(const Json* section, const RoleContext& context) {
  context_ = context;
  if (!section) return;
  configured_ = true;
  check(section->is_object(), "account", "an object is expected");
  for (const auto& [key, value] : section->items()) {
    const auto where = "account." + key;
    if (key == "difficulty") {
      check(value.is_number_integer(), where, "a number of bits is expected");
      gate_.setDifficulty(value.get<int>());
    } else if (key == "refuseProofs") {
      check(value.is_number_integer() && value.get<int>() >= 0, where, "a count is expected");
      gate_.setProofsToRefuse(value.get<int>());
    } else if (key == "users") {
      check(value.is_array(), where, "a list of users is expected");
      for (std::size_t i = 0; i < value.size(); ++i) {
        const auto at = where + "[" + std::to_string(i) + "]";
        const auto& given = value[i];
        check(given.is_object(), at, "a user is an object");
        for (const auto& [userKey, _] : given.items())
          check(std::ranges::find(kUserKeys, userKey) != kUserKeys.end(), at,
                "unknown key [" + userKey + "]");
        User user;
        check(given.contains("email") && given.at("email").is_string(), at, "an email is needed");
        check(given.contains("password") && given.at("password").is_string(), at,
              "a password is needed");
        user.email = given.at("email").get<std::string>();
        user.password = given.at("password").get<std::string>();
        // The default id counts from one by position: the third user in the list becomes "user-3".
        user.userId = given.value("userId", "user-" + std::to_string(i + 1));
        user.status = given.value("status", user.status);
        if (given.contains("subscription")) {
          user.subscription = given.at("subscription").get<std::string>();
          // Tested while the scenario loads because `linkOf` uses `context_.links` without a test
          // of its own. The sign-up subscription below has the same check for the same reason.
          check(context.links && context.links->hasKey(), at,
                "subscription links need the link key (--cryptolink-key)");
        }
        user.linkVersion = given.value("linkVersion", 2);
        // `linkOf` casts the version to eight bits; without the range, 256 would become 0.
        check(user.linkVersion >= 0 && user.linkVersion <= 255, at + ".linkVersion",
              "a version from 0 to 255 is expected");
        user.linkInLogin = given.value("linkInLogin", true);
        if (given.contains("loginError"))
          user.loginError = answerOf(given.at("loginError"), context, at + ".loginError");
        user.reauthRequired = given.value("reauthRequired", false);
        user.linkUnavailable = given.value("linkUnavailable", 0);
        if (given.contains("retryAfter"))
          user.retryAfter = given.at("retryAfter").get<std::string>();
        user.activating = given.value("activating", false);
        user.verified = given.value("verified", true);
        if (given.contains("deleteError"))
          user.deleteError = answerOf(given.at("deleteError"), context, at + ".deleteError");
        users_.push_back(std::move(user));
      }
    } else if (key == "signUp") {
      check(value.is_object(), where, "an object is expected");
      for (const auto& [signUpKey, given] : value.items()) {
        const auto at = where + "." + signUpKey;
        if (signUpKey == "unverifiedLogin") {
          check(given == "status" || given == "refused", at,
                "\"status\" or \"refused\" is expected");
          signUp_.refuseUnverified = given == "refused";
        } else if (signUpKey == "subscription") {
          check(given.is_string(), at, "a path or an address is expected");
          check(context.links && context.links->hasKey(), at,
                "subscription links need the link key (--cryptolink-key)");
          signUp_.subscription = given.get<std::string>();
        } else {
          throw ScenarioError(at + ": unknown key");
        }
      }
    } else if (key == "script") {
      check(value.is_object(), where, "an object of endpoints is expected");
      for (const auto& [path, answers] : value.items()) {
        const auto at = where + "." + path;
        // `sizeof` counts the closing zero, so 13 - 1 = 12 characters are cut and
        // "/api/public/login" is looked up as "login". The prefix is tested first, since `substr`
        // throws when the path is shorter than the cut.
        check(path.starts_with(kPrefix) &&
                  std::ranges::find(kPaths, path.substr(sizeof kPrefix - 1)) != kPaths.end(),
              at, "an endpoint of /api/public/ is expected");
        check(answers.is_array(), at, "a list of answers is expected");
        // Queued in the order listed, which is the order they are served in. An empty list adds
        // nothing, so that endpoint answers normally.
        for (std::size_t i = 0; i < answers.size(); ++i)
          scripts_[path].push_back(
              answerOf(answers[i], context, at + "[" + std::to_string(i) + "]"));
      }
    } else {
      throw ScenarioError(where + ": unknown key");
    }
  }
}

// The handlers capture `this`, so the role must outlive the route table and stay at its address.
void AccountRole::addRoutes(RouteTable& routes) {
  if (!configured_) return;
  routes.exact("POST", "/api/public/pow/challenge",
               scripted("/api/public/pow/challenge", &AccountRole::challenge));
  routes.exact("POST", "/api/public/login", gated("/api/public/login", &AccountRole::login));
  routes.exact("POST", "/api/public/reauth", gated("/api/public/reauth", &AccountRole::reauth));
  routes.exact("GET", "/api/public/account/subscription",
               scripted("/api/public/account/subscription", &AccountRole::subscription));
  routes.exact("POST", "/api/public/register",
               gated("/api/public/register", &AccountRole::registration));
  routes.exact("POST", "/api/public/resend-verification",
               gated("/api/public/resend-verification", &AccountRole::resendVerification));
  routes.exact("POST", "/api/public/account/delete",
               gated("/api/public/account/delete", &AccountRole::deletion));
  // Neither gated nor scripted: it is opened as a plain link, which carries no proof of work.
  routes.exact("GET", "/account/verify-email",
               [this](const StandinRequest& request) { return verification(request); });
}

// The queue is looked up on each request, and once it is empty the handler takes over. A scripted
// answer replaces the handler altogether, so a scripted login success opens no session and a
// scripted deletion removes nobody.
RouteHandler AccountRole::scripted(std::string path,
                                   Answer (AccountRole::*handle)(const StandinRequest&)) {
  return [this, path, handle](const StandinRequest& request) {
    if (auto& script = scripts_[path]; !script.empty()) {
      // Moved out before `pop_front`, which destroys the element.
      auto answer = std::move(script.front());
      script.pop_front();
      return answer;
    }
    return (this->*handle)(request);
  };
}

// The gate sits outside the script, so a request with a refused proof gets 403 and leaves the
// queue as it was; the next admitted request gets the scripted answer.
RouteHandler AccountRole::gated(std::string path,
                                Answer (AccountRole::*handle)(const StandinRequest&)) {
  auto next = scripted(path, handle);
  return [this, next](const StandinRequest& request) {
    if (!gate_.admits(bodyOf(request)))
      return Answer::json(403, Json{{"error", "proof of work rejected"}});
    return next(request);
  };
}

Answer AccountRole::challenge(const StandinRequest&) { return Answer::json(200, gate_.issue()); }

// The password is checked first, so the configured error and the unverified refusal reach only a
// caller with the right one. An unknown email and a wrong password get the same answer.
Answer AccountRole::login(const StandinRequest& request) {
  const auto body = bodyOf(request);
  User* user = userOf(textOf(body, "email"));
  if (!user || user->password != textOf(body, "password"))
    return failure(401, "INVALID_CREDENTIALS", "wrong email or password");
  if (user->loginError) return *user->loginError;
  if (!user->verified && signUp_.refuseUnverified)
    return failure(403, "EMAIL_NOT_VERIFIED", "verify your email address first");
  const auto token = randomToken();
  // Each login adds a session and leaves earlier ones valid. It holds the email and not a pointer,
  // because `users_` moves its elements when it grows or shrinks.
  sessions_[token] = Session{.email = user->email};
  Json answer{{"session_token", token}, {"account_status", user->status}};
  // With `linkInLogin` off the client has to fetch the link from the subscription endpoint.
  if (user->subscription && user->linkInLogin) answer["subscription_url"] = linkOf(*user);
  answer["user_id"] = user->userId;
  return Answer::json(200, answer);
}

// Confirms the password for the session of this token only; other sessions of the same user must
// confirm on their own.
Answer AccountRole::reauth(const StandinRequest& request) {
  Session* session = sessionOf(request);
  if (!session) return failure(401, std::nullopt, "not signed in");
  User* user = userOf(session->email);
  if (!user || user->password != textOf(bodyOf(request), "password"))
    return failure(401, "INVALID_CREDENTIALS", "wrong password");
  session->reauthenticated = true;
  return Answer::json(200, Json::object());
}

// The refusals come in a fixed order: no session, password not confirmed, still activating, link
// not ready. A request stopped by an earlier one doesn't use up the count of the last.
Answer AccountRole::subscription(const StandinRequest& request) {
  Session* session = sessionOf(request);
  if (!session) return failure(401, std::nullopt, "not signed in");
  User* user = userOf(session->email);
  if (!user) return failure(401, std::nullopt, "not signed in");
  if (user->reauthRequired && !session->reauthenticated)
    return failure(403, "REAUTH_REQUIRED", "confirm your password");
  if (user->activating) return failure(403, std::nullopt, "the account is still activating");
  // Counts down per user, across sessions: with 2, two requests get 503 and the third gets the
  // link.
  if (user->linkUnavailable > 0) {
    --user->linkUnavailable;
    auto answer = failure(503, "CRYPTOLINK_UNAVAILABLE", "the link is not ready yet");
    if (user->retryAfter) answer.headers.emplace_back("Retry-After", *user->retryAfter);
    return answer;
  }
  // An account without a subscription is a success with an empty object, so the client has to test
  // for the key.
  if (!user->subscription) return Answer::json(200, Json::object());
  return Answer::json(200, Json{{"subscription_url", linkOf(*user)}});
}

// The first failed check decides the message. Success returns no token: the client signs in
// separately.
Answer AccountRole::registration(const StandinRequest& request) {
  const auto body = bodyOf(request);
  const auto email = textOf(body, "email");
  const auto password = textOf(body, "password");
  if (email.find('@') == std::string::npos)
    return failure(400, std::nullopt, "enter a valid email address");
  // Counts bytes, not characters: nine ASCII letters are refused and ten pass.
  if (password.size() < 10) return failure(400, std::nullopt, "the password is too short");
  if (textOf(body, "display_name").empty())
    return failure(400, std::nullopt, "a display name is needed");
  if (userOf(email)) return failure(400, std::nullopt, "an account with this email exists");
  // May reallocate `users_`, which makes pointers from `userOf` invalid. With two users present
  // the new one becomes "user-3"; fields not named here keep their defaults.
  users_.push_back(User{.email = email,
                        .password = password,
                        .userId = "user-" + std::to_string(users_.size() + 1),
                        .status = "pending_verification",
                        .verified = false});
  return Answer::json(200, Json::object());
}

// The email is decoded from the query, so "a%40b" finds the user "a@b".
Answer AccountRole::verification(const StandinRequest& request) {
  const auto query = QUrlQuery(QString::fromStdString(request.query));
  User* user = userOf(query.queryItemValue("email", QUrl::FullyDecoded).toStdString());
  if (!user) return failure(404, std::nullopt, "no account with this email");
  user->verified = true;
  // Only a pending account becomes active; another status set by the scenario stays. Opening the
  // link again changes nothing, and a subscription the user already has is kept.
  if (user->status == "pending_verification") {
    user->status = "active";
    if (!user->subscription) user->subscription = signUp_.subscription;
  }
  return Answer::text(200, "your email address is verified");
}

Answer AccountRole::resendVerification(const StandinRequest&) {
  // Says the same whether the address is known or not.
  return Answer::json(200, Json::object());
}

Answer AccountRole::deletion(const StandinRequest& request) {
  Session* session = sessionOf(request);
  if (!session) return failure(401, std::nullopt, "not signed in");
  // A copy, because the session it comes from is among those erased below while the comparison
  // still needs the email.
  const auto email = session->email;
  User* user = userOf(email);
  if (!user) return failure(401, std::nullopt, "not signed in");
  if (user->password != textOf(bodyOf(request), "password"))
    return failure(401, "INVALID_CREDENTIALS", "wrong password");
  // Returned before anything is erased, so the account and its sessions survive the configured
  // failure.
  if (user->deleteError) return *user->deleteError;
  // `user` must not be used from here on. The sessions go too, so tokens from all logins of this
  // account stop working at once.
  std::erase_if(users_, [&](const User& u) { return u.email == email; });
  std::erase_if(sessions_, [&](const auto& entry) { return entry.second.email == email; });
  return Answer::json(200, Json::object());
}

// Compares exactly, case included, and returns the first match. The pointer holds until a user is
// added or erased.
AccountRole::User* AccountRole::userOf(const std::string& email) {
  for (auto& user : users_)
    if (user.email == email) return &user;
  return nullptr;
}

// The scheme must be written "Bearer " with that case and one space; the rest of the header is the
// token. A missing header, another scheme and an unknown token all give null.
AccountRole::Session* AccountRole::sessionOf(const StandinRequest& request) {
  const auto authorization = request.header("authorization");
  constexpr std::string_view kBearer = "Bearer ";
  if (!authorization || !authorization->starts_with(kBearer)) return nullptr;
  const auto found = sessions_.find(authorization->substr(kBearer.size()));
  return found == sessions_.end() ? nullptr : &found->second;
}

// The user must have a subscription, which callers test first. A target such as "/sub/a" gets this
// server's origin in front; a whole address is used as it is.
std::string AccountRole::linkOf(const User& user) const {
  const auto& target = *user.subscription;
  const auto url = target.starts_with("/") ? context_.origin + target : target;
  return context_.links->importLink(url, static_cast<std::uint8_t>(user.linkVersion));
}

}  // namespace vesk::standin
