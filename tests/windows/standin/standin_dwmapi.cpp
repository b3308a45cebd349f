// Stands in for the system's desktop-window-manager library beside the test programs, so the
// title bar's dark-mode attribute the host sets can be read back.
#include <windows.h>

#include <string>

#include "standin_log.h"

extern "C" __declspec(dllexport) HRESULT WINAPI
    DwmSetWindowAttribute(HWND window, DWORD attribute, LPCVOID value, DWORD size) {
  std::string line = "dwm-attribute " + std::to_string(attribute);
  if (value && size == sizeof(BOOL)) line += " " + std::to_string(*static_cast<const BOOL*>(value));
  vesk::standin::record(line);
  return IsWindow(window) ? S_OK : E_HANDLE;
}
