#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include "vesk/plugins/url_launcher.h"
#include "vesk_url_launcher_plugin.h"

namespace vesk::plugins {
namespace {

// Whether a desktop entry is set up for `scheme` in the user's or the system's MIME lists.
bool hasSchemeHandler(const QString& scheme) {
  const QByteArray key = "x-scheme-handler/" + scheme.toUtf8() + "=";
  QStringList lists;
  for (const auto& folder :
       QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation))
    lists << QDir(folder).filePath("mimeapps.list");
  for (const auto& folder :
       QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
    const QDir applications(QDir(folder).filePath("applications"));
    lists << applications.filePath("mimeapps.list") << applications.filePath("defaults.list")
          << applications.filePath("mimeinfo.cache");
  }
  for (const auto& path : lists) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) continue;
    while (!file.atEnd()) {
      const auto line = file.readLine().trimmed();
      if (line.startsWith(key) && line.size() > key.size()) return true;
    }
  }
  return false;
}

// Opens links with the system's handler (xdg-open behind QDesktopServices). Web pages and files
// always have one; any other scheme (mailto included) only when a handler is set up for it.
class QtUrlLauncher : public UrlLauncher {
 public:
  bool canLaunch(const QUrl& url) const override {
    if (!url.isValid() || url.scheme().isEmpty()) return false;
    const auto scheme = url.scheme().toLower();
    if (scheme == "http" || scheme == "https" || scheme == "file") return true;
    return hasSchemeHandler(scheme);
  }
  bool launch(const QUrl& url) override { return canLaunch(url) && QDesktopServices::openUrl(url); }
};

}  // namespace
}  // namespace vesk::plugins

extern "C" void VeskUrlLauncherPluginRegisterWithRegistrar(VeskPluginRegistrarRef registrar) {
  VeskPluginRegistrarPublish(registrar, new vesk::plugins::QtUrlLauncher,
                             [](void* s) { delete static_cast<vesk::plugins::QtUrlLauncher*>(s); });
}
