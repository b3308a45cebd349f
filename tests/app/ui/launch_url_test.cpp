/*
 * Checks how launchUrlLogged turns a launcher's behaviour into a bool and log lines.
 * ScriptedLauncher plays the platform's part, and a CapturedLog created before the call collects
 * what is written. The remaining tests pin the support and web links and the cleaning of startup
 * error texts.
 */
#include <gtest/gtest.h>

#include "captured_log.h"
#include "ui/links/launch_url.h"
#include "ui/root/startup_error_view.h"
#include "vesk/plugins/url_launcher.h"

namespace vesk::ui {
namespace {

// A launcher whose answers the test decides: the platform launcher would open a browser here.
class ScriptedLauncher : public plugins::UrlLauncher {
 public:
  // The defaults describe a launch that works, so a test changes only the flag for its own case.
  bool can = true;
  bool opens = true;
  bool throws = false;
  int launches = 0;
  bool canLaunch(const QUrl&) const override {
    // The throw comes from the question, before launch() is reached.
    if (throws) throw std::runtime_error("launcher broke");
    return can;
  }
  bool launch(const QUrl&) override {
    ++launches;
    return opens;
  }
};

TEST(LaunchUrlTest, ALinkNoApplicationTakesGivesFalseAndOneWarning) {
  testing::CapturedLog log;
  ScriptedLauncher launcher;
  launcher.can = false;
  EXPECT_FALSE(launchUrlLogged(&launcher, QUrl("nosuch://x")));
  // A refusal must end the attempt: launch() is not called at all.
  EXPECT_EQ(launcher.launches, 0);
  EXPECT_EQ(log.lines(foundation::LogLevel::warning),
            (std::vector<std::string>{"UriUtils: can't launch [nosuch://x]"}));
  EXPECT_TRUE(log.has("UriUtils", "launching [nosuch://x]"));
}

TEST(LaunchUrlTest, AThrowingLauncherGivesFalseAndOneWarningWithTheError) {
  testing::CapturedLog log;
  ScriptedLauncher launcher;
  launcher.throws = true;
  EXPECT_FALSE(launchUrlLogged(&launcher, QUrl("https://vesk.test/account")));
  ASSERT_EQ(log.lines(foundation::LogLevel::warning).size(), 1u);
  EXPECT_TRUE(log.has("UriUtils", "error launching [https://vesk.test/account]"));
}

// Unlike a refusal or an exception, a launch that was accepted and then failed shows only in the
// return value.
TEST(LaunchUrlTest, ALauncherAnsweringFalseAfterYesGivesFalseSilently) {
  testing::CapturedLog log;
  ScriptedLauncher launcher;
  launcher.opens = false;
  EXPECT_FALSE(launchUrlLogged(&launcher, QUrl("https://vesk.test")));
  EXPECT_TRUE(log.lines(foundation::LogLevel::warning).empty());
  launcher.opens = true;
  EXPECT_TRUE(launchUrlLogged(&launcher, QUrl("https://vesk.test")));
}

TEST(LaunchUrlTest, LinkTargetsComeFromTheBuildSettings) {
  const auto mail = supportMail();
  EXPECT_EQ(mail.scheme(), "mailto");
  EXPECT_EQ(mail.path(), "support@vesk.test");
  EXPECT_FALSE(mail.hasQuery());
  EXPECT_EQ(webPage("/legal/privacy").toString(), "https://vesk.test/legal/privacy");
}

TEST(StartupErrorTextTest, AddressesAndTokensDoNotReachTheScreen) {
  const auto shown = presentableStartupError(
      "cannot fetch https://user:pw@sub.example.test/path?token=abc: token "
      "Zm9vYmFyYmF6cXV4cXV1eHF1dXhxdXV4cXV1eA== rejected");
  EXPECT_FALSE(shown.contains("user:pw"));
  EXPECT_FALSE(shown.contains("/path"));
  EXPECT_FALSE(shown.contains("Zm9vYmFy"));
  // The scheme, host and closing word survive, so the message still says what failed.
  EXPECT_TRUE(shown.contains("https://sub.example.test"));
  EXPECT_TRUE(shown.contains("rejected"));
  // Length is limited separately: 5000 characters must come back as 601 or fewer.
  EXPECT_LE(presentableStartupError(std::string(5000, ' ')).size(), 601);
}

}  // namespace
}  // namespace vesk::ui
