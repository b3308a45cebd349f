// Start at login on Windows: the per-user Run value and its StartupApproved flag, written and
// read back from the registry.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "run_key_win32.h"

namespace vesk::ui::autostart {
namespace {

// Drives the start-at-login functions against the current user's real registry and reads the
// outcome back with direct registry calls, so the code under test is not its own witness. The two
// readers look at what was stored, while setApproved overwrites the approval flag the way the
// system's settings would. The fixture's enabled() then asks for the combined answer: the stored
// command must match and the flag must not say off. Names carry the process id and the fixture
// removes its entry afterwards, which lets a test begin with nothing registered.
std::optional<std::wstring> runValue(const std::wstring& name) {
  wchar_t value[512] = {};
  DWORD bytes = sizeof value;
  if (RegGetValueW(HKEY_CURRENT_USER, kRunKey, name.c_str(), RRF_RT_REG_SZ, nullptr, value,
                   &bytes) != ERROR_SUCCESS)
    return std::nullopt;
  return std::wstring(value);
}

std::optional<std::basic_string<BYTE>> approvedValue(const std::wstring& name) {
  BYTE value[64] = {};
  DWORD bytes = sizeof value;
  DWORD type = 0;
  if (RegGetValueW(HKEY_CURRENT_USER, kStartupApprovedKey, name.c_str(), RRF_RT_ANY, &type, value,
                   &bytes) != ERROR_SUCCESS ||
      type != REG_BINARY)
    return std::nullopt;
  // The call has replaced the buffer size in bytes with the size stored, so the caller can check
  // the length too.
  return std::basic_string<BYTE>(value, bytes);
}

void setApproved(const std::wstring& name, BYTE first) {
  // The other eleven bytes are zero; only the first one decides on or off in these tests.
  const BYTE value[12] = {first};
  RegSetKeyValueW(HKEY_CURRENT_USER, kStartupApprovedKey, name.c_str(), REG_BINARY, value,
                  sizeof value);
}

class RunKeyTest : public ::testing::Test {
 protected:
  // A name of the test's own, removed afterwards.
  const std::wstring name_ = L"VeskVPNTest" + std::to_wstring(GetCurrentProcessId());
  const std::wstring command_ = runCommandFor(L"C:\\Program Files\\Vesk VPN\\VeskVPN.exe", {});
  // Runs after a failed assertion as well, and is harmless when the test has already removed the
  // entry.
  ~RunKeyTest() override { disableRunEntry(name_); }
  // Keeps "off" apart from "could not be read": an absent entry must give false with
  // ERROR_SUCCESS.
  bool enabled() {
    LONG status = ERROR_SUCCESS;
    const bool on = isRunEntryEnabled(name_, command_, &status);
    EXPECT_EQ(status, ERROR_SUCCESS);
    return on;
  }
};

TEST_F(RunKeyTest, EnableWritesTheQuotedProgramAndMarksItApproved) {
  EXPECT_FALSE(enabled());
  ASSERT_EQ(enableRunEntry(name_, command_), ERROR_SUCCESS);
  EXPECT_EQ(runValue(name_), L"\"C:\\Program Files\\Vesk VPN\\VeskVPN.exe\"");
  const auto approved = approvedValue(name_);
  ASSERT_TRUE(approved.has_value());
  EXPECT_EQ(approved->size(), 12u);
  EXPECT_EQ((*approved)[0], 0x02);
  EXPECT_TRUE(enabled());
}

TEST_F(RunKeyTest, DisableRemovesBothValues) {
  enableRunEntry(name_, command_);
  ASSERT_EQ(disableRunEntry(name_), ERROR_SUCCESS);
  EXPECT_EQ(runValue(name_), std::nullopt);
  EXPECT_EQ(approvedValue(name_), std::nullopt);
  EXPECT_FALSE(enabled());
  // Nothing left to remove is no failure.
  EXPECT_EQ(disableRunEntry(name_), ERROR_SUCCESS);
}

TEST_F(RunKeyTest, TheSystemsStartUpSettingsSwitchItOffAndOn) {
  enableRunEntry(name_, command_);
  setApproved(name_, 0x03);
  EXPECT_FALSE(enabled());
  setApproved(name_, 0x07);
  EXPECT_FALSE(enabled());
  // Comparing the flag with 0x02 alone would fail here: 0x02 and 0x06 are on, 0x03 and 0x07 are
  // off.
  setApproved(name_, 0x06);
  EXPECT_TRUE(enabled());
  // Enabling from the app approves it again.
  setApproved(name_, 0x03);
  enableRunEntry(name_, command_);
  EXPECT_TRUE(enabled());
}

TEST_F(RunKeyTest, AnEntryWithoutAnApprovalValueCounts) {
  // A REG_SZ size is in bytes and includes the terminator: 39 characters here give (39 + 1) * 2 =
  // 80.
  const auto bytes = static_cast<DWORD>((command_.size() + 1) * sizeof(wchar_t));
  RegSetKeyValueW(HKEY_CURRENT_USER, kRunKey, name_.c_str(), REG_SZ, command_.c_str(), bytes);
  EXPECT_TRUE(enabled());
}

TEST_F(RunKeyTest, AnEntryForAnotherProgramIsOff) {
  // The entry exists and is approved, so only its differing command can make it count as off.
  enableRunEntry(name_, runCommandFor(L"D:\\Old Place\\VeskVPN.exe", {}));
  EXPECT_FALSE(enabled());
}

TEST(RunCommandTest, EveryPartIsQuoted) {
  EXPECT_EQ(runCommandFor(L"C:\\a b\\p.exe", {}), L"\"C:\\a b\\p.exe\"");
  EXPECT_EQ(runCommandFor(L"p.exe", {L"--silent", L"x \"y\""}),
            L"\"p.exe\" \"--silent\" \"x \\\"y\\\"\"");
}

}  // namespace
}  // namespace vesk::ui::autostart
