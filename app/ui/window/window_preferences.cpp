/*
 * Defines how the window's settings are stored and what they are when nothing is stored. Position
 * and size pass through the "a,b" text of the geometry functions in both directions, while the two
 * switches need no mapping. The window notifier reads all four at start and writes back all but
 * the silent start.
 */
#include "ui/window/window_preferences.h"

namespace vesk::ui {

using foundation::PreferenceNotifier;
using foundation::preferenceProvider;

const foundation::NotifierProvider<PreferenceNotifier<std::optional<WindowPoint>, std::string>>&
windowPositionProvider() {
  using Notifier = PreferenceNotifier<std::optional<WindowPoint>, std::string>;
  // No position is a value of its own: the restore then centres the window, where a default of 0,0
  // would put it in the corner.
  return preferenceProvider<std::optional<WindowPoint>, std::string>(
      "window_position", std::nullopt,
      Notifier::Options{.mapFrom = [](const std::string& s) -> std::optional<WindowPoint> {
                          // Text without two numbers makes the parser throw, and nothing here
                          // turns that into an empty position.
                          return parseWindowPoint(s);
                        },
                        .mapTo =
                            [](const std::optional<WindowPoint>& p) {
                              return p ? windowPairText(p->x, p->y) : std::string();
                            }});
}

const foundation::NotifierProvider<PreferenceNotifier<WindowSize, std::string>>&
windowSizeProvider() {
  using Notifier = PreferenceNotifier<WindowSize, std::string>;
  // Sizes are passed on as stored, even below the minimum; restoreWindowState raises them.
  return preferenceProvider<WindowSize, std::string>(
      "window_size", kDefaultWindowSize,
      Notifier::Options{
          .mapFrom = [](const std::string& s) { return parseWindowSize(s); },
          .mapTo = [](const WindowSize& s) { return windowPairText(s.width, s.height); }});
}

const foundation::NotifierProvider<PreferenceNotifier<bool>>& windowMaximizedProvider() {
  return preferenceProvider<bool>("window_maximized", false);
}

const foundation::NotifierProvider<PreferenceNotifier<bool>>& silentStartProvider() {
  return preferenceProvider<bool>("silent_start", false);
}

}  // namespace vesk::ui
