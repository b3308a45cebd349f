// The app-links plug-in on Windows: which argument is the link, what a forwarded link must look
// like to be taken, and its way from a later start to the app module.
#include <gtest/gtest.h>

#include <memory>

#include "app_link_message.h"
#include "app_link_receiver.h"
#include "engine_project.h"
#include "host_window.h"
#include "program.h"

namespace vesk::testing {
namespace {

using plugins::app_links::AppLinkReceiver;
using plugins::app_links::findAppLink;
using plugins::app_links::kAppLinkCopyDataTag;
using plugins::app_links::kAppLinkDroppedTag;
using plugins::app_links::kMaxAppLinkBytes;
using plugins::app_links::readAppLink;
using plugins::app_links::readDroppedLinkSize;
using plugins::app_links::sendAppLink;

// Follows a link from the command line to the app module, first in pieces and then as a whole. A
// link is picked from the arguments, travels as a WM_COPYDATA message, is judged by tag, size and
// content, and waits in the receiver until a listener is set. Links over the limit take a second
// path on which only their size is passed on. The messages built here borrow their bytes, so the
// text behind them must outlive each use. The last test sends through a real host window and reads
// the app module's records.
struct FindCase {
  std::vector<std::string> arguments;
  std::optional<std::string> link;
};

TEST(AppLinksArgumentsTest, TheLinkIsTheFirstArgumentThatIsNotAFlag) {
  // A flag starts with two dashes, so "-x" counts as a link. An empty argument is passed over, and
  // the first match wins over later ones.
  const FindCase cases[] = {
      {{}, std::nullopt},
      {{"--updated"}, std::nullopt},
      {{"", "--reconnect"}, std::nullopt},
      {{"vesk://import/a"}, "vesk://import/a"},
      {{"--reconnect", "vesk://import/b", "vesk://import/c"}, "vesk://import/b"},
      {{"-x"}, "-x"},
  };
  for (const FindCase& c : cases) EXPECT_EQ(findAppLink(c.arguments), c.link);
}

COPYDATASTRUCT copyData(std::string_view bytes, ULONG_PTR tag = kAppLinkCopyDataTag) {
  COPYDATASTRUCT data{};
  data.dwData = tag;
  data.cbData = static_cast<DWORD>(bytes.size());
  data.lpData = const_cast<char*>(bytes.data());
  return data;
}

TEST(AppLinksMessageTest, OnlyWellFormedLinksAreTaken) {
  const std::string longest(kMaxAppLinkBytes, 'a');
  const std::string tooLong(kMaxAppLinkBytes + 1, 'a');
  // The limit is inclusive, and the longest case is nothing but the letter a, so readAppLink does
  // not ask for a scheme. The "nul" case gives its length of 9 explicitly, since a view made from
  // the literal alone would end before the NUL. In "invalidUtf8" the byte 0xC3 opens a two-byte
  // sequence that is never completed.
  struct Case {
    const char* name;
    COPYDATASTRUCT data;
    std::optional<std::string> link;
  } cases[] = {
      {"link", copyData("vesk://import/x"), "vesk://import/x"},
      {"utf8", copyData("vesk://import/\xc3\xbc"), "vesk://import/\xc3\xbc"},
      {"longest", copyData(longest), longest},
      {"otherTag", copyData("vesk://import/x", 1), std::nullopt},
      {"empty", copyData(""), std::nullopt},
      {"tooLong", copyData(tooLong), std::nullopt},
      {"nul", copyData(std::string_view("vesk://\0x", 9)), std::nullopt},
      {"invalidUtf8", copyData("vesk://\xc3"), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(readAppLink(&c.data), c.link) << c.name;
  EXPECT_EQ(readAppLink(nullptr), std::nullopt);
}

// The second parameter is the context handed to listen, here the vector to fill. The text is
// copied, so the pointer need not stay valid after the call.
void collect(const char* link, void* links) {
  static_cast<std::vector<std::string>*>(links)->push_back(link);
}

// Calls the receiver without any window. The return value and the message result must agree: TRUE
// for a link taken, 0 for one refused.
bool deliverCopyData(AppLinkReceiver& receiver, std::string_view link) {
  COPYDATASTRUCT data = copyData(link);
  LRESULT result = 0;
  const bool taken =
      receiver.handleWindowMessage(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), &result);
  EXPECT_EQ(result, taken ? TRUE : 0);
  return taken;
}

TEST(AppLinkReceiverTest, LinksWaitForAListenerAndArriveInOrder) {
  AppLinkReceiver receiver("vesk://import/launch");
  EXPECT_TRUE(deliverCopyData(receiver, "vesk://import/second"));
  EXPECT_TRUE(deliverCopyData(receiver, "vesk://import/second"));

  // Both links arrived before this point, so listen itself has to deliver the backlog.
  std::vector<std::string> links;
  receiver.listen(collect, &links);
  // The same link twice arrives twice; the launch link is not among them.
  EXPECT_EQ(links, (std::vector<std::string>{"vesk://import/second", "vesk://import/second"}));
  EXPECT_STREQ(receiver.initialLink(), "vesk://import/launch");

  EXPECT_TRUE(deliverCopyData(receiver, "vesk://import/third"));
  EXPECT_FALSE(deliverCopyData(receiver, ""));
  LRESULT result = 0;
  EXPECT_FALSE(receiver.handleWindowMessage(WM_SIZE, 0, 0, &result));
  // The refused empty link and the WM_SIZE message came after the third link and must have added
  // nothing.
  EXPECT_EQ(links.back(), "vesk://import/third");
  EXPECT_EQ(links.size(), 3u);
}

TEST(AppLinksMessageTest, ALinkOverTheLimitIsToldBySizeOnly) {
  const std::string tooLong(kMaxAppLinkBytes + 1, 'a');
  // Both sizes are named variables because a notice keeps a pointer to its number; a temporary
  // would be gone by the time the loop reads it.
  const unsigned long long noticed = 40000;
  const unsigned long long small = 10;
  const auto notice = [](const unsigned long long& size) {
    return copyData(std::string_view(reinterpret_cast<const char*>(&size), sizeof size),
                    kAppLinkDroppedTag);
  };
  // A dropped link shows up in two ways: as the oversized link itself, measured by its length, or
  // as a notice whose payload is the size. A notice of 10 is refused because a link that small
  // would have fitted, and "1234" because four bytes are not a whole size.
  struct Case {
    const char* name;
    COPYDATASTRUCT data;
    std::optional<size_t> size;
  } cases[] = {
      {"tooLongLink", copyData(tooLong), kMaxAppLinkBytes + 1},
      {"notice", notice(noticed), 40000},
      {"link", copyData("vesk://import/x"), std::nullopt},
      {"noticeOfASmallLink", notice(small), std::nullopt},
      {"noticeOfAnotherSize", copyData("1234", kAppLinkDroppedTag), std::nullopt},
      {"otherTag", copyData(tooLong, 1), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(readDroppedLinkSize(&c.data), c.size) << c.name;
  EXPECT_EQ(readDroppedLinkSize(nullptr), std::nullopt);
}

void collectDrop(size_t bytes, void* drops) {
  static_cast<std::vector<size_t>*>(drops)->push_back(bytes);
}

TEST(AppLinkReceiverTest, DroppedLinksAreToldByTheirSizeAndWaitForAListenerToo) {
  AppLinkReceiver receiver("");
  const std::string tooLong = "vesk://import/SECRET" + std::string(kMaxAppLinkBytes, 'a');
  COPYDATASTRUCT data = copyData(tooLong);
  // Starts as TRUE so that the receiver has to write FALSE itself. The message counts as handled,
  // yet its sender learns that the link was not taken.
  LRESULT result = TRUE;
  EXPECT_TRUE(
      receiver.handleWindowMessage(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), &result));
  EXPECT_EQ(result, FALSE);

  std::vector<size_t> drops;
  std::vector<std::string> links;
  receiver.listen(collect, &links);
  receiver.listenForDrops(collectDrop, &drops);
  // The braces make a list with one size in it, not a vector of that many elements.
  EXPECT_EQ(drops, std::vector<size_t>{tooLong.size()});
  EXPECT_TRUE(links.empty());
}

// From sendAppLink to the app module, through a host window and its engine.
TEST(AppLinksForwardingTest, AHostWindowHandsTheLinkToTheAppModule) {
  ScratchFolder scratch;
  const auto log = scratch.path() / L"records.log";
  SetEnvironmentVariableW(L"VESK_STANDIN_LOG", log.c_str());

  runner::HostWindow host(runner::EngineProject(L"data"));
  ASSERT_TRUE(host.create(L"App links test", {10, 10}, {320, 240}));
  ASSERT_TRUE(pumpUntil([&] { return hasRecord(readRecords(log), "app-listening"); }));

  EXPECT_TRUE(sendAppLink(host.windowHandle(), "vesk://import/forwarded"));
  // Read without pumping: sending WM_COPYDATA returns only after the window has dealt with it.
  EXPECT_TRUE(hasRecord(readRecords(log), "app-link vesk://import/forwarded"));

  // A link over the limit does not travel; the app hears of its size.
  const std::string tooLong = "vesk://import/SECRET" + std::string(40 * 1024, 'a');
  EXPECT_FALSE(sendAppLink(host.windowHandle(), tooLong));
  // The text is 20 + 40 * 1024 = 40980 bytes. sendAppLink returns false, but the notice has been
  // delivered all the same.
  EXPECT_TRUE(hasRecord(readRecords(log), "app-link-dropped " + std::to_string(tooLong.size())));
  // The blank at the end of the prefix keeps "app-link-dropped" records out of the count.
  EXPECT_EQ(recordsStartingWith(readRecords(log), "app-link ").size(), 1u);

  // A window that does not take links says so.
  EXPECT_FALSE(sendAppLink(GetDesktopWindow(), "vesk://import/nowhere"));
  EXPECT_FALSE(sendAppLink(host.windowHandle(), ""));
  SetEnvironmentVariableW(L"VESK_STANDIN_LOG", nullptr);
}

}  // namespace
}  // namespace vesk::testing
