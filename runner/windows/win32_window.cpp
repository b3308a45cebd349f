/*
 * Wraps a top-level Win32 window in an object. create() registers the window class and opens the
 * window scaled to its monitor; the window procedure ties handle and object together at
 * WM_NCCREATE and later hands messages to the virtual handleMessage. Derived classes join in
 * through the created and destroyed hooks and can attach a child that fills the client area. A
 * count of live objects decides when the class is unregistered. Free functions bring a running
 * instance forward and match the title bar to the system theme.
 */
#include "win32_window.h"

#include <dwmapi.h>

#include "resources/resource.h"
#include "vesk/engine/vesk_engine.h"

namespace vesk::runner {
namespace {

constexpr wchar_t kThemeKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr wchar_t kLightThemeValue[] = L"AppsUseLightTheme";
// DWMWA_USE_IMMERSIVE_DARK_MODE; older SDK headers do not name it.
constexpr DWORD kDarkModeAttribute = 20;

// Touched only on the UI thread.
int32_t liveWindowCount = 0;

// Remembers whether the shared window class is registered, so that further windows reuse it and a
// window made after the last one is gone registers it anew.
class WindowClassRegistrar {
 public:
  static WindowClassRegistrar& instance() {
    static WindowClassRegistrar registrar;
    return registrar;
  }

  void registerClass() {
    if (registered_) return;
    WNDCLASSW windowClass{};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = Win32Window::windowProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hIcon = LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(IDI_APP_ICON));
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kWindowClassName;
    // A failed registration shows as a failed creation.
    RegisterClassW(&windowClass);
    registered_ = true;
  }

  void unregisterClass() {
    UnregisterClassW(kWindowClassName, GetModuleHandleW(nullptr));
    registered_ = false;
  }

 private:
  bool registered_ = false;
};

void enableNonClientDpiScaling(HWND window) {
  // Missing before Windows 10 1607, so it is looked up rather than linked.
  HMODULE user32 = LoadLibraryW(L"User32.dll");
  if (!user32) return;
  using EnableNonClientDpiScalingFn = BOOL(WINAPI*)(HWND);
  auto enable = reinterpret_cast<EnableNonClientDpiScalingFn>(
      reinterpret_cast<void*>(GetProcAddress(user32, "EnableNonClientDpiScaling")));
  if (enable) enable(window);
  // Gives back just the reference taken above; the library stays loaded for the process.
  FreeLibrary(user32);
}

// Drops the fraction: at a factor of 1.25, 1280 becomes 1600 and 10 becomes 12.
int scale(int32_t value, double factor) { return static_cast<int>(value * factor); }

}  // namespace

Win32Window::Win32Window() { ++liveWindowCount; }

Win32Window::~Win32Window() {
  // Counted down before destroy(), which unregisters the class once it sees zero.
  --liveWindowCount;
  // The derived part is gone: the base's hooks run here, as they should.
  destroy();
}

bool Win32Window::create(const std::wstring& title, Point origin, Size size) {
  // Our own window first: the lookup below would otherwise find it and show it.
  destroy();
  if (restoreRunningInstance(title)) return false;

  WindowClassRegistrar::instance().registerClass();

  // The unscaled origin picks the monitor, whose DPI then scales origin and size. At 144 DPI the
  // factor is 1.5, so 1280x720 opens as 1920x1080.
  HMONITOR monitor = MonitorFromPoint(POINT{origin.x, origin.y}, MONITOR_DEFAULTTONEAREST);
  const double factor =
      VeskDesktopGetDpiForMonitor(reinterpret_cast<VeskNativeMonitor>(monitor)) / 96.0;

  // The last argument comes back in WM_NCCREATE, so windowHandle_ is already set when this
  // returns. The style has no WS_VISIBLE: the window starts hidden.
  HWND window = CreateWindowExW(0, kWindowClassName, title.c_str(), WS_OVERLAPPEDWINDOW,
                                scale(origin.x, factor), scale(origin.y, factor),
                                scale(size.width, factor), scale(size.height, factor), nullptr,
                                nullptr, GetModuleHandleW(nullptr), this);
  if (!window) return false;
  updateTheme(window);
  return onWindowCreated();
}

void Win32Window::destroy() {
  // Also reached from ~Win32Window, where the base's hook is the one meant.
  // NOLINTNEXTLINE(clang-analyzer-optin.cplusplus.VirtualCall)
  onWindowDestroyed();
  if (windowHandle_) {
    // Sends WM_DESTROY before it returns, so handleMessage clears the handle and runs the hook
    // during this call.
    DestroyWindow(windowHandle_);
    windowHandle_ = nullptr;
  }
  if (liveWindowCount == 0) WindowClassRegistrar::instance().unregisterClass();
}

void Win32Window::attachChild(HWND child) {
  childContent_ = child;
  // Comes before the move, because a child's position counts from its parent's client area.
  SetParent(child, windowHandle_);
  RECT frame = clientArea();
  MoveWindow(child, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top,
             TRUE);
  SetFocus(child);
}

RECT Win32Window::clientArea() const {
  RECT frame{};
  GetClientRect(windowHandle_, &frame);
  return frame;
}

void Win32Window::setQuitOnDestroy(bool quitOnDestroy) { quitOnDestroy_ = quitOnDestroy; }

LRESULT CALLBACK Win32Window::windowProcedure(HWND window, UINT message, WPARAM wparam,
                                              LPARAM lparam) {
  // The first message that carries the object. Earlier ones, such as WM_GETMINMAXINFO, find no
  // user data and go to the default procedure.
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    auto* self = static_cast<Win32Window*>(create->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    enableNonClientDpiScaling(window);
    self->windowHandle_ = window;
    return DefWindowProcW(window, message, wparam, lparam);
  }
  if (auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA))) {
    return self->handleMessage(window, message, wparam, lparam);
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

bool Win32Window::restoreRunningInstance(const std::wstring& title) {
  HWND window = FindWindowW(kWindowClassName, title.c_str());
  if (!window) return false;
  showRunningInstance(window);
  return true;
}

LRESULT Win32Window::handleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_DESTROY:
      // Dropped before the hook runs, so that a later destroy() does not destroy the same window
      // again.
      windowHandle_ = nullptr;
      onWindowDestroyed();
      if (quitOnDestroy_) PostQuitMessage(0);
      return 0;
    case WM_SIZE:
      // There is no child yet for the sizes that arrive during creation.
      if (childContent_) {
        RECT frame = clientArea();
        MoveWindow(childContent_, frame.left, frame.top, frame.right - frame.left,
                   frame.bottom - frame.top, TRUE);
      }
      return 0;
    case WM_ACTIVATE:
      if (childContent_) SetFocus(childContent_);
      return 0;
    case WM_DPICHANGED: {
      // The system suggests a rectangle already scaled for the new DPI. Moving there brings a
      // WM_SIZE if the size changes, which fits the child.
      const auto* suggested = reinterpret_cast<const RECT*>(lparam);
      if (!suggested) return 0;
      SetWindowPos(window, nullptr, suggested->left, suggested->top,
                   suggested->right - suggested->left, suggested->bottom - suggested->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_DWMCOLORIZATIONCOLORCHANGED:
      updateTheme(window);
      return 0;
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

bool Win32Window::onWindowCreated() { return true; }

void Win32Window::onWindowDestroyed() {}

void showRunningInstance(HWND window) {
  WINDOWPLACEMENT placement{};
  // The call fails unless the length is set beforehand.
  placement.length = sizeof(placement);
  GetWindowPlacement(window, &placement);
  // Showing a maximised window as normal would shrink it, so each state has its own command.
  switch (placement.showCmd) {
    case SW_SHOWMINIMIZED:
      ShowWindow(window, SW_RESTORE);
      break;
    case SW_SHOWMAXIMIZED:
      ShowWindow(window, SW_SHOWMAXIMIZED);
      break;
    default:
      ShowWindow(window, SW_SHOWNORMAL);
      break;
  }
  // The zeros are ignored because of the flags: this only raises and shows the window. Activation
  // is asked for next, which the system may deny.
  SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE);
  SetForegroundWindow(window);
}

void updateTheme(HWND window) {
  DWORD lightTheme = 0;
  DWORD size = sizeof(lightTheme);
  // When the value is missing or not a DWORD, the title bar keeps its present look.
  if (RegGetValueW(HKEY_CURRENT_USER, kThemeKey, kLightThemeValue, RRF_RT_REG_DWORD, nullptr,
                   &lightTheme, &size) != ERROR_SUCCESS) {
    return;
  }
  // The setting tells whether apps are light, while the attribute asks for dark, hence the
  // inversion: 0 gives TRUE.
  BOOL dark = lightTheme == 0;
  DwmSetWindowAttribute(window, kDarkModeAttribute, &dark, sizeof(dark));
}

}  // namespace vesk::runner
