/*
 * Drives a provider container through small providers declared as globals, covering building,
 * change propagation, disposal, asynchronous values, overrides and families. Many builders append
 * a line to one shared log, and tests count those lines to tell a cached value from a rebuilt one.
 * Input enters through the plain global sourceValue, which the container cannot observe, so a test
 * assigns it and invalidates sourceProvider to push the change on to whatever watches it.
 * Propagation, auto-disposal and asynchronous results need the event loop, which spinFor,
 * spinUntil and await run. Built values belong to a container, so a test that makes its own starts
 * with nothing built.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include <qcoro/qcorotimer.h>

#include "event_loop.h"
#include "providers/providers.h"

namespace vesk::foundation {
namespace {

using namespace std::chrono_literals;
using testing::await;
using testing::spinFor;
using testing::spinUntil;

// Counts builds and disposals of the providers under test.
struct Log {
  std::vector<std::string> events;
  // Compares whole strings, so "build parity" does not also count the "build parityText" lines.
  int count(const std::string& event) const {
    return static_cast<int>(std::ranges::count(events, event));
  }
};
// The log is created at the first call, so using it does not depend on the order in which the
// globals of the program are constructed.
Log& log() {
  static Log instance;
  return instance;
}

class ProviderContainerTest : public ::testing::Test {
 protected:
  // Without the clearing, lines of an earlier test in the same process would add to the exact
  // counts expected here. Containers local to an earlier test body have ended by then, so their
  // disposal lines are cleared too.
  void SetUp() override { log().events.clear(); }
};

// ---- plain providers, watch and equality ------------------------------------------------------

int sourceValue = 1;
// Reads the global only while building, so assigning sourceValue changes nothing until a rebuild.
// The disposer is registered again by each build, which gives one "dispose source" line for each
// build that is replaced or ended.
Provider<int> sourceProvider("source", [](Ref& ref) {
  log().events.push_back("build source");
  ref.onDispose([] { log().events.push_back("dispose source"); });
  return sourceValue;
});
// The watch both fetches the value and makes this provider depend on it: with a source of 1 it
// yields 2, and after the source is rebuilt as 5 it yields 10.
Provider<int> doubledProvider("doubled", [](Ref& ref) {
  log().events.push_back("build doubled");
  return ref.watch(sourceProvider) * 2;
});
// Acts as a filter between the source and parityText: sources 2 and 4 both give true, so a change
// from one to the other should stop here.
Provider<bool> parityProvider("parity", [](Ref& ref) {
  log().events.push_back("build parity");
  return ref.watch(sourceProvider) % 2 == 0;
});
Provider<std::string> parityTextProvider("parityText", [](Ref& ref) {
  log().events.push_back("build parityText");
  return std::string(ref.watch(parityProvider) ? "even" : "odd");
});

// The first read of doubledProvider builds the source through its watch. The second read and the
// direct read of the source then find finished values, which leaves both counts at 1.
TEST_F(ProviderContainerTest, BuildsLazilyOnceAndSharesTheValue) {
  sourceValue = 1;
  ProviderContainer container;
  EXPECT_EQ(log().count("build source"), 0);
  EXPECT_EQ(container.read(doubledProvider), 2);
  EXPECT_EQ(container.read(doubledProvider), 2);
  EXPECT_EQ(container.read(sourceProvider), 1);
  EXPECT_EQ(log().count("build source"), 1);
  EXPECT_EQ(log().count("build doubled"), 1);
}

TEST_F(ProviderContainerTest, WatchRebuildsDependentsAndNotifiesListeners) {
  sourceValue = 1;
  ProviderContainer container;
  std::vector<std::pair<int, int>> seen;
  // A missing previous value would be recorded as -1, so the expected pair {2, 10} also proves
  // that the old value was handed over: 1 * 2 before the change, 5 * 2 after it.
  auto subscription = container.listen(doubledProvider, [&](const int* previous, const int& next) {
    seen.emplace_back(previous ? *previous : -1, next);
  });
  sourceValue = 5;
  container.invalidate(sourceProvider);
  // The listener hears of the change from the event loop, not from invalidate itself, so the test
  // has to wait before it looks at the pair.
  ASSERT_TRUE(spinUntil([&] { return !seen.empty(); }));
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{2, 10}}));
  EXPECT_EQ(log().count("dispose source"), 1);  // the old build's disposer ran at the rebuild
  EXPECT_EQ(log().count("build source"), 2);
}

TEST_F(ProviderContainerTest, EqualValuesDoNotNotifyOrRebuildDependents) {
  sourceValue = 2;
  ProviderContainer container;
  int notified = 0;
  auto subscription = container.listen(parityTextProvider,
                                       [&](const std::string*, const std::string&) { ++notified; });
  EXPECT_EQ(container.read(parityTextProvider), "even");
  sourceValue = 4;  // parity stays "even": parityText must not rebuild
  container.invalidate(sourceProvider);
  // The test claims that nothing arrives, which leaves no condition to wait for, hence a fixed
  // time for any wrong notification to show up.
  spinFor(50ms);
  // Parity has to be built again to find out that 4 is still even; its equal result then keeps
  // parityText at one build and the listener at zero calls.
  EXPECT_EQ(log().count("build parity"), 2);
  EXPECT_EQ(log().count("build parityText"), 1);
  EXPECT_EQ(notified, 0);
  // 7 % 2 is 1, so parity turns false, and the same chain that stayed quiet for 4 now has to
  // deliver exactly one notification.
  sourceValue = 7;
  container.invalidate(sourceProvider);
  ASSERT_TRUE(spinUntil([&] { return notified == 1; }));
  EXPECT_EQ(container.read(parityTextProvider), "odd");
}

TEST_F(ProviderContainerTest, ListenFiresAtOnceOnlyWhenAsked) {
  sourceValue = 3;
  ProviderContainer container;
  std::vector<int> immediate, later;
  // The trailing true asks for a call with the current value during listen. No event loop turn
  // lies between here and the checks, so the 3 must already have arrived, while the second
  // listener waits for a change.
  auto a = container.listen(
      sourceProvider, [&](const int*, const int& v) { immediate.push_back(v); }, true);
  auto b = container.listen(sourceProvider, [&](const int*, const int& v) { later.push_back(v); });
  EXPECT_EQ(immediate, std::vector<int>{3});
  EXPECT_TRUE(later.empty());
}

TEST_F(ProviderContainerTest, ClosedSubscriptionIsNotCalledAgain) {
  sourceValue = 1;
  ProviderContainer container;
  int calls = 0;
  auto subscription = container.listen(sourceProvider, [&](const int*, const int&) { ++calls; });
  subscription.close();
  // The source is assigned only after this call, yet the read below returns 2: invalidate marks
  // the value as stale and the builder runs later, here at the read. That read proves a change
  // took place which the closed listener missed.
  container.invalidate(sourceProvider);
  sourceValue = 2;
  EXPECT_EQ(container.read(sourceProvider), 2);
  EXPECT_EQ(calls, 0);
}

// Naming the provider in its own initializer works because the lambda body runs only at a read,
// when the global already exists.
Provider<int> selfProvider("self", [](Ref& ref) -> int { return ref.watch(selfProvider); });
}  // namespace
namespace cycle {
// Declared ahead of its definition so that the builder of loopB can name it; the two builders
// refer to each other, and one of them has to come first.
extern Provider<int> loopA;
Provider<int> loopB("loopB", [](Ref& ref) -> int { return ref.watch(loopA); });
Provider<int> loopA("loopA", [](Ref& ref) -> int { return ref.watch(loopB); });
}  // namespace cycle
namespace {
using cycle::loopA;

// Covers a cycle of one step and one of two, where loopA watches loopB, which watches loopA again.
// The second read uses the container in which the first one failed, so a failed cycle must not
// spoil it for other providers.
TEST_F(ProviderContainerTest, CyclesFailTheReadInsteadOfRecursing) {
  ProviderContainer container;
  EXPECT_THROW(container.read(selfProvider), std::logic_error);
  EXPECT_THROW(container.read(loopA), std::logic_error);
}

Provider<int> throwingProvider("throwing", [](Ref&) -> int { throw std::runtime_error("boom"); });

// Both reads have to throw the builder's own exception type. The builder logs nothing, so the test
// leaves open whether the second read runs it again or rethrows a kept error.
TEST_F(ProviderContainerTest, FailedBuildRethrowsOnEveryRead) {
  ProviderContainer container;
  EXPECT_THROW(container.read(throwingProvider), std::runtime_error);
  EXPECT_THROW(container.read(throwingProvider), std::runtime_error);
}

// ---- auto-dispose and keep-alive ---------------------------------------------------------------

Provider<int> transientProvider(
    "transient",
    [](Ref& ref) {
      log().events.push_back("build transient");
      // Paired with the build line, this shows how often the value came and went, which the
      // constant 42 cannot tell.
      ref.onDispose([] { log().events.push_back("dispose transient"); });
      return 42;
    },
    Lifetime::autoDispose);

TEST_F(ProviderContainerTest, AutoDisposeAfterAReadWithoutListeners) {
  ProviderContainer container;
  EXPECT_EQ(container.read(transientProvider), 42);
  // Disposal is not part of the read: the value is still there directly afterwards and goes only
  // when the event loop has run.
  EXPECT_TRUE(container.exists(transientProvider));
  spinFor(20ms);
  EXPECT_FALSE(container.exists(transientProvider));
  EXPECT_EQ(log().count("dispose transient"), 1);
  // Reading after the disposal must start a new build, so the build count reaches 2 although the
  // value is the same.
  EXPECT_EQ(container.read(transientProvider), 42);
  EXPECT_EQ(log().count("build transient"), 2);
}

TEST_F(ProviderContainerTest, AutoDisposeWaitsForTheLastListener) {
  ProviderContainer container;
  auto first = container.listen(transientProvider, [](const int*, const int&) {});
  auto second = container.listen(transientProvider, [](const int*, const int&) {});
  // One listener remains, so the provider has to outlast the wait below; only the second close
  // makes it eligible for disposal. The build count of 1 at the end shows that both listeners
  // shared one value.
  first.close();
  spinFor(20ms);
  EXPECT_TRUE(container.exists(transientProvider));
  second.close();
  spinFor(20ms);
  EXPECT_FALSE(container.exists(transientProvider));
  EXPECT_EQ(log().count("build transient"), 1);
}

// Declared without autoDispose, so it stays after a plain read, and its watch then holds the
// transient provider as a listener would.
Provider<int> watchesTransientProvider("watchesTransient",
                                       [](Ref& ref) { return ref.watch(transientProvider) + 1; });

TEST_F(ProviderContainerTest, AWatchedAutoDisposeProviderStaysAlive) {
  ProviderContainer container;
  EXPECT_EQ(container.read(watchesTransientProvider), 43);
  spinFor(20ms);
  EXPECT_TRUE(container.exists(transientProvider));
  EXPECT_EQ(log().count("dispose transient"), 0);
}

Provider<int> lingeringProvider(
    "lingering",
    [](Ref& ref) {
      log().events.push_back("build lingering");
      // Puts off the auto-disposal: once nobody uses the provider, it stays for another 200 ms,
      // and a listener who returns within that time finds the same build.
      ref.keepAliveFor(200ms);
      return 7;
    },
    Lifetime::autoDispose);

// The second departure comes about 100 ms after the first, and the check after it at about 250 ms.
// A time counted from the first departure would have run out at 200 ms, so the provider's presence
// at 250 ms shows that the count starts anew each time the last listener leaves.
TEST_F(ProviderContainerTest, KeepAliveForSurvivesAShortGapButNotALongOne) {
  ProviderContainer container;
  auto subscription = container.listen(lingeringProvider, [](const int*, const int&) {});
  subscription.close();
  spinFor(100ms);  // the listener comes back inside the keep-alive time
  subscription = container.listen(lingeringProvider, [](const int*, const int&) {});
  EXPECT_TRUE(container.exists(lingeringProvider));
  subscription.close();
  spinFor(150ms);  // still inside the time counted from the second departure
  EXPECT_TRUE(container.exists(lingeringProvider));
  EXPECT_EQ(log().count("build lingering"), 1);
  ASSERT_TRUE(spinUntil([&] { return !container.exists(lingeringProvider); }, 1s));
  EXPECT_EQ(container.read(lingeringProvider), 7);
  EXPECT_EQ(log().count("build lingering"), 2);
}

Provider<int> lingeringWatcherProvider(
    "lingeringWatcher",
    [](Ref& ref) {
      log().events.push_back("build lingering watcher");
      // Runs again with each build, so a rebuild asks for the keep-alive time anew. The test below
      // checks that doing so with no listener present does not leave the provider alive for good.
      ref.keepAliveFor(200ms);
      return ref.watch(sourceProvider);
    },
    Lifetime::autoDispose);

TEST_F(ProviderContainerTest, KeepAliveForCountsFromTheLastDepartureAcrossRebuilds) {
  sourceValue = 1;
  ProviderContainer container;
  // Listening for 300 ms exceeds the 200 ms keep-alive, so a count that began at the build would
  // have run out before the close, and the check 100 ms later would find nothing.
  auto subscription = container.listen(lingeringWatcherProvider, [](const int*, const int&) {});
  // Listened to for longer than the keep-alive time: the time counts only once it is left.
  spinFor(300ms);
  subscription.close();
  spinFor(100ms);
  EXPECT_TRUE(container.exists(lingeringWatcherProvider));
  // Rebuilt while nobody listens: it still goes once its time is up.
  sourceValue = 2;
  container.invalidate(sourceProvider);
  spinFor(20ms);
  EXPECT_EQ(container.read(lingeringWatcherProvider), 2);
  // One build came from listen and one from the invalidation; a third would mean that the provider
  // had been disposed and made again in between.
  EXPECT_EQ(log().count("build lingering watcher"), 2);
  ASSERT_TRUE(spinUntil([&] { return !container.exists(lingeringWatcherProvider); }, 1s));
  sourceValue = 1;
}

// No listener ever arrives, so no departure can start the count. The read alone has to start it,
// or the provider would stay for good.
TEST_F(ProviderContainerTest, KeepAliveForEndsAProviderOnlyReadAfterItsTime) {
  ProviderContainer container;
  EXPECT_EQ(container.read(lingeringProvider), 7);
  spinFor(100ms);
  EXPECT_TRUE(container.exists(lingeringProvider));
  ASSERT_TRUE(spinUntil([&] { return !container.exists(lingeringProvider); }, 1s));
}

// ---- notifiers ---------------------------------------------------------------------------------

class CounterNotifier : public Notifier<int> {
 public:
  // The watch makes the notifier's state depend on the source: a source of 1 starts the counter at
  // 100, and a change of the source runs build again.
  int build() override {
    log().events.push_back("build counter");
    return ref().watch(sourceProvider) * 100;
  }
  void increment() { setState(state() + 1); }
  void set(int value) { setState(value); }
};
NotifierProvider<CounterNotifier> counterProvider("counter");

// The state goes from 100 to 101, is set to 101 again, then goes to 102, so the listener sees two
// values for three actions. Nothing runs the event loop between the actions and the checks, so
// setState has to notify within the call.
TEST_F(ProviderContainerTest, NotifierActionsReplaceTheStateAndNotify) {
  sourceValue = 1;
  ProviderContainer container;
  std::vector<int> seen;
  auto subscription =
      container.listen(counterProvider, [&](const int*, const int& v) { seen.push_back(v); });
  auto counter = container.notifier(counterProvider);
  counter->increment();
  counter->set(101);  // equal: no notification
  counter->increment();
  EXPECT_EQ(seen, (std::vector<int>{101, 102}));
  EXPECT_EQ(container.read(counterProvider), 102);
}

// The increment takes the state from 100 to 101, and the rebuild replaces that with 2 * 100, so
// changes made by actions are lost when a watched provider changes. The object itself is kept, so
// a pointer obtained earlier stays the current one, along with any other members it has.
TEST_F(ProviderContainerTest, NotifierRebuildsOnWatchedChangeKeepingTheSameObject) {
  sourceValue = 1;
  ProviderContainer container;
  auto subscription = container.listen(counterProvider, [](const int*, const int&) {});
  auto before = container.notifier(counterProvider);
  before->increment();
  sourceValue = 2;
  container.invalidate(sourceProvider);
  ASSERT_TRUE(spinUntil([&] { return container.read(counterProvider) == 200; }));
  EXPECT_EQ(container.notifier(counterProvider), before);
}

// ---- futures -----------------------------------------------------------------------------------

int futureRuns = 0;
FutureProvider<std::string> greetingProvider("greeting", [](Ref&) -> QCoro::Task<std::string> {
  // Counted before the first suspension, so the number in the text tells which run produced it:
  // "hello 1" for the first, "hello 2" after a refresh. Tests that check the text reset the
  // counter first.
  ++futureRuns;
  co_await QCoro::sleepFor(20ms);
  co_return "hello " + std::to_string(futureRuns);
});
FutureProvider<int> failingFutureProvider("failingFuture", [](Ref&) -> QCoro::Task<int> {
  // Suspending before the throw makes the failure arrive later through the task, after the
  // provider has been seen as loading.
  co_await QCoro::sleepFor(5ms);
  throw std::runtime_error("no value");
});
FutureProvider<std::string> dependentFutureProvider("dependentFuture",
                                                    [](Ref& ref) -> QCoro::Task<std::string> {
                                                      // Waits for the greeting and depends on it at the
                                                      // same time, so an invalidated greeting runs this
                                                      // coroutine again instead of leaving the old text in
                                                      // place.
                                                      auto greeting = co_await ref.watchFuture(
                                                          greetingProvider);
                                                      co_return greeting + "!";
                                                    });

TEST_F(ProviderContainerTest, FutureIsLoadingThenDataAndCanBeAwaited) {
  futureRuns = 0;
  ProviderContainer container;
  EXPECT_TRUE(container.read(greetingProvider).isLoading());
  EXPECT_EQ(await(container.future(greetingProvider)), "hello 1");
  auto state = container.read(greetingProvider);
  EXPECT_FALSE(state.isLoading());
  EXPECT_EQ(state.requireValue(), "hello 1");
  // The greeting has already finished, so the dependent future must reuse it; a fresh run would
  // give "hello 2!".
  EXPECT_EQ(await(container.future(dependentFutureProvider)), "hello 1!");
}

// The one error has to show in three places: thrown from the awaited future, reported by the state
// read afterwards, and thrown again by requireValue.
TEST_F(ProviderContainerTest, FutureErrorReachesEveryReader) {
  ProviderContainer container;
  EXPECT_THROW(await(container.future(failingFutureProvider)), std::runtime_error);
  auto state = container.read(failingFutureProvider);
  EXPECT_TRUE(state.hasError());
  EXPECT_THROW(state.requireValue(), std::runtime_error);
}

// The first result is not loading and adds false; the refresh then adds true, since it is loading
// and still has "hello 1". The last entry is checked while the second run is still in its 20 ms
// sleep, because its result would add another false.
TEST_F(ProviderContainerTest, RefreshedFutureKeepsThePreviousValueWhileLoading) {
  futureRuns = 0;
  ProviderContainer container;
  std::vector<bool> loadingWithValue;
  auto subscription = container.listen(
      greetingProvider, [&](const AsyncValue<std::string>*, const AsyncValue<std::string>& next) {
        loadingWithValue.push_back(next.isLoading() && next.hasValue());
      });
  await(container.future(greetingProvider));
  container.invalidate(greetingProvider);
  ASSERT_TRUE(spinUntil([&] { return loadingWithValue.size() >= 2; }));
  EXPECT_TRUE(loadingWithValue.back());
  EXPECT_EQ(await(container.future(greetingProvider)), "hello 2");
}

TEST_F(ProviderContainerTest, DependentFutureFollowsItsSource) {
  futureRuns = 0;
  ProviderContainer container;
  auto subscription =
      container.listen(dependentFutureProvider,
                       [](const AsyncValue<std::string>*, const AsyncValue<std::string>&) {});
  EXPECT_EQ(await(container.future(dependentFutureProvider)), "hello 1!");
  container.invalidate(greetingProvider);
  ASSERT_TRUE(spinUntil([&] {
    auto state = container.read(dependentFutureProvider);
    // The state can be sampled in the middle of the refresh, so the value is asked for only once
    // loading has ended, and "hello 1!" does not end the wait.
    return !state.isLoading() && state.requireValue() == "hello 2!";
  }));
}

// ---- streams -----------------------------------------------------------------------------------

StreamController<int>* numbers = nullptr;
// Takes the stream from the controller that numbers points to at build time, so a test has to set
// the pointer before the first listen or read.
StreamProvider<int> numbersProvider(
    "numbers", [](Ref&) { return numbers->stream(); }, Lifetime::autoDispose);

TEST_F(ProviderContainerTest, StreamProviderFollowsValuesAndErrorsAndCancelsOnDispose) {
  // Declared before the container and so destroyed after it, which keeps the controller alive for
  // as long as a provider could hold its stream.
  StreamController<int> controller;
  numbers = &controller;
  ProviderContainer container;
  std::vector<int> seen;
  auto subscription =
      container.listen(numbersProvider, [&](const AsyncValue<int>*, const AsyncValue<int>& next) {
        // Leaving out states with an error keeps the list to values the stream delivered, even if
        // an error state still carries the last one.
        if (next.hasValue() && !next.hasError()) seen.push_back(next.requireValue());
      });
  EXPECT_TRUE(container.read(numbersProvider).isLoading());
  EXPECT_TRUE(controller.hasListener());
  controller.add(1);
  controller.add(1);  // equal: no second notification
  controller.add(2);
  // The values 1, 1, 2 give two entries. The event loop does not run between the adds and this
  // check, so each value has to pass through the provider within add.
  EXPECT_EQ(seen, (std::vector<int>{1, 2}));
  controller.addError(std::make_exception_ptr(std::runtime_error("stream failed")));
  EXPECT_TRUE(container.read(numbersProvider).hasError());
  subscription.close();
  spinFor(20ms);
  // Closing the last listener disposes the provider, but only in the event loop, and the disposal
  // must also give up the subscription to the stream.
  EXPECT_FALSE(controller.hasListener());
  numbers = nullptr;
}

// ---- asynchronous notifiers --------------------------------------------------------------------

class ProfileNameNotifier : public AsyncNotifier<std::string> {
 public:
  QCoro::Task<std::string> build() override {
    co_await QCoro::sleepFor(10ms);
    co_return "initial";
  }
  // Sets a finished value directly, so readers go from one value to the next without a loading
  // state in between.
  void rename(std::string name) { setState(AsyncValue<std::string>::data(std::move(name))); }
};
AsyncNotifierProvider<ProfileNameNotifier> profileNameProvider("profileName");

TEST_F(ProviderContainerTest, AsyncNotifierBuildsThenTakesActions) {
  ProviderContainer container;
  auto notifier = container.notifier(profileNameProvider);
  EXPECT_TRUE(container.read(profileNameProvider).isLoading());
  // Waiting for the build first means that the rename replaces a finished value, with no build
  // still running that could set its own.
  EXPECT_EQ(await(notifier->future()), "initial");
  notifier->rename("renamed");
  EXPECT_EQ(await(container.future(profileNameProvider)), "renamed");
}

// ---- overrides and child containers -------------------------------------------------------------

Provider<std::string> environmentLikeProvider("environmentLike", [](Ref&) -> std::string {
  // The provider has no usable value of its own, so a container that forgets to override it fails
  // at the read and not with a made-up default.
  throw std::runtime_error("override environmentLike");
});

// Covers the three kinds of override: a fixed value, a plain value standing in for a future, and a
// factory for a notifier. The failing read from the plain container shows that overrides belong to
// the container they were given to.
TEST_F(ProviderContainerTest, OverridesReplaceValuesAndFutures) {
  ProviderContainer plain;
  EXPECT_THROW(plain.read(environmentLikeProvider), std::runtime_error);
  ProviderContainer container({environmentLikeProvider.overrideWithValue("prod"),
                               greetingProvider.overrideWithValue("stubbed"),
                               counterProvider.overrideWith([] {
                                 // Derives from CounterNotifier so that the pointer still fits the
                                 // provider's type. Its build watches nothing, so the source plays
                                 // no part in the -1.
                                 struct Fixed : CounterNotifier {
                                   int build() override { return -1; }
                                 };
                                 return std::make_shared<Fixed>();
                               })});
  EXPECT_EQ(container.read(environmentLikeProvider), "prod");
  EXPECT_EQ(await(container.future(greetingProvider)), "stubbed");
  EXPECT_EQ(container.read(counterProvider), -1);
}

TEST_F(ProviderContainerTest, ChildSharesTheRootValuesAndKeepsItsOwnOverrides) {
  sourceValue = 3;
  ProviderContainer root;
  EXPECT_EQ(root.read(sourceProvider), 3);
  {
    // The child holds a pointer to the root, so the root has to outlive it; the inner scope ends
    // the child first.
    ProviderContainer child({environmentLikeProvider.overrideWithValue("child")}, &root);
    EXPECT_EQ(child.read(sourceProvider), 3);
    EXPECT_EQ(child.read(doubledProvider), 6);
    EXPECT_EQ(child.read(environmentLikeProvider), "child");
    EXPECT_TRUE(root.exists(doubledProvider));  // made in the root, where it is shared
  }
  // Reads through both containers led to a single build, because the child leaves providers it
  // does not override to the root.
  EXPECT_EQ(log().count("build source"), 1);
  EXPECT_EQ(log().count("dispose source"), 0);  // the child's end leaves the root's values
  EXPECT_THROW(root.read(environmentLikeProvider), std::runtime_error);
}

TEST_F(ProviderContainerTest, ContainerEndDisposesEverything) {
  sourceValue = 1;
  {
    ProviderContainer container;
    // One read builds both the source and the doubled provider. No listener is closed and no time
    // passes, so the disposal expected below can only come from the container's end.
    container.read(doubledProvider);
  }
  EXPECT_EQ(log().count("dispose source"), 1);
}

TEST_F(ProviderContainerTest, AwaitingADisposedFutureFails) {
  // Held by pointer so that the container can be ended while the task lives on. The greeting is
  // then still in its sleep, and the await has to fail with an error, not wait for a result that
  // cannot come.
  auto container = std::make_unique<ProviderContainer>();
  auto task = container->future(greetingProvider);
  container.reset();
  EXPECT_THROW(await(std::move(task)), ProviderDisposedError);
}

// ---- families ----------------------------------------------------------------------------------

Family<Provider<std::string>, std::string> echoFamily("echo", [](const std::string& name,
                                                                 const std::string& arg) {
  // The argument is copied into the lambda because the builder runs at a later read, when the
  // string behind the reference may be gone. The name passed in already contains the argument, as
  // in "echo(a)".
  return std::make_unique<Provider<std::string>>(name, [arg](Ref&) { return arg + arg; });
});

TEST_F(ProviderContainerTest, FamilyGivesOneProviderPerArgument) {
  ProviderContainer container;
  // Addresses are compared because a container tells providers apart by object: a new provider at
  // each call would give each caller a value of its own, even for equal arguments.
  EXPECT_EQ(&echoFamily("a"), &echoFamily("a"));
  EXPECT_NE(&echoFamily("a"), &echoFamily("b"));
  EXPECT_EQ(echoFamily("a").name(), "echo(a)");
  EXPECT_EQ(container.read(echoFamily("a")), "aa");
  EXPECT_EQ(container.read(echoFamily("b")), "bb");
}

}  // namespace
}  // namespace vesk::foundation
