#pragma once

#include <optional>

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QUrl>

class QQmlEngine;
class QJSEngine;

namespace vesk::plugins {
class UrlLauncher;
}

namespace vesk::ui {

// Hands `url` to an external application through the URL launcher, logging on "UriUtils":
// true when it was handed over. Never throws; a link that cannot be opened is a Warning line.
bool launchUrlLogged(plugins::UrlLauncher* launcher, const QUrl& url);

// The link targets, settings of the build.
QUrl webPage(const QString& path);
QUrl channelPage();
QUrl supportMail();

// The fixed link actions, for buttons and tiles. Results are only logged.
class Links : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;
  static Links* create(QQmlEngine*, QJSEngine*);

  Q_INVOKABLE bool openAccountPage();
  // The renewal address of the expired plan when it has one, else the account page.
  Q_INVOKABLE bool openRenewalPage(const QString& renewUrl = {});
  Q_INVOKABLE bool openPrivacyPolicy();
  Q_INVOKABLE bool openTermsPage();
  Q_INVOKABLE bool openSupportPage();
  Q_INVOKABLE bool openChannelPage();
  Q_INVOKABLE bool emailSupport();
  Q_INVOKABLE QString supportAddress() const;

 private:
  bool open(const QUrl& url);
};

}  // namespace vesk::ui
