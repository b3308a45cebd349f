#include <QDesktopServices>

#include "vesk/plugins/url_launcher.h"
#include "vesk_url_launcher_plugin.h"

namespace vesk::plugins {
namespace {

class QtUrlLauncher : public UrlLauncher {
 public:
  bool canLaunch(const QUrl& url) const override {
    return url.isValid() && !url.scheme().isEmpty();
  }
  bool launch(const QUrl& url) override { return canLaunch(url) && QDesktopServices::openUrl(url); }
};

}  // namespace
}  // namespace vesk::plugins

extern "C" void VeskUrlLauncherPluginRegisterWithRegistrar(VeskPluginRegistrarRef registrar) {
  VeskPluginRegistrarPublish(registrar, new vesk::plugins::QtUrlLauncher,
                             [](void* s) { delete static_cast<vesk::plugins::QtUrlLauncher*>(s); });
}
