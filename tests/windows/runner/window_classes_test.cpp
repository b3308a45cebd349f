// The window classes in this process, against the stand-in engine: the engine's first claim on
// every message, the host's own handling, and the window and class lifecycle.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "engine_project.h"
#include "host_window.h"
#include "program.h"
#include "registry_value.h"
#include "win32_window.h"

namespace vesk::testing {
namespace {

using runner::EngineProject;
using runner::HostWindow;
using runner::Win32Window;

// Not "Vesk VPN": nothing here must pass for a running instance of the program.
constexpr wchar_t kTitle[] = L"Window classes test";
constexpr LRESULT kClaimedResult = 77;

// Points the stand-ins' records at a file of this test and clears their switches.
class StandinSwitches {
 public:
  // log_ is built from scratch_, so scratch_ must stay declared before it: members are constructed
  // in the order of their declaration, not of this list.
  StandinSwitches() : log_(scratch_.path() / L"records.log") {
    SetEnvironmentVariableW(L"VESK_STANDIN_LOG", log_.c_str());
    // A null value removes the variable. The destructor clears only the log path, so it is this
    // loop that keeps a switch set by one test from reaching the next.
    for (const wchar_t* name : {L"VESK_STANDIN_FAIL", L"VESK_STANDIN_DPI", L"VESK_STANDIN_CLAIM"}) {
      SetEnvironmentVariableW(name, nullptr);
    }
  }
  ~StandinSwitches() { SetEnvironmentVariableW(L"VESK_STANDIN_LOG", nullptr); }

  void set(const wchar_t* name, const std::wstring& value) {
    SetEnvironmentVariableW(name, value.c_str());
  }
  std::vector<std::string> records() const { return readRecords(log_); }

 private:
  ScratchFolder scratch_;
  std::filesystem::path log_;
};

// Asks by this module's handle and the runner's class name; the lookup fails once the class has
// been unregistered, which makes it a probe for the class lifecycle.
bool classRegistered() {
  WNDCLASSEXW info{};
  info.cbSize = sizeof(info);
  return GetClassInfoExW(GetModuleHandleW(nullptr), runner::kWindowClassName, &info) != FALSE;
}

// Takes the WM_QUIT off this thread's queue as well as reporting it, so one check cannot see a
// quit left by an earlier step. `exitCode` is untouched when none was posted.
bool quitPosted(int* exitCode) {
  MSG message;
  if (!PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) return false;
  *exitCode = static_cast<int>(message.wParam);
  return true;
}

RECT windowRect(HWND window) {
  RECT frame{};
  GetWindowRect(window, &frame);
  return frame;
}

bool sameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

class WindowClassesTest : public ::testing::Test {
 protected:
  // A failed creation is reported but does not stop the test, and the host is returned either way.
  // Tests that need a live window or child assert on it themselves.
  std::unique_ptr<HostWindow> createHost() {
    auto host = std::make_unique<HostWindow>(EngineProject(L"data"));
    EXPECT_TRUE(host->create(kTitle, {10, 10}, {640, 480}));
    return host;
  }

  // Set up before the test body and destroyed after it. The windows are locals of the body, so the
  // records of their teardown still reach the log file.
  StandinSwitches switches_;
};

// A message the host handles itself: what to prepare, what to send, and how to tell that the
// host's handling ran.
struct HostHandling {
  const char* name;
  UINT message;
  LPARAM lparam;
  std::function<void(HostWindow&)> arrange;
  // Has to be false when the host's handling did not run, since the claimed cases expect exactly
  // that. A check that also holds beforehand would fail them.
  std::function<bool(HostWindow&, const std::vector<std::string>& records)> handledByHost;
};
void PrintTo(const HostHandling& h, std::ostream* out) { *out << h.name; }

// WM_DPICHANGED carries a pointer to the suggested window rectangle in its lParam. Static storage
// keeps that pointer valid for the table below and for each test that copies an entry from it.
const RECT kSuggested{100, 120, 900, 720};

// In the size case the child is first shrunk to 1 by 1, so a child that matches the client area
// afterwards can only have been resized by the host. The other cases need no preparation.
const HostHandling kHostHandlings[] = {
    {"size", WM_SIZE, 0,
     [](HostWindow& host) { MoveWindow(host.childContent(), 0, 0, 1, 1, FALSE); },
     [](HostWindow& host, const auto&) {
       RECT child{};
       GetClientRect(host.childContent(), &child);
       const RECT client = host.clientArea();
       return child.right == client.right && child.bottom == client.bottom;
     }},
    {"dpiChanged", WM_DPICHANGED, reinterpret_cast<LPARAM>(&kSuggested), [](HostWindow&) {},
     [](HostWindow& host, const auto&) {
       return sameRect(windowRect(host.windowHandle()), kSuggested);
     }},
    {"fontChange", WM_FONTCHANGE, 0, [](HostWindow&) {},
     [](HostWindow&, const auto& records) { return hasRecord(records, "reload-fonts"); }},
    // The theme is applied once at creation and once more when the host handles the change.
    {"colorizationChanged", WM_DWMCOLORIZATIONCOLORCHANGED, 0, [](HostWindow&) {},
     [](HostWindow&, const auto& records) {
       return recordsStartingWith(records, "dwm-attribute ").size() == 2;
     }},
};

// Each handling is paired with false and true for `claimed`, so the four table entries give eight
// tests.
class HostHandlingTest : public WindowClassesTest,
                         public ::testing::WithParamInterface<std::tuple<HostHandling, bool>> {};

TEST_P(HostHandlingTest, AMessageTheEngineClaimsSkipsTheHostsHandling) {
  const auto& [handling, claimed] = GetParam();
  auto theme = lightThemeValue();
  theme.setDword(1);
  if (claimed) {
    wchar_t message[16];
    // Produces the form the claim switch is read in: WM_SIZE, which is 5, becomes "0x0005".
    swprintf(message, std::size(message), L"0x%04x", handling.message);
    switches_.set(L"VESK_STANDIN_CLAIM", message);
  }
  auto host = createHost();
  // The size case moves this child window, so the test stops here if there is none.
  ASSERT_NE(host->childContent(), nullptr);
  handling.arrange(*host);

  const LRESULT result = SendMessageW(host->windowHandle(), handling.message, 0, handling.lparam);

  const auto records = switches_.records();
  EXPECT_EQ(result, claimed ? kClaimedResult : 0);
  EXPECT_EQ(handling.handledByHost(*host, records), !claimed);
  // Exactly one claim is expected, the message sent above. A message of the same kind offered to
  // the engine during creation would raise the count.
  EXPECT_EQ(recordsStartingWith(records, "claimed ").size(), claimed ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Messages, HostHandlingTest,
                         ::testing::Combine(::testing::ValuesIn(kHostHandlings), ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "Claimed" : "Unclaimed");
                         });

// Follows one host from creation to teardown. The engine must be given the size of the client
// area, and closing the window must release the controller even though the host object lives on.
TEST_F(WindowClassesTest, HostRunsTheEngineInItsWindowAndEndsItWithTheWindow) {
  auto host = createHost();
  HWND window = host->windowHandle();
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(IsWindowVisible(window));
  ASSERT_NE(host->viewController(), nullptr);
  EXPECT_EQ(GetParent(host->childContent()), window);

  const RECT client = host->clientArea();
  EXPECT_TRUE(hasRecord(switches_.records(), "view-controller-create " +
                                                 std::to_string(client.right) + " " +
                                                 std::to_string(client.bottom)));
  EXPECT_EQ(recordsStartingWith(switches_.records(), "registrar ").size(), 9u);

  DestroyWindow(window);
  EXPECT_EQ(host->windowHandle(), nullptr);
  EXPECT_EQ(host->viewController(), nullptr);
  host.reset();
  // Counted after both the window and the host object are gone: one record means that the second
  // step did not destroy the controller again.
  EXPECT_EQ(recordsStartingWith(switches_.records(), "view-controller-destroy").size(), 1u);
}

// With the engine refused, creation has to report failure and no plug-in may ask for a registrar.
TEST_F(WindowClassesTest, HostWithoutAnEngineIsNotCreated) {
  switches_.set(L"VESK_STANDIN_FAIL", L"engine");
  HostWindow host(EngineProject(L"data"));
  EXPECT_FALSE(host.create(kTitle, {10, 10}, {640, 480}));
  EXPECT_EQ(host.viewController(), nullptr);
  EXPECT_TRUE(recordsStartingWith(switches_.records(), "registrar ").empty());
}

// The false case runs first and removes any quit it finds, so it cannot make the true case pass.
// `exitCode` starts at -1, so a 0 afterwards was really read from the message.
TEST_F(WindowClassesTest, DestroyingTheWindowQuitsOnlyWithQuitOnDestroy) {
  for (const bool quitOnDestroy : {false, true}) {
    SCOPED_TRACE(quitOnDestroy);
    Win32Window window;
    ASSERT_TRUE(window.create(kTitle, {10, 10}, {640, 480}));
    window.setQuitOnDestroy(quitOnDestroy);
    DestroyWindow(window.windowHandle());
    EXPECT_EQ(window.windowHandle(), nullptr);
    int exitCode = -1;
    EXPECT_EQ(quitPosted(&exitCode), quitOnDestroy);
    if (quitOnDestroy) {
      EXPECT_EQ(exitCode, 0);
    }
  }
}

TEST_F(WindowClassesTest, TheClassIsUnregisteredOnlyWithTheLastWindow) {
  auto first = std::make_unique<Win32Window>();
  auto second = std::make_unique<Win32Window>();
  // The titles differ because create with a title that another window already has brings that
  // window back instead of making a second one.
  ASSERT_TRUE(first->create(L"Window classes test one", {10, 10}, {320, 240}));
  ASSERT_TRUE(second->create(L"Window classes test two", {20, 20}, {320, 240}));
  EXPECT_TRUE(classRegistered());

  first.reset();
  EXPECT_TRUE(classRegistered());
  second.reset();
  EXPECT_FALSE(classRegistered());

  // A later window registers it again.
  Win32Window third;
  EXPECT_TRUE(third.create(kTitle, {10, 10}, {320, 240}));
  EXPECT_TRUE(classRegistered());
}

// The object's own window has the same title, yet it must not count as another running one: the
// old window is destroyed and a new, still hidden one takes its place.
TEST_F(WindowClassesTest, CreateOnAnObjectWithAWindowReplacesThatWindow) {
  Win32Window window;
  ASSERT_TRUE(window.create(kTitle, {10, 10}, {320, 240}));
  HWND old = window.windowHandle();

  ASSERT_TRUE(window.create(kTitle, {10, 10}, {320, 240}));
  EXPECT_NE(window.windowHandle(), old);
  EXPECT_FALSE(IsWindow(old));
  EXPECT_FALSE(IsWindowVisible(window.windowHandle()));
}

TEST_F(WindowClassesTest, CreateBringsBackAnotherWindowWithTheTitleInstead) {
  Win32Window running;
  ASSERT_TRUE(running.create(kTitle, {10, 10}, {320, 240}));
  // Minimized first, so that the checks below can tell a restored window from one that was left
  // alone.
  ShowWindow(running.windowHandle(), SW_SHOWMINIMIZED);

  Win32Window second;
  EXPECT_FALSE(second.create(kTitle, {10, 10}, {320, 240}));
  EXPECT_EQ(second.windowHandle(), nullptr);
  EXPECT_TRUE(IsWindowVisible(running.windowHandle()));
  EXPECT_FALSE(IsIconic(running.windowHandle()));
}

// 120 DPI is 120 / 96 = 1.25 times the base size. Width 1280 becomes 1600 and height 720 becomes
// 900, while the origin 10 becomes 12.5 and is cut to 12.
TEST_F(WindowClassesTest, WindowIsScaledForTheDpiOfItsMonitor) {
  switches_.set(L"VESK_STANDIN_DPI", L"120");
  Win32Window window;
  ASSERT_TRUE(window.create(kTitle, {10, 10}, {1280, 720}));
  EXPECT_TRUE(sameRect(windowRect(window.windowHandle()), RECT{12, 12, 12 + 1600, 12 + 900}));
  EXPECT_TRUE(hasRecord(switches_.records(), "dpi-query"));
}

}  // namespace
}  // namespace vesk::testing
