/*
 * Reports the screens Qt knows as plain DisplayInfo values. Each call asks Qt afresh, so nothing
 * is cached and a result does not follow later screen changes.
 */
#include <QGuiApplication>
#include <QScreen>

#include "vesk/plugins/display.h"
#include "vesk_display_plugin.h"

namespace vesk::plugins {
namespace {

DisplayInfo infoOf(const QScreen* screen) {
  // Qt has no primary screen when none is connected; the caller then gets a default DisplayInfo.
  if (!screen) return {};
  return DisplayInfo{screen->name(), screen->geometry(), screen->availableGeometry(),
                     screen->devicePixelRatio()};
}

class QtDisplay : public Display {
 public:
  QList<DisplayInfo> displays() const override {
    QList<DisplayInfo> all;
    for (const auto* screen : QGuiApplication::screens()) all.append(infoOf(screen));
    return all;
  }
  DisplayInfo primaryDisplay() const override { return infoOf(QGuiApplication::primaryScreen()); }
};

}  // namespace
}  // namespace vesk::plugins

extern "C" void VeskDisplayPluginRegisterWithRegistrar(VeskPluginRegistrarRef registrar) {
  VeskPluginRegistrarPublish(registrar, new vesk::plugins::QtDisplay,
                             [](void* s) { delete static_cast<vesk::plugins::QtDisplay*>(s); });
}
