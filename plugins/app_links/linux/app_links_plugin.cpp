#include "vesk/plugins/app_links.h"
#include "vesk_app_links_plugin.h"

namespace vesk::plugins {
namespace {

// Links reach the app as launch arguments and through deliver(); forwarding from a second
// instance comes with the deep-link support.
class QtAppLinks : public AppLinks {
 public:
  QString initialLink() const override { return {}; }
  void deliver(const QString& link) override { emit linkReceived(link); }
};

}  // namespace
}  // namespace vesk::plugins

extern "C" void VeskAppLinksPluginRegisterWithRegistrar(VeskPluginRegistrarRef registrar) {
  VeskPluginRegistrarPublish(registrar, new vesk::plugins::QtAppLinks,
                             [](void* s) { delete static_cast<vesk::plugins::QtAppLinks*>(s); });
}
