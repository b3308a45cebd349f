#include "app_link_message.h"

#include <shellapi.h>

namespace vesk::plugins::app_links {
namespace {

// A running instance that does not answer in this time is not waited for.
constexpr UINT kSendTimeoutMs = 5000;

std::string utf8(const wchar_t* text) {
  const int size =
      WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::string result(size - 1, '\0');
  if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, result.data(), size, nullptr,
                          nullptr) == 0) {
    return {};
  }
  return result;
}

}  // namespace

std::optional<std::string> findAppLink(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    if (!argument.empty() && !argument.starts_with("--")) return argument;
  }
  return std::nullopt;
}

std::vector<std::string> processArguments() {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!arguments) return {};
  std::vector<std::string> result;
  for (int i = 1; i < count; ++i) result.push_back(utf8(arguments[i]));
  LocalFree(arguments);
  return result;
}

bool sendAppLink(HWND window, std::string_view link) {
  if (!window || link.empty() || link.size() > kMaxAppLinkBytes) return false;
  COPYDATASTRUCT data{};
  data.dwData = kAppLinkCopyDataTag;
  data.cbData = static_cast<DWORD>(link.size());
  data.lpData = const_cast<char*>(link.data());
  DWORD_PTR answer = 0;
  if (!SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data),
                           SMTO_ABORTIFHUNG, kSendTimeoutMs, &answer)) {
    return false;
  }
  return answer == TRUE;
}

std::optional<std::string> readAppLink(const COPYDATASTRUCT* data) {
  if (!data || data->dwData != kAppLinkCopyDataTag || !data->lpData) return std::nullopt;
  if (data->cbData == 0 || data->cbData > kMaxAppLinkBytes) return std::nullopt;
  std::string link(static_cast<const char*>(data->lpData), data->cbData);
  if (link.find('\0') != std::string::npos) return std::nullopt;
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, link.data(), static_cast<int>(link.size()),
                          nullptr, 0) == 0) {
    return std::nullopt;
  }
  return link;
}

}  // namespace vesk::plugins::app_links
