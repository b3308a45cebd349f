#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

#include "account/notices/in_app_notification_controller.h"
#include "layout/breakpoints.h"
#include "providers/providers.h"
#include "ui/dialogs/dialog_host.h"
#include "ui/router/app_router.h"

class QQuickItem;

namespace vesk::engine {
class ViewHost;
}

namespace vesk::ui {

// The root view: what the whole interface is built from. It hands QML the router, the dialog host
// and the toasts, drives the theme (mode, font of the locale) and the texts, keeps the app's
// background services alive while a profile exists, reacts to the app's lifecycle and publishes
// the window's layout class.
class AppRoot : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by start-up")
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QString localeName READ localeName NOTIFY localeChanged)
  Q_PROPERTY(bool rightToLeft READ rightToLeft NOTIFY localeChanged)
  Q_PROPERTY(vesk::ui::AppRouter* router READ router CONSTANT)
  Q_PROPERTY(vesk::ui::DialogHost* dialogs READ dialogs CONSTANT)
  Q_PROPERTY(vesk::account::InAppNotificationController* toasts READ toasts CONSTANT)

 public:
  AppRoot(foundation::ProviderContainer& container, engine::ViewHost& view);
  ~AppRoot() override;

  // Builds the root item and puts it into the view.
  void attach();

  QString title() const { return QStringLiteral("Vesk VPN"); }
  QString localeName() const { return localeName_; }
  bool rightToLeft() const { return rightToLeft_; }
  AppRouter* router() const { return router_.get(); }
  DialogHost* dialogs() const { return dialogs_.get(); }
  account::InAppNotificationController* toasts() const { return toasts_.get(); }

  // The app's lifecycle moved to a new state ("resumed", "inactive", "hidden", "paused").
  void onLifecycleState(const QString& state);
  // The window's logical width after a layout pass.
  void onWidth(double width);

  // Sets how the locale shows: its name, the family its texts draw with and the direction.
  void setLocale(QString name, const QString& fontFamily, bool rightToLeft);

 signals:
  void localeChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void followProfilePresence(bool hasProfile);
  void applyThemeMode(bool animate);

  foundation::ProviderContainer& container_;
  engine::ViewHost& view_;
  std::shared_ptr<AppRouter> router_;
  std::shared_ptr<DialogHost> dialogs_;
  std::shared_ptr<account::InAppNotificationController> toasts_;
  std::vector<foundation::ProviderSubscription> subscriptions_;
  std::vector<foundation::ProviderSubscription> profileServices_;
  QString localeName_ = QStringLiteral("en_US");
  bool rightToLeft_ = false;
  std::optional<foundation::Breakpoints> breakpoint_;
};

// Loads a QML view of the app's module into `view` with `properties`; the error text when it
// cannot be built.
std::optional<QString> attachQmlView(engine::ViewHost& view, const QString& typeName,
                                     const QVariantMap& properties);

}  // namespace vesk::ui
