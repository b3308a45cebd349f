#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "profiles/links/import_link.h"
#include "standin_client.h"

namespace vesk::standin {
namespace {

using Json = nlohmann::ordered_json;
using testing::StandinProcess;

TEST(StandinProgramTest, SaysWhenItIsReadyWithItsPortLinksAndListeners) {
  // The listener is given port 0, so the system picks one and the real number has to come from
  // ready(). The second argument names the path to make a link for, and the same path is the key
  // in ready().links.
  StandinProcess program(
      Json::parse(R"({"listeners": {"one": 0}, "subscription": {"/sub/a": {"text": "hi"}}})"),
      {"/sub/a"});
  const auto& ready = program.ready();
  EXPECT_GT(ready.port, 0);
  EXPECT_EQ(ready.origin, "https://127.0.0.1:" + std::to_string(ready.port));
  EXPECT_GT(ready.listeners.at("one"), 0);
  EXPECT_EQ(profiles::parseImportLink(ready.links.at("/sub/a")),
            profiles::VeskLinkDecodeResult(profiles::VeskLinkDecoded{ready.origin + "/sub/a"}));

  foundation::RequestOptions options;
  options.headers = {{"x-vesk-hub-signal", "recovered"}};
  const auto answer = testing::get(ready.origin + "/sub/a", options);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->bytes, "hi");
  const auto logged = program.requests();
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0].path, "/sub/a");
  EXPECT_EQ(logged[0].header("x-vesk-hub-signal"), "recovered");
}

TEST(StandinProgramTest, ASecondProgramOnTheSamePortSaysThePortIsTaken) {
  StandinProcess first(Json::object());
  try {
    // `first` has to stay alive through this block, because it holds the port that `second` is
    // told to use.
    StandinProcess second(Json::object(), {}, static_cast<quint16>(first.ready().port));
    FAIL() << "two programs listen on one port";
  } catch (const std::runtime_error& error) {
    EXPECT_THAT(
        std::string(error.what()),
        ::testing::HasSubstr("cannot listen on 127.0.0.1:" + std::to_string(first.ready().port)));
  }
}

TEST(StandinProgramTest, AScenarioThatCannotBeUsedStopsTheStartWithWhereItIsWrong) {
  try {
    StandinProcess program(Json::parse(R"({"subscription": {"/a": {"status": 200, "oops": 1}}})"));
    FAIL() << "a bad scenario was taken";
  } catch (const std::runtime_error& error) {
    // The message leads to the mistake by section and path, then names the key that is not known.
    EXPECT_THAT(std::string(error.what()),
                ::testing::HasSubstr("subscription./a: unknown key [oops]"));
  }
}

}  // namespace
}  // namespace vesk::standin
