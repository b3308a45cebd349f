// The app-links plug-in's Windows side: forwarding a link from a later start of the program to
// the running instance's window, and the links that reach this process.
#pragma once

#include <windows.h>

#include "vesk_app_links_plugin.h"

extern "C" {

// Forwards the link this process was started with to a running instance's window; true when that
// window took it. Nothing is sent when the process has no link.
VESK_APP_LINKS_EXPORT bool VeskAppLinksSendAppLink(HWND window);
}

namespace vesk::plugins {

// What the plug-in publishes under "app_links" in a build without Qt (the Windows host's tests);
// a Qt build wraps it in the AppLinks service.
class AppLinksWin32 {
 public:
  using LinkHandler = void (*)(const char* link, void* context);
  // A forwarded link was dropped for its size (in bytes); its content is not kept.
  using DropHandler = void (*)(size_t bytes, void* context);

  virtual ~AppLinksWin32() = default;
  // The link the program was started with (UTF-8); empty when there was none.
  virtual const char* initialLink() const = 0;
  // From now on every forwarded link goes to `handler` (UTF-8), in arrival order; those that came
  // before are handed to it at once.
  virtual void listen(LinkHandler handler, void* context) = 0;
  // From now on every link dropped over the size limit is told to `handler`, so that the app can
  // say so; those dropped before are told at once.
  virtual void listenForDrops(DropHandler handler, void* context) = 0;
};

}  // namespace vesk::plugins
