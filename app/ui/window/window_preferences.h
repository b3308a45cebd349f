/*
 * Names the window's stored settings, with the default size and the lower limit that the window
 * notifier applies when it restores the window.
 */
#pragma once

#include <optional>
#include <string>

#include "preferences/preferences_providers.h"
#include "ui/window/window_geometry.h"

namespace vesk::ui {

inline constexpr WindowSize kDefaultWindowSize{868, 668};
// Used twice at start: to raise a stored size and as the limit set on the window itself. The
// default has to stay at or above it on both sides.
inline constexpr WindowSize kMinimumWindowSize{600, 640};

const foundation::NotifierProvider<
    foundation::PreferenceNotifier<std::optional<WindowPoint>, std::string>>&
windowPositionProvider();
const foundation::NotifierProvider<foundation::PreferenceNotifier<WindowSize, std::string>>&
windowSizeProvider();
const foundation::NotifierProvider<foundation::PreferenceNotifier<bool>>& windowMaximizedProvider();
// "silent_start": stay hidden in the tray at start.
const foundation::NotifierProvider<foundation::PreferenceNotifier<bool>>& silentStartProvider();

}  // namespace vesk::ui
