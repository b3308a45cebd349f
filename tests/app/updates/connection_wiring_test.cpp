// The update checks follow the real connection: armed while it is up, and the update flow takes
// it down and brings it up again through the connection state holder.
#include "connection_world.h"
#include "keyring_support.h"
#include "updates/app_update/update_connection.h"
#include "updates/connection_up.h"

namespace vesk::updates {
namespace {

using core::testing::ConnectionWorld;
using vesk::testing::await;
using vesk::testing::spinUntil;

TEST(UpdateConnectionWiringTest, FollowsTheConnectionAndDrivesIt) {
  VESK_REQUIRE_PRIVATE_KEYRING();
  ConnectionWorld world;
  world.storeProfile("home", "Home", true);
  world.setUpCore();
  auto& container = world.container();
  bool up = false;
  auto armed = container.listen(
      connectionUpProvider, [&up](const bool*, const bool& next) { up = next; }, true);
  EXPECT_FALSE(up);
  const auto connection = container.read(updateConnectionProvider);
  EXPECT_TRUE(await(connection.settledDisconnected()));

  world.connect();
  ASSERT_TRUE(spinUntil([&] { return up; }));
  EXPECT_TRUE(connection.connected());
  EXPECT_FALSE(await(connection.settledDisconnected()));

  await(connection.abortConnection());
  ASSERT_TRUE(world.waitForDisconnected());
  ASSERT_TRUE(spinUntil([&] { return !up; }));
  await(connection.reconnectIfDisconnected());
  ASSERT_TRUE(world.waitForConnected());
}

}  // namespace
}  // namespace vesk::updates
