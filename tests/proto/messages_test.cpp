/*
 * Pins the wire contract of the generated protobuf and gRPC code in the packages ncore, ncommon
 * and hello. Two tests pass messages through parsing and serialising; the other two read
 * descriptors by reflection and compare names, numbers, types and streaming kinds with tables
 * written out by hand. The tests share no state and open no channel. A failure means that a peer
 * built from the former definitions may misread a message or miss a method.
 */
#include <gtest/gtest.h>

#include "hello.grpc.pb.h"
#include "ncommon.pb.h"
#include "ncore.grpc.pb.h"

namespace {

TEST(CoreMessagesTest, EmptyMessagesReadAsTheirDefaults) {
  ncore::CoreInfoResponse info;
  // Zero bytes are a valid encoding when no field is required, so parsing succeeds and each getter
  // falls back to its default. A peer may therefore send a stopped core as nothing at all.
  ASSERT_TRUE(info.ParseFromString(""));
  EXPECT_EQ(info.corestate(), ncore::STOPPED);
  EXPECT_EQ(info.messagetype(), ncore::EMPTY);
  EXPECT_EQ(info.message(), "");
  ncommon::Response response;
  ASSERT_TRUE(response.ParseFromString(""));
  EXPECT_EQ(response.code(), ncommon::OK);
}

TEST(CoreMessagesTest, UnsignedPortsRoundTrip) {
  // 65536 would be cut to 0 by 16-bit storage, and 4294967295 is the largest value 32 unsigned
  // bits hold.
  for (std::uint32_t port : {0u, 443u, 65536u, 4294967295u}) {
    ncore::OutboundInfo info;
    info.set_port(port);
    ncore::OutboundInfo read;
    ASSERT_TRUE(read.ParseFromString(info.SerializeAsString()));
    EXPECT_EQ(read.port(), port);
  }
}

// The binary encoding carries field numbers only, while reflection and the JSON mapping depend on
// names. The lookup is exact, so the mixed spellings such as country_code, configName and IsExpand
// are pinned as well.
TEST(CoreMessagesTest, FieldNumbersAndNamesAreTheWireFormat) {
  const struct {
    const google::protobuf::Descriptor* message;
    const char* field;
    int number;
  } cases[] = {
      {ncore::StartRequest::descriptor(), "configName", 7},
      {ncore::StartRequest::descriptor(), "delayStart", 4},
      {ncore::ParseRequest::descriptor(), "debug", 4},
      {ncore::LogMessage::descriptor(), "time", 4},
      {ncore::SystemInfo::descriptor(), "currentProfile", 11},
      {ncore::IpInfo::descriptor(), "country_code", 2},
      {ncore::IpInfo::descriptor(), "postal_code", 9},
      {ncore::OutboundInfo::descriptor(), "detour", 17},
      {ncore::OutboundInfo::descriptor(), "groupSelectedTagDisplay", 14},
      {ncore::OutboundGroup::descriptor(), "IsExpand", 5},
      {ncore::OutboundGroup::descriptor(), "items", 6},
      {ncore::ChangeNimbrelSettingsRequest::descriptor(), "nimbrelSettingsJson", 1},
      {ncommon::Response::descriptor(), "message", 2},
      {hello::HelloRequest::descriptor(), "name", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    const auto* field = c.message->FindFieldByName(c.field);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->number(), c.number);
  }
  // The loop above has already asserted that this field exists, so the lookup is not null here.
  // message_type() is set only for fields that hold a message.
  EXPECT_EQ(ncore::LogMessage::descriptor()->FindFieldByName("time")->message_type()->full_name(),
            "google.protobuf.Timestamp");
  EXPECT_EQ(ncore::CoreMessageType_Name(ncore::ERROR_EXTENSION), "ERROR_EXTENSION");
  EXPECT_EQ(static_cast<int>(ncore::ERROR_EXTENSION), 14);
  EXPECT_EQ(static_cast<int>(ncommon::AUTH_NEED), 2);
  EXPECT_EQ(static_cast<int>(ncore::FATAL), 5);
  EXPECT_EQ(static_cast<int>(ncore::CONFIG), 2);
}

TEST(CoreMessagesTest, MethodPathsAndKinds) {
  EXPECT_STREQ(ncore::Core::service_full_name(), "ncore.Core");
  const auto* pool = google::protobuf::DescriptorPool::generated_pool();
  const auto* core = pool->FindServiceByName("ncore.Core");
  ASSERT_NE(core, nullptr);
  const struct {
    const char* name;
    const char* request;
    const char* response;
    bool streaming;
  } methods[] = {
      {"Start", "ncore.StartRequest", "ncore.CoreInfoResponse", false},
      {"Stop", "ncommon.Empty", "ncore.CoreInfoResponse", false},
      {"Restart", "ncore.StartRequest", "ncore.CoreInfoResponse", false},
      {"ChangeNimbrelSettings", "ncore.ChangeNimbrelSettingsRequest", "ncore.CoreInfoResponse",
       false},
      {"UrlTest", "ncore.UrlTestRequest", "ncommon.Response", false},
      {"SelectOutbound", "ncore.SelectOutboundRequest", "ncommon.Response", false},
      {"Parse", "ncore.ParseRequest", "ncore.ParseResponse", false},
      {"CoreInfoListener", "ncommon.Empty", "ncore.CoreInfoResponse", true},
      {"LogListener", "ncore.LogRequest", "ncore.LogMessage", true},
      {"OutboundsInfo", "ncommon.Empty", "ncore.OutboundGroupList", true},
      {"MainOutboundsInfo", "ncommon.Empty", "ncore.OutboundGroupList", true},
      {"GetSystemInfoStream", "ncommon.Empty", "ncore.SystemInfo", true},
  };
  // Makes the table exhaustive: a method added to the service fails here until it gets a row,
  // which the lookups by name alone would not notice.
  EXPECT_EQ(core->method_count(), static_cast<int>(std::size(methods)));
  for (const auto& m : methods) {
    SCOPED_TRACE(m.name);
    const auto* method = core->FindMethodByName(m.name);
    ASSERT_NE(method, nullptr);
    EXPECT_EQ(method->input_type()->full_name(), m.request);
    EXPECT_EQ(method->output_type()->full_name(), m.response);
    // A unary method and a server stream need different calls on the client, so a changed kind
    // breaks callers even when the path, such as /ncore.Core/Stop, stays the same.
    EXPECT_EQ(method->server_streaming(), m.streaming);
    EXPECT_FALSE(method->client_streaming());
  }
  EXPECT_STREQ(hello::Hello::service_full_name(), "hello.Hello");
  const auto* hello = pool->FindServiceByName("hello.Hello")->FindMethodByName("SayHello");
  ASSERT_NE(hello, nullptr);
  EXPECT_EQ(hello->input_type()->full_name(), "hello.HelloRequest");
}

}  // namespace
