/*
 * Turns locations and route names into stacks of pages: a root stack, and one stack per shell
 * branch that shows while the shell entry is on top of the root. A navigation passes through the
 * redirect, then route matching, then a change of the stacks, and ends with locationChanged.
 * Popping, and switching to a branch that already has pages, change the stacks directly without a
 * redirect. The providers at the end create the router and feed it configurations, incoming links
 * and profile changes, each of which sends the current location through navigation again.
 */
#include "ui/router/app_router.h"

#include <QQmlEngine>
#include <QTimer>

#include "account/notices/in_app_notification_controller.h"
#include "i18n/translations.h"
#include "logging/logger.h"
#include "profiles/data/profile_providers.h"
#include "ui/links/app_links.h"
#include "ui/theme/breakpoint_notifier.h"

namespace vesk::ui {
namespace {

// Marks the root entry that has no page of its own; the current branch supplies it.
constexpr char kShell[] = "shell";

// The redirect's inputs in the app: the run's link slot and what the container holds.
class ContainerInputs : public RedirectInputs {
 public:
  explicit ContainerInputs(foundation::ProviderContainer& container) : container_(container) {}

  // Returned by reference, so the link listener writes into the same string the redirect is given.
  std::string& pendingDeepLink() override { return pendingDeepLink_; }
  foundation::AsyncValue<bool> hasAnyProfile() override {
    return container_.read(profiles::hasAnyProfileProvider);
  }
  void showAlreadySignedIn() override {
    // The translations must have loaded by the time the redirect asks for this notice.
    const auto texts = container_.read(i18n::translationsProvider).requireValue();
    account::showErrorNotice(*container_.read(account::inAppNotificationControllerProvider),
                             texts->auth().alreadySignedIn().toStdString());
  }
  void setPendingImportLink(std::string link) override {
    container_.notifier(pendingImportLinkProvider)->set(std::move(link));
  }

 private:
  foundation::ProviderContainer& container_;
  std::string pendingDeepLink_;
};

}  // namespace

AppRouter::AppRouter(std::unique_ptr<RedirectInputs> inputs)
    : inputs_(std::move(inputs)), config_(initialRoutingConfig()) {
  // The router is held by a shared_ptr, so the QML engine must not claim it as its own.
  QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
  navigate("/home", {}, Mode::go);
}

AppRouter::~AppRouter() = default;

// With the shell on top the answer comes from the current branch. It is empty while that stack is
// empty, and callers then use "/home".
QString AppRouter::location() const {
  const auto* top = root_.top();
  if (!top) return {};
  if (top->routeName == kShell) {
    const auto* page = branches_[static_cast<std::size_t>(branch_)].top();
    return page ? page->location : QString();
  }
  return top->location;
}

QString AppRouter::routeName() const {
  const auto* top = root_.top();
  if (!top) return {};
  if (top->routeName == kShell) {
    const auto* page = branches_[static_cast<std::size_t>(branch_)].top();
    return page ? page->routeName : QString();
  }
  return top->routeName;
}

void AppRouter::setConfig(std::shared_ptr<const RoutingConfig> config) {
  if (config == config_) return;
  // Only a switch between the mobile and the other layout counts as a new tree; leaving the boot
  // configuration does not, whatever its mobile flag.
  const bool newTree = !config_->boot && config_->mobile != config->mobile;
  // Read before the branches are emptied, because clearing them would also clear the location.
  const auto current = location().toStdString();
  config_ = std::move(config);
  // A new tree brings new branch navigators: the branches start from their first pages again.
  if (newTree)
    for (auto& branch : branches_) branch.replace({});
  emit configChanged();
  navigate(current.empty() ? "/home" : current, {}, Mode::go);
}

// The growing key tells entries apart even when the same route is opened twice. The extra is
// dropped for a route that does not take one.
PageEntry AppRouter::pageOf(int route, const QString& extra) {
  const auto& spec = config_->routes[static_cast<std::size_t>(route)];
  return PageEntry{QString::fromStdString(spec.name), QString::fromStdString(spec.path),
                   spec.takesExtra ? extra : QString(), ++nextKey_};
}

// Repeats the redirect until it gives nothing or the same location again. The last permitted hop
// is not followed: with a limit of 5, the fifth change of location ends in the warning and an
// empty result, which navigate() shows as the error page. This stops two routes that redirect to
// each other.
std::optional<std::string> AppRouter::redirected(std::string location) {
  // The boot configuration redirects nowhere.
  if (config_->boot) return location;
  for (int hops = 0;; ++hops) {
    const auto chain = config_->match(location);
    // The redirect gets the path of the deepest matching route, or the bare path of the location
    // when no route matches.
    const std::string matched = chain.empty()
                                    ? std::string(pathOf(location))
                                    : config_->routes[static_cast<std::size_t>(chain.back())].path;
    const auto next = routerRedirect(RouterState{location, matched}, *inputs_);
    if (!next || *next == location) return location;
    if (hops + 1 >= kRedirectLimit) {
      foundation::namedLogger("router").warning("too many redirects, stopped at [" + *next + "]");
      return std::nullopt;
    }
    location = *next;
  }
}

// The entry has no route name, which sets it apart from real pages. Emitting locationChanged is
// left to the caller.
void AppRouter::showErrorPage(const std::string& location) {
  leaveShell();
  root_.replace({PageEntry{QString(), QString::fromStdString(location), QString(), ++nextKey_}});
  // After its first frame the empty page hands over to the home route.
  QTimer::singleShot(0, this, [this] { goNamed(QStringLiteral("home")); });
}

// Emptied branches start from their first pages when the shell is next entered.
void AppRouter::leaveShell() {
  for (auto& branch : branches_) branch.replace({});
}

// A go builds the stack from the whole matched chain, so a chain of two routes gives two pages and
// pop() returns to the first. A push normally adds just the last route of the chain on top of what
// is there.
void AppRouter::navigate(std::string location, QString extra, Mode mode) {
  const auto target = redirected(std::move(location));
  if (!target) {
    showErrorPage("/");
    emit locationChanged();
    return;
  }
  const auto chain = config_->match(*target);
  if (chain.empty()) {
    showErrorPage(*target);
    emit locationChanged();
    return;
  }
  const int branch = config_->routes[static_cast<std::size_t>(chain.back())].branch;
  const auto* top = root_.top();
  // True only when the shell is the sole root entry. With a page above it, a push to a branch
  // route takes the replacing path below, which also removes that page.
  const bool shellShown = top && top->routeName == kShell && root_.count() == 1;
  if (mode == Mode::push && branch < 0) {
    // The page covers the shell while the branches keep their stacks, so popping it returns to the
    // same place.
    root_.push(pageOf(chain.back(), extra));
  } else if (mode == Mode::push && shellShown) {
    branch_ = branch;
    auto& stack = branches_[static_cast<std::size_t>(branch)];
    // An empty branch gets the whole chain, as a pushed page would otherwise have no parent
    // beneath it.
    if (stack.count() == 0) {
      std::vector<PageEntry> pages;
      pages.reserve(chain.size());
      for (const int route : chain) pages.push_back(pageOf(route, extra));
      stack.replace(std::move(pages));
    } else {
      stack.push(pageOf(chain.back(), extra));
    }
  } else if (branch >= 0) {
    std::vector<PageEntry> pages;
    pages.reserve(chain.size());
    for (const int route : chain) pages.push_back(pageOf(route, extra));
    branch_ = branch;
    branches_[static_cast<std::size_t>(branch)].replace(std::move(pages));
    // A shell already on screen keeps its entry and key; only the branch's pages change.
    if (!shellShown) root_.replace({PageEntry{kShell, QString(), QString(), ++nextKey_}});
  } else {
    std::vector<PageEntry> pages;
    pages.reserve(chain.size());
    for (const int route : chain) pages.push_back(pageOf(route, extra));
    leaveShell();
    root_.replace(std::move(pages));
  }
  emit locationChanged();
}

void AppRouter::go(const QString& location, const QString& extra) {
  navigate(location.toStdString(), extra, Mode::go);
}

void AppRouter::goNamed(const QString& name, const QString& extra) {
  navigateNamed(name, extra, Mode::go);
}

void AppRouter::push(const QString& location, const QString& extra) {
  navigate(location.toStdString(), extra, Mode::push);
}

void AppRouter::pushNamed(const QString& name, const QString& extra) {
  navigateNamed(name, extra, Mode::push);
}

// An unknown name is logged and leaves the stacks as they were.
void AppRouter::navigateNamed(const QString& name, const QString& extra, Mode mode) {
  const auto route = config_->named(name.toStdString());
  if (!route) {
    foundation::namedLogger("router").warning("no route named [" + name.toStdString() + "]");
    return;
  }
  navigate(config_->routes[static_cast<std::size_t>(*route)].path, extra, mode);
}

// Answers for the stacks alone: it is false on the first settings page, although pop() still
// handles that case by going home.
bool AppRouter::canPop() const {
  if (root_.count() > 1) return true;
  const auto* top = root_.top();
  return top && top->routeName == kShell &&
         branches_[static_cast<std::size_t>(branch_)].count() > 1;
}

bool AppRouter::pop() {
  // Pages above the shell go first, and the branch's own stack only after them.
  if (root_.count() > 1) {
    root_.pop();
    emit locationChanged();
    return true;
  }
  const auto* top = root_.top();
  if (!top || top->routeName != kShell) return false;
  auto& stack = branches_[static_cast<std::size_t>(branch_)];
  if (stack.count() > 1) {
    stack.pop();
    emit locationChanged();
    return true;
  }
  // The settings page cannot be popped: leaving it lands on the home page.
  if (branch_ == static_cast<int>(ShellBranch::settings)) {
    goNamed(QStringLiteral("home"));
    return true;
  }
  return false;
}

// Because it asks canPop(), the first settings page leads to the given fallback rather than to the
// home step inside pop().
void AppRouter::back(const QString& fallbackName) {
  if (canPop()) {
    pop();
  } else {
    goNamed(fallbackName);
  }
}

// Switching to a branch with pages keeps its stack, so the user finds it as it was left; an
// initial request or an empty stack starts at the branch's first page. Calls during boot or with
// an index out of range are ignored.
void AppRouter::goBranch(int index, bool initial) {
  if (index < 0 || index >= kBranchCount || config_->boot) return;
  auto& stack = branches_[static_cast<std::size_t>(index)];
  if (initial || stack.count() == 0) {
    const auto first = index == 0 ? "/home" : "/settings";
    branch_ = index;
    navigate(first, {}, Mode::go);
    return;
  }
  branch_ = index;
  emit locationChanged();
}

// Runs the current location through the redirect again. As a go it rebuilds the stack from the
// route chain, so pages pushed below the current one and the extra are not kept.
void AppRouter::refresh() {
  const auto current = location().toStdString();
  navigate(current.empty() ? "/home" : current, {}, Mode::go);
}

foundation::NotifierProvider<PendingImportLink> pendingImportLinkProvider(
    "pendingImportLinkProvider");

foundation::Provider<std::shared_ptr<const RoutingConfig>> routingConfigNotifierProvider(
    "routingConfigNotifierProvider", [](foundation::Ref& ref) {
      // While the layout class is unknown the router stays on the initial configuration.
      const auto mobile = ref.watch(isMobileBreakpointProvider);
      return mobile ? buildRoutingConfig(*mobile) : initialRoutingConfig();
    });

foundation::Provider<std::shared_ptr<AppRouter>> routerProvider(
    "routerProvider", [](foundation::Ref& ref) {
      auto router = std::make_shared<AppRouter>(std::make_unique<ContainerInputs>(ref.container()));
      // The listeners hold the router weakly, so they do not keep it alive once its owners let go.
      std::weak_ptr<AppRouter> weak = router;
      ref.listen(
          routingConfigNotifierProvider,
          [weak](const auto*, const std::shared_ptr<const RoutingConfig>& config) {
            if (auto router = weak.lock()) router->setConfig(config);
          },
          true);
      // The refresh inputs: each incoming link waits in the slot for the redirect, and any
      // change of whether a profile exists runs the redirect again.
      ref.listen(myAppLinksProvider, [weak](const auto*,
                                            const foundation::AsyncValue<IncomingLink>& next) {
        auto router = weak.lock();
        if (!router) return;
        if (next.hasError()) {
          foundation::namedLogger("router").warning("incoming links ended with an error");
          return;
        }
        // A loading state may still carry the previous link, which must not be handled twice.
        if (!next.hasValue() || next.isLoading()) return;
        // The slot is filled before the refresh, as the redirect that refresh starts looks there.
        router->inputs().pendingDeepLink() = next.valueOrNone()->text;
        router->refresh();
      });
      ref.listen(profiles::hasAnyProfileProvider,
                 [weak](const auto*, const foundation::AsyncValue<bool>&) {
                   if (auto router = weak.lock()) router->refresh();
                 });
      return router;
    });

}  // namespace vesk::ui
