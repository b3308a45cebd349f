// The check's decisions, step by step over a probe whose answers the test sets: the state table
// of the IP-forwarding check.
#include <gtest/gtest.h>

#include <vector>

#include "core/routing/routing_check.h"

namespace vesk::core {
namespace {

using Effect = LocalRoutingEffect;

// Exercises RoutingCheck without any core, clock or log. The test sets the answer, runs the check
// and compares the effect, the stored alert and the number of probes so far. runRoutingCheck looks
// at the inputs first and probes when the location has failed, while checkEgressForwarding probes
// regardless of them. Both keep the same alert, so the outcome of a call depends on the ones
// before it. The probe count matters as much as the effect, because it shows which decisions are
// made without asking the core.
const EgressAdapter kOn{.index = 7, .alias = "Ethernet", .forwarding = true};
// Same index as kOn but another name and one more flag. It shows that a held alert takes over the
// new data and is not treated as a second adapter.
const EgressAdapter kOnRenamed{
    .index = 7, .alias = "Ethernet 2", .forwarding = true, .forwarding6 = true};
const EgressAdapter kOff{.index = 7, .alias = "Ethernet"};

// The inputs differ from this one in a single field each, so a step that behaves differently shows
// which field decided it.
constexpr RoutingInputs kFailed{.connected = true, .accountBlocked = false, .delay = 65000};
constexpr RoutingInputs kUntested{.connected = true, .accountBlocked = false, .delay = 0};
constexpr RoutingInputs kMeasured{.connected = true, .accountBlocked = false, .delay = 120};
constexpr RoutingInputs kDown{.connected = false, .accountBlocked = false, .delay = 65000};
constexpr RoutingInputs kBlocked{.connected = true, .accountBlocked = true, .delay = 65000};

// A check over answers the test lines up; counts the probes.
class RoutingCheckTest : public ::testing::Test {
 protected:
  // The lambda reads answer through this at each call, so a test can change the next answer at any
  // time without building a new check.
  RoutingCheck check{[this]() -> std::optional<EgressAdapter> {
    ++probes;
    return answer;
  }};
  std::optional<EgressAdapter> answer;
  int probes = 0;
};

// One row of the table. The answer is doubly optional: {} keeps the previous answer, while an
// outer value holding an empty optional makes the probe report no adapter.
struct Step {
  const char* what;
  // The probe's answer from this step on.
  std::optional<std::optional<EgressAdapter>> answer;
  RoutingInputs inputs;
  Effect effect;
  std::optional<RoutingAlert> alert;
  // The total since the test began, not the count for this step. The same number as in the row
  // before means this step did not probe.
  int probes;
};

TEST_F(RoutingCheckTest, FollowsTheStateTable) {
  // The rows share one check and build on each other, so inserting or moving one changes what
  // follows. Cleared comes from the inputs alone: "measured while held" leaves the count at 4.
  // Solved needs a probe that finds forwarding off, which moves the count from 7 to 8. An untested
  // location, with delay 0, neither raises an alert nor drops one that is held.
  const Step steps[] = {
      {"untested: no probe", kOn, kUntested, Effect::none, std::nullopt, 0},
      {"measured without alert", {}, kMeasured, Effect::none, std::nullopt, 0},
      {"failed, forwarding off", kOff, kFailed, Effect::none, std::nullopt, 1},
      {"failed, no adapter", std::optional<EgressAdapter>(), kFailed, Effect::none, std::nullopt,
       2},
      {"failed, forwarding on: raised", kOn, kFailed, Effect::raised, RoutingAlert{kOn, false}, 3},
      {"still on: new data, nothing raised", kOnRenamed, kFailed, Effect::none,
       RoutingAlert{kOnRenamed, false}, 4},
      {"untested while held: nothing",
       {},
       kUntested,
       Effect::none,
       RoutingAlert{kOnRenamed, false},
       4},
      {"measured while held: cleared", {}, kMeasured, Effect::cleared, std::nullopt, 4},
      {"raised again", kOn, kFailed, Effect::raised, RoutingAlert{kOn, false}, 5},
      {"disconnected while held: cleared", {}, kDown, Effect::cleared, std::nullopt, 5},
      {"raised again", {}, kFailed, Effect::raised, RoutingAlert{kOn, false}, 6},
      {"account blocked while held: cleared", {}, kBlocked, Effect::cleared, std::nullopt, 6},
      {"raised again", {}, kFailed, Effect::raised, RoutingAlert{kOn, false}, 7},
      {"forwarding off while held: solved", kOff, kFailed, Effect::solved, std::nullopt, 8},
      {"blocked without alert: nothing", {}, kBlocked, Effect::none, std::nullopt, 8},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    // Tests the outer optional, so a row can set the answer to nothing as well as leave it
    // unchanged.
    if (step.answer) answer = *step.answer;
    EXPECT_EQ(check.runRoutingCheck(step.inputs), step.effect);
    EXPECT_EQ(check.alert(), step.alert);
    EXPECT_EQ(probes, step.probes);
  }
}

TEST_F(RoutingCheckTest, ADismissedAlertStaysDismissedUntilForwardingWentOff) {
  answer = kOn;
  ASSERT_EQ(check.runRoutingCheck(kFailed), Effect::raised);
  check.dismiss();
  EXPECT_EQ(check.alert(), (RoutingAlert{kOn, true}));
  // The alert takes the new name and flag and stays dismissed, so a renamed adapter does not bring
  // the warning back.
  answer = kOnRenamed;
  EXPECT_EQ(check.checkEgressForwarding().effect, Effect::none);
  EXPECT_EQ(check.alert(), (RoutingAlert{kOnRenamed, true}));
  answer = std::nullopt;  // the core stopped answering
  // An absent adapter ends the alert just as forwarding=false does. The dismissal ends too, so the
  // next raise below is visible again.
  EXPECT_EQ(check.checkEgressForwarding().effect, Effect::solved);
  answer = kOn;
  EXPECT_EQ(check.checkEgressForwarding().effect, Effect::raised);
  EXPECT_EQ(check.alert(), (RoutingAlert{kOn, false}));
}

TEST_F(RoutingCheckTest, DismissingWithoutAnAlertChangesNothing) {
  check.dismiss();
  EXPECT_EQ(check.alert(), std::nullopt);
}

TEST_F(RoutingCheckTest, AProbeOnRequestSaysWhetherTheAdapterForwards) {
  // Whatever the inputs would say: the hub failover asks before blaming the hub.
  answer = kOn;
  // No inputs are passed, so the alert is raised without any failed location. The result carries
  // both the adapter's state and what happened to the alert.
  const auto on = check.checkEgressForwarding();
  EXPECT_TRUE(on.forwarding);
  EXPECT_EQ(on.effect, Effect::raised);
  // Forwarding is reported as on although nothing new was raised. A caller that wants the
  // adapter's state must read forwarding and not conclude it from the effect.
  const auto still = check.checkEgressForwarding();
  EXPECT_TRUE(still.forwarding);
  EXPECT_EQ(still.effect, Effect::none);
  answer = kOff;
  const auto off = check.checkEgressForwarding();
  EXPECT_FALSE(off.forwarding);
  EXPECT_EQ(off.effect, Effect::solved);
}

// The limit lies between 64999, which does not probe, and 65000, which does. Larger values count
// as failed too, while 0 and below count as untested. The expected counts are running totals, so
// 65000, 65535 and 70000 give 1, 2 and 3.
TEST_F(RoutingCheckTest, LatencyBoundaries) {
  answer = kOn;
  const struct {
    int delay;
    int probes;
  } cases[] = {{-1, 0}, {0, 0}, {1, 0}, {64999, 0}, {65000, 1}, {65535, 2}, {70000, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.delay);
    check.runRoutingCheck({.connected = true, .accountBlocked = false, .delay = c.delay});
    EXPECT_EQ(probes, c.probes);
    // Drops the alert raised by a failed delay, so each case starts without one and its probe
    // count depends on the delay alone.
    check.clearRoutingAlert(false);
  }
}

}  // namespace
}  // namespace vesk::core
