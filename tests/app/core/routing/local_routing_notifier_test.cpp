// The IP-forwarding check end to end: the real connection to the stand-in core, whose
// veskEgressRouting reads the kernel's settings, in a network namespace where the test owns the
// egress adapter and switches its forwarding; the re-check runs on a clock the test moves.
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "account/verdict/account_state_notifier.h"
#include "clock/clock_provider.h"
#include "clock/manual_clock.h"
#include "connection_world.h"
#include "core/outbounds/active_proxy_notifier.h"
#include "core/routing/local_routing_notifier.h"
#include "keyring_support.h"
#include "loopback_port.h"

namespace vesk::core {
namespace {

using testing::ConnectionWorld;
using vesk::testing::spinFor;
using vesk::testing::spinUntil;
using namespace std::chrono_literals;

// Runs LocalRoutingNotifier inside a full ConnectionWorld and checks the alert, the log and the
// pending timer after each change. A test switches forwarding through /proc, connects to a
// location whose port is closed so that its latency test fails, and waits for the alert. From
// there it changes one input, such as the adapter, the location, the connection or the account,
// and checks how the alert goes away. Connection work runs in real time and is waited for with
// spinUntil, while re-checks happen when the manual clock is advanced. Kernel forwarding is set to
// off before and after each test.
const std::string kLogger = "LocalRoutingNotifier";
const std::string kSolved =
    "IP routing is off again on the egress adapter; re-testing the location";

// Listens on a given loopback port, so a location there starts answering its latency test.
class ListenerAt {
 public:
  explicit ListenerAt(std::uint16_t port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    const int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd_, 16) != 0)
      throw std::runtime_error("cannot listen on the location's port");
  }
  ~ListenerAt() { ::close(fd_); }
  // The object owns the descriptor and closes it once. A copy would close the same number again,
  // perhaps after it was reused for something else.
  ListenerAt(const ListenerAt&) = delete;
  ListenerAt& operator=(const ListenerAt&) = delete;

 private:
  int fd_;
};

class LocalRoutingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* adapter = std::getenv("VESK_EGRESS_ADAPTER");
    // TearDown also runs after a skip, which is why it has to cope with an empty adapter name and
    // no world.
    if (adapter == nullptr)
      GTEST_SKIP() << "no network namespace with an egress adapter of its own";
    adapter_ = adapter;
    VESK_REQUIRE_PRIVATE_KEYRING();
    setForwarding(false);
    // The port is picked before anything listens on it, so connections to it are refused until a
    // test creates a ListenerAt there.
    locationPort_ = vesk::testing::freeLoopbackPort();
    // Replaces the clock in the container, so the re-check timer follows clock_ and cannot fire
    // while a test is waiting in real time.
    world_ = std::make_unique<ConnectionWorld>(
        std::vector<foundation::Override>{foundation::clockProvider.overrideWithValue(clock_)});
  }
  void TearDown() override {
    // The subscription belongs to the container inside world_, so it is closed before the world is
    // destroyed.
    keep_.close();
    world_.reset();
    // The kernel setting outlives the test. Left on, it would change the starting point of the
    // next one.
    if (!adapter_.empty()) setForwarding(false);
  }

  // The stream buffers its output, so the write reaches the kernel at flush(). Checking flush()
  // therefore catches a refused write as well as a file that did not open.
  void setForwarding(bool on) {
    std::ofstream file("/proc/sys/net/ipv4/conf/" + adapter_ + "/forwarding");
    file << (on ? "1" : "0");
    ASSERT_TRUE(file.flush());
  }
  // A selector whose one location is a proxy on a loopback port where nothing listens (yet).
  std::string failingConfig() const {
    return R"({"outbounds":[{"type":"selector","tag":"select","outbounds":["Berlin"]},
      {"type":"vless","tag":"Berlin","server":"127.0.0.1","server_port":)" +
           std::to_string(locationPort_) + "}]}";
  }
  void connect(const std::string& config) {
    world_->storeProfile("p", "P", true, config);
    world_->setUpCore();
    // The empty listener keeps the notifier in use until TearDown closes keep_. It is set up
    // before connecting, so the notifier sees the connection's changes from the start.
    keep_ =
        world_->container().listen(localRoutingNotifierProvider, [](const auto*, const auto&) {});
    world_->connect();
  }
  std::optional<RoutingAlert> alert() {
    return world_->container().read(localRoutingNotifierProvider);
  }
  std::shared_ptr<LocalRoutingNotifier> notifier() {
    return world_->container().notifier(localRoutingNotifierProvider);
  }
  // Gives 0 while the active location is loading, failed or absent, the same number as for an
  // untested location. A caller waiting for a measurement therefore has to ask for more than 0.
  int delay() {
    const auto outbound = world_->container().read(activeProxyNotifierProvider);
    return outbound.hasValue() && !outbound.hasError() ? outbound.valueOrNone()->urltestdelay() : 0;
  }
  // Connects to the failing location with forwarding on, and waits for the warning.
  void raise() {
    // Forwarding goes on before the connection starts, so it is already on when the first failed
    // latency test triggers a probe.
    setForwarding(true);
    connect(failingConfig());
    ASSERT_TRUE(spinUntil([&] { return alert().has_value(); }, 15s)) << delay();
  }
  // Asks the system for the index instead of assuming one, since it depends on the network
  // namespace the test runs in.
  EgressAdapter expectedAdapter(bool forwarding = true) const {
    return EgressAdapter{.index = static_cast<int>(::if_nametoindex(adapter_.c_str())),
                         .alias = adapter_,
                         .forwarding = forwarding};
  }
  // Counts by level, not text, so a warning with any other wording from this notifier would be
  // noticed too.
  int warnings() const {
    int n = 0;
    for (const auto& r : world_->log.records())
      if (r.loggerName == kLogger && r.level == foundation::LogLevel::warning) ++n;
    return n;
  }
  // The manual clock stands still between advances, so the deadline can be compared exactly. True
  // means the next timer on this clock is due one full re-check interval from now.
  bool recheckArmed() const {
    return clock_->nextDeadline() == clock_->now() + LocalRoutingNotifier::kRecheckInterval;
  }

  std::string adapter_;
  std::uint16_t locationPort_ = 0;
  // A fixed starting date keeps the clock independent of the day the test runs.
  std::shared_ptr<foundation::ManualClock> clock_ = std::make_shared<foundation::ManualClock>(
      foundation::TimePoint(std::chrono::sys_days(std::chrono::year(2026) / 3 / 1)));
  std::unique_ptr<ConnectionWorld> world_;
  foundation::ProviderSubscription keep_;
};

TEST_F(LocalRoutingTest,
       AFailedLocationOnAForwardingAdapterRaisesTheWarningUntilForwardingGoesOff) {
  raise();
  // A failed latency test shows up as a delay of 65000 or more, and that is what makes the check
  // probe the adapter.
  EXPECT_GE(delay(), 65000);
  EXPECT_EQ(alert(), (RoutingAlert{expectedAdapter(), false}));
  EXPECT_EQ(world_->count(kLogger, "egress adapter \"" + adapter_ + "\" (index " +
                                       std::to_string(expectedAdapter().index) +
                                       "): forwarding=on forwarding6=off weak-host-send=off: the "
                                       "tunnel carries nothing because IP routing is on for this "
                                       "adapter"),
            1);
  EXPECT_TRUE(recheckArmed());

  // While forwarding stays on, the re-checks say nothing more.
  clock_->advance(5s);
  clock_->advance(5s);
  // Gives queued events time to run, so that a repeated warning would be in the log before it is
  // counted.
  spinFor(50ms);
  EXPECT_EQ(alert(), (RoutingAlert{expectedAdapter(), false}));
  EXPECT_EQ(warnings(), 1);
  EXPECT_TRUE(recheckArmed());

  // Forwarding goes off and the location answers again: the next re-check drops the warning and
  // tests the location, which now measures.
  ListenerAt location(locationPort_);
  setForwarding(false);
  clock_->advance(5s);
  // Read directly after advance() without waiting, so the re-check has to run inside that call.
  EXPECT_EQ(alert(), std::nullopt);
  EXPECT_EQ(world_->count(kLogger, kSolved), 1);
  // With the alert gone no timer may be left, or the adapter would go on being probed for nothing.
  EXPECT_EQ(clock_->nextDeadline(), std::nullopt);
  // The lower bound excludes 0, which means untested or still loading, and the upper bound
  // excludes the earlier failure.
  ASSERT_TRUE(spinUntil([&] { return delay() > 0 && delay() < 65000; }, 10s)) << delay();
  EXPECT_EQ(alert(), std::nullopt);
  EXPECT_EQ(warnings(), 1);
}

TEST_F(LocalRoutingTest, AnUntestedLocationIsNeverProbed) {
  // Forwarding is on, so the untested latency is what keeps the warning away here, not the state
  // of the adapter.
  setForwarding(true);
  // The direct outbound is never tested: its latency stays 0.
  connect(testing::kDirectProfileConfig);
  // A warning that does not come gives nothing to wait for, so the test lets the event loop run
  // for a fixed time.
  spinFor(800ms);
  EXPECT_EQ(delay(), 0);
  EXPECT_EQ(alert(), std::nullopt);
  EXPECT_EQ(warnings(), 0);
  EXPECT_EQ(clock_->nextDeadline(), std::nullopt);
}

TEST_F(LocalRoutingTest, ALocationThatMeasuresClearsTheWarningWithoutReTesting) {
  raise();
  ListenerAt location(locationPort_);
  // Forwarding stays on throughout. The alert goes because the location now answers, and the test
  // asks for the measurement itself instead of waiting for a re-check.
  world_->container().notifier(activeProxyNotifierProvider)->testActiveLocation();
  ASSERT_TRUE(spinUntil([&] { return !alert().has_value(); }, 10s));
  EXPECT_LT(delay(), 65000);
  // The solved message belongs to forwarding going off and announces a new latency test. It must
  // not appear when a measurement has already cleared the alert.
  EXPECT_EQ(world_->count(kLogger, kSolved), 0);
  EXPECT_EQ(clock_->nextDeadline(), std::nullopt);
}

TEST_F(LocalRoutingTest, DisconnectingClearsTheWarning) {
  raise();
  // The connection is up after raise(), so toggling takes it down.
  vesk::testing::await(world_->notifier()->toggleConnection());
  ASSERT_TRUE(world_->waitForDisconnected());
  ASSERT_TRUE(spinUntil([&] { return !alert().has_value(); }));
  // The adapter still forwards, so the timer has to end together with the alert and not wait for a
  // probe that finds forwarding off.
  EXPECT_EQ(clock_->nextDeadline(), std::nullopt);
  EXPECT_EQ(world_->count(kLogger, kSolved), 0);
}

TEST_F(LocalRoutingTest, ABlockingAccountVerdictClearsTheWarning) {
  raise();
  // Sets the verdict directly in its notifier. The tunnel stays up and the location still fails,
  // so the blocked account is the one input that changed.
  world_->container()
      .notifier(account::accountStateNotifierProvider)
      ->setState(account::AccountUnavailable{"ACCOUNT_SUSPENDED", account::utcNow()});
  ASSERT_TRUE(spinUntil([&] { return !alert().has_value(); }));
  EXPECT_EQ(clock_->nextDeadline(), std::nullopt);
}

TEST_F(LocalRoutingTest, ADismissedWarningStaysHiddenUntilForwardingWentOffAndOnAgain) {
  raise();
  notifier()->dismissRoutingAlert();
  EXPECT_EQ(alert(), (RoutingAlert{expectedAdapter(), true}));
  // A re-check that finds forwarding still on refreshes the alert but keeps it dismissed.
  clock_->advance(5s);
  EXPECT_EQ(alert(), (RoutingAlert{expectedAdapter(), true}));

  // Changes within one turn of the event loop give one check, on the inputs as they end: the
  // verdict's brief change does not clear and raise the warning again.
  auto verdict = world_->container().notifier(account::accountStateNotifierProvider);
  verdict->setState(account::AccountUnavailable{"ACCOUNT_SUSPENDED", account::utcNow()});
  verdict->setState(account::AccountActive{});
  spinFor(50ms);
  EXPECT_EQ(alert(), (RoutingAlert{expectedAdapter(), true}));
  // A clear and a new raise would have logged a second warning and lost the dismissal, so both
  // checks together show that the verdict's brief change was skipped.
  EXPECT_EQ(warnings(), 1);

  setForwarding(false);
  clock_->advance(5s);
  // The alert has to be dropped completely before forwarding returns, because the dismissal is
  // dropped with it.
  ASSERT_EQ(alert(), std::nullopt);
  setForwarding(true);
  // The check works synchronously: the new alert can be read at once. It counts as a new one, not
  // dismissed and with a second warning.
  EXPECT_TRUE(notifier()->checkForwardingNow());
  EXPECT_EQ(alert(), (RoutingAlert{expectedAdapter(), false}));
  EXPECT_EQ(warnings(), 2);
}

// No connection is made here. A direct request probes anyway, and finding forwarding on raises the
// alert and starts the re-check timer just as a failed location does.
TEST_F(LocalRoutingTest, CheckingNowTellsWhetherTheAdapterForwardsWhateverTheConnection) {
  world_->setUpCore();
  keep_ = world_->container().listen(localRoutingNotifierProvider, [](const auto*, const auto&) {});
  EXPECT_FALSE(notifier()->checkForwardingNow());
  EXPECT_EQ(alert(), std::nullopt);
  setForwarding(true);
  EXPECT_TRUE(notifier()->checkForwardingNow());
  EXPECT_EQ(alert(), (RoutingAlert{expectedAdapter(), false}));
  EXPECT_TRUE(recheckArmed());
}

}  // namespace
}  // namespace vesk::core
