// The core on its real address, 127.0.0.1:21978, reached the way the app reaches it.
#include "core_test_support.h"

namespace vesk::standin_core::testing {
namespace {

TEST(CorePortTest, ListensOnTheAppsAddress) {
  TempDir data;
  LoadedCore core;
  const std::string token = randomToken();
  ASSERT_EQ(core.setup("127.0.0.1:21978", token, data.path()), "");

  CoreConnection probe(21978, "");
  std::string greeting;
  ASSERT_TRUE(probe.hello(&greeting).ok());
  EXPECT_EQ(greeting, "Hello test");

  // The app's clients use the host name.
  auto channel = grpc::CreateChannel("localhost:21978", grpc::InsecureChannelCredentials());
  auto stub = ncore::Core::NewStub(channel);
  grpc::ClientContext context;
  context.AddMetadata("authorization", "Bearer " + token);
  context.set_deadline(std::chrono::system_clock::now() + 10s);
  ncore::ParseRequest request;
  request.set_content(R"({"outbounds":[{"type":"direct","tag":"direct"}]})");
  ncore::ParseResponse answer;
  ASSERT_TRUE(stub->Parse(&context, request, &answer).ok());
  EXPECT_EQ(answer.responsecode(), ncommon::OK);

  EXPECT_TRUE(core.unload());
  EXPECT_EQ(probe.hello().error_code(), grpc::StatusCode::UNAVAILABLE);
}

}  // namespace
}  // namespace vesk::standin_core::testing
