#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace vesk::testing {

// A value under HKEY_CURRENT_USER that a test changes; what it held before comes back with the
// object.
class RegistryValue {
 public:
  RegistryValue(std::wstring key, std::wstring name);
  ~RegistryValue();
  RegistryValue(const RegistryValue&) = delete;
  RegistryValue& operator=(const RegistryValue&) = delete;

  void setDword(DWORD value);
  void setString(const std::wstring& value);
  void remove();

 private:
  struct Saved {
    DWORD type;
    std::vector<BYTE> data;
  };
  std::wstring key_;
  std::wstring name_;
  std::optional<Saved> saved_;
};

// The value the title bar follows.
inline RegistryValue lightThemeValue() {
  return RegistryValue(L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                       L"AppsUseLightTheme");
}

}  // namespace vesk::testing
