// The core in a process with few descriptors: latency tests of many silent servers leave the gRPC
// listener able to accept, and the local proxy waits instead of spinning when it cannot accept.
// Its own program, since it lowers the process's descriptor limit for good.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core_test_support.h"

namespace vesk::standin_core::testing {
namespace {

constexpr rlim_t kLimit = 1024;

class CoreDescriptorTest : public CoreFixture {
 protected:
  static void SetUpTestSuite() {
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    // Hard and soft, so that raising the soft limit to the hard one cannot hide a leak.
    limit.rlim_max = std::min(limit.rlim_max, kLimit);
    limit.rlim_cur = limit.rlim_max;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
  }

  void start(const std::string& config, std::uint16_t mixedPort = 0) {
    ncore::CoreInfoResponse answer;
    ASSERT_TRUE(
        connection->settings(R"({"mixed-port":)" + std::to_string(mixedPort) + "}", &answer).ok());
    ASSERT_TRUE(connection->start(config, "Scarce", &answer).ok());
    ASSERT_EQ(answer.messagetype(), ncore::EMPTY) << answer.message();
  }
};

double cpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

TEST_F(CoreDescriptorTest, LatencyTestsOfSilentServersLeaveTheListenerAlive) {
  BlackHole silent;
  launch();
  start(manyProxyConfig({silent.port()}, 200));
  {
    std::vector<std::jthread> callers;
    callers.reserve(20);
    for (int i = 0; i < 20; ++i) {
      callers.emplace_back([&] {
        ncommon::Response answer;
        EXPECT_TRUE(connection->urlTest("", &answer).ok());
      });
    }
  }
  std::this_thread::sleep_for(500ms);  // the tests are connecting

  // A client that comes now, on a connection of its own, is still accepted.
  CoreConnection late(port, token, /*ownConnection=*/true);
  std::string greeting;
  EXPECT_TRUE(late.hello(&greeting).ok());
  EXPECT_EQ(greeting, "Hello test");
  ncore::ParseResponse parsed;
  ASSERT_TRUE(late.parse(R"({"outbounds":[{"type":"direct","tag":"d"}]})", &parsed).ok());
  EXPECT_EQ(parsed.responsecode(), ncommon::OK);
  ncore::CoreInfoResponse answer;
  ASSERT_TRUE(late.stop(&answer).ok());
  EXPECT_EQ(answer.corestate(), ncore::STOPPED);
}

TEST_F(CoreDescriptorTest, TheLocalProxyWaitsWhileItCannotAccept) {
  const std::uint16_t mixedPort = freePort();
  launch();
  start(twoProxyConfig(open.port(), closedPort), mixedPort);

  // Every descriptor taken, then one given back for the client's own socket.
  std::vector<int> taken;
  for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) taken.push_back(fd);
  ASSERT_FALSE(taken.empty());
  ::close(taken.back());
  taken.pop_back();
  const int client = connectLoopback(mixedPort);
  ASSERT_GE(client, 0);

  const double before = cpuSeconds();
  std::this_thread::sleep_for(1s);
  const double spent = cpuSeconds() - before;
  for (int fd : taken) ::close(fd);
  EXPECT_LT(spent, 0.25) << "the process was busy while the proxy could not accept";

  // With descriptors back, the waiting client is served.
  EXPECT_TRUE(sendAndRead(client, "hello\r\n\r\n").starts_with("HTTP/1.1 400 Bad Request\r\n"));
  ::close(client);
  EXPECT_TRUE(connection->hello().ok());
}

}  // namespace
}  // namespace vesk::standin_core::testing
