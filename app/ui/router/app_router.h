#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

#include "providers/providers.h"
#include "ui/router/page_stack_model.h"
#include "ui/router/route_table.h"
#include "ui/router/router_redirect.h"

namespace vesk::ui {

// The app's one router: named routes, the two-branch shell with a stack per branch, the global
// redirect (re-run on refresh) and the root stack on which top-level pages, dialogs' owners and
// the shell stand. QML draws the stacks; everything else happens here.
class AppRouter : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("the app has one router, made by the root view")
  Q_PROPERTY(vesk::ui::PageStackModel* rootStack READ rootStack CONSTANT)
  Q_PROPERTY(vesk::ui::PageStackModel* homeStack READ homeStack CONSTANT)
  Q_PROPERTY(vesk::ui::PageStackModel* settingsStack READ settingsStack CONSTANT)
  Q_PROPERTY(int currentBranch READ currentBranch NOTIFY locationChanged)
  Q_PROPERTY(QString location READ location NOTIFY locationChanged)
  Q_PROPERTY(QString routeName READ routeName NOTIFY locationChanged)
  Q_PROPERTY(bool booting READ booting NOTIFY configChanged)
  Q_PROPERTY(bool mobile READ mobile NOTIFY configChanged)

 public:
  explicit AppRouter(std::unique_ptr<RedirectInputs> inputs);
  ~AppRouter() override;

  PageStackModel* rootStack() { return &root_; }
  PageStackModel* homeStack() { return &branches_[0]; }
  PageStackModel* settingsStack() { return &branches_[1]; }
  int currentBranch() const { return branch_; }
  QString location() const;
  QString routeName() const;
  bool booting() const { return config_->boot; }
  bool mobile() const { return config_->mobile; }
  const std::shared_ptr<const RoutingConfig>& config() const { return config_; }
  RedirectInputs& inputs() { return *inputs_; }

  // A new configuration; the current location is matched (and redirected) in it again.
  void setConfig(std::shared_ptr<const RoutingConfig> config);

  // Replaces the stack with the pages of `location`.
  Q_INVOKABLE void go(const QString& location, const QString& extra = {});
  Q_INVOKABLE void goNamed(const QString& name, const QString& extra = {});
  // Puts the page of `location` on top of the current one.
  Q_INVOKABLE void push(const QString& location, const QString& extra = {});
  Q_INVOKABLE void pushNamed(const QString& name, const QString& extra = {});
  // Closes the top page; the settings page instead goes home. False when nothing was closed.
  Q_INVOKABLE bool pop();
  Q_INVOKABLE bool canPop() const;
  // Closes the top page, or goes to the route named `fallbackName` when there is none.
  Q_INVOKABLE void back(const QString& fallbackName);
  // Shows branch `index`; at its first page when `initial` (or when it holds none).
  Q_INVOKABLE void goBranch(int index, bool initial);
  // Runs the redirect again for the current location (a link arrived, profiles changed).
  void refresh();

 signals:
  void locationChanged();
  void configChanged();

 private:
  enum class Mode { go, push };
  void navigate(std::string location, QString extra, Mode mode);
  std::optional<std::string> redirected(std::string location);
  void showErrorPage(const std::string& location);
  PageEntry pageOf(int route, const QString& extra);
  void leaveShell();
  void navigateNamed(const QString& name, const QString& extra, Mode mode);

  std::unique_ptr<RedirectInputs> inputs_;
  std::shared_ptr<const RoutingConfig> config_;
  PageStackModel root_;
  std::array<PageStackModel, kBranchCount> branches_;
  int branch_ = 0;
  int nextKey_ = 0;
};

// The import link that arrived while no profile existed, waiting for the welcome screen.
class PendingImportLink : public foundation::Notifier<std::optional<std::string>> {
 public:
  std::optional<std::string> build() override { return std::nullopt; }
  void set(std::optional<std::string> link) { setState(std::move(link)); }
};
extern foundation::NotifierProvider<PendingImportLink> pendingImportLinkProvider;

// The boot configuration until the window's breakpoint is known, then the full tree (a new one
// whenever the window crosses between mobile and wider).
extern foundation::Provider<std::shared_ptr<const RoutingConfig>> routingConfigNotifierProvider;

// The router, refreshed by incoming links and by changes of whether any profile exists.
extern foundation::Provider<std::shared_ptr<AppRouter>> routerProvider;
// The name the rest of the app knows the router by.
inline const auto& goRouterNotiferProvider = routerProvider;

}  // namespace vesk::ui
