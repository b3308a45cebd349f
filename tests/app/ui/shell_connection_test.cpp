// The tray, the window and the home screen see the real connection through the shell's providers.
#include "ui/shell/shell_connection.h"
#include "connection_world.h"
#include "keyring_support.h"

namespace vesk::ui {
namespace {

using core::testing::ConnectionWorld;
using vesk::testing::await;
using vesk::testing::spinUntil;

TEST(ShellConnectionTest, TheShellFollowsAndTogglesTheRealConnection) {
  VESK_REQUIRE_PRIVATE_KEYRING();
  ConnectionWorld world;
  // The active profile is stored before the core is set up and the container is read, so there is
  // something to connect to.
  world.storeProfile("home", "Home", true);
  world.setUpCore();
  auto& container = world.container();
  // Reads the provider again on each call; a value kept from the first read would never show a
  // change.
  const auto status = [&] { return container.read(shellConnectionStatusProvider); };
  ASSERT_TRUE(spinUntil([&] { return status().hasValue(); }));
  EXPECT_EQ(*status().valueOrNone(), ShellConnectionStatus::disconnected);
  // Down is no failure for the latency: it is 0.
  ASSERT_TRUE(spinUntil([&] { return container.read(activeLatencyProvider).hasValue(); }));
  EXPECT_EQ(*container.read(activeLatencyProvider).valueOrNone(), 0);

  // The end of the toggle and the status change are checked apart: the status is polled until it
  // says connected.
  await(container.read(shellConnectionProvider)->toggleConnection());
  ASSERT_TRUE(spinUntil([&] {
    return status().hasValue() && *status().valueOrNone() == ShellConnectionStatus::connected;
  }));
  // Asks for a value that is not loading, so a measurement still under way does not count.
  ASSERT_TRUE(spinUntil([&] {
    const auto latency = container.read(activeLatencyProvider);
    return !latency.isLoading() && latency.hasValue();
  }));

  await(container.read(shellConnectionProvider)->abortConnection());
  ASSERT_TRUE(spinUntil([&] {
    return status().hasValue() && *status().valueOrNone() == ShellConnectionStatus::disconnected;
  }));
}

}  // namespace
}  // namespace vesk::ui
