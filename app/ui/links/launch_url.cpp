/*
 * Opens web pages, the channel and the support mail in external applications. The fixed actions
 * exposed to QML each build a URL and pass it through one private method, which looks up the
 * launcher plug-in and calls the logging function; that one turns exceptions into a warning and a
 * false result.
 */
#include "ui/links/launch_url.h"

#include <exception>

#include <QQmlEngine>

#include "logging/logger.h"
#include "ui/links/link_settings.h"
#include "vesk/plugins/plugin_lookup.h"
#include "vesk/plugins/plugin_names.h"
#include "vesk/plugins/url_launcher.h"

namespace vesk::ui {

bool launchUrlLogged(plugins::UrlLauncher* launcher, const QUrl& url) {
  const auto logger = foundation::namedLogger("UriUtils");
  const auto text = url.toString().toStdString();
  logger.debug("launching [" + text + "]");
  try {
    // Thrown inside the try, so a null launcher takes the same warning path as a launcher that
    // fails.
    if (!launcher) throw std::runtime_error("no URL launcher is registered");
    if (!launcher->canLaunch(url)) {
      logger.warning("can't launch [" + text + "]");
      return false;
    }
    return launcher->launch(url);
  } catch (const std::exception& error) {
    logger.warning("error launching [" + text + "]", std::string(error.what()));
  } catch (...) {
    logger.warning("error launching [" + text + "]", std::string("unknown error"));
  }
  return false;
}

// Plain concatenation: the callers here supply the leading slash.
QUrl webPage(const QString& path) { return QUrl(QString(kWebSite) + path); }
QUrl channelPage() { return QUrl(QString(kChannelLink)); }

// A mailto URL has no host part, so the address goes into the path.
QUrl supportMail() {
  QUrl url;
  url.setScheme(QStringLiteral("mailto"));
  url.setPath(QString(kSupportEmail));
  return url;
}

// The QML engine takes ownership of the singleton returned here.
Links* Links::create(QQmlEngine*, QJSEngine*) { return new Links; }

bool Links::open(const QUrl& url) {
  // The launcher is looked up on each call, and a missing one is handled by the callee.
  return launchUrlLogged(plugins::findPlugin<plugins::UrlLauncher>(plugins::kUrlLauncher), url);
}

bool Links::openAccountPage() { return open(webPage("/account")); }

bool Links::openRenewalPage(const QString& renewUrl) {
  return open(renewUrl.isEmpty() ? webPage("/account") : QUrl(renewUrl));
}

bool Links::openPrivacyPolicy() { return open(webPage("/legal/privacy")); }
bool Links::openTermsPage() { return open(webPage("/legal/terms")); }
bool Links::openSupportPage() { return open(webPage("/support")); }
bool Links::openChannelPage() { return open(channelPage()); }
bool Links::emailSupport() { return open(supportMail()); }
QString Links::supportAddress() const { return QString(kSupportEmail); }

}  // namespace vesk::ui
