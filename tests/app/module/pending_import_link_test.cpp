/*
 * Puts a link into the pending slot while the importer is running and follows it until a success
 * notice arrives and the profile exists, with FetchWorld answering for the subscription.
 */
#include <gtest/gtest.h>

#include "fetch/fetch_test_support.h"
#include "i18n/app_texts.h"
#include "i18n/translations.h"
#include "module/pending_import_link.h"
#include "profiles/notices/user_notices.h"
#include "providers/providers.h"
#include "ui/router/app_router.h"

namespace vesk::app {
namespace {

using profiles::test::FetchWorld;

class PendingImportLinkTest : public profiles::test::FetchTest {};

TEST_F(PendingImportLinkTest, ALinkKeptForTheWelcomeScreenIsAddedAndTheSlotCleared) {
  FetchWorld world(profiles::test::subscriptions(R"({"/sub/welcome": {"config": {"outbounds": [
      {"type": "vless", "tag": "A", "server": "127.0.0.1", "server_port": 9}]}}})"),
                   {i18n::translationsProvider.overrideWithValue(
                       std::make_shared<const i18n::AppTexts>(i18n::englishTable()))});
  auto& container = world.container();
  std::vector<profiles::UserNotice> notices;
  // Listening starts before the link is set, so the notice cannot be missed.
  const auto listening =
      container.read(profiles::userNoticesProvider)->notices().listen([&](const auto& notice) {
        notices.push_back(notice);
      });
  const auto count =
      container.listen(profiles::hasAnyProfileProvider, [](const auto*, const auto&) {});
  const auto importing = importPendingLinks(container);

  const auto link = world.link("/sub/welcome");
  vesk::testing::rememberSecret(link);
  container.notifier(ui::pendingImportLinkProvider)->set(link);
  // Checked without running the event loop: the link is taken from the slot at once, not when the
  // import ends.
  EXPECT_FALSE(container.read(ui::pendingImportLinkProvider));
  // Has to be an assertion that stops the test, since the next line reads the first notice.
  ASSERT_TRUE(vesk::testing::spinUntil([&] { return !notices.empty(); }, std::chrono::seconds(30)));
  EXPECT_EQ(notices[0].key, "pages.profiles.msg.save.success");
  ASSERT_TRUE(world.onlyProfile());
  EXPECT_EQ(world.onlyProfile()->sourceToken, link);
}

}  // namespace
}  // namespace vesk::app
