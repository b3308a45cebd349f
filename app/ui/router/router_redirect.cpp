#include "ui/router/router_redirect.h"

#include <exception>

#include "logging/logger.h"
#include "ui/links/app_links.h"

namespace vesk::ui {
namespace {

bool hasAppLinkScheme(const std::string& uri) {
  const auto colon = uri.find(':');
  if (colon == std::string::npos) return false;
  const auto scheme = uri.substr(0, colon);
  for (const auto& known : kAppLinkSchemes)
    if (scheme == known) return true;
  return false;
}

// The disclosures are read before there is an account (the welcome screen links them), so they
// stay open without a profile as the account area does.
bool isDisclosure(const std::string& matched) {
  return matched == "/disclosure" || matched.starts_with("/disclosure/");
}

std::optional<std::string> redirect(const RouterState& state, RedirectInputs& inputs) {
  const bool underAuth = state.matchedLocation.starts_with("/auth");
  const bool openWithout = underAuth || isDisclosure(state.matchedLocation);
  std::optional<std::string> link;
  if (hasAppLinkScheme(state.uri)) {
    link = state.uri;
  } else if (!inputs.pendingDeepLink().empty()) {
    link = std::exchange(inputs.pendingDeepLink(), std::string());
  }

  const auto hasProfile = inputs.hasAnyProfile();
  if (hasProfile.isLoading() || hasProfile.hasError() || !hasProfile.hasValue()) {
    // Kept for the run that follows the profile answer (its arrival refreshes the router).
    if (link) inputs.pendingDeepLink() = *link;
    return openWithout ? std::nullopt : std::optional<std::string>("/auth");
  }
  if (*hasProfile.valueOrNone()) {
    if (link) inputs.showAlreadySignedIn();
    return underAuth ? std::optional<std::string>("/home") : std::nullopt;
  }
  if (link) inputs.setPendingImportLink(*link);
  return openWithout ? std::nullopt : std::optional<std::string>("/auth");
}

}  // namespace

std::optional<std::string> routerRedirect(const RouterState& state, RedirectInputs& inputs) {
  try {
    return redirect(state, inputs);
  } catch (const std::exception& error) {
    foundation::namedLogger("router").warning(std::string("redirect failed, staying: ") +
                                              error.what());
  } catch (...) {
    foundation::namedLogger("router").warning("redirect failed, staying");
  }
  return std::nullopt;
}

}  // namespace vesk::ui
