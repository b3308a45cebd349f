// The program's window and engine host: the DPI-scaled hidden window, the title bar's theme, the
// plug-ins' registration order, and the program's resources.
#include <gtest/gtest.h>
#include <windows.h>

#include <winver.h>

#include <algorithm>

#include "program.h"
#include "program_fixture.h"
#include "registry_value.h"

namespace vesk::testing {
namespace {

// Checks what the program shows and how it sets up its engine host, then what is stored in its
// executable. The first tests start a real instance and compare its window and records with the
// expected ones; the DPI and the theme are set before the start because the program takes them up
// while making its window. The registration test relies on the records being in the order in which
// things happened. The resource tests never run the program but read its version block, icons and
// manifest from the file.
struct DpiCase {
  unsigned dpi;
  RECT expected;  // left, top, right, bottom in physical pixels
};
void PrintTo(const DpiCase& c, std::ostream* out) { *out << c.dpi << " dpi"; }

class WindowDpiTest : public ProgramTest, public ::testing::WithParamInterface<DpiCase> {};

TEST_P(WindowDpiTest, WindowIsCreatedHiddenAtTheScaledRectangle) {
  const DpiCase& param = GetParam();
  const auto log = recordFile(L"first");
  const FirstInstance first =
      startFirstInstance(log, {{L"VESK_STANDIN_DPI", std::to_wstring(param.dpi)}});
  ASSERT_NE(first.window, nullptr);

  EXPECT_FALSE(IsWindowVisible(first.window));
  RECT frame{};
  GetWindowRect(first.window, &frame);
  EXPECT_EQ(frame.left, param.expected.left);
  EXPECT_EQ(frame.top, param.expected.top);
  EXPECT_EQ(frame.right, param.expected.right);
  EXPECT_EQ(frame.bottom, param.expected.bottom);

  // The view is made at the client area's size and fills it.
  RECT client{};
  // A client rectangle starts at 0, 0, so right and bottom are its width and height. The view is
  // compared with this and not with the expected frame, because the borders take up part of the
  // window.
  GetClientRect(first.window, &client);
  const auto records = readRecords(log);
  EXPECT_TRUE(hasRecord(records, "view-controller-create " + std::to_string(client.right) + " " +
                                     std::to_string(client.bottom)));
  HWND view = FindWindowExW(first.window, nullptr, L"VeskStandinView", nullptr);
  ASSERT_NE(view, nullptr);
  RECT viewFrame{};
  GetClientRect(view, &viewFrame);
  EXPECT_EQ(viewFrame.right, client.right);
  EXPECT_EQ(viewFrame.bottom, client.bottom);

  EXPECT_EQ(closeFirstInstance(first), 0u);
}

// Position and size are scaled by dpi / 96 each on its own. At 120 the factor is 1.25: 10 becomes
// 12.5 and is cut to 12, 1280 becomes 1600, so the right edge is 12 + 1600.
INSTANTIATE_TEST_SUITE_P(Monitors, WindowDpiTest,
                         ::testing::Values(DpiCase{96, {10, 10, 10 + 1280, 10 + 720}},
                                           DpiCase{120, {12, 12, 12 + 1600, 12 + 900}},
                                           DpiCase{144, {15, 15, 15 + 1920, 15 + 1080}}),
                         [](const auto& info) { return "dpi" + std::to_string(info.param.dpi); });

enum class Theme { kMissing, kDark, kLight, kText };

// The setting before the start and after a change, each with the record it must cause. A null
// record means that the program leaves the title bar alone.
struct ThemeCase {
  const char* name;
  Theme before;
  const char* recordBefore;  // nullptr: the attribute is not set
  Theme after;               // then WM_DWMCOLORIZATIONCOLORCHANGED
  const char* recordAfter;
};
void PrintTo(const ThemeCase& c, std::ostream* out) { *out << c.name; }

// The value says whether apps use the light theme, so 0 is dark and 1 is light. kText stores "0"
// as a string, which must count as no setting and not as dark.
void setTheme(RegistryValue& value, Theme theme) {
  switch (theme) {
    case Theme::kMissing:
      value.remove();
      break;
    case Theme::kDark:
      value.setDword(0);
      break;
    case Theme::kLight:
      value.setDword(1);
      break;
    case Theme::kText:
      value.setString(L"0");
      break;
  }
}

class ThemeTest : public ProgramTest, public ::testing::WithParamInterface<ThemeCase> {};

TEST_P(ThemeTest, TitleBarFollowsAppsUseLightTheme) {
  const ThemeCase& param = GetParam();
  auto value = lightThemeValue();
  setTheme(value, param.before);

  const auto log = recordFile(L"first");
  const FirstInstance first = startFirstInstance(log);
  ASSERT_NE(first.window, nullptr);
  auto attributes = recordsStartingWith(readRecords(log), "dwm-attribute ");
  if (param.recordBefore) {
    EXPECT_EQ(attributes, std::vector<std::string>{param.recordBefore});
  } else {
    EXPECT_TRUE(attributes.empty());
  }

  // Read again at each colourisation change.
  setTheme(value, param.after);
  // SendMessageW returns after the window has handled the message, so the new record can be read
  // straight away.
  EXPECT_EQ(SendMessageW(first.window, WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0), 0);
  const auto attributesAfter = recordsStartingWith(readRecords(log), "dwm-attribute ");
  // The expectation is the earlier list plus at most one record. This also catches a change that
  // is recorded twice, or one recorded though no usable value is there.
  if (param.recordAfter) attributes.push_back(param.recordAfter);
  EXPECT_EQ(attributesAfter, attributes);

  EXPECT_EQ(closeFirstInstance(first), 0u);
}

// The recorded flag is the opposite of the registry value: dark is 0 in the registry and ends in 1
// in the record, light the other way round.
INSTANTIATE_TEST_SUITE_P(
    Settings, ThemeTest,
    ::testing::Values(
        ThemeCase{"dark", Theme::kDark, "dwm-attribute 20 1", Theme::kLight, "dwm-attribute 20 0"},
        ThemeCase{"light", Theme::kLight, "dwm-attribute 20 0", Theme::kDark, "dwm-attribute 20 1"},
        ThemeCase{"missing", Theme::kMissing, nullptr, Theme::kDark, "dwm-attribute 20 1"},
        ThemeCase{"notADword", Theme::kText, nullptr, Theme::kMissing, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

using HostSequenceTest = ProgramTest;

TEST_F(HostSequenceTest, PluginsAreRegisteredInOrderBetweenTheViewAndTheFirstFrame) {
  const auto log = recordFile(L"first");
  const FirstInstance first = startFirstInstance(log);
  ASSERT_NE(first.window, nullptr);
  const auto records = readRecords(log);

  const std::vector<std::string> names = {
      "app_links", "secure_storage", "display", "share",          "sqlite",
      "tray",      "url_launcher",   "runtime", "window_manager",
  };
  std::vector<std::string> expected;
  // Each plug-in must publish before the next registrar is asked for, so the nine names give 18
  // records in strict alternation.
  for (const std::string& name : names) {
    expected.push_back("registrar " + name);
    expected.push_back("publish " + name);
  }
  std::vector<std::string> registration;
  // Both kinds are filtered together to keep their order relative to each other; two separate
  // lists would lose it.
  std::copy_if(records.begin(), records.end(), std::back_inserter(registration),
               [](const std::string& record) {
                 return record.starts_with("registrar ") || record.starts_with("publish ");
               });
  EXPECT_EQ(registration, expected);
  // Each stand-in plug-in got the registrar asked for under its own name.
  std::vector<std::string> standins;
  for (size_t i = 1; i < names.size(); ++i) standins.push_back("plugin " + names[i]);
  EXPECT_EQ(recordsStartingWith(records, "plugin "), standins);

  // Gives the index of the first record with the prefix, or records.size() if there is none. A
  // missing record on the left of a comparison therefore fails it.
  const auto position = [&](std::string_view prefix) {
    return std::find_if(records.begin(), records.end(),
                        [&](const std::string& record) { return record.starts_with(prefix); }) -
           records.begin();
  };
  EXPECT_LT(position("engine-create"), position("view-controller-create"));
  EXPECT_LT(position("view-controller-create"), position("registrar app_links"));
  EXPECT_LT(position("publish window_manager"), position("redraw"));
  EXPECT_LT(position("redraw"), position("app-main"));

  EXPECT_EQ(closeFirstInstance(first), 0u);
}

// The program's resources, read back the way Windows reads them.
class ProgramResourcesTest : public ::testing::Test {
 protected:
  static std::wstring versionString(const std::vector<BYTE>& block, const wchar_t* key) {
    wchar_t* value = nullptr;
    UINT length = 0;
    // The block's name is the language and the code page in hex: 0409, and 04e4 for 1252. The
    // translation entry checked below must name the same pair, or Windows would look for the
    // strings elsewhere.
    const std::wstring path = std::wstring(L"\\StringFileInfo\\040904e4\\") + key;
    if (!VerQueryValueW(block.data(), path.c_str(), reinterpret_cast<void**>(&value), &length)) {
      return L"<missing>";
    }
    // The pointer leads into the version block, so the text is copied out. The length counts the
    // terminator, which is left off, and a length of 0 must not wrap around.
    return std::wstring(value, length > 0 ? length - 1 : 0);
  }
};

TEST_F(ProgramResourcesTest, VersionBlock) {
  const std::wstring program = programPath().wstring();
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeW(program.c_str(), &handle);
  ASSERT_GT(size, 0u);
  std::vector<BYTE> block(size);
  ASSERT_TRUE(GetFileVersionInfoW(program.c_str(), 0, size, block.data()));

  const std::pair<const wchar_t*, const wchar_t*> strings[] = {
      {L"CompanyName", L"Vesk VPN"},         {L"FileDescription", L"Vesk VPN"},
      {L"FileVersion", L"1.6.3+10603"},      {L"InternalName", L"VeskVPN"},
      {L"OriginalFilename", L"VeskVPN.exe"}, {L"ProductName", L"VeskVPN"},
      {L"ProductVersion", L"1.6.3+10603"},
  };
  for (const auto& [key, expected] : strings) {
    EXPECT_EQ(versionString(block, key), expected) << utf8(key);
  }
  // Only its presence is checked, not its text.
  EXPECT_NE(versionString(block, L"LegalCopyright"), L"<missing>");

  struct Translation {
    WORD language;
    WORD codePage;
  }* translation = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation",
                             reinterpret_cast<void**>(&translation), &length));
  // Exactly one language and code page pair, four bytes; a second translation would make the block
  // longer.
  ASSERT_EQ(length, sizeof(Translation));
  EXPECT_EQ(translation->language, 0x0409);
  EXPECT_EQ(translation->codePage, 1252);

  VS_FIXEDFILEINFO* fixed = nullptr;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  // MAKELONG takes the low word first, so version 1.6 is written (6, 1) and the rest, 3 and 10603,
  // is (10603, 3).
  EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(6, 1));
  EXPECT_EQ(fixed->dwFileVersionLS, MAKELONG(10603, 3));
  EXPECT_EQ(fixed->dwProductVersionMS, MAKELONG(6, 1));
  EXPECT_EQ(fixed->dwProductVersionLS, MAKELONG(10603, 3));
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
  EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS_NT_WINDOWS32));
}

TEST_F(ProgramResourcesTest, IconGroupAndManifest) {
  // Maps the file for its resources only: no code runs and its libraries are not loaded.
  HMODULE module = LoadLibraryExW(programPath().c_str(), nullptr,
                                  LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(module, nullptr);

  HRSRC group = FindResourceW(module, MAKEINTRESOURCEW(101), RT_GROUP_ICON);
  ASSERT_NE(group, nullptr);
  const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(module, group)));
  ASSERT_NE(bytes, nullptr);
  // The group's header: reserved, type 1, count; then 14 bytes per image.
  const WORD count = *reinterpret_cast<const WORD*>(bytes + 4);
  std::vector<int> sizes;
  for (WORD i = 0; i < count; ++i) {
    const BYTE* entry = bytes + 6 + 14 * i;
    // Width and height have one byte each, too small for 256, which the format stores as 0.
    sizes.push_back(entry[0] == 0 ? 256 : entry[0]);
    EXPECT_EQ(entry[0], entry[1]) << "square";
    EXPECT_EQ(*reinterpret_cast<const WORD*>(entry + 6), 32) << "32-bit";
  }
  EXPECT_EQ(sizes, (std::vector<int>{16, 20, 24, 32, 40, 48, 64, 128, 256}));
  // What the window class loads.
  HICON icon = static_cast<HICON>(
      LoadImageW(module, MAKEINTRESOURCEW(101), IMAGE_ICON, 32, 32, LR_DEFAULTCOLOR));
  EXPECT_NE(icon, nullptr);
  if (icon) DestroyIcon(icon);

  // Number 1 is where Windows looks for a program's own manifest.
  HRSRC manifestResource = FindResourceW(module, MAKEINTRESOURCEW(1), RT_MANIFEST);
  ASSERT_NE(manifestResource, nullptr);
  // The resource has no terminator to rely on, so its size is passed along.
  const std::string manifest(
      static_cast<const char*>(LockResource(LoadResource(module, manifestResource))),
      SizeofResource(module, manifestResource));
  // Plain text search, so spelling and quotes have to match. The angle brackets around
  // PerMonitorV2 demand that it is the element's whole content, not one entry of a list.
  for (const char* expected : {
           R"(level="requireAdministrator")", R"(uiAccess="false")", ">PerMonitorV2<",
           "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // 7
           "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  // 8
           "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  // 8.1
           "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // 10
       }) {
    EXPECT_NE(manifest.find(expected), std::string::npos) << expected;
  }
  FreeLibrary(module);
}

}  // namespace
}  // namespace vesk::testing
