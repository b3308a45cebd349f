/*
 * Checks which links the Linux URL launcher accepts, by pointing the XDG folders at a temporary
 * home and asking the plug-in before and after a handler is registered there. The same launcher
 * instance answers both times, so a handler added while it runs has to be noticed.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "vesk/plugins/plugin_lookup.h"
#include "vesk/plugins/plugin_names.h"
#include "vesk/plugins/url_launcher.h"
#include "vesk_url_launcher_plugin.h"

namespace vesk::plugins {
namespace {

// Which links the launcher can hand on: web pages always; another scheme only with a handler set
// up for it in the MIME lists (a private data folder here).
TEST(UrlLauncherLinuxTest, ASchemeWithoutAHandlerCannotBeLaunched) {
  QTemporaryDir home;
  qputenv("XDG_DATA_HOME", home.path().toUtf8());
  // This folder is never created, which keeps the machine's own MIME lists out; a mail handler
  // installed there could otherwise make the first mailto check succeed.
  qputenv("XDG_DATA_DIRS", QDir(home.path()).filePath("none").toUtf8());
  qputenv("XDG_CONFIG_HOME", QDir(home.path()).filePath("config").toUtf8());
  qputenv("XDG_CONFIG_DIRS", QDir(home.path()).filePath("none").toUtf8());
  VeskEngineProperties properties{};
  auto* engine = VeskEngineCreate(&properties);
  ASSERT_NE(VeskViewControllerCreate(100, 100, engine), nullptr);
  VeskUrlLauncherPluginRegisterWithRegistrar(VeskEngineGetRegistrarForPlugin(engine, kUrlLauncher));
  auto* launcher = findPlugin<UrlLauncher>(engine, kUrlLauncher);
  ASSERT_NE(launcher, nullptr);

  EXPECT_TRUE(launcher->canLaunch(QUrl("https://vesk.test/account")));
  EXPECT_FALSE(launcher->canLaunch(QUrl("nosuchscheme://x")));
  EXPECT_FALSE(launcher->canLaunch(QUrl("mailto:support@vesk.test")));
  EXPECT_FALSE(launcher->launch(QUrl("nosuchscheme://x")));
  // Parses as a relative path with no scheme, so there is nothing to look a handler up by.
  EXPECT_FALSE(launcher->canLaunch(QUrl("not a url")));

  QDir().mkpath(QDir(home.path()).filePath("applications"));
  QFile list(QDir(home.path()).filePath("applications/mimeapps.list"));
  ASSERT_TRUE(list.open(QIODevice::WriteOnly));
  // The entry alone is enough for canLaunch: no mail.desktop file is created.
  list.write("[Default Applications]\nx-scheme-handler/mailto=mail.desktop\n");
  // Closing flushes the buffered text to disk before the launcher looks for it.
  list.close();
  EXPECT_TRUE(launcher->canLaunch(QUrl("mailto:support@vesk.test")));
  // The environment belongs to the whole process, so later tests would otherwise look in a folder
  // that is deleted with home.
  for (const char* name : {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"})
    qunsetenv(name);
}

}  // namespace
}  // namespace vesk::plugins
