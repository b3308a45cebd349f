#pragma once

#include "providers/providers.h"
#include "vesk/engine/vesk_engine.h"
#include "vesk/plugins/display.h"
#include "vesk/plugins/share.h"
#include "vesk/plugins/tray.h"
#include "vesk/plugins/window_manager.h"

namespace vesk::ui {

// The engine the app runs in (the one that started the app module).
extern foundation::Provider<VeskEngineRef> engineProvider;

// The plug-ins' services; reading one that is not registered throws.
extern foundation::Provider<plugins::WindowManager*> windowManagerPluginProvider;
extern foundation::Provider<plugins::Display*> displayPluginProvider;
extern foundation::Provider<plugins::Tray*> trayPluginProvider;
// The share service: the clipboard on the desktop.
extern foundation::Provider<plugins::Share*> sharePluginProvider;

}  // namespace vesk::ui
