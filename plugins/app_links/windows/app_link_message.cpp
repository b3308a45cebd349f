/*
 * Carries a link from one process to another in a WM_COPYDATA message. The sending side takes the
 * link from the command line as UTF-8 and posts it under a tag; the reading side checks tag, size
 * and content before it hands anything on. A link over the limit travels as a bare size under a
 * second tag, and readDroppedLinkSize and readAppLink tell the two cases apart.
 */
#include "app_link_message.h"

#include <shellapi.h>

namespace vesk::plugins::app_links {
namespace {

// A running instance that does not answer in this time is not waited for.
constexpr UINT kSendTimeoutMs = 5000;

std::string utf8(const wchar_t* text) {
  const int size =
      WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, nullptr, 0, nullptr, nullptr);
  // Length -1 makes the size count the closing NUL, so "ab" gives 3; 1 is empty text and 0 a
  // failed conversion.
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
  // Index 0 is the program's path. An argument that is not valid UTF-16 becomes empty here, and
  // findAppLink skips it.
  for (int i = 1; i < count; ++i) result.push_back(utf8(arguments[i]));
  LocalFree(arguments);
  return result;
}

namespace {

bool sendCopyData(HWND window, ULONG_PTR tag, const void* bytes, size_t size) {
  COPYDATASTRUCT data{};
  data.dwData = tag;
  data.cbData = static_cast<DWORD>(size);
  data.lpData = const_cast<void*>(bytes);
  DWORD_PTR answer = 0;
  if (!SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data),
                           SMTO_ABORTIFHUNG, kSendTimeoutMs, &answer)) {
    return false;
  }
  // Delivery alone is not acceptance: a window that does not handle the message answers 0.
  return answer == TRUE;
}

}  // namespace

bool sendAppLink(HWND window, std::string_view link) {
  if (!window || link.empty()) return false;
  if (link.size() > kMaxAppLinkBytes) {
    // The running instance says in its log that a link was dropped, never what it held.
    const unsigned long long size = link.size();
    sendCopyData(window, kAppLinkDroppedTag, &size, sizeof size);
    return false;
  }
  return sendCopyData(window, kAppLinkCopyDataTag, link.data(), link.size());
}

std::optional<size_t> readDroppedLinkSize(const COPYDATASTRUCT* data) {
  if (!data) return std::nullopt;
  // Only the size is used here, so the data pointer need not be set.
  if (data->dwData == kAppLinkCopyDataTag && data->cbData > kMaxAppLinkBytes) return data->cbData;
  if (data->dwData != kAppLinkDroppedTag || !data->lpData) return std::nullopt;
  unsigned long long size = 0;
  if (data->cbData != sizeof size) return std::nullopt;
  CopyMemory(&size, data->lpData, sizeof size);
  // A notice of a size within the limit contradicts itself and is ignored.
  if (size <= kMaxAppLinkBytes) return std::nullopt;
  return static_cast<size_t>(size);
}

std::optional<std::string> readAppLink(const COPYDATASTRUCT* data) {
  if (!data || data->dwData != kAppLinkCopyDataTag || !data->lpData) return std::nullopt;
  if (data->cbData == 0 || data->cbData > kMaxAppLinkBytes) return std::nullopt;
  std::string link(static_cast<const char*>(data->lpData), data->cbData);
  // The handlers get the link as a C string, which a NUL would cut short.
  if (link.find('\0') != std::string::npos) return std::nullopt;
  // Without an output buffer this only measures; since the link is not empty, 0 means invalid
  // UTF-8.
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, link.data(), static_cast<int>(link.size()),
                          nullptr, 0) == 0) {
    return std::nullopt;
  }
  return link;
}

}  // namespace vesk::plugins::app_links
