#pragma once

#include <optional>
#include <string>

#include "providers/async_value.h"

namespace vesk::ui {

// Where the router stands when it asks the redirect: the location as given (a link's own text
// when a link was opened as a location) and the path it matched.
struct RouterState {
  std::string uri;
  std::string matchedLocation;
};

// What the redirect reads and does besides answering: the run's pending-link slot, the profile
// answer, the notice and the hand-over of an import link to the welcome screen.
class RedirectInputs {
 public:
  virtual ~RedirectInputs() = default;
  virtual std::string& pendingDeepLink() = 0;
  virtual foundation::AsyncValue<bool> hasAnyProfile() = 0;
  virtual void showAlreadySignedIn() = 0;
  virtual void setPendingImportLink(std::string link) = 0;
};

// The global redirect: the account area under "/auth" (and the disclosures) while no profile
// exists, the app otherwise; an incoming link goes to the import without a profile and is refused
// with one. Returns where to go, or nothing to stay. While the profile answer is not known a link
// waits in the slot for the next run. It never throws: a failure is logged and the router stays.
std::optional<std::string> routerRedirect(const RouterState& state, RedirectInputs& inputs);

}  // namespace vesk::ui
