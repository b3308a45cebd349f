// The per-user URL scheme keys, written through RegSetKeyValueW and read back from the registry.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "registry_value.h"
#include "url_scheme_win32.h"

namespace vesk::ui::links {
namespace {

// Registers a scheme under the current user's SOFTWARE\Classes key and compares the stored strings
// with what the shell needs to open a link. Reading takes two calls, one for the size and one for
// the data, and tells an absent or non-string value (nullopt) from an empty one. The fixture's
// scheme name carries the process id, and its whole key tree is deleted afterwards. The last two
// tests need no scheme: they check how the command line is built and how a single string is
// written.
std::optional<std::wstring> readString(const std::wstring& key, const wchar_t* name) {
  DWORD type = 0;
  DWORD bytes = 0;
  if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_ANY, &type, nullptr, &bytes) !=
      ERROR_SUCCESS)
    return std::nullopt;
  std::wstring value(bytes / sizeof(wchar_t), L'\0');
  if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_ANY, &type, value.data(), &bytes) !=
          ERROR_SUCCESS ||
      type != REG_SZ)
    return std::nullopt;
  // The count includes the terminator, which is stripped next: "text" comes as 10 bytes, so 5
  // characters, and ends as 4.
  value.resize(bytes / sizeof(wchar_t));
  while (!value.empty() && value.back() == L'\0') value.pop_back();
  return value;
}

class UrlSchemeWin32Test : public ::testing::Test {
 protected:
  // A scheme of the test's own, removed afterwards.
  const std::wstring scheme_ = L"veskt" + std::to_wstring(GetCurrentProcessId());
  const std::wstring key_ = L"SOFTWARE\\Classes\\" + scheme_;
  // Takes the nested shell\open\command keys along, which a plain key deletion would refuse to do.
  ~UrlSchemeWin32Test() override { RegDeleteTreeW(HKEY_CURRENT_USER, key_.c_str()); }
};

TEST_F(UrlSchemeWin32Test, AFreshUserGetsTheThreeValues) {
  ASSERT_TRUE(registerUrlScheme(scheme_, L"C:\\Program Files\\Vesk VPN\\VeskVPN.exe"));
  std::wstring display = L"URL:" + scheme_;
  // Index 4 is the first letter after "URL:", so the display text has its scheme capitalised while
  // the key keeps it as given.
  display[4] = L'V';
  EXPECT_EQ(readString(key_, nullptr), display);
  // The value must be present though empty; nullopt would not compare equal.
  EXPECT_EQ(readString(key_, L"URL Protocol"), std::wstring());
  // The program part stays one quoted token even with blanks in the path.
  EXPECT_EQ(readString(key_ + L"\\shell\\open\\command", nullptr),
            L"\"C:\\Program Files\\Vesk VPN\\VeskVPN.exe\" \"%1\"");
}

TEST_F(UrlSchemeWin32Test, ANewProgramFolderRewritesTheCommand) {
  registerUrlScheme(scheme_, L"C:\\Old\\VeskVPN.exe");
  registerUrlScheme(scheme_, L"D:\\New Place\\VeskVPN.exe");
  EXPECT_EQ(readString(key_ + L"\\shell\\open\\command", nullptr),
            L"\"D:\\New Place\\VeskVPN.exe\" \"%1\"");
}

TEST(UrlSchemeCommandTest, TemplatesBecomeQuotedArguments) {
  EXPECT_EQ(commandLineFor(L"C:\\a b\\p.exe", {L"%s"}), L"\"C:\\a b\\p.exe\" \"%1\"");
  // Quotes inside a template are escaped, so the argument stays one token once %s has become %1.
  EXPECT_EQ(commandLineFor(L"p.exe", {L"--link=\"%s\"", L"x"}),
            L"\"p.exe\" \"--link=\\\"%1\\\"\" \"x\"");
  EXPECT_EQ(commandLineFor(L"p.exe", {}), L"\"p.exe\"");
}

TEST(UrlSchemeCommandTest, SetRegistryStringWritesTheTerminatedText) {
  const std::wstring key = L"SOFTWARE\\VeskTest" + std::to_wstring(GetCurrentProcessId());
  EXPECT_EQ(setRegistryString(HKEY_CURRENT_USER, key, L"value", L"text"), ERROR_SUCCESS);
  DWORD bytes = 0;
  RegGetValueW(HKEY_CURRENT_USER, key.c_str(), L"value", RRF_RT_REG_SZ, nullptr, nullptr, &bytes);
  // Four characters of two bytes each, plus a two-byte terminator.
  EXPECT_EQ(bytes, 2 * 4 + 2);
  EXPECT_EQ(readString(key, L"value"), L"text");
  RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
}

}  // namespace
}  // namespace vesk::ui::links
