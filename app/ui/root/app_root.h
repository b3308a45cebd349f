#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QObject>
#include <QString>

#include "layout/breakpoints.h"
#include "providers/providers.h"

class QQuickItem;

namespace vesk::engine {
class ViewHost;
}

namespace vesk::ui {

// The root view: what the whole interface is built from. It follows the router, the locale and
// the theme, keeps the app's background services alive while a profile exists, reacts to the
// app's lifecycle and publishes the window's layout class.
class AppRoot : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QString fontFamily READ fontFamily NOTIFY localeChanged)
  Q_PROPERTY(QString localeName READ localeName NOTIFY localeChanged)
  Q_PROPERTY(bool rightToLeft READ rightToLeft NOTIFY localeChanged)
  Q_PROPERTY(QString themeMode READ themeMode NOTIFY themeChanged)
  Q_PROPERTY(QString routeName READ routeName NOTIFY routeChanged)
  Q_PROPERTY(QObject* toasts READ toasts CONSTANT)
  Q_PROPERTY(int toastWidth READ toastWidth NOTIFY layoutChanged)
  Q_PROPERTY(int toastBottomMargin READ toastBottomMargin NOTIFY layoutChanged)

 public:
  AppRoot(foundation::ProviderContainer& container, engine::ViewHost& view);
  ~AppRoot() override;

  // Builds the root item and puts it into the view.
  void attach();

  QString title() const { return QStringLiteral("Vesk VPN"); }
  QString fontFamily() const;
  QString localeName() const { return localeName_; }
  bool rightToLeft() const { return rightToLeft_; }
  QString themeMode() const;
  QString routeName() const { return QString::fromStdString(routeName_); }
  QObject* toasts() const;
  int toastWidth() const;
  int toastBottomMargin() const;

  // The app's lifecycle moved to a new state ("resumed", "inactive", "hidden", "paused").
  void onLifecycleState(const QString& state);
  // The window's logical width after a layout pass.
  void onWidth(double width);

  // Sets how the locale shows: its name and whether the font is the Persian one.
  void setLocale(QString name, bool persian, bool rightToLeft);

 signals:
  void localeChanged();
  void themeChanged();
  void routeChanged();
  void layoutChanged();

 private:
  void followProfilePresence(bool hasProfile);

  foundation::ProviderContainer& container_;
  engine::ViewHost& view_;
  std::vector<foundation::ProviderSubscription> subscriptions_;
  std::vector<foundation::ProviderSubscription> profileServices_;
  QString localeName_ = QStringLiteral("en_US");
  bool persian_ = false;
  bool rightToLeft_ = false;
  std::string routeName_;
  std::optional<foundation::Breakpoints> breakpoint_;
  double width_ = 0;
};

}  // namespace vesk::ui
