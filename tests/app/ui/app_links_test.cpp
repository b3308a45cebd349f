#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "captured_log.h"
#include "directories/app_info.h"
#include "event_loop.h"
#include "ui/links/app_links.h"
#include "ui/links/url_scheme.h"

namespace vesk::ui {
namespace {

// A case without a fault is a link that must pass.
struct LinkCase {
  std::string link;
  std::optional<AppLinkFault> fault;
};

// Found by GoogleTest when it prints a parameter. Cutting at 40 characters keeps the oversized
// case, 40014 characters long, from flooding the output.
void PrintTo(const LinkCase& value, std::ostream* out) {
  *out << (value.link.size() > 40 ? value.link.substr(0, 40) + "..." : value.link);
}

class AppLinkCheckTest : public ::testing::TestWithParam<LinkCase> {};

TEST_P(AppLinkCheckTest, OnlyWellFormedImportLinksPass) {
  const auto checked = checkAppLink(GetParam().link);
  if (GetParam().fault) {
    // Ends the case here on an unexpected pass, so error() is read only when there is one.
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error(), *GetParam().fault);
  } else {
    EXPECT_TRUE(checked);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, AppLinkCheckTest,
    ::testing::Values(LinkCase{"vesk://import/v1.abc_DEF-123", std::nullopt},
                      LinkCase{"vesk://import/https%3A%2F%2Fhost%2Fsub", std::nullopt},
                      LinkCase{"vesk://open/abc", AppLinkFault::unknownHost},
                      LinkCase{"vesk://", AppLinkFault::unknownHost},
                      LinkCase{"vesk:import/abc", AppLinkFault::unknownScheme},
                      LinkCase{"Vesk://import/abc", AppLinkFault::unknownScheme},
                      LinkCase{"https://import/abc", AppLinkFault::unknownScheme},
                      LinkCase{"vesk://import/%zz", AppLinkFault::badEncoding},
                      LinkCase{"vesk://import/abc%2", AppLinkFault::badEncoding},
                      LinkCase{"vesk://import/a\nb", AppLinkFault::badEncoding},
                      LinkCase{"vesk://import/\xff\xfe", AppLinkFault::badEncoding},
                      LinkCase{"vesk://import/" + std::string(40000, 'a'),
                               AppLinkFault::oversized}));

class AppLinksStreamTest : public ::testing::Test {
 protected:
  // Members are built before this body runs, so the directory already exists when its path is
  // exported.
  AppLinksStreamTest() { qputenv("XDG_DATA_HOME", home.path().toUtf8()); }

 public:
  ~AppLinksStreamTest() override { qunsetenv("XDG_DATA_HOME"); }

 protected:
  std::vector<std::string> received(const std::vector<std::string>& launchArgs) {
    foundation::ProviderContainer container(
        {foundation::launchArgsProvider.overrideWithValue(launchArgs)});
    std::vector<std::string> links;
    // Declared last, so it is destroyed first, before the list its callback writes to and the
    // container.
    auto subscription = container.listen(
        myAppLinksProvider, [&](const auto*, const foundation::AsyncValue<IncomingLink>& next) {
          if (next.hasValue() && !next.isLoading()) links.push_back(next.valueOrNone()->text);
        });
    // A fixed wait rather than a condition, because one test expects that nothing arrives.
    testing::spinFor(std::chrono::milliseconds(50));
    return links;
  }

  QTemporaryDir home;
};

TEST_F(AppLinksStreamTest, TheLaunchLinkIsDeliveredAndTheSchemeRegistered) {
  EXPECT_EQ(received({"--updated", "vesk://import/abc"}),
            (std::vector<std::string>{"vesk://import/abc"}));
  QFile entry(QDir(home.path()).filePath("applications/vesk-vpn.desktop"));
  QFile defaults(QDir(home.path()).filePath("applications/mimeapps.list"));
  ASSERT_TRUE(testing::spinUntil([&] { return entry.exists() && defaults.exists(); }));
  ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
  const auto text = entry.readAll();
  EXPECT_TRUE(text.contains("MimeType=x-scheme-handler/vesk;\n"));
  EXPECT_TRUE(text.contains(" %u\n"));
  ASSERT_TRUE(defaults.open(QIODevice::ReadOnly));
  EXPECT_EQ(defaults.readAll(), "[Default Applications]\nx-scheme-handler/vesk=vesk-vpn.desktop\n");
}

TEST_F(AppLinksStreamTest, AMalformedLinkIsLoggedWithoutItsContentAndNotDelivered) {
  testing::CapturedLog log;
  EXPECT_TRUE(received({"vesk://steal/SECRET-TOKEN-123"}).empty());
  EXPECT_TRUE(log.has("app_links", "ignoring a malformed link [unknownHost] of [29] bytes"));
  for (const auto& message : log.messages())
    EXPECT_EQ(message.find("SECRET"), std::string::npos) << message;
}

TEST(UrlSchemeTest, RegisteringAgainKeepsOtherHandlersAndReplacesOurs) {
  QTemporaryDir home;
  qputenv("XDG_DATA_HOME", home.path().toUtf8());
  // QFile creates the file but not its parent directory.
  QDir().mkpath(QDir(home.path()).filePath("applications"));
  QFile list(QDir(home.path()).filePath("applications/mimeapps.list"));
  ASSERT_TRUE(list.open(QIODevice::WriteOnly));
  list.write(
      "[Default Applications]\ntext/html=browser.desktop\nx-scheme-handler/vesk=old.desktop\n");
  list.close();
  registerUrlScheme("vesk");
  ASSERT_TRUE(testing::spinUntil([&] {
    // Opened afresh on each turn, so the poll sees the file as it is now, even if it was replaced.
    QFile written(list.fileName());
    return written.open(QIODevice::ReadOnly) && written.readAll().contains("vesk-vpn.desktop");
  }));
  ASSERT_TRUE(list.open(QIODevice::ReadOnly));
  EXPECT_EQ(list.readAll(),
            "[Default "
            "Applications]\ntext/html=browser.desktop\nx-scheme-handler/vesk=vesk-vpn.desktop\n");
  qunsetenv("XDG_DATA_HOME");
}

TEST(UrlSchemeTest, AProgramPathWithBlanksAndQuotesStaysOneArgument) {
  EXPECT_EQ(quotedExecArgument("/opt/Vesk VPN/VeskVPN"), "\"/opt/Vesk VPN/VeskVPN\"");
  // Quote, dollar, backtick and backslash each get a backslash; a percent sign is doubled, since a
  // single one starts a field code such as %u.
  EXPECT_EQ(quotedExecArgument("/a\"b$c`d\\e%f"), "\"/a\\\"b\\$c\\`d\\\\e%%f\"");
  EXPECT_TRUE(desktopEntryFor("/opt/Vesk VPN/VeskVPN", "vesk")
                  .contains("Exec=\"/opt/Vesk VPN/VeskVPN\" %u\n"));
}

}  // namespace
}  // namespace vesk::ui
