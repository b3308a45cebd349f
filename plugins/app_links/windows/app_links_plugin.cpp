// Registration of the app-links plug-in on Windows, and the forwarding a later start calls.
#include "app_link_message.h"
#include "app_link_receiver.h"
#include "vesk_app_links_win32.h"

namespace {

using vesk::plugins::AppLinksWin32;
using vesk::plugins::app_links::AppLinkReceiver;

// Bridges the engine's plain integer types to the receiver's Win32 ones; `result` is written only
// when the message was handled.
bool onTopLevelMessage(VeskNativeWindow, uint32_t message, uintptr_t wparam, intptr_t lparam,
                       intptr_t* result, void* receiver) {
  LRESULT answer = 0;
  if (!static_cast<AppLinkReceiver*>(receiver)->handleWindowMessage(message, wparam, lparam,
                                                                    &answer)) {
    return false;
  }
  *result = answer;
  return true;
}

// Works through the base class because its destructor is virtual; the pointer must have been
// published as AppLinksWin32*.
void destroyService(void* service) { delete static_cast<AppLinksWin32*>(service); }

}  // namespace

void VeskAppLinksPluginRegisterWithRegistrar(VeskPluginRegistrarRef registrar) {
  if (!registrar) return;
  namespace links = vesk::plugins::app_links;
  // One object serves both as the window delegate's context and as the published service. Without
  // a link on the command line it starts with an empty one.
  auto* receiver =
      new AppLinkReceiver(links::findAppLink(links::processArguments()).value_or(std::string()));
  VeskPluginRegistrarAddTopLevelWindowProcDelegate(registrar, onTopLevelMessage, receiver);
  VeskPluginRegistrarPublish(registrar, static_cast<AppLinksWin32*>(receiver), destroyService);
}

bool VeskAppLinksSendAppLink(HWND window) {
  namespace links = vesk::plugins::app_links;
  const std::optional<std::string> link = links::findAppLink(links::processArguments());
  // False covers both having no link and the window not accepting it.
  return link && links::sendAppLink(window, *link);
}
