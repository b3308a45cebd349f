#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QQuickWindow>
#include <QTemporaryDir>

#include "core/native/core_library.h"
#include "event_loop.h"
#include "i18n/translations.h"
#include "module/startup_sequence.h"
#include "plugin_registration.h"
#include "qt_printers.h"
#include "ui/theme/theme.h"
#include "vesk/engine/view_host.h"

namespace vesk::app {
namespace {

using testing::await;
using testing::spinUntil;

// The member this process's device language should choose (VESK_EXPECTED_LOCALE), with the
// environment's LANG, LC_ALL and LANGUAGE giving the device language itself.
i18n::AppLocale expectedLocale() {
  const auto name = qEnvironmentVariable("VESK_EXPECTED_LOCALE").toStdString();
  const auto locale = foundation::enumFromName<i18n::AppLocale>(name);
  if (!locale) throw std::invalid_argument("no AppLocale member is named [" + name + "]");
  return *locale;
}

// A first start on a machine whose language is one of the eleven, with nothing stored: the
// start-up's translations step loads that language and the window shows.
TEST(DeviceLanguageStartupTest, TheAppStartsInTheDeviceLanguage) {
  const i18n::AppLocale locale = expectedLocale();
  QTemporaryDir home;
  qputenv("XDG_DATA_HOME", home.path().toUtf8());
  const QString support = QDir(home.path()).filePath("Vesk VPN/VeskVPN");

  core::setCoreLibraryFolder(VESK_BIN_DIR);
  VeskEngineProperties properties{};
  auto* engine = VeskEngineCreate(&properties);
  VeskViewControllerCreate(800, 600, engine);
  runner::registerPlugins(engine);
  ASSERT_TRUE(spinUntil([engine] { return engine::currentEngine() == engine; }));
  auto* view = engine::viewHostOf(engine);

  await(appMain(engine, {}));

  QFile logFile(QDir(support).filePath("app.log"));
  ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
  const QString log = QString::fromUtf8(logFile.readAll());
  EXPECT_TRUE(log.contains("[I] bootstrap: initializing [translations]"));
  EXPECT_FALSE(log.contains("[translations] error initializing")) << log.toStdString();
  EXPECT_FALSE(log.contains("cannot load the app's fonts")) << log.toStdString();
  EXPECT_TRUE(log.contains("[I] bootstrap: initializing [vesk-core]"));

  // The texts are the device language's own, and nothing was stored for the choice.
  auto& session = appSession();
  ASSERT_TRUE(session.root);
  const auto texts = session.root->read(i18n::translationsProvider).requireValue();
  EXPECT_EQ(texts->locale(), locale);
  EXPECT_TRUE(texts->metadata().flatMap("common.cancel"));
  QFile preferences(QDir(support).filePath("shared_preferences.json"));
  ASSERT_TRUE(preferences.open(QIODevice::ReadOnly));
  EXPECT_FALSE(preferences.readAll().contains("\"locale\""));

  // The root view shows in the language's direction and with the family the themes ask for, as
  // its screens read them.
  ASSERT_NE(view->rootItem(), nullptr);
  EXPECT_TRUE(view->window()->isVisible());
  ASSERT_TRUE(session.rootView);
  EXPECT_EQ(session.rootView->property("localeName").toString(), i18n::localeTag(locale));
  const bool rightToLeft = locale == i18n::AppLocale::ar || locale == i18n::AppLocale::fa;
  EXPECT_EQ(session.rootView->property("rightToLeft").toBool(), rightToLeft);
  const QString family = ui::Theme::instance().fontFamily();
  EXPECT_EQ(family, locale == i18n::AppLocale::fa ? "Shabnam" : "Geist");
  EXPECT_TRUE(QFontDatabase::families().contains(family));

  testing::spinFor(std::chrono::milliseconds(300));
  const auto image = view->window()->grabWindow();
  EXPECT_FALSE(image.isNull());
  QDir().mkpath(VESK_BIN_DIR "/../screenshots");
  image.save(QString(VESK_BIN_DIR "/../screenshots/startup_root_view_%1.png")
                 .arg(QString::fromStdString(foundation::enumName(locale))));

  shutdownAppSession(engine);
  // Stops the interface engine's loader thread, which may still be warming up screens, before
  // the program's statics go.
  VeskEngineDestroy(engine);
  qunsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace vesk::app
