/*
 * Checks the hub watch as a state machine without network or real timers: outbound groups built by
 * hand are read into URL test results, and the step functions take a HubWatchState and a time and
 * return what to do next. An outbound in use that times out opens a 10 s window, after which every
 * location is re-tested; the re-test then ends in an answer, a confirmed failure or a new window.
 * The scripted tests go through play(), which carries one state across all events, so their order
 * is part of each case.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "profiles/refresh/hub_watch.h"

namespace vesk::profiles {
namespace {

using namespace std::chrono_literals;
using foundation::TimePoint;
using Step = UrlTestWatchStep;

// A fixed start on a whole second; event times and test times are offsets from it.
const TimePoint kStart{std::chrono::sys_days{std::chrono::year{2025} / 1 / 31} + 14h};

// Without `at` the test time stays unset, which is how a result with no known time is built.
ncore::OutboundInfo item(const std::string& tag, int delay, std::optional<TimePoint> at = {},
                         bool group = false) {
  ncore::OutboundInfo info;
  info.set_tag(tag);
  info.set_urltestdelay(delay);
  info.set_isgroup(group);
  if (at) {
    // The time counts microseconds, while the message wants seconds and nanoseconds. For kStart +
    // 10s + 1ms the remainder is 1000 microseconds, stored as 1,000,000 ns.
    const auto micros = at->time_since_epoch().count();
    info.mutable_urltesttime()->set_seconds(micros / 1'000'000);
    info.mutable_urltesttime()->set_nanos(static_cast<int>(micros % 1'000'000) * 1000);
  }
  return info;
}

ncore::OutboundGroup group(const std::string& tag, const std::string& selected,
                           std::vector<ncore::OutboundInfo> items) {
  ncore::OutboundGroup out;
  out.set_tag(tag);
  out.set_selected(selected);
  for (auto& i : items) *out.add_items() = std::move(i);
  return out;
}

// One location's delay and, when given, its test time.
struct Tested {
  int delay;
  std::optional<TimePoint> at;
  // The implicit conversion lets a script write results(65535, 100, 100), where 65535 is a
  // time-out, and leave the times unset.
  Tested(int d) : delay(d) {}  // NOLINT(google-explicit-constructor): reads as a plain delay
  Tested(int d, TimePoint t) : delay(d), at(t) {}
};

// The live group: "Paris" in use, "Berlin" and "Rome" beside it.
UrlTestResults results(Tested paris, Tested berlin, Tested rome) {
  // "Paris" is the selected tag, so the first argument is always the outbound in use.
  return readUrlTestResults(
      {group("select", "Paris",
             {item("Paris", paris.delay, paris.at), item("Berlin", berlin.delay, berlin.at),
              item("Rome", rome.delay, rome.at)})});
}

// Every location tested at `at`.
UrlTestResults results(int paris, int berlin, int rome, TimePoint at) {
  return results({paris, at}, {berlin, at}, {rome, at});
}

TEST(HubWatchTest, ReadsLocationsAndTheOutboundsInUse) {
  // "auto" is selected but is itself a group, and the third item carries the hide mark; neither is
  // counted among the locations, which leaves Paris and Berlin.
  const auto read =
      readUrlTestResults({group("select", "auto",
                                {item("auto", 65535, kStart, true), item("Paris", 120, kStart),
                                 item("Hidden§hide§", 65535)}),
                          group("auto", "Paris", {item("Paris", 130), item("Berlin", 0)})});
  // Both groups' selected items are in use; Paris is one location, its latest result kept.
  ASSERT_EQ(read.inUse.size(), 2u);
  EXPECT_EQ(read.inUse[0].testDelay, 65535);
  EXPECT_EQ(read.inUse[0].testedAt, kStart);
  EXPECT_EQ(read.inUse[1].testDelay, 130);
  ASSERT_EQ(read.all.size(), 2u);
  EXPECT_EQ(read.all[0].testDelay, 130);
  EXPECT_EQ(read.all[1].testDelay, 0);
}

// One step of a scripted watch: a result set or a timer, at a time after the start.
struct Event {
  enum Kind { results, window, retest } kind;
  std::chrono::milliseconds at;
  UrlTestResults set;
  Step expected;
  const char* what;
};

// The step functions change `state` in place, so a step's result depends on the events before it.
// After a mismatch the script runs on, and later failures may only follow from the first; `what`
// names the step.
void play(const std::vector<Event>& events) {
  HubWatchState state;
  for (const auto& e : events) {
    const auto now = kStart + e.at;
    Step step = Step::none;
    switch (e.kind) {
      case Event::results:
        step = stepHubWatch(state, e.set, now);
        break;
      case Event::window:
        step = windowTimerStep(state, now);
        break;
      case Event::retest:
        step = retestTimerStep(state, now);
        break;
    }
    EXPECT_EQ(step, e.expected) << e.what;
  }
}

TEST(HubWatchTest, AWindowThatCloses) {
  // The window's timer may still fire after the reset, so a late one must neither re-test nor open
  // anything.
  play({
      {Event::results, 0ms, results(65535, 100, 100), Step::armWindow, "in use timed out"},
      {Event::results, 2s, results(65535, 100, 100), Step::none, "the window runs on"},
      {Event::results, 3s, results(120, 100, 100), Step::reset, "in use answered"},
      {Event::window, 10s, {}, Step::none, "a timer after the reset does nothing"},
      {Event::results, 11s, results(120, 100, 100), Step::none, "idle stays idle"},
  });
}

TEST(HubWatchTest, ARetestWhereAnotherLocationAnswers) {
  // The re-test starts at 10 s. Results stamped exactly 10 s are ignored and those stamped 11 s
  // count, so Berlin's 120 settles it although Paris and Rome timed out.
  play({
      {Event::results, 0ms, results(65535, 100, 100), Step::armWindow, "in use timed out"},
      {Event::window, 10s, {}, Step::retest, "10 s later: re-test"},
      {Event::results, 11s, results(65535, 65535, 65535, kStart + 10s), Step::none,
       "results not newer than the re-test's start do not count"},
      {Event::results, 12s, results(65535, 120, 65535, kStart + 11s), Step::hubAnswered,
       "Berlin answered its re-test"},
      {Event::results, 13s, results(65535, 65535, 65535, kStart + 12s), Step::none,
       "after a verdict, time-outs are ignored"},
      {Event::results, 14s, results(150, 100, 100), Step::none,
       "the location in use answering clears the verdict (nothing was open)"},
      {Event::results, 15s, results(65535, 100, 100), Step::armWindow, "a new window opens"},
  });
}

TEST(HubWatchTest, ARetestWhereEveryLocationTimesOutConfirmsAtOnce) {
  // One millisecond after the start is enough for Paris and Berlin to count. Rome's result from 9
  // s is neither an answer nor a time-out of this re-test, so the watch waits for a newer one.
  play({
      {Event::results, 0ms, results(65535, 100, 100), Step::armWindow, "in use timed out"},
      {Event::window, 10s, {}, Step::retest, "re-test"},
      {Event::results, 11s,
       results({65535, kStart + 10s + 1ms}, {65535, kStart + 10s + 1ms}, {100, kStart + 9s}),
       Step::none, "Rome's answer is older than the re-test"},
      {Event::results, 12s, results(65535, 65535, 65535, kStart + 11s), Step::confirm,
       "all three re-tested without an answer"},
  });
}

TEST(HubWatchTest, TheRetestTimerConfirmsOnlyWhenSomethingWasRetested) {
  // At 22 s no result is newer than the re-test, so there is no evidence and the watch goes back
  // to a window. In the second round Rome's 100 has no test time and does not count as an answer;
  // two fresh time-outs are not enough to confirm at once, but they are when the timer fires at 53
  // s, 12 s after the re-test began.
  play({
      {Event::results, 0ms, results(65535, 100, 100), Step::armWindow, "in use timed out"},
      {Event::window, 10s, {}, Step::retest, "re-test"},
      {Event::retest, 22s, {}, Step::armWindow, "nothing re-tested within 12 s: window again"},
      {Event::window, 31s, {}, Step::armWindow, "9 s after the new window: not yet"},
      {Event::window, 41s, {}, Step::retest, "10 s after: re-test"},
      {Event::results, 42s,
       results({65535, kStart + 41s + 1ms}, {65535, kStart + 41s + 1ms}, {100}), Step::none,
       "two of three re-tested"},
      {Event::retest, 53s, {}, Step::confirm, "the timer confirms"},
  });
}

TEST(HubWatchTest, NoTimeOutWithoutAnOutboundInUseOrWithDelaysOfZero) {
  HubWatchState state;
  // The selected item is hidden, so nothing counts as in use, and Y timing out opens no window.
  const auto hidden =
      readUrlTestResults({group("select", "X§hide§", {item("X§hide§", 65535), item("Y", 65535)})});
  EXPECT_EQ(stepHubWatch(state, hidden, kStart), Step::none);
  EXPECT_EQ(stepHubWatch(state, results(0, 0, 0), kStart), Step::none);
  // Compared with a fresh state to show that neither call left a trace, not only that both
  // returned none.
  EXPECT_EQ(state, HubWatchState{});
}

TEST(HubWatchTest, TwoGroupsMustBothTimeOut) {
  HubWatchState state;
  auto both = [](int a, int b) {
    return readUrlTestResults({group("select", "A", {item("A", a), item("B", 100)}),
                               group("other", "B", {item("B", b)})});
  };
  // A has timed out, but B, selected in the other group, answered in 100, so traffic still has a
  // working outbound and no window opens.
  EXPECT_EQ(stepHubWatch(state, both(65535, 100), kStart), Step::none);
  EXPECT_EQ(stepHubWatch(state, both(65535, 65535), kStart + 1s), Step::armWindow);
}

}  // namespace
}  // namespace vesk::profiles
