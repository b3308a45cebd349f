/*
 * Checks how a followed stream reports to its owner: values, errors, the end and a cancel go to
 * handlers that receive the owner as an argument. Most tests feed a controller by hand and compare
 * the owner's list of events, so both the order and the number of calls matter. No event loop is
 * run, which means the handlers must have been called by the time the feeding call returns.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "async/error_text.h"
#include "async/stream_follower.h"

namespace vesk::foundation {
namespace {

// Records what a follower was told.
struct Owner {
  std::vector<std::string> events;
};

// Turns each call into one line of text, so a single comparison also reveals an extra or a missing
// call.
StreamFollower<Owner, int> recordingFollower() {
  return {.onData = [](Owner& o, const int& v) { o.events.push_back("data " + std::to_string(v)); },
          .onError = [](Owner& o,
                        std::exception_ptr e) { o.events.push_back("error " + errorText(e)); },
          .onDone = [](Owner& o) { o.events.push_back("done"); },
          .onCancel = [](Owner& o) { o.events.push_back("cancel"); }};
}

TEST(StreamFollowerTest, HandlersGetTheOwnerUntilTheSourceEnds) {
  auto owner = std::make_shared<Owner>();
  StreamController<int> source;
  auto subscription = followStream<Owner, int>(owner, source.stream(), recordingFollower());
  source.add(1);
  source.add(2);
  source.close();
  // The source has already ended, so this cancel has nothing to stop and must not add "cancel"
  // after "done".
  subscription.cancel();
  EXPECT_EQ(owner->events, (std::vector<std::string>{"data 1", "data 2", "done"}));
}

TEST(StreamFollowerTest, ACancelBeforeTheEndIsToldAndStopsTheSource) {
  auto owner = std::make_shared<Owner>();
  StreamController<int> source;
  auto subscription = followStream<Owner, int>(owner, source.stream(), recordingFollower());
  source.add(1);
  subscription.cancel();
  // A second cancel must do nothing, or "cancel" would be recorded twice.
  subscription.cancel();
  EXPECT_FALSE(source.hasListener());
  source.add(2);
  EXPECT_EQ(owner->events, (std::vector<std::string>{"data 1", "cancel"}));
}

TEST(StreamFollowerTest, AnErrorIsToldOnceAndTheCancelAfterItToo) {
  auto owner = std::make_shared<Owner>();
  StreamController<int> source;
  auto subscription = followStream<Owner, int>(owner, source.stream(), recordingFollower());
  source.addError(std::make_exception_ptr(std::runtime_error("broken")));
  // After an error further values are dropped, yet the later cancel is still told. That differs
  // from a normal end, after which a cancel is silent.
  source.add(3);
  subscription.cancel();
  EXPECT_EQ(owner->events, (std::vector<std::string>{"error broken", "cancel"}));
}

TEST(StreamFollowerTest, AValueThatCannotBeHandledEndsTheStreamWithItsError) {
  auto owner = std::make_shared<Owner>();
  StreamController<int> source;
  auto follower = recordingFollower();
  follower.onData = [](Owner& o, const int& v) {
    // An exception from the value handler goes to the error handler and the source is let go at
    // once, without a "cancel" event.
    if (v < 0) throw std::invalid_argument("negative");
    o.events.push_back("data " + std::to_string(v));
  };
  auto subscription = followStream<Owner, int>(owner, source.stream(), follower);
  source.add(1);
  source.add(-1);
  EXPECT_FALSE(source.hasListener());
  source.add(2);
  EXPECT_EQ(owner->events, (std::vector<std::string>{"data 1", "error negative"}));
}

TEST(StreamFollowerTest, NothingRunsOnceTheOwnerIsGone) {
  auto owner = std::make_shared<Owner>();
  std::weak_ptr<Owner> weak = owner;
  StreamController<int> source;
  int calls = 0;
  // The handlers count into a local variable because the owner's own list is gone by the time they
  // could run.
  auto subscription = followStream<Owner, int>(owner, source.stream(),
                                               {.onData = [&calls](Owner&, const int&) { ++calls; },
                                                .onDone = [&calls](Owner&) { ++calls; },
                                                .onCancel = [&calls](Owner&) { ++calls; }});
  // This was the only strong reference. The follower may hold the owner only weakly, so the value
  // and even the cancel below reach no handler.
  owner.reset();
  source.add(1);
  subscription.cancel();
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(weak.expired());
}

TEST(StreamFollowerTest, ASourceThatEndsWhileListenedToLeavesNothingOpen) {
  auto owner = std::make_shared<Owner>();
  // The value and the end have both been delivered before the cancel that follows, so that cancel
  // adds nothing.
  auto subscription = followStream<Owner, int>(owner, Stream<int>::single(5), recordingFollower());
  subscription.cancel();
  EXPECT_EQ(owner->events, (std::vector<std::string>{"data 5", "done"}));
}

}  // namespace
}  // namespace vesk::foundation
