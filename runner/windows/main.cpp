/*
 * Starts the Windows host and keeps it to one instance per session. A window that is already there
 * gets the link and is brought forward; failing that, a named mutex reveals an instance without a
 * window yet. The process that passes both checks creates the host window, which starts the
 * engine, and then pumps messages until the window is gone.
 */
#include <windows.h>

#include <objbase.h>

#include <memory>

#include "engine_project.h"
#include "host_window.h"
#include "utils.h"
#include "vesk_app_links_win32.h"
#include "win32_window.h"

namespace {

constexpr wchar_t kWindowTitle[] = L"Vesk VPN";
constexpr char kWindowTitleNarrow[] = "Vesk VPN";
// In the session's namespace: one instance per user session.
constexpr wchar_t kMutexName[] = L"VeskVPNMutex";
constexpr wchar_t kProjectFolder[] = L"data";
constexpr vesk::runner::Point kWindowOrigin{10, 10};
constexpr vesk::runner::Size kWindowSize{1280, 720};

}  // namespace

int APIENTRY wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int) {
  using namespace vesk::runner;

  if (HWND running = FindWindowW(kWindowClassName, kWindowTitle)) {
    VeskAppLinksSendAppLink(running);
    showRunningInstance(running);
    return 0;
  }

  // CreateMutexW also succeeds when the mutex exists and says so through the last error alone, so
  // that is cleared first and read before another call can change it.
  SetLastError(ERROR_SUCCESS);
  HANDLE mutex = CreateMutexW(nullptr, TRUE, kMutexName);
  const bool mutexExisted = GetLastError() == ERROR_ALREADY_EXISTS;
  HWND titleOnly = FindWindowA(nullptr, kWindowTitleNarrow);
  if (mutexExisted) {
    // Another instance is starting or ending: front its window if there is one by now.
    if (!Win32Window::restoreRunningInstance(kWindowTitle) && titleOnly) {
      ShowWindow(titleOnly, SW_SHOWNORMAL);
    }
    return 0;
  }

  // Output goes to the console the program was started from; without one, a new console is opened
  // only under a debugger.
  if (!AttachConsole(ATTACH_PARENT_PROCESS) && IsDebuggerPresent()) createAndAttachConsole();
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

  EngineProject project(kProjectFolder);
  project.setEntrypointArguments(getCommandLineArguments());

  auto window = std::make_unique<HostWindow>(project);
  if (!window->create(kWindowTitle, kWindowOrigin, kWindowSize)) {
    // The end of the process releases COM and the mutex.
    window.reset();
    return 1;
  }
  // Without this the loop below would go on waiting after the window is closed.
  window->setQuitOnDestroy(true);

  MSG message;
  // The result is 0 for WM_QUIT and -1 for an error; both end the loop.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }

  CoUninitialize();
  if (mutex) {
    ReleaseMutex(mutex);
    CloseHandle(mutex);
  }
  window.reset();
  return 0;
}
