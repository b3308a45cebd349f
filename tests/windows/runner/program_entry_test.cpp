// The program's entry: one instance per session, a second start's link handed to the running
// instance, the launch arguments, and the exit codes.
#include <gtest/gtest.h>

#include <fstream>

#include "program.h"
#include "program_fixture.h"

namespace vesk::testing {
namespace {

constexpr DWORD kDllNotFound = 0xC0000135;

// Gives an empty string when no engine was asked for, so a comparison fails with a readable text
// instead of reading past an empty list.
std::string engineCreateRecord(const std::vector<std::string>& records) {
  const auto found = recordsStartingWith(records, "engine-create ");
  return found.empty() ? std::string() : found.front();
}

std::string hexArguments(const std::vector<std::string>& arguments) {
  std::string text = "argc=" + std::to_string(arguments.size());
  for (const std::string& argument : arguments) text += " " + hex(argument);
  return text;
}

using ProgramEntryTest = ProgramTest;

TEST_F(ProgramEntryTest, FirstInstanceLoadsTheProjectBesideTheProgramAndEndsWithZero) {
  // A decoy project in the current folder: the program must not load from there.
  const std::filesystem::path elsewhere = scratch_.path() / L"elsewhere";
  std::filesystem::create_directories(elsewhere / L"data");
  std::ofstream(elsewhere / L"data" / L"app.so") << "not a module";

  const auto log = recordFile(L"first");
  Process& process = start({}, log, {}, elsewhere);
  // The app module's last record: the ones before it are there too.
  ASSERT_TRUE(pumpUntil([&] { return hasRecord(readRecords(log), "app-listening"); }));
  const auto records = readRecords(log);

  const std::filesystem::path data = testFolder() / L"data";
  // Full paths are compared, so loading anything from the decoy folder would show up here.
  const std::string expected =
      "engine-create assets=" + hex(utf8((data / L"app_assets").wstring())) +
      " icu=" + hex(utf8((data / L"icudtl.dat").wstring())) +
      " app=" + hex(utf8((data / L"app.so").wstring())) + " entrypoint= argc=0";
  EXPECT_EQ(engineCreateRecord(records), expected);
  EXPECT_TRUE(hasRecord(records, "app-main argc=0"));
  // A start without a link still writes this record, with nothing after the blank.
  EXPECT_TRUE(hasRecord(records, "app-initial-link "));

  ASSERT_EQ(hostWindows().size(), 1u);
  PostMessageW(hostWindows().front(), WM_CLOSE, 0, 0);
  EXPECT_EQ(process.waitForExit(), 0u);
  // The log is read anew because the earlier records were taken before the close. The exit code
  // alone would not show that the view controller was taken down.
  EXPECT_EQ(recordsStartingWith(readRecords(log), "view-controller-destroy").size(), 1u);
}

TEST_F(ProgramEntryTest, ArgumentsKeepOrderAndCountAsUtf8) {
  // Half of a surrogate pair with no partner is not valid UTF-16, so it has no UTF-8 form.
  const std::wstring surrogateOnly(1, static_cast<wchar_t>(0xD800));
  const std::wstring tail =
      L"first \"two words\" \"\" \u00fc\u6f22\u5b57 " + surrogateOnly + L"x --updated last";
  // The argument with the lone surrogate becomes an empty string, x included, but keeps its place.
  // Dropping it would shift the ones behind it and turn seven arguments into six.
  const std::vector<std::string> expected = {
      "first", "two words", "", "\xc3\xbc\xe6\xbc\xa2\xe5\xad\x97", "", "--updated", "last"};

  const auto log = recordFile(L"first");
  const FirstInstance first = startFirstInstance(log, {}, tail);
  const auto records = readRecords(log);
  // Only the end is compared, as the paths in front are covered by the first test. The engine and
  // the app's main function must both get the same list.
  EXPECT_TRUE(engineCreateRecord(records).ends_with(" entrypoint= " + hexArguments(expected)));
  EXPECT_TRUE(hasRecord(records, "app-main " + hexArguments(expected)));
  EXPECT_EQ(closeFirstInstance(first), 0u);
}

TEST_F(ProgramEntryTest, ALaunchLinkReachesTheAppAsItsInitialLink) {
  const auto log = recordFile(L"first");
  const FirstInstance first = startFirstInstance(log, {}, L"--updated vesk://import/launch");
  // The app module writes the link after its first record: waited for, not read at once.
  ASSERT_TRUE(pumpUntil(
      [&] { return !recordsStartingWith(readRecords(log), "app-initial-link ").empty(); }));
  EXPECT_EQ(recordsStartingWith(readRecords(log), "app-initial-link "),
            std::vector<std::string>{"app-initial-link vesk://import/launch"});
  EXPECT_EQ(closeFirstInstance(first), 0u);
}

// One state of the first instance's window, the later start's arguments, and what must follow. A
// maximised window stays maximised, while a hidden or minimised one comes back at normal size.
struct SecondStartCase {
  const char* name;
  int showBefore;  // how the first instance's window is shown before; -1 leaves it hidden
  const wchar_t* commandTail;
  const char* forwardedLink;  // nullptr: nothing is forwarded
  bool maximisedAfter;
};
// Found by GoogleTest through its name and parameter types; it prints the case's name in messages
// instead of the raw bytes of the struct.
void PrintTo(const SecondStartCase& c, std::ostream* out) { *out << c.name; }

class SecondStartTest : public ProgramTest,
                        public ::testing::WithParamInterface<SecondStartCase> {};

TEST_P(SecondStartTest, ForwardsItsLinkShowsTheWindowByPlacementAndEndsWithZero) {
  const SecondStartCase& param = GetParam();
  const auto firstLog = recordFile(L"first");
  const FirstInstance first = startFirstInstance(firstLog);
  ASSERT_NE(first.window, nullptr);
  ASSERT_FALSE(IsWindowVisible(first.window));
  if (param.showBefore >= 0) {
    ShowWindow(first.window, param.showBefore);
    ASSERT_TRUE(pumpUntil([&] { return IsWindowVisible(first.window); }));
    // Gives the foreground away, so that the check further down shows the second start bringing
    // the window back to the front.
    SetForegroundWindow(GetDesktopWindow());
  }

  const auto secondLog = recordFile(L"second");
  Process& second = start(param.commandTail, secondLog);
  EXPECT_EQ(second.waitForExit(), 0u);

  // The second start made no engine and no window of its own.
  EXPECT_TRUE(readRecords(secondLog).empty());
  EXPECT_EQ(hostWindows().size(), 1u);

  // No waiting is needed: the second start has ended, and it could not go on before its
  // WM_COPYDATA message was answered.
  const auto links = recordsStartingWith(readRecords(firstLog), "app-link ");
  if (param.forwardedLink) {
    EXPECT_EQ(links, std::vector<std::string>{std::string("app-link ") + param.forwardedLink});
  } else {
    EXPECT_TRUE(links.empty());
  }

  EXPECT_TRUE(IsWindowVisible(first.window));
  EXPECT_FALSE(IsIconic(first.window));
  EXPECT_EQ(IsZoomed(first.window) != FALSE, param.maximisedAfter);
  EXPECT_EQ(GetForegroundWindow(), first.window);

  EXPECT_EQ(closeFirstInstance(first), 0u);
}

// The quoted link with a blank must arrive whole and without its quotes, and a flag in front of a
// link must not be taken for it. The case without a link shows that the window is brought up even
// when there is nothing to forward.
INSTANTIATE_TEST_SUITE_P(
    Placements, SecondStartTest,
    ::testing::Values(
        SecondStartCase{"hidden", -1, L"vesk://import/hidden", "vesk://import/hidden", false},
        SecondStartCase{"minimised", SW_SHOWMINIMIZED, L"vesk://import/minimised",
                        "vesk://import/minimised", false},
        SecondStartCase{"maximised", SW_SHOWMAXIMIZED, L"\"vesk://import/max imised\"",
                        "vesk://import/max imised", true},
        SecondStartCase{"normal", SW_SHOWNORMAL, L"--reconnect vesk://import/after-flag",
                        "vesk://import/after-flag", false},
        SecondStartCase{"withoutLink", -1, L"--reconnect", nullptr, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A link over the app-links plug-in's limit (36,014 bytes of UTF-8, within the command line's
// 32,767 characters) is not handed over; the running instance hears of its size, never its text.
TEST_F(ProgramEntryTest, ALaterStartsLinkOverTheLimitIsToldBySizeOnly) {
  const auto firstLog = recordFile(L"first");
  const FirstInstance first = startFirstInstance(firstLog);
  ASSERT_NE(first.window, nullptr);

  // Each of these characters is one unit on the command line but three bytes in UTF-8, which is
  // how a link can fit there and still exceed a limit counted in bytes.
  const std::wstring link = L"vesk://import/" + std::wstring(12000, L'\u6f22');
  Process& second = start(link, recordFile(L"second"));
  EXPECT_EQ(second.waitForExit(), 0u);

  const auto records = readRecords(firstLog);
  EXPECT_EQ(recordsStartingWith(records, "app-link-dropped "),
            std::vector<std::string>{"app-link-dropped " + std::to_string(14 + 12000 * 3)});
  EXPECT_TRUE(recordsStartingWith(records, "app-link ").empty());
  EXPECT_EQ(closeFirstInstance(first), 0u);
}

// A window of another class titled "Vesk VPN"; it notes whether anything was sent to it.
class TitleOnlyWindow {
 public:
  TitleOnlyWindow() {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"VeskTestTitleOnly";
    RegisterClassW(&windowClass);
    // Created without WS_VISIBLE, so it stays hidden until the program shows it. Its title matches
    // the host window's and its class does not.
    window_ = CreateWindowExW(0, windowClass.lpszClassName, kHostWindowTitle, WS_OVERLAPPEDWINDOW,
                              50, 50, 300, 200, nullptr, nullptr, windowClass.hInstance, nullptr);
    // The flag is shared by all objects of the class, so a value left by an earlier one is cleared
    // here.
    copyDataReceived = false;
  }
  ~TitleOnlyWindow() {
    // The window goes first, since a class cannot be unregistered while a window of it exists.
    DestroyWindow(window_);
    UnregisterClassW(L"VeskTestTitleOnly", GetModuleHandleW(nullptr));
  }
  HWND window() const { return window_; }

  static inline bool copyDataReceived = false;

 private:
  // A window procedure gets no object, hence the static flag. It answers TRUE to a link, as a real
  // receiver would, so only the flag tells whether one was sent.
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_COPYDATA) {
      copyDataReceived = true;
      return TRUE;
    }
    return DefWindowProcW(window, message, wparam, lparam);
  }
  HWND window_ = nullptr;
};

class MutexHeldElsewhereTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    // Holding this name makes the test process look like a running first instance, so any program
    // started now behaves as a later one.
    mutex_ = CreateMutexW(nullptr, TRUE, L"VeskVPNMutex");
    ASSERT_NE(mutex_, nullptr);
    // CreateMutexW also succeeds when the mutex already exists, and only the last error tells the
    // two apart. A program still running from elsewhere would spoil these tests.
    ASSERT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  }
  void TearDown() override {
    ReleaseMutex(mutex_);
    CloseHandle(mutex_);
    ProgramTest::TearDown();
  }
  HANDLE mutex_ = nullptr;
};

// This is the state in which a first instance holds the mutex but has no window yet. The later
// start must not take over: it ends with zero and makes no engine.
TEST_F(MutexHeldElsewhereTest, WithoutAWindowEndsWithZeroAndMakesNothing) {
  const auto log = recordFile(L"second");
  Process& process = start(L"vesk://import/early", log);
  EXPECT_EQ(process.waitForExit(), 0u);
  EXPECT_TRUE(readRecords(log).empty());
  EXPECT_TRUE(hostWindows().empty());
}

// The title is enough for a window to be shown, but a link goes only to one of the right class.
TEST_F(MutexHeldElsewhereTest, ShowsAWindowTitledVeskVpnOfAnotherClassAndForwardsNothing) {
  TitleOnlyWindow titleOnly;
  ASSERT_FALSE(IsWindowVisible(titleOnly.window()));

  const auto log = recordFile(L"second");
  Process& process = start(L"vesk://import/early", log);
  EXPECT_EQ(process.waitForExit(), 0u);

  EXPECT_TRUE(IsWindowVisible(titleOnly.window()));
  EXPECT_FALSE(TitleOnlyWindow::copyDataReceived);
  EXPECT_TRUE(readRecords(log).empty());
  EXPECT_TRUE(hostWindows().empty());
}

class FailingEngineTest : public ProgramTest,
                          public ::testing::WithParamInterface<const wchar_t*> {};

TEST_P(FailingEngineTest, EndsWithOneWithoutRegisteringPlugins) {
  const auto log = recordFile(L"first");
  Process& process = start({}, log, {{L"VESK_STANDIN_FAIL", GetParam()}});
  EXPECT_EQ(process.waitForExit(), 1u);
  const auto records = readRecords(log);
  // The record is there in all three cases, so the program did get as far as asking for an engine
  // before it failed.
  EXPECT_FALSE(engineCreateRecord(records).empty());
  EXPECT_TRUE(recordsStartingWith(records, "registrar ").empty());
  EXPECT_TRUE(hostWindows().empty());
}

INSTANTIATE_TEST_SUITE_P(Failures, FailingEngineTest,
                         ::testing::Values(L"engine", L"view-controller", L"view"),
                         [](const auto& info) {
                           // GoogleTest allows only letters, digits and underscores in these
                           // names, so "view-controller" becomes "viewcontroller".
                           std::string name = utf8(info.param);
                           std::erase(name, '-');
                           return name;
                         });

struct MissingLibraryCase {
  const char* name;
  const wchar_t* missing;
};
void PrintTo(const MissingLibraryCase& c, std::ostream* out) { *out << c.name; }

class MissingLibraryTest : public ProgramTest,
                           public ::testing::WithParamInterface<MissingLibraryCase> {};

TEST_P(MissingLibraryTest, KeepsTheProgramFromStarting) {
  // A copy of the program in the scratch folder lacks one library; the shared test folder stays
  // whole for the other tests.
  const std::filesystem::path install = scratch_.path() / L"install";
  std::filesystem::create_directories(install / L"data");
  for (const auto& entry : std::filesystem::directory_iterator(testFolder())) {
    const auto extension = entry.path().extension();
    if (entry.path().filename() == GetParam().missing) continue;
    if (extension == L".dll" || entry.path().filename() == L"VeskVPN.exe") {
      std::filesystem::copy_file(entry.path(), install / entry.path().filename());
    }
  }
  std::filesystem::copy_file(testFolder() / L"data" / L"app.so", install / L"data" / L"app.so");

  // Child processes inherit this mode by default. Without it, Windows could report the missing
  // library in a message box and the process would wait for someone to close it.
  SetErrorMode(SEM_FAILCRITICALERRORS);
  const auto log = recordFile(L"first");
  Launch launch;
  launch.program = install / L"VeskVPN.exe";
  // The loader also looks in the current folder, which must not hold the missing library.
  launch.workingFolder = install;
  launch.environment[L"VESK_STANDIN_LOG"] = log.wstring();
  Process process(launch);
  // Starting succeeds even so: the process is created first, and its libraries are looked up
  // inside it. The loader's failure therefore appears as the exit code, before any of the
  // program's own code has run.
  ASSERT_TRUE(process.started());
  EXPECT_EQ(process.waitForExit(), kDllNotFound);
  EXPECT_TRUE(readRecords(log).empty());
  EXPECT_TRUE(hostWindows().empty());
}

INSTANTIATE_TEST_SUITE_P(Libraries, MissingLibraryTest,
                         ::testing::Values(MissingLibraryCase{"engine", L"vesk_engine.dll"},
                                           MissingLibraryCase{"appLinks", L"app_links_plugin.dll"},
                                           MissingLibraryCase{"windowManager",
                                                              L"window_manager_plugin.dll"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vesk::testing
