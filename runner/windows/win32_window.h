#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace vesk::runner {

// Logical pixels: 96 per inch.
struct Point {
  int32_t x = 0;
  int32_t y = 0;
};
struct Size {
  int32_t width = 0;
  int32_t height = 0;
};

// The window class of the host window; with the title it is how a running instance is found.
inline constexpr wchar_t kWindowClassName[] = L"HOST_RUNNER_WIN32_WINDOW";

// A top-level window of the program's own class, sized for the DPI of its monitor, with a title
// bar that follows the user's light or dark setting and one child that fills the client area.
class Win32Window {
 public:
  Win32Window();
  virtual ~Win32Window();
  Win32Window(const Win32Window&) = delete;
  Win32Window& operator=(const Win32Window&) = delete;

  // Creates the window hidden at `origin` with `size`, scaled for the monitor nearest to the
  // origin. False when a running instance's window was restored instead, or when the window or
  // onWindowCreated fails.
  bool create(const std::wstring& title, Point origin, Size size);
  // Destroys the window if there is one; the last object alive also unregisters the class.
  void destroy();
  // Makes `child` the content that fills the client area.
  void attachChild(HWND child);
  RECT clientArea() const;
  void setQuitOnDestroy(bool quitOnDestroy);

  HWND windowHandle() const { return windowHandle_; }
  HWND childContent() const { return childContent_; }

  static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  // Finds the window of a running instance by class and `title` and brings it back to the front.
  static bool restoreRunningInstance(const std::wstring& title);

 protected:
  virtual LRESULT handleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  virtual bool onWindowCreated();
  virtual void onWindowDestroyed();

 private:
  bool quitOnDestroy_ = false;
  HWND windowHandle_ = nullptr;
  HWND childContent_ = nullptr;
};

// Shows a running instance's window by its placement, puts it on top and makes it the foreground
// window.
void showRunningInstance(HWND window);

// Gives the window's title bar the user's light or dark setting, when it can be read.
void updateTheme(HWND window);

}  // namespace vesk::runner
