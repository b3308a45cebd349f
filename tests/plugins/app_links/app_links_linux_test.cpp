#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "event_loop.h"
#include "instance_socket.h"
#include "vesk/plugins/app_links.h"
#include "vesk/plugins/plugin_lookup.h"
#include "vesk/plugins/plugin_names.h"
#include "vesk_app_links_plugin.h"

namespace vesk::plugins {
namespace {

// A later start of the program hands its link to the running instance over the instance's
// socket (one per user and data folder) and the running instance delivers it.
TEST(AppLinksLinuxTest, ALaterStartsLinkReachesTheRunningInstance) {
  QTemporaryDir home;
  const auto runtime = QDir(home.path()).filePath("run");
  QDir().mkpath(runtime);
  qputenv("XDG_DATA_HOME", QDir(home.path()).filePath("data").toUtf8());
  qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
  // Nobody runs yet: a later start finds no instance.
  EXPECT_FALSE(VeskAppLinksForwardToRunningInstance("vesk://import/abc"));

  VeskEngineProperties properties{};
  auto* engine = VeskEngineCreate(&properties);
  ASSERT_NE(VeskViewControllerCreate(100, 100, engine), nullptr);
  VeskAppLinksPluginRegisterWithRegistrar(VeskEngineGetRegistrarForPlugin(engine, kAppLinks));
  auto* links = findPlugin<AppLinks>(engine, kAppLinks);
  ASSERT_NE(links, nullptr);
  QStringList received;
  QObject::connect(links, &AppLinks::linkReceived, [&](const QString& link) { received << link; });

  ASSERT_TRUE(VeskAppLinksForwardToRunningInstance("vesk://import/abc"));
  ASSERT_TRUE(VeskAppLinksForwardToRunningInstance("vesk://import/abc"));
  // A start without a link only brings the window forward.
  ASSERT_TRUE(VeskAppLinksForwardToRunningInstance(""));
  EXPECT_TRUE(testing::spinUntil([&] { return received.size() == 2; }));
  testing::spinFor(std::chrono::milliseconds(100));
  EXPECT_EQ(received, (QStringList{"vesk://import/abc", "vesk://import/abc"}));

  // Over the size limit: dropped, not delivered in part.
  const std::string huge = "vesk://import/" + std::string(40 * 1024, 'a');
  VeskAppLinksForwardToRunningInstance(huge.c_str());
  testing::spinFor(std::chrono::milliseconds(200));
  EXPECT_EQ(received.size(), 2);

  // Another data folder has an instance of its own.
  qputenv("XDG_DATA_HOME", QDir(home.path()).filePath("other").toUtf8());
  EXPECT_FALSE(VeskAppLinksForwardToRunningInstance("vesk://import/abc"));
  qunsetenv("XDG_DATA_HOME");
  qunsetenv("XDG_RUNTIME_DIR");
}

// The program claims its instance before it makes the engine: links of starts made meanwhile wait
// in the socket and reach the app once the plug-in listens.
TEST(AppLinksLinuxTest, LinksSentBeforeThePlugInListensAreNotLost) {
  QTemporaryDir home;
  const auto runtime = QDir(home.path()).filePath("run");
  QDir().mkpath(runtime);
  qputenv("XDG_DATA_HOME", QDir(home.path()).filePath("data").toUtf8());
  qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
  // A socket file left by an instance that died is in the way of nobody.
  ASSERT_TRUE(
      QFile(QString::fromStdString(app_links::instanceSocketPath())).open(QIODevice::WriteOnly));

  ASSERT_TRUE(VeskAppLinksClaimInstance(""));
  EXPECT_EQ(QFile::permissions(QString::fromStdString(app_links::instanceSocketPath())) &
                (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup),
            QFileDevice::Permissions());
  // A later start, before the engine of the first exists.
  EXPECT_FALSE(VeskAppLinksClaimInstance("vesk://import/early"));

  VeskEngineProperties properties{};
  auto* engine = VeskEngineCreate(&properties);
  ASSERT_NE(VeskViewControllerCreate(100, 100, engine), nullptr);
  VeskAppLinksPluginRegisterWithRegistrar(VeskEngineGetRegistrarForPlugin(engine, kAppLinks));
  auto* links = findPlugin<AppLinks>(engine, kAppLinks);
  ASSERT_NE(links, nullptr);
  QStringList received;
  QObject::connect(links, &AppLinks::linkReceived, [&](const QString& link) { received << link; });
  EXPECT_TRUE(testing::spinUntil([&] { return received.size() == 1; }));
  EXPECT_EQ(received, QStringList{"vesk://import/early"});

  // And later ones as before.
  EXPECT_FALSE(VeskAppLinksClaimInstance("vesk://import/later"));
  EXPECT_TRUE(testing::spinUntil([&] { return received.size() == 2; }));
  qunsetenv("XDG_DATA_HOME");
  qunsetenv("XDG_RUNTIME_DIR");
}

TEST(AppLinksLinuxTest, AForwardedLinkOverTheLimitIsDroppedAndSaidSo) {
  QTemporaryDir home;
  const auto runtime = QDir(home.path()).filePath("run");
  QDir().mkpath(runtime);
  qputenv("XDG_DATA_HOME", QDir(home.path()).filePath("data").toUtf8());
  qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
  VeskEngineProperties properties{};
  auto* engine = VeskEngineCreate(&properties);
  ASSERT_NE(VeskViewControllerCreate(100, 100, engine), nullptr);
  VeskAppLinksPluginRegisterWithRegistrar(VeskEngineGetRegistrarForPlugin(engine, kAppLinks));
  auto* links = findPlugin<AppLinks>(engine, kAppLinks);
  ASSERT_NE(links, nullptr);
  QStringList received;
  QObject::connect(links, &AppLinks::linkReceived, [&](const QString& link) { received << link; });

  static QStringList warnings;
  warnings.clear();
  const auto previous =
      qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtWarningMsg) warnings << message;
      });
  const std::string huge = "vesk://import/SECRET" + std::string(40 * 1024, 'a');
  VeskAppLinksForwardToRunningInstance(huge.c_str());
  EXPECT_TRUE(testing::spinUntil([&] { return !warnings.isEmpty(); }));
  qInstallMessageHandler(previous);
  EXPECT_TRUE(received.isEmpty());
  ASSERT_EQ(warnings.size(), 1) << warnings.join("\n").toStdString();
  EXPECT_TRUE(warnings.front().contains("dropped a forwarded link over the size limit"));
  EXPECT_FALSE(warnings.front().contains("SECRET"));
  qunsetenv("XDG_DATA_HOME");
  qunsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
}  // namespace vesk::plugins
