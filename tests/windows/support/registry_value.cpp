/*
 * Takes a snapshot of one registry value when the object is built and, when the object goes,
 * writes it back or deletes the value if there was none. The setters in between write straight to
 * the registry and leave the snapshot alone, so one restore undoes however many changes a test
 * made.
 */
#include "registry_value.h"

namespace vesk::testing {

RegistryValue::RegistryValue(std::wstring key, std::wstring name)
    : key_(std::move(key)), name_(std::move(name)) {
  DWORD type = 0;
  DWORD size = 0;
  if (RegGetValueW(HKEY_CURRENT_USER, key_.c_str(), name_.c_str(), RRF_RT_ANY, &type, nullptr,
                   &size) != ERROR_SUCCESS) {
    return;
  }
  Saved saved{type, std::vector<BYTE>(size)};
  if (RegGetValueW(HKEY_CURRENT_USER, key_.c_str(), name_.c_str(), RRF_RT_ANY, &type,
                   saved.data.data(), &size) == ERROR_SUCCESS) {
    // The call sets size to the bytes it really wrote, which can be fewer than the first call
    // asked room for.
    saved.data.resize(size);
    saved_ = std::move(saved);
  }
}

RegistryValue::~RegistryValue() {
  if (saved_) {
    RegSetKeyValueW(HKEY_CURRENT_USER, key_.c_str(), name_.c_str(), saved_->type,
                    saved_->data.data(), static_cast<DWORD>(saved_->data.size()));
  } else {
    remove();
  }
}

void RegistryValue::setDword(DWORD value) {
  RegSetKeyValueW(HKEY_CURRENT_USER, key_.c_str(), name_.c_str(), REG_DWORD, &value, sizeof(value));
}

void RegistryValue::setString(const std::wstring& value) {
  // The size is in bytes and counts the terminating null: a text of two characters gives (2 + 1) *
  // 2 = 6.
  RegSetKeyValueW(HKEY_CURRENT_USER, key_.c_str(), name_.c_str(), REG_SZ, value.c_str(),
                  static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

void RegistryValue::remove() { RegDeleteKeyValueW(HKEY_CURRENT_USER, key_.c_str(), name_.c_str()); }

}  // namespace vesk::testing
